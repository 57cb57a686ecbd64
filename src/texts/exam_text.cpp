// SPDX-License-Identifier: GPL-3.0-or-later
// Reading and writing exam text files. The size is checked before the file is
// opened and the read itself never takes more than the limit, so neither a huge
// file nor a device that never ends can fill the memory.
#include "texts/exam_text.h"

#include "texts/ansi_codec.h"

#include "app/safe_write.h"

#include <QFile>
#include <QFileInfo>

namespace examtext {

ReadResult read(const QString &path)
{
    ReadResult result;
    const QFileInfo info(path);
    if (!info.exists()) {
        result.error = ReadError::missing;
        return result;
    }
    if (info.size() > kMaxBytes) {
        result.error = ReadError::tooBig;
        return result;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        // It may have gone between the check and the opening.
        result.error = QFileInfo::exists(path) ? ReadError::other : ReadError::missing;
        result.errorString = file.errorString();
        return result;
    }
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (file.error() != QFileDevice::NoError) {
        result.error = ReadError::other;
        result.errorString = file.errorString();
        return result;
    }
    if (bytes.size() > kMaxBytes) {
        result.error = ReadError::tooBig;
        return result;
    }
    result.text = ansi::withCrLf(ansi::decode(bytes));
    return result;
}

WriteResult write(const QString &path, const QString &text)
{
    if (const auto why = writeWhole(path, ansi::encode(text))) {
        return {false, *why};
    }
    return {true, {}};
}

} // namespace examtext
