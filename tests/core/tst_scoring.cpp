// SPDX-License-Identifier: GPL-3.0-or-later
// Grading: from the counters of a test to every text of the results frame, under
// Spanish number conventions, including the rounding of the graded rate, the band
// edges, single-precision accuracy grades and the cases that would divide by zero.
#include "core/scoring.h"

#include <QLocale>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Every text the results frame shows for one test.
struct ExpectedFigures
{
    // figures() compares the first six fields with scoring::counterTexts, gradedRate with
    // scoring::grades and the last four with scoring::gradeTexts, each as an exact string in
    // Spanish format; the brace rows in figures_data fill them in this declaration order, so
    // reordering fields silently shifts every column.
    QString hits;
    QString errors;
    QString minutes;
    QString seconds;
    QString perMinute; // kUnchanged: the box keeps its text
    QString exactCount;
    // The exact rate after half-to-even rounding: 499 hits in 120 s are 249.5 a minute, which
    // grades as 250 and so reaches the pass.
    int gradedRate = 0;
    QString speed;
    QString accuracyPercent;
    QString accuracy;
    QString total;
};

// hitsPerMinute is an optional; figures() and anotherLocale read it with value_or(kUnchanged), so
// a row expecting this text asserts that the optional is empty and the box keeps whatever it
// showed before.
const QString kUnchanged = u"(sin cambiar)"_s;

// The default thresholds (100, 250, 400 keystrokes per minute, 92 %) and grades
// (4.99, 5, 10).
scoring::Inputs inputs(int hitCount, int errorCount, int seconds)
{
    // Only the counters and the four thresholds are set here; the grades 4.99, 5 and 10 and the
    // time limit keep the values scoring::Inputs starts with. The counters are narrowed to
    // std::int16_t, so every row keeps them within -32768..32767; 20000 is the largest used.
    scoring::Inputs e;
    e.hits = static_cast<std::int16_t>(hitCount);
    e.errors = static_cast<std::int16_t>(errorCount);
    e.seconds = static_cast<std::int16_t>(seconds);
    // Thresholds are keystrokes per minute of the exact rate (hits minus errors, over minutes);
    // accuracyToPass is a percentage of exact keys over hits.
    e.limits.minimumToScore = 100;
    e.limits.minimumToPass = 250;
    e.limits.maximum = 400;
    e.limits.accuracyToPass = 92;
    return e;
}

} // namespace

// Both types travel through QTest columns, which need them registered as metatypes.
Q_DECLARE_METATYPE(scoring::Inputs)
Q_DECLARE_METATYPE(ExpectedFigures)

class TestScoring : public QObject
{
    Q_OBJECT

private slots:
    // figures and gradeReason pass their own Spanish locale anyway; the default is set so anything
    // formatted with QLocale() matches, while anotherLocale checks that an explicit locale wins
    // over it.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void figures_data();
    void figures();
    void anotherLocale();
    void twoDecimals_data();
    void twoDecimals();
    void gradeReason_data();
    void gradeReason();
    void timeLeft_data();
    void timeLeft();
};

