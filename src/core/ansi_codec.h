// SPDX-License-Identifier: GPL-3.0-or-later
// Texts on disk (exam texts, results files, the settings file) are Windows-1252,
// one byte per character; the program writes nothing else. Files it reads may also
// come from editors that save UTF-8. This is the one place that converts them.
#pragma once

#include <QByteArray>
#include <QString>

namespace ansi_codec {

// Every byte becomes one character; nothing fails.
QString decode(QByteArrayView bytes);

// A text file as its editor wrote it: UTF-8 when it starts with a UTF-8 byte-order
// mark or is valid UTF-8 holding a byte above 127, Windows-1252 otherwise. The mark
// is not part of the text.
QString decodeFile(const QByteArray &bytes);

// Every character becomes one byte; a character Windows-1252 cannot hold becomes '?'.
QByteArray encode(const QString &text);

// The Windows-1252 code (0..255) of one character, or -1 when it has none.
int codeOf(QChar c);

// The character of a Windows-1252 code (0..255).
QChar charOf(int code);

// Every line break (CR LF, a lone LF or a lone CR) becomes CR LF.
QString withCrLf(const QString &text);

} // namespace ansi_codec
