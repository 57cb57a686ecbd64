// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the counters of a test (hits, errors, elapsed seconds) into the figures of
// the results frame: elapsed time, hits per minute, exact keystrokes per minute and
// the speed, accuracy and final grades, and into the texts the frame shows.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

// The limits a test runs under, fixed when it is armed.
struct ExamLimits
{
    std::int16_t timeMinutes = 0;
    std::int16_t minimumToScore = 0;
    std::int16_t minimumToPass = 0;
    std::int16_t maximum = 0;
    std::int16_t accuracyToPass = 0;
    double gradeMinimum = 4.99;
    double gradePass = 5;
    double gradeMaximum = 10;

    bool operator==(const ExamLimits &) const = default;
};

namespace scoring {

// The counters of a test and the limits it ran under.
struct Inputs
{
    std::int16_t hits = 0;
    std::int16_t errors = 0;
    std::int16_t seconds = 0;
    ExamLimits limits;
};

// The texts of the counters, the time and the two rates, in the order the results
// frame is filled while a test runs and at its end.
struct CounterTexts
{
    QString hits;                         // txtAciertos
    QString errors;                       // txtErrores
    QString minutes;                      // txtTiempoTotalmin: whole minutes
    std::optional<QString> hitsPerMinute; // txtTecleadurasmin; none: leave the box as it is
    QString seconds;                      // txtTiempoTotalSeg: seconds beyond the minutes
    QString exactRate;                    // lblPuntuacion: exact rate, two decimals
    QString timeLeft;                     // training only: "quedan 4:32"
};
CounterTexts counterTexts(const Inputs &e, const QLocale &locale);

// Seconds left of the test's time: never below 0, and 0 without a time limit.
int secondsLeft(const Inputs &e);

struct Grades
{
    double exactRate = 0;        // (hits - errors) / minutes; 0 without time
    std::int16_t gradedRate = 0; // the exact rate rounded, halves to the even neighbour
    double speed = 0;            // speed grade
    double accuracyPercent = 0;  // accuracy percentage, on the hits
    float accuracy = 0;          // accuracy grade, in single precision
    double total = 0;            // final grade
};
Grades grades(const Inputs &e);

struct GradeTexts
{
    QString speed;           // lblNota
    QString accuracyPercent; // lblPorcExact, ends in "%"
    QString accuracy;        // lblNotaExactitud
    QString total;           // lblNotaFinal
};
GradeTexts gradeTexts(const Grades &n, const QLocale &locale);

// Why the final grade is what it is, in one sentence for the candidate after a
// training test: what kept it at 0 (the exact rate under the pass threshold, the
// accuracy under its minimum, or both), or the two grades it is the mean of and what
// the speed grade still lacks for the top.
QString gradeReason(const Inputs &e, const Grades &n, const QLocale &locale);

// Two decimals under the locale's conventions, digit grouping included from four
// digits on ("1.234,50" with Spanish conventions).
QString twoDecimals(double value, const QLocale &locale);
// Whole-number text: plain decimal, minus sign when negative, no grouping.
QString whole(int value);

} // namespace scoring
