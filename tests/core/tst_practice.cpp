// SPDX-License-Identifier: GPL-3.0-or-later
// Practice: the texts installed with the program load as exam texts, go from short to
// long and hold every accented letter between them; the weak spots of a history are
// the letters and pairs missed most; the text made from them is of words of the list
// and rich in them; the word list is read as outside input. Links the core alone.
#include "core/exam_text.h"
#include "core/practice/mistake_practice.h"
#include "core/practice/practice_library.h"
#include "test_files.h"

#include <QDir>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// A small word list: some words rich in "ñ" and in "rr", many without either, a line
// that is no word and words a Windows-1252 keyboard cannot type.
const QStringList kWords{
    u"año"_s,     u"caña"_s,      u"niño"_s,       u"señor"_s,   u"montaña"_s, u"perro"_s,
    u"tierra"_s,  u"carro"_s,     u"barrio"_s,     u"casa"_s,    u"mesa"_s,    u"libro"_s,
    u"papel"_s,   u"sello"_s,     u"fecha"_s,      u"firma"_s,   u"oficina"_s, u"registro"_s,
    u"plazo"_s,   u"ámbito"_s,    u"acta"_s,       u"anexo"_s,   u"boletín"_s, u"cargo"_s,
    u"decreto"_s, u"edicto"_s,    u"expediente"_s, u"informe"_s, u"orden"_s,   u"órgano"_s,
    u"sede"_s,    u"tasa"_s,      u"plaza"_s,      u"cuerpo"_s,  u"escala"_s,  u"aviso"_s,
    u"nota"_s,    u"carta"_s,     u"copia"_s,      u"recibo"_s,  u"pago"_s,    u"cuota"_s,
    u"firmado"_s, u"sobre"_s,     u"archivo"_s,    u"modelo"_s,  u"impreso"_s, u"motivo"_s,
    u"titular"_s, u"domicilio"_s, u"teléfono"_s,   u"correo"_s,  u"sesión"_s,  u"pleno"_s,
};

QString writeList(const QTemporaryDir &dir, const QStringList &extraLines = {})
{
    const QString path = dir.filePath(u"spanish"_s);
    fixture::writeFile(path, (kWords + extraLines).join(u'\n').toUtf8() + "\n");
    return path;
}

} // namespace

class TestPractice : public QObject
{
    Q_OBJECT

private slots:
    void installedTextsLoadAndAreGraded();
    void weakSpotsAreTheMostMissed();
    void textIsOfListWordsRichInTheWeakSpots();
    void wordListIsOutsideInput_data();
    void wordListIsOutsideInput();
};

void TestPractice::installedTextsLoadAndAreGraded()
{
    const QList<practice_library::Entry> entries =
        practice_library::list({u"/no/existe"_s, QStringLiteral(PRACTICE_DIR)});
    QVERIFY(entries.size() >= 6);
    QCOMPARE(entries.first().title, u"Aviso de cierre de la oficina"_s);
    QSet<QChar> used;
    qsizetype previous = 0;
    for (const practice_library::Entry &e : entries) {
        const exam_text::Text text = exam_text::load(e.path, QString());
        QVERIFY2(text.outcome.ok(), qPrintable(e.path));
        QVERIFY2(text.text.startsWith(e.title + u"\r\n"_s), qPrintable(e.title));
        QVERIFY2(text.text.size() > previous,
                 qPrintable(e.title + u": shorter than the one before"_s));
        previous = text.text.size();
        for (const QChar c : text.text) {
            used.insert(c);
        }
    }
    for (const QChar c : u"áéíóúüñÁÉÍÓÚÜÑ¿¡"_s) {
        QVERIFY2(used.contains(c), qPrintable(QString(c)));
    }
    QVERIFY(practice_library::list({u"/no/existe"_s}).isEmpty());
}

