// SPDX-License-Identifier: GPL-3.0-or-later
// Texts on disk (exam texts, results files, the settings file) are Windows-1252,
// one byte per character. This is the one place that converts them.
#pragma once

#include <QByteArray>
#include <QString>

namespace ansi {

// Every byte becomes one character; nothing fails.
QString decode(const QByteArray &bytes);

// Every character becomes one byte; a character Windows-1252 cannot hold becomes '?'.
QByteArray encode(const QString &text);

// The Windows-1252 code (0..255) of one character, or -1 when it has none.
int codeOf(QChar c);

// The character of a Windows-1252 code (0..255).
QChar charOf(int code);

// Every line break (CR LF, a lone LF or a lone CR) becomes CR LF.
QString withCrLf(const QString &text);

} // namespace ansi
