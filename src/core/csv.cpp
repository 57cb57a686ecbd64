// SPDX-License-Identifier: GPL-3.0-or-later
// Writing CSV fields and tables with the formula guard.
#include "core/csv.h"

using namespace Qt::StringLiterals;

namespace csv {

namespace {

// A spreadsheet runs a cell that begins with one of these as a formula.
bool looksLikeFormula(const QString &text)
{
    return !text.isEmpty() &&
           (text.front() == u'=' || text.front() == u'+' || text.front() == u'-' ||
            text.front() == u'@' || text.front() == u'\t' || text.front() == u'\r');
}

// "-10,00" is a number the spreadsheet shows as one, not a formula to defuse.
bool isPlainNumber(const QString &text)
{
    qsizetype i = text.startsWith(u'-') ? 1 : 0;
    bool digits = false;
    bool comma = false;
    for (; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.isDigit() && c.unicode() < 128) {
            digits = true;
        } else if (c == u',' && !comma && digits) {
            comma = true;
        } else {
            return false;
        }
    }
    return digits;
}

} // namespace

QString field(QString text)
{
    if (looksLikeFormula(text) && !isPlainNumber(text)) {
        text.prepend(u'\'');
    }
    if (text.contains(u';') || text.contains(u'"') || text.contains(u'\r') ||
        text.contains(u'\n') || text.startsWith(u'\'')) {
        text.replace(u"\""_s, u"\"\""_s);
        text = u'"' + text + u'"';
    }
    return text;
}

QByteArray table(const QStringList &header, const QList<QStringList> &rows)
{
    QString text;
    const auto line = [&text](const QStringList &fields) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (i > 0) {
                text += u';';
            }
            text += field(fields.at(i));
        }
        text += u"\r\n"_s;
    };
    line(header);
    for (const QStringList &row : rows) {
        line(row);
    }
    return "\xEF\xBB\xBF" + text.toUtf8();
}

} // namespace csv