void TestScoring::figures_data()
{
    QTest::addColumn<scoring::Inputs>("inputs");
    QTest::addColumn<ExpectedFigures>("expected");

    // Binds a row name, its inputs and its expected texts, so each case below fits on a few lines.
    const auto row = [](const char *name, const scoring::Inputs &e, const ExpectedFigures &x) {
        QTest::newRow(name) << e << x;
    };

    // The worked examples with the default settings.
    row("320 aciertos, 8 errores, 60 s", inputs(320, 8, 60),
        {"320", "8", "1", "0", "320,00", "312,00", 312, "7,07", "97,50%", "8,44", "7,75"});
    // 240 exact keys a minute are under the pass of 250, so the total is 0,00 although accuracy
    // (240/250 = 96 %) grades 7,50. Below the pass the speed grade climbs linearly from 0 at 100
    // to 4.99: (240 − 100) / 150 × 4.99 = 4.657, shown 4,66.
    row("250 aciertos, 10 errores, 60 s", inputs(250, 10, 60),
        {"250", "10", "1", "0", "250,00", "240,00", 240, "4,66", "96,00%", "7,50", "0,00"});
    // 249.5 is shown as typed but graded as 250, the pass: speed 5,00, and the total is the mean
    // (5 + 10) / 2 = 7,50.
    row("249,5 se califica como 250", inputs(499, 0, 120),
        {"499", "0", "2", "0", "249,50", "249,50", 250, "5,00", "100,00%", "10,00", "7,50"});
    // 415 exact keys exceed the maximum, so speed is capped at 10; accuracy 415/420 = 98.81 %
    // grades 5 + (98.81 − 92) / 8 × 5 = 9.26, and the total is (10 + 9.256) / 2 = 9,63.
    row("420 aciertos, 5 errores, 60 s", inputs(420, 5, 60),
        {"420", "5", "1", "0", "420,00", "415,00", 415, "10,00", "98,81%", "9,26", "9,63"});
    // With no time there is no rate to show, so the per-minute box is left unchanged; with no hits
    // the accuracy is 0 %, not a division by zero.
    row("sin tiempo ni aciertos", inputs(0, 0, 0),
        {"0", "0", "0", "0", kUnchanged, "0,00", 0, "0,00", "0,00%", "0,00", "0,00"});

    // Halves of the graded rate go to the even neighbour, never up.
    row("250,5 se califica como 250", inputs(501, 0, 120),
        {"501", "0", "2", "0", "250,50", "250,50", 250, "5,00", "100,00%", "10,00", "7,50"});
    // 248.5 rounds down to the even 248, under the pass: speed (148 / 150) × 4.99 = 4,92, and the
    // total is 0 despite perfect accuracy.
    row("248,5 se califica como 248", inputs(497, 0, 120),
        {"497", "0", "2", "0", "248,50", "248,50", 248, "4,92", "100,00%", "10,00", "0,00"});

    // Band edges of the speed grade.
    row("ritmo igual al mínimo para puntuar", inputs(100, 0, 60),
        {"100", "0", "1", "0", "100,00", "100,00", 100, "0,00", "100,00%", "10,00", "0,00"});
    // One key a minute over the minimum earns 4.99 / 150 ≈ 0.033, shown 0,03.
    row("un acierto por minuto sobre el mínimo", inputs(101, 0, 60),
        {"101", "0", "1", "0", "101,00", "101,00", 101, "0,03", "100,00%", "10,00", "0,00"});
    // At the pass rate the speed grade jumps to gradePass (5,00), not the 4.99 that the lower band
    // would give.
    row("ritmo igual al de aprobado", inputs(250, 0, 60),
        {"250", "0", "1", "0", "250,00", "250,00", 250, "5,00", "100,00%", "10,00", "7,50"});
    // At the maximum the speed grade is gradeMaximum.
    row("ritmo igual al máximo", inputs(400, 0, 60),
        {"400", "0", "1", "0", "400,00", "400,00", 400, "10,00", "100,00%", "10,00", "10,00"});
    // Also: whole numbers never grouped, two-decimal texts grouped from four digits.
    row("ritmo muy por encima del máximo", inputs(20000, 0, 60),
        {"20000", "0", "1", "0", "20.000,00", "20.000,00", 20000, "10,00", "100,00%", "10,00",
         "10,00"});
    // 2469 keys in 2 minutes are 1234.5 a minute: graded 1234 (half to even), shown with a group
    // separator, while the whole-number counter "2469" stays ungrouped.
    row("cuatro cifras con separador de miles", inputs(2469, 0, 120),
        {"2469", "0", "2", "0", "1.234,50", "1.234,50", 1234, "10,00", "100,00%", "10,00",
         "10,00"});

    // Accuracy.
    row("exactitud justo en el umbral", inputs(400, 32, 60),
        {"400", "32", "1", "0", "400,00", "368,00", 368, "8,93", "92,00%", "5,00", "6,97"});
    // The speed is over the maximum, but 410/460 = 89.13 % is under 92 %, so the accuracy grade
    // and the total are both 0.
    row("velocidad máxima con exactitud insuficiente", inputs(460, 50, 60),
        {"460", "50", "1", "0", "460,00", "410,00", 410, "10,00", "89,13%", "0,00", "0,00"});
    // A negative exact rate and a negative accuracy (−10/10) are shown as they are, but the grades
    // stop at 0 rather than going negative.
    row("más errores que aciertos", inputs(10, 20, 60),
        {"10", "20", "1", "0", "10,00", "-10,00", -10, "0,00", "-100,00%", "0,00", "0,00"});
    // Zero exact keys: the rate, the percentage and every grade are 0.
    row("tantos errores como aciertos", inputs(50, 50, 60),
        {"50", "50", "1", "0", "50,00", "0,00", 0, "0,00", "0,00%", "0,00", "0,00"});
    // In double precision the final grade would be 7.1250000000000018 and show 7,13.
    row("nota de exactitud en precisión simple", inputs(300, 10, 60),
        {"300", "10", "1", "0", "300,00", "290,00", 290, "6,33", "96,67%", "7,92", "7,12"});

    // Time.
    row("125 segundos son 2 min y 5 s", inputs(250, 0, 125),
        {"250", "0", "2", "5", "120,00", "120,00", 120, "0,67", "100,00%", "10,00", "0,00"});
    // Accuracy is counted from hits and errors alone, so five hits with no time still give 100 %
    // and an accuracy grade of 10. Without time the exact rate is 0, so the total stays 0.
    row("sin tiempo con aciertos", inputs(5, 0, 0),
        {"5", "0", "0", "0", kUnchanged, "0,00", 0, "0,00", "100,00%", "10,00", "0,00"});

    // Settings that would divide by zero, and grades other than the defaults.
    auto e = inputs(300, 0, 60);
    // A threshold of 100 leaves the accuracy band with no width; at 100 % the grade is 10, and the
    // total is (6.667 + 10) / 2 = 8,33.
    e.limits.accuracyToPass = 100;
    row("umbral de exactitud 100 con el 100 %", e,
        {"300", "0", "1", "0", "300,00", "300,00", 300, "6,67", "100,00%", "10,00", "8,33"});
    e = inputs(300, 1, 60);
    e.limits.accuracyToPass = 100;
    // One error leaves 99.67 %, under the threshold of 100, so the accuracy grade and the total
    // are 0.
    row("umbral de exactitud 100 con un error", e,
        {"300", "1", "1", "0", "300,00", "299,00", 299, "6,63", "99,67%", "0,00", "0,00"});
    e = inputs(300, 0, 60);
    // A threshold above 100 can never be met, even at 100 %.
    e.limits.accuracyToPass = 101;
    row("umbral de exactitud por encima de 100", e,
        {"300", "0", "1", "0", "300,00", "300,00", 300, "6,67", "100,00%", "0,00", "0,00"});
    e = inputs(250, 0, 60);
    // With the pass and the maximum at the same rate the upper band has no width; reaching that
    // rate gives gradeMaximum, 10,00.
    e.limits.maximum = 250;
    row("aprobado y máximo con el mismo ritmo", e,
        {"250", "0", "1", "0", "250,00", "250,00", 250, "10,00", "100,00%", "10,00", "10,00"});
    // Custom grades rescale both bands: speed 6 + (62 / 150) × 3 = 7.24, accuracy 6 + (5.5 / 8) ×
    // 3 = 8.0625, total (7.24 + 8.0625) / 2 = 7,65.
    e = inputs(320, 8, 60);
    e.limits.gradeMinimum = 3;
    e.limits.gradePass = 6;
    e.limits.gradeMaximum = 9;
    row("notas 3, 6 y 9", e,
        {"320", "8", "1", "0", "320,00", "312,00", 312, "7,24", "97,50%", "8,06", "7,65"});
    // Below the pass the speed band ends at gradeMinimum: (140 / 150) × 3 = 2,80. Perfect accuracy
    // earns gradeMaximum (9,00), yet the total is 0.
    e = inputs(240, 0, 60);
    e.limits.gradeMinimum = 3;
    e.limits.gradePass = 6;
    e.limits.gradeMaximum = 9;
    row("notas 3, 6 y 9 por debajo del aprobado", e,
        {"240", "0", "1", "0", "240,00", "240,00", 240, "2,80", "100,00%", "9,00", "0,00"});
}

