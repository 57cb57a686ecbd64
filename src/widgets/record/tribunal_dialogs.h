// SPDX-License-Identifier: GPL-3.0-or-later
// The tribunal's dialogs of the record's window: the exam's particulars (the call, the
// venue, the date and time, the members of the tribunal) and the settling of a pending
// case (which result stands, or none, and the written reason). Each exposes what it
// holds and whether it may be accepted, so its logic runs without exec().
#pragma once

#include "core/record/tribunal_file.h"
#include "widgets/record/record_dialogs.h"

#include <QDialog>

class QButtonGroup;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QTableWidget;

class ParticularsDialog : public QDialog
{
    Q_OBJECT

public:
    explicit ParticularsDialog(QWidget *parent = nullptr);

    void setParticulars(const tribunal_file::Particulars &p);
    tribunal_file::Particulars particulars() const;
    // Why it cannot be accepted (a date or time mistyped), or empty.
    QString problem() const;

    QLineEdit *field(const QString &key) const; // "convocatoria", "fecha", ...
    QTableWidget *members() const { return m_members; }
    void addMember(const QString &role = {}, const QString &name = {});

    void accept() override;

private:
    void check();

    QList<std::pair<QString, QLineEdit *>> m_fields;
    QTableWidget *m_members = nullptr;
    QLabel *m_problem = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};

class SettleDialog : public QDialog
{
    Q_OBJECT

public:
    SettleDialog(const QString &dni, const QStringList &results, QWidget *parent = nullptr);

    // The last choice stands for "no result stands".
    void choose(int index);
    void setReason(const QString &reason);
    bool acceptable() const;
    Settlement settlement() const;

private:
    void check();

    int m_results = 0;
    QButtonGroup *m_choices = nullptr;
    QPlainTextEdit *m_reason = nullptr;
    QDialogButtonBox *m_buttons = nullptr;
};
