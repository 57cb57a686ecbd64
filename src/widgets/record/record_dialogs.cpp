// SPDX-License-Identifier: GPL-3.0-or-later
// The Qt side of the record's dialogs: the folder chooser and the print dialog.
#include "widgets/record/record_dialogs.h"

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
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    printer.setDocName(QStringLiteral("Acta de la prueba"));
    QPrintDialog dialog(&printer, m_parent);
    if (dialog.exec() != QDialog::Accepted) {
        return Outcome::cancelled();
    }
    paint(printer);
    if (printer.printerState() == QPrinter::Error || printer.printerState() == QPrinter::Aborted) {
        return Outcome::failure(QStringLiteral("La impresora rechazó el trabajo."));
    }
    return Outcome::success();
}