// Each row runs the whole chain: counterTexts from the inputs, then grades (which takes no
// locale), then gradeTexts from those grades.
void TestScoring::figures()
{
    QFETCH(scoring::Inputs, inputs);
    QFETCH(ExpectedFigures, expected);
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);

    const scoring::CounterTexts c = scoring::counterTexts(inputs, spanish);
    QCOMPARE(c.hits, expected.hits);
    QCOMPARE(c.errors, expected.errors);
    QCOMPARE(c.minutes, expected.minutes);
    QCOMPARE(c.seconds, expected.seconds);
    QCOMPARE(c.hitsPerMinute.value_or(kUnchanged), expected.perMinute);
    QCOMPARE(c.exactRate, expected.exactCount);

    const scoring::Grades n = scoring::grades(inputs);
    QCOMPARE(n.gradedRate, expected.gradedRate);
    // The zero-time and zero-width-band rows must not produce infinities or NaN in any grade,
    // whatever text they would format to.
    QVERIFY(qIsFinite(n.exactRate) && qIsFinite(n.speed) && qIsFinite(n.accuracyPercent) &&
            qIsFinite(n.accuracy) && qIsFinite(n.total));

    const scoring::GradeTexts t = scoring::gradeTexts(n, spanish);
    QCOMPARE(t.speed, expected.speed);
    QCOMPARE(t.accuracyPercent, expected.accuracyPercent);
    QCOMPARE(t.accuracy, expected.accuracy);
    QCOMPARE(t.total, expected.total);
}

