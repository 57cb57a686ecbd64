// SPDX-License-Identifier: GPL-3.0-or-later
// The start of a training test that passes every check, for the statistics and
// history tests: a D.N.I., one minute and the usual thresholds.
#pragma once

#include "core/exam_session.h"

inline ExamSession::StartInputs trainingInputs(const QString &text)
{
    ExamSession::StartInputs in;
    in.dni = QStringLiteral("12345678Z");
    in.name = QStringLiteral("Ana");
    in.text = text;
    in.time = QStringLiteral("1");
    in.minimumToScore = QStringLiteral("100");
    in.minimumToPass = QStringLiteral("250");
    in.maximum = QStringLiteral("400");
    in.accuracyToPass = QStringLiteral("92");
    return in;
}
