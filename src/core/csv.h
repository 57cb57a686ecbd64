// SPDX-License-Identifier: GPL-3.0-or-later
// The CSV that a Spanish spreadsheet opens as it is: UTF-8 with a byte-order mark,
// ";" between fields, CR LF after each line. Every table the program exports (the
// training history, the tribunal's record) is written here, so a cell that a
// spreadsheet would run as a formula is defused in all of them.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace csv {

// One field: a text that a spreadsheet would run as a formula (it begins with =, +,
// -, @, a tab or a CR and is not a plain number such as "-10,00") gets a leading
// apostrophe; a field with ";", a quote, a line break or that apostrophe is quoted,
// its quotes doubled.
QString field(QString text);

// The header row and then each row, every field through field().
QByteArray table(const QStringList &header, const QList<QStringList> &rows);

} // namespace csv
