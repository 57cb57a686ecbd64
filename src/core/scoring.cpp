// SPDX-License-Identifier: GPL-3.0-or-later
// The grading of a test: rates from the counters, the piecewise linear speed and
// accuracy grades and the final grade, and the texts the results frame shows for
// them. Every figure is recomputed from the counters on each call.
#include "core/scoring.h"

#include "core/numeric.h"

#include <QStringList>

#include <cmath>

namespace scoring {

namespace {

double minutesOf(const Inputs &e)
{
    return e.seconds / 60.0;
}

// (hits - errors) / minutes; a test with no elapsed time has no rate.
double exactRateOf(const Inputs &e, double minutes)
{
    if (minutes > 0) {
        return (e.hits - e.errors) / minutes;
    }
    return 0;
}

double speedGradeOf(const Inputs &e, int r)
{
    if (r < e.limits.minimumToPass) {
        if (r < e.limits.minimumToScore) {
            return 0;
        }
        // Here minimumToScore <= r < minimumToPass, so the divisor is positive.
        return e.limits.gradeMinimum * (r - e.limits.minimumToScore) /
               (e.limits.minimumToPass - e.limits.minimumToScore);
    }
    if (r > e.limits.maximum) {
        return e.limits.gradeMaximum;
    }
    const int span = e.limits.maximum - e.limits.minimumToPass;
    if (span == 0) {
        // Pass and top thresholds coincide and r sits on them: it reached the top.
        return e.limits.gradeMaximum;
    }
    return e.limits.gradePass +
           (e.limits.gradeMaximum - e.limits.gradePass) * (r - e.limits.minimumToPass) / span;
}

double accuracyPercentOf(const Inputs &e)
{
    if (e.hits == 0 || e.errors == e.hits) {
        return 0;
    }
    return (1 - static_cast<double>(e.errors) / e.hits) * 100;
}

float accuracyGradeOf(const Inputs &e, double p)
{
    const int t = e.limits.accuracyToPass;
    if (p < t) {
        return 0;
    }
    if (t == 100) {
        // The formula is 0/0 here (only 100 % reaches a threshold of 100): a
        // faultless test earns the top grade.
        return static_cast<float>(e.limits.gradeMaximum);
    }
    // Computed in double, kept in single precision: the single-precision value is
    // what the frame shows and what the final grade averages.
    return static_cast<float>(e.limits.gradePass +
                              (e.limits.gradeMaximum - e.limits.gradePass) * (p - t) / (100 - t));
}

} // namespace

CounterTexts counterTexts(const Inputs &e, const QLocale &locale)
{
    CounterTexts t;
    t.hits = whole(e.hits);
    t.errors = whole(e.errors);
    const double minutes = minutesOf(e);
    t.minutes = whole(static_cast<int>(std::floor(minutes)));
    if (minutes > 0) {
        t.hitsPerMinute = twoDecimals(e.hits / minutes, locale);
    }
    t.seconds = whole(e.seconds % 60);
    t.exactRate = twoDecimals(exactRateOf(e, minutes), locale);
    const int left = secondsLeft(e);
    t.timeLeft =
        QStringLiteral("quedan %1:%2").arg(left / 60).arg(left % 60, 2, 10, QLatin1Char('0'));
    return t;
}

int secondsLeft(const Inputs &e)
{
    return std::max(0, int(e.limits.timeMinutes) * 60 - int(e.seconds));
}

Grades grades(const Inputs &e)
{
    Grades n;
    const double minutes = minutesOf(e);
    n.exactRate = exactRateOf(e, minutes);
    if (minutes > 0) {
        n.gradedRate = numeric::saturateToInt16(numeric::roundHalfEven(n.exactRate));
    }
    n.speed = speedGradeOf(e, n.gradedRate);
    n.accuracyPercent = accuracyPercentOf(e);
    n.accuracy = accuracyGradeOf(e, n.accuracyPercent);
    if (n.speed < e.limits.gradePass || n.accuracy < e.limits.gradePass) {
        n.total = 0;
    } else {
        n.total = (n.speed + static_cast<double>(n.accuracy)) / 2;
    }
    return n;
}

GradeTexts gradeTexts(const Grades &n, const QLocale &locale)
{
    GradeTexts t;
    t.speed = twoDecimals(n.speed, locale);
    t.accuracyPercent = twoDecimals(n.accuracyPercent, locale) + u'%';
    t.accuracy = twoDecimals(static_cast<double>(n.accuracy), locale);
    t.total = twoDecimals(n.total, locale);
    return t;
}

QString gradeReason(const Inputs &e, const Grades &n, const QLocale &locale)
{
    const ExamLimits &l = e.limits;
    const QString total = QStringLiteral("Nota total %1: ").arg(twoDecimals(n.total, locale));
    const QString percent = twoDecimals(n.accuracyPercent, locale) + QStringLiteral(" %");
    QStringList lacking;
    if (n.speed < l.gradePass) {
        lacking.append(
            n.gradedRate < l.minimumToPass
                ? QStringLiteral("las tecleaduras exactas por minuto (%1) no llegan a las "
                                 "%2 del aprobado")
                      .arg(whole(n.gradedRate), whole(l.minimumToPass))
                : QStringLiteral("la nota de velocidad (%1) no llega a la del aprobado "
                                 "(%2)")
                      .arg(twoDecimals(n.speed, locale), twoDecimals(l.gradePass, locale)));
    }
    if (static_cast<double>(n.accuracy) < l.gradePass) {
        lacking.append(
            n.accuracyPercent < l.accuracyToPass
                ? QStringLiteral("la exactitud (%1) no llega al mínimo del %2 %")
                      .arg(percent, whole(l.accuracyToPass))
                : QStringLiteral("la nota de exactitud (%1) no llega a la del aprobado (%2)")
                      .arg(twoDecimals(static_cast<double>(n.accuracy), locale),
                           twoDecimals(l.gradePass, locale)));
    }
    if (!lacking.isEmpty()) {
        return total + lacking.join(QStringLiteral(" y ")) + u'.';
    }
    QString speed =
        QStringLiteral("la nota de velocidad (%1, con %2 tecleaduras exactas por minuto")
            .arg(twoDecimals(n.speed, locale), whole(n.gradedRate));
    if (n.speed < l.gradeMaximum) {
        speed += QStringLiteral("; la máxima pide %1").arg(whole(l.maximum));
    }
    return total + QStringLiteral("media de %1) y la de exactitud (%2, con el %3).")
                       .arg(speed, twoDecimals(static_cast<double>(n.accuracy), locale), percent);
}

QString twoDecimals(double value, const QLocale &locale)
{
    // Qt's data for some locales (Spanish among them) groups thousands only from five
    // digits (and then writes a million as "1234.567"), but figures are grouped from
    // four digits on ("1.234,50"). Where Qt groups a four-digit number itself, its
    // text stands; a locale without a separator, or told to omit it, stays ungrouped.
    const QString separator = locale.groupSeparator();
    if (separator.isEmpty() || locale.numberOptions().testFlag(QLocale::OmitGroupSeparator) ||
        locale.toString(1000).contains(separator)) {
        return locale.toString(value, 'f', 2);
    }
    QLocale ungrouped = locale;
    ungrouped.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = ungrouped.toString(value, 'f', 2);
    qsizetype firstDigit = 0;
    while (firstDigit < text.size() && !text.at(firstDigit).isDigit()) {
        ++firstDigit;
    }
    for (qsizetype groupAt = text.indexOf(locale.decimalPoint(), firstDigit) - 3;
         groupAt > firstDigit; groupAt -= 3) {
        text.insert(groupAt, separator);
    }
    return text;
}

QString whole(int value)
{
    return QString::number(value);
}

} // namespace scoring