// Why the final grade is what it is: what kept it at 0, or what it is the mean of.
void TestScoring::gradeReason_data()
{
    // Each row pairs inputs with the full sentence gradeReason must return for them.
    QTest::addColumn<scoring::Inputs>("inputs");
    QTest::addColumn<QString>("reason");
    // 273 exact keys out of 300 are 91 %, under the 92 % minimum, while the rate of 273 passes, so
    // only accuracy is named.
    QTest::newRow("accuracy under its minimum")
        << inputs(300, 27, 60)
        << u"Nota total 0,00: la exactitud (91,00 %) no llega al mínimo del 92 %."_s;
    QTest::newRow("rate under the pass")
        << inputs(210, 0, 60)
        << u"Nota total 0,00: las tecleaduras exactas por minuto (210) no llegan a las 250 del "
           "aprobado."_s;
    // Rate 180 and accuracy 180/200 = 90 % both fail, and both are named, the rate first.
    QTest::newRow("both") << inputs(200, 20, 60)
                          << u"Nota total 0,00: las tecleaduras exactas por minuto (180) no llegan "
                             "a las 250 del aprobado y la exactitud (90,00 %) no llega al mínimo "
                             "del 92 %."_s;
    // With no keys, both figures are 0 and both are reported as missing.
    QTest::newRow("no key") << inputs(0, 0, 0)
                            << u"Nota total 0,00: las tecleaduras exactas por minuto (0) no llegan "
                               "a las 250 del aprobado y la exactitud (0,00 %) no llega al mínimo "
                               "del 92 %."_s;
    // Speed 5 + (48 / 150) × 5 = 6.6 and accuracy 5 + (7.333 / 8) × 5 = 9.58 give 8,09. The
    // maximum is named because the speed grade falls short of the top.
    QTest::newRow("passed, short of the top")
        << inputs(300, 2, 60)
        << u"Nota total 8,09: media de la nota de velocidad (6,60, con 298 tecleaduras exactas "
           "por minuto; la máxima pide 400) y la de exactitud (9,58, con el 99,33 %)."_s;
    // Above the maximum the reason no longer mentions it.
    QTest::newRow("the top") << inputs(450, 0, 60)
                             << u"Nota total 10,00: media de la nota de velocidad (10,00, con 450 "
                                "tecleaduras exactas por minuto) y la de exactitud (10,00, con el "
                                "100,00 %)."_s;
    // Grades set so that the pass grade lies above what a rate over the threshold earns:
    // the reason names the grade, not a rate that did reach its threshold.
    scoring::Inputs odd = inputs(300, 0, 60);
    // With gradeMaximum 4 under gradePass 5, a rate of 300 grades 5 + (50 / 150) × (4 − 5) = 4.67
    // and full accuracy grades 4.00. Both thresholds were met, so the reason has to name the
    // grades instead.
    odd.limits.gradeMaximum = 4;
    QTest::newRow("grades that never reach the pass")
        << odd
        << u"Nota total 0,00: la nota de velocidad (4,67) no llega a la del aprobado (5,00) y la "
           "nota de exactitud (4,00) no llega a la del aprobado (5,00)."_s;
}

// The grades are computed from the same inputs, as the results frame does before asking for the
// reason.
void TestScoring::gradeReason()
{
    QFETCH(scoring::Inputs, inputs);
    QFETCH(QString, reason);
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    QCOMPARE(scoring::gradeReason(inputs, scoring::grades(inputs), spanish), reason);
}

// The texts follow the locale they are given, not the default one.
// The countdown a training test shows: from the limit down, never below zero.
void TestScoring::timeLeft_data()
{
    // minutes is the test's time limit; seconds is the time already elapsed.
    QTest::addColumn<int>("minutes");
    QTest::addColumn<int>("seconds");
    QTest::addColumn<QString>("expected");
    QTest::newRow("al empezar") << 10 << 0 << QStringLiteral("quedan 10:00");
    // 5 × 60 − 2 = 298 s left, shown as 4:58, with the seconds padded to two digits.
    QTest::newRow("segundos con cero") << 5 << 2 << QStringLiteral("quedan 4:58");
    QTest::newRow("el último segundo") << 1 << 59 << QStringLiteral("quedan 0:01");
    // 75 s elapsed against a 60 s limit would be −15; the countdown stops at 0:00.
    QTest::newRow("pasado el límite") << 1 << 75 << QStringLiteral("quedan 0:00");
}

