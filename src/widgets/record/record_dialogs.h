// SPDX-License-Identifier: GPL-3.0-or-later
// What the record's window needs beyond the program's seam: choosing a folder,
// printing pages on a printer the user picks, editing the exam's particulars and
// settling a pending case. A Qt implementation for the tool, a scripted one for tests.
#pragma once

#include "core/outcome.h"
#include "core/record/tribunal_file.h"

#include "platform/seam.h"

#include <QString>

#include <functional>
#include <optional>

class QPagedPaintDevice;

// The tribunal's answer on a pending case: which of the D.N.I.'s results stands (its
// index among those offered), or none, and why.
struct Settlement
{
    std::optional<int> stands; // none: no result stands
    QString reason;
};

class RecordDialogs
{
public:
    virtual ~RecordDialogs() = default;

    // The chosen folder, or an empty text when the dialog was cancelled.
    virtual QString chooseFolder(const QString &title, const QString &start) = 0;
    // Lets the user pick a printer, then paints the pages on it; Outcome::cancelled()
    // when the user closed the dialog.
    virtual Outcome printPages(const std::function<void(QPagedPaintDevice &)> &paint) = 0;
    // The particulars as edited, or none when the dialog was cancelled.
    virtual std::optional<tribunal_file::Particulars>
    editParticulars(const tribunal_file::Particulars &current) = 0;
    // The tribunal's choice among `results` (one line describing each) for `dni`, or
    // none when the dialog was cancelled.
    virtual std::optional<Settlement> settleCase(const QString &dni,
                                                 const QStringList &results) = 0;
};

class QWidget;

class QtRecordDialogs : public RecordDialogs
{
public:
    explicit QtRecordDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    QString chooseFolder(const QString &title, const QString &start) override;
    Outcome printPages(const std::function<void(QPagedPaintDevice &)> &paint) override;
    std::optional<tribunal_file::Particulars>
    editParticulars(const tribunal_file::Particulars &current) override;
    std::optional<Settlement> settleCase(const QString &dni, const QStringList &results) override;

private:
    QWidget *m_parent = nullptr;
};
