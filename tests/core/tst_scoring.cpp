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
struct Esperado
{
    QString hits;
    QString errors;
    QString minutes;
    QString seconds;
    QString porMinuto; // kSinCambiar: the box keeps its text
    QString exactas;
    int gradedRate = 0;
    QString speed;
    QString accuracyPercent;
    QString accuracy;
    QString total;
};

const QString kSinCambiar = u"(sin cambiar)"_s;

// The default thresholds (100, 250, 400 keystrokes per minute, 92 %) and grades
// (4.99, 5, 10).
scoring::Inputs entradas(int aciertos, int errores, int segundos)
{
    scoring::Inputs e;
    e.hits = static_cast<std::int16_t>(aciertos);
    e.errors = static_cast<std::int16_t>(errores);
    e.seconds = static_cast<std::int16_t>(segundos);
    e.limits.minimumToScore = 100;
    e.limits.minimumToPass = 250;
    e.limits.maximum = 400;
    e.limits.accuracyToPass = 92;
    return e;
}

} // namespace

Q_DECLARE_METATYPE(scoring::Inputs)
Q_DECLARE_METATYPE(Esperado)

class TstScoring : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void figuras_data();
    void figuras();
    void otraConfiguracionRegional();
    void twoDecimals_data();
    void twoDecimals();
};

