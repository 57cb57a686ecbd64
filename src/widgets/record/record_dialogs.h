// SPDX-License-Identifier: GPL-3.0-or-later
// What the record's window needs beyond the program's seam: choosing a folder and
// printing pages on a printer the user picks. A Qt implementation for the tool, a
// scripted one for tests.
#pragma once

#include "core/outcome.h"

#include "platform/seam.h"

#include <QString>

#include <functional>

class QPagedPaintDevice;

class RecordDialogs
{
public:
    virtual ~RecordDialogs() = default;

    // The chosen folder, or an empty text when the dialog was cancelled.
    virtual QString chooseFolder(const QString &title, const QString &start) = 0;
    // Lets the user pick a printer, then paints the pages on it; Outcome::cancelled()
    // when the user closed the dialog.
    virtual Outcome printPages(const std::function<void(QPagedPaintDevice &)> &paint) = 0;
};

class QWidget;

class QtRecordDialogs : public RecordDialogs
{
public:
    explicit QtRecordDialogs(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParentWidget(QWidget *parent) { m_parent = parent; }

    QString chooseFolder(const QString &title, const QString &start) override;
    Outcome printPages(const std::function<void(QPagedPaintDevice &)> &paint) override;

private:
    QWidget *m_parent = nullptr;
};
