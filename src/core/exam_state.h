// SPDX-License-Identifier: GPL-3.0-or-later
// The exam in progress: counters, the limits read at each start, the texts, the
// flags and the print count. The main window owns the one instance.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct ExamState
{
    std::int16_t hits = 0;
    std::int16_t errors = 0;
    std::int16_t seconds = 0;
    // The test clock's reading at the first key; none while the test is armed.
    std::optional<qint64> firstKeyMs;
    std::int16_t timeMinutes = 0;
    std::int16_t minimumToScore = 0;
    std::int16_t minimumToPass = 0;
    std::int16_t maximum = 0;
    std::int16_t accuracyToPass = 0;
    bool lastCorrect = false;
    QString expectedText;
    QString initialText;
    // What the typing box holds. The box only ever grows by accepted characters at
    // its end, so this is kept by appending instead of being rebuilt per key.
    QString typedText;
    std::int16_t lastLine = 0;
    bool stopped = false;
    std::uint8_t printCount = 0;
    // A print was tried and did not reach the printer: in exam mode the
    // administrator may then close without a printout.
    bool printFailed = false;
    QString textFile;
    bool textModified = false;
};