void TstScoring::figuras_data()
{
    QTest::addColumn<scoring::Inputs>("entradas");
    QTest::addColumn<Esperado>("esperado");

    const auto fila = [](const char *nombre, const scoring::Inputs &e, const Esperado &x) {
        QTest::newRow(nombre) << e << x;
    };

    // The worked examples with the default settings.
    fila("320 aciertos, 8 errores, 60 s", entradas(320, 8, 60),
         {"320", "8", "1", "0", "320,00", "312,00", 312, "7,07", "97,50%", "8,44", "7,75"});
    fila("250 aciertos, 10 errores, 60 s", entradas(250, 10, 60),
         {"250", "10", "1", "0", "250,00", "240,00", 240, "4,66", "96,00%", "7,50", "0,00"});
    fila("249,5 se califica como 250", entradas(499, 0, 120),
         {"499", "0", "2", "0", "249,50", "249,50", 250, "5,00", "100,00%", "10,00", "7,50"});
    fila("420 aciertos, 5 errores, 60 s", entradas(420, 5, 60),
         {"420", "5", "1", "0", "420,00", "415,00", 415, "10,00", "98,81%", "9,26", "9,63"});
    fila("sin tiempo ni aciertos", entradas(0, 0, 0),
         {"0", "0", "0", "0", kSinCambiar, "0,00", 0, "0,00", "0,00%", "0,00", "0,00"});

    // Halves of the graded rate go to the even neighbour, never up.
    fila("250,5 se califica como 250", entradas(501, 0, 120),
         {"501", "0", "2", "0", "250,50", "250,50", 250, "5,00", "100,00%", "10,00", "7,50"});
    fila("248,5 se califica como 248", entradas(497, 0, 120),
         {"497", "0", "2", "0", "248,50", "248,50", 248, "4,92", "100,00%", "10,00", "0,00"});

    // Band edges of the speed grade.
    fila("ritmo igual al mínimo para puntuar", entradas(100, 0, 60),
         {"100", "0", "1", "0", "100,00", "100,00", 100, "0,00", "100,00%", "10,00", "0,00"});
    fila("un acierto por minuto sobre el mínimo", entradas(101, 0, 60),
         {"101", "0", "1", "0", "101,00", "101,00", 101, "0,03", "100,00%", "10,00", "0,00"});
    fila("ritmo igual al de aprobado", entradas(250, 0, 60),
         {"250", "0", "1", "0", "250,00", "250,00", 250, "5,00", "100,00%", "10,00", "7,50"});
    fila("ritmo igual al máximo", entradas(400, 0, 60),
         {"400", "0", "1", "0", "400,00", "400,00", 400, "10,00", "100,00%", "10,00", "10,00"});
    // Also: whole numbers never grouped, two-decimal texts grouped from four digits.
    fila("ritmo muy por encima del máximo", entradas(20000, 0, 60),
         {"20000", "0", "1", "0", "20.000,00", "20.000,00", 20000, "10,00", "100,00%", "10,00",
          "10,00"});
    fila("cuatro cifras con separador de miles", entradas(2469, 0, 120),
         {"2469", "0", "2", "0", "1.234,50", "1.234,50", 1234, "10,00", "100,00%", "10,00",
          "10,00"});

    // Accuracy.
    fila("exactitud justo en el umbral", entradas(400, 32, 60),
         {"400", "32", "1", "0", "400,00", "368,00", 368, "8,93", "92,00%", "5,00", "6,97"});
    fila("velocidad máxima con exactitud insuficiente", entradas(460, 50, 60),
         {"460", "50", "1", "0", "460,00", "410,00", 410, "10,00", "89,13%", "0,00", "0,00"});
    fila("más errores que aciertos", entradas(10, 20, 60),
         {"10", "20", "1", "0", "10,00", "-10,00", -10, "0,00", "-100,00%", "0,00", "0,00"});
    fila("tantos errores como aciertos", entradas(50, 50, 60),
         {"50", "50", "1", "0", "50,00", "0,00", 0, "0,00", "0,00%", "0,00", "0,00"});
    // In double precision the final grade would be 7.1250000000000018 and show 7,13.
    fila("nota de exactitud en precisión simple", entradas(300, 10, 60),
         {"300", "10", "1", "0", "300,00", "290,00", 290, "6,33", "96,67%", "7,92", "7,12"});

    // Time.
    fila("125 segundos son 2 min y 5 s", entradas(250, 0, 125),
         {"250", "0", "2", "5", "120,00", "120,00", 120, "0,67", "100,00%", "10,00", "0,00"});
    fila("sin tiempo con aciertos", entradas(5, 0, 0),
         {"5", "0", "0", "0", kSinCambiar, "0,00", 0, "0,00", "100,00%", "10,00", "0,00"});

    // Settings that would divide by zero, and grades other than the defaults.
    auto e = entradas(300, 0, 60);
    e.limits.accuracyToPass = 100;
    fila("umbral de exactitud 100 con el 100 %", e,
         {"300", "0", "1", "0", "300,00", "300,00", 300, "6,67", "100,00%", "10,00", "8,33"});
    e = entradas(300, 1, 60);
    e.limits.accuracyToPass = 100;
    fila("umbral de exactitud 100 con un error", e,
         {"300", "1", "1", "0", "300,00", "299,00", 299, "6,63", "99,67%", "0,00", "0,00"});
    e = entradas(300, 0, 60);
    e.limits.accuracyToPass = 101;
    fila("umbral de exactitud por encima de 100", e,
         {"300", "0", "1", "0", "300,00", "300,00", 300, "6,67", "100,00%", "0,00", "0,00"});
    e = entradas(250, 0, 60);
    e.limits.maximum = 250;
    fila("aprobado y máximo con el mismo ritmo", e,
         {"250", "0", "1", "0", "250,00", "250,00", 250, "10,00", "100,00%", "10,00", "10,00"});
    e = entradas(320, 8, 60);
    e.limits.gradeMinimum = 3;
    e.limits.gradePass = 6;
    e.limits.gradeMaximum = 9;
    fila("notas 3, 6 y 9", e,
         {"320", "8", "1", "0", "320,00", "312,00", 312, "7,24", "97,50%", "8,06", "7,65"});
    e = entradas(240, 0, 60);
    e.limits.gradeMinimum = 3;
    e.limits.gradePass = 6;
    e.limits.gradeMaximum = 9;
    fila("notas 3, 6 y 9 por debajo del aprobado", e,
         {"240", "0", "1", "0", "240,00", "240,00", 240, "2,80", "100,00%", "9,00", "0,00"});
}