void TestPractice::weakSpotsAreTheMostMissed()
{
    QMap<QChar, statistics::CharacterCounts> characters{
        {u'ñ', {10, 4, 6, {}}},    {u'r', {200, 190, 10, {}}}, {u'e', {300, 298, 2, {}}},
        {u'a', {300, 300, 0, {}}}, {u',', {40, 20, 20, {}}},   {u'Á', {5, 3, 2, {}}},
    };
    QHash<quint32, statistics::CharacterCounts> pairs{
        {statistics::pairKey(u'r', u'r'), {20, 12, 8, {}}},
        {statistics::pairKey(u'n', u'g'), {10, 7, 3, {}}},
        {statistics::pairKey(u'a', u' '), {50, 40, 10, {}}},
        {statistics::pairKey(u'R', u'e'), {5, 0, 5, {}}},
    };
    const mistake_practice::WeakSpots weak = mistake_practice::weakSpots(characters, pairs, 3, 3);
    // Letters only (the comma is missed most, but no word is made of it); on a tie of
    // wrong keys the higher error rate first.
    QCOMPARE(weak.characters, (QList<QChar>{u'r', u'ñ', u'Á'}));
    // Pairs of letters, in lower case.
    QCOMPARE(weak.pairs, (QStringList{u"rr"_s, u"re"_s, u"ng"_s}));
    QCOMPARE(mistake_practice::describe(weak), u"r, ñ, Á, rr, re, ng"_s);
    QVERIFY(mistake_practice::weakSpots({{u'a', {10, 10, 0, {}}}}, {}).isEmpty());
}

void TestPractice::textIsOfListWordsRichInTheWeakSpots()
{
    QTemporaryDir dir;
    const mistake_practice::WordList list =
        mistake_practice::loadWords(writeList(dir, {u"x"_s, u"Madrid"_s, u"łoś"_s, u"a-b"_s}));
    QVERIFY(list.outcome.ok());
    QCOMPARE(list.words, kWords); // no one-letter line, capital, non-Windows-1252 or sign

    const mistake_practice::WeakSpots weak{{u'ñ', u'Á'}, {u"rr"_s}};
    const mistake_practice::Practice practice =
        mistake_practice::generate(list.words, weak, 400, 7);
    QVERIFY(practice.outcome.ok());
    QVERIFY(practice.text.size() >= 400 && practice.text.size() < 420);
    const QStringList typed = practice.text.split(u' ');
    for (const QString &word : typed) {
        QVERIFY2(list.words.contains(word) ||
                     list.words.contains(word.at(0).toLower() + word.mid(1)),
                 qPrintable(word));
    }
    // Rich in each weak spot: far more often than in the list as a whole, the capital
    // as the first letter of a word.
    const QString all = list.words.join(u' ');
    const auto share = [](const QString &text, const QString &spot) {
        return double(text.count(spot)) / double(text.size());
    };
    QVERIFY(share(practice.text, u"ñ"_s) > 3 * share(all, u"ñ"_s));
    QVERIFY(share(practice.text, u"rr"_s) > 3 * share(all, u"rr"_s));
    QVERIFY(practice.text.contains(u"Ámbito"_s));
    QVERIFY(!practice.text.contains(u"ámbito"_s));
    // The same seed gives the same text; another gives another.
    QCOMPARE(mistake_practice::generate(list.words, weak, 400, 7).text, practice.text);
    QVERIFY(mistake_practice::generate(list.words, weak, 400, 8).text != practice.text);

    // Nothing in the list holds the weak spot: said, and no text.
    const mistake_practice::Practice none =
        mistake_practice::generate(list.words, {{u'k'}, {}}, 400, 7);
    QVERIFY(none.text.isEmpty());
    QVERIFY(none.outcome.error().startsWith(u"La lista de palabras no tiene palabras"_s));
}

void TestPractice::wordListIsOutsideInput_data()
{
    fixture::hostileFileRows();
    QTest::newRow("missing") << u"missing"_s << u"no existe. Instale el paquete wspanish"_s;
}

void TestPractice::wordListIsOutsideInput()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(u"spanish"_s);
    if (kind != u"missing"_s) {
        fixture::plantHostileFile(kind, path, mistake_practice::kMaxWordListBytes);
    }
    const mistake_practice::WordList list = mistake_practice::loadWords(path);
    QVERIFY(list.words.isEmpty());
    QVERIFY2(
        list.outcome.error().startsWith(u"No se pudo leer la lista de palabras en español «"_s),
        qPrintable(list.outcome.error()));
    QVERIFY2(list.outcome.error().contains(reason), qPrintable(list.outcome.error()));
}

QTEST_MAIN(TestPractice)
#include "tst_practice.moc"