// The Inputs are otherwise left as constructed, since only the limit and the elapsed time matter
// to the countdown.
void TestScoring::timeLeft()
{
    QFETCH(int, minutes);
    QFETCH(int, seconds);
    QFETCH(QString, expected);
    scoring::Inputs e;
    e.limits.timeMinutes = std::int16_t(minutes);
    e.seconds = std::int16_t(seconds);
    QCOMPARE(scoring::counterTexts(e, QLocale(QLocale::Spanish, QLocale::Spain)).timeLeft,
             expected);
    QCOMPARE(scoring::secondsLeft(e), std::max(0, minutes * 60 - seconds));
}

// The default locale is Spanish, but the English locale passed in gives a period for decimals and
// commas for groups. Exact keys (2469 − 20) / 2 = 1224.5; accuracy 2449/2469 = 99.19 % grades 5 +
// 7.19 / 8 × 5 = 9.49.
void TestScoring::anotherLocale()
{
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const scoring::Inputs e = inputs(2469, 20, 120);

    const scoring::CounterTexts c = scoring::counterTexts(e, english);
    QCOMPARE(c.hitsPerMinute.value_or(kUnchanged), u"1,234.50"_s);
    QCOMPARE(c.exactRate, u"1,224.50"_s);

    const scoring::GradeTexts t = scoring::gradeTexts(scoring::grades(e), english);
    QCOMPARE(t.accuracyPercent, u"99.19%"_s);
    QCOMPARE(t.accuracy, u"9.49"_s);
}

// Four-digit figures are grouped wherever the locale has a group separator, also
// where Qt's own data groups only from five digits.
void TestScoring::twoDecimals_data()
{
    // Each row pairs a value and a locale with the text twoDecimals must produce.
    QTest::addColumn<double>("value");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("referenceView");

    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    QLocale spanishWithoutGroups = spanish;
    // Asking a locale to omit group separators is respected even for four digits.
    spanishWithoutGroups.setNumberOptions(QLocale::OmitGroupSeparator);
    const QLocale polish(QLocale::Polish, QLocale::Poland);
    // The Polish group separator is taken from the locale's own data rather than written out, so
    // the rows follow whatever character Qt supplies.
    const QString polishSeparator = polish.groupSeparator();

    QTest::newRow("es tres cifras") << 999.99 << spanish << u"999,99"_s;
    QTest::newRow("es mil") << 1000.0 << spanish << u"1.000,00"_s;
    QTest::newRow("es cuatro cifras") << 1234.5 << spanish << u"1.234,50"_s;
    QTest::newRow("es cuatro cifras negativo") << -1234.5 << spanish << u"-1.234,50"_s;
    // Rounding happens before grouping: 9999.999 becomes 10.000,00.
    QTest::newRow("es redondeo a cinco cifras") << 9999.999 << spanish << u"10.000,00"_s;
    QTest::newRow("es seis cifras") << 123456.78 << spanish << u"123.456,78"_s;
    QTest::newRow("es siete cifras") << 1234567.0 << spanish << u"1.234.567,00"_s;
    QTest::newRow("es sin separador pedido") << 1234.5 << spanishWithoutGroups << u"1234,50"_s;
    // The C locale gives no grouping at all here.
    QTest::newRow("C sin separador") << 1234.5 << QLocale::c() << u"1234.50"_s;
    QTest::newRow("en_US") << 1234.5 << QLocale(QLocale::English, QLocale::UnitedStates)
                           << u"1,234.50"_s;
    QTest::newRow("pl_PL cuatro cifras")
        << 1234.5 << polish << u"1"_s + polishSeparator + u"234,50"_s;
    QTest::newRow("pl_PL cinco cifras")
        << 12345.5 << polish << u"12"_s + polishSeparator + u"345,50"_s;
}

// Checked in isolation from any grading, so the rows can use any locale and any value.
void TestScoring::twoDecimals()
{
    QFETCH(double, value);
    QFETCH(QLocale, locale);
    QFETCH(QString, referenceView);
    QCOMPARE(scoring::twoDecimals(value, locale), referenceView);
}

QTEST_GUILESS_MAIN(TestScoring)
#include "tst_scoring.moc"
