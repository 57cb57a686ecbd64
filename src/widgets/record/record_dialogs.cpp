// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of the record's dialogs: the folder chooser, the print dialog, and the
// tribunal's own dialogs, shown modally.
#include "widgets/record/record_dialogs.h"

#include "widgets/record/tribunal_dialogs.h"

#include <QFileDialog>
#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

QString QtRecordDialogs::chooseFolder(const QString &title, const QString &start)
{
    return QFileDialog::getExistingDirectory(m_parent, title, start);
}

Outcome QtRecordDialogs::printPages(const std::function<void(QPagedPaintDevice &)> &paint)
{
    // The page size, margins and document name are set before the dialog opens, so the dialog
    // starts from A4 with 15 mm margins and the user may still change them.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("Acta de la prueba"));
    QPrintDialog dialog(&printer, m_parent);
    // On cancel the callback never runs, so nothing is painted and the caller gets cancelled
    // rather than a failure.
    if (dialog.exec() != QDialog::Accepted) {
        return Outcome::cancelled();
    }
    paint(printer);
    // The printer state is checked only after painting; any state other than Error or Aborted
    // counts as success.
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        return Outcome::failure(QStringLiteral("La impresora rechazó el trabajo."));
    }
    return Outcome::success();
}

std::optional<tribunal_file::Particulars>
QtRecordDialogs::editParticulars(const tribunal_file::Particulars &current)
{
    ParticularsDialog dialog(m_parent);
    dialog.setParticulars(current);
    // The edited particulars are read only when the dialog is accepted; closing it any other way
    // keeps the caller's current ones.
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.particulars();
}

std::optional<Settlement> QtRecordDialogs::settleCase(const QString &dni,
                                                      const QStringList &results)
{
    SettleDialog dialog(dni, results, m_parent);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.settlement();
}