void TstScoring::figuras()
{
    QFETCH(scoring::Inputs, entradas);
    QFETCH(Esperado, esperado);
    const QLocale es(QLocale::Spanish, QLocale::Spain);

    const scoring::CounterTexts c = scoring::counterTexts(entradas, es);
    QCOMPARE(c.hits, esperado.hits);
    QCOMPARE(c.errors, esperado.errors);
    QCOMPARE(c.minutes, esperado.minutes);
    QCOMPARE(c.seconds, esperado.seconds);
    QCOMPARE(c.hitsPerMinute.value_or(kSinCambiar), esperado.porMinuto);
    QCOMPARE(c.exactRate, esperado.exactas);

    const scoring::Grades n = scoring::grades(entradas);
    QCOMPARE(n.gradedRate, esperado.gradedRate);
    QVERIFY(qIsFinite(n.exactRate) && qIsFinite(n.speed) && qIsFinite(n.accuracyPercent) &&
            qIsFinite(n.accuracy) && qIsFinite(n.total));

    const scoring::GradeTexts t = scoring::gradeTexts(n, es);
    QCOMPARE(t.speed, esperado.speed);
    QCOMPARE(t.accuracyPercent, esperado.accuracyPercent);
    QCOMPARE(t.accuracy, esperado.accuracy);
    QCOMPARE(t.total, esperado.total);
}

// The texts follow the locale they are given, not the default one.
void TstScoring::otraConfiguracionRegional()
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    const scoring::Inputs e = entradas(2469, 20, 120);

    const scoring::CounterTexts c = scoring::counterTexts(e, en);
    QCOMPARE(c.hitsPerMinute.value_or(kSinCambiar), u"1,234.50"_s);
    QCOMPARE(c.exactRate, u"1,224.50"_s);

    const scoring::GradeTexts t = scoring::gradeTexts(scoring::grades(e), en);
    QCOMPARE(t.accuracyPercent, u"99.19%"_s);
    QCOMPARE(t.accuracy, u"9.49"_s);
}

// Four-digit figures are grouped wherever the locale has a group separator, also
// where Qt's own data groups only from five digits.
void TstScoring::twoDecimals_data()
{
    QTest::addColumn<double>("valor");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("texto");

    const QLocale es(QLocale::Spanish, QLocale::Spain);
    QLocale esSinGrupos = es;
    esSinGrupos.setNumberOptions(QLocale::OmitGroupSeparator);
    const QLocale pl(QLocale::Polish, QLocale::Poland);
    const QString plSeparador = pl.groupSeparator();

    QTest::newRow("es tres cifras") << 999.99 << es << u"999,99"_s;
    QTest::newRow("es mil") << 1000.0 << es << u"1.000,00"_s;
    QTest::newRow("es cuatro cifras") << 1234.5 << es << u"1.234,50"_s;
    QTest::newRow("es cuatro cifras negativo") << -1234.5 << es << u"-1.234,50"_s;
    QTest::newRow("es redondeo a cinco cifras") << 9999.999 << es << u"10.000,00"_s;
    QTest::newRow("es seis cifras") << 123456.78 << es << u"123.456,78"_s;
    QTest::newRow("es siete cifras") << 1234567.0 << es << u"1.234.567,00"_s;
    QTest::newRow("es sin separador pedido") << 1234.5 << esSinGrupos << u"1234,50"_s;
    QTest::newRow("C sin separador") << 1234.5 << QLocale::c() << u"1234.50"_s;
    QTest::newRow("en_US") << 1234.5 << QLocale(QLocale::English, QLocale::UnitedStates)
                           << u"1,234.50"_s;
    QTest::newRow("pl_PL cuatro cifras") << 1234.5 << pl << u"1"_s + plSeparador + u"234,50"_s;
    QTest::newRow("pl_PL cinco cifras") << 12345.5 << pl << u"12"_s + plSeparador + u"345,50"_s;
}

void TstScoring::twoDecimals()
{
    QFETCH(double, valor);
    QFETCH(QLocale, locale);
    QFETCH(QString, texto);
    QCOMPARE(scoring::twoDecimals(valor, locale), texto);
}

QTEST_GUILESS_MAIN(TstScoring)
#include "tst_scoring.moc"
