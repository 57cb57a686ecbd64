// SPDX-License-Identifier: GPL-3.0-or-later
// Keys that no hand typed: the source rule of X11 devices, the raw presses matched to
// the keys the window receives, and the rhythm rules measured on human-like typing
// (which must give no finding) and on injected-like typing (which must). Links the
// core alone: no display.
#include "core/key_source.h"
#include "core/rhythm.h"

#include <QTest>

#include <random>

using namespace Qt::StringLiterals;
using key_source::Source;
using rhythm::Kind;

Q_DECLARE_METATYPE(Source)
Q_DECLARE_METATYPE(std::vector<rhythm::Key>)
Q_DECLARE_METATYPE(QList<Kind>)

namespace {

// A Spanish text whose letters give the keys their codes: double letters and the
// same letter twice in a row come as in real typing.
const QString kText = u"La llegada del correo a la oficina se retrasó por la lluvia; "
                      "el jefe pidió que se archivaran los expedientes antes de las "
                      "tres y que se enviara un resumen a cada departamento. "_s;

int codeAt(int i)
{
    return kText.at(i % kText.size()).unicode();
}

// Human-like typing at about `perMinute` keys a minute: intervals spread around their
// mean by a third (a log-normal, as intervals between keys are), one in six a fast
// bigram of 25 to 70 ms, one in twenty-five two keys pressed together (0 to 4 ms), and
// a pause of 1 to 6 seconds every 60 to 120 keys, to read the text.
std::vector<rhythm::Key> human(int perMinute, unsigned seed, int count = 1500)
{
    std::mt19937 rng(seed);
    const double mean = 60000.0 / perMinute;
    const double sigma = std::sqrt(std::log(1 + 0.33 * 0.33));
    std::lognormal_distribution<double> interval(std::log(mean) - sigma * sigma / 2, sigma);
    std::uniform_real_distribution<double> unit(0, 1);
    std::uniform_int_distribution<int> bigram(25, 70);
    std::uniform_int_distribution<int> together(0, 4);
    std::uniform_int_distribution<int> pause(1000, 6000);
    std::uniform_int_distribution<int> untilPause(60, 120);
    std::vector<rhythm::Key> keys;
    double ms = 0;
    int nextPause = untilPause(rng);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            const double u = unit(rng);
            if (--nextPause == 0) {
                ms += pause(rng);
                nextPause = untilPause(rng);
            } else if (u < 1.0 / 25) {
                ms += together(rng);
            } else if (u < 1.0 / 25 + 1.0 / 6) {
                ms += bigram(rng);
            } else {
                ms += interval(rng);
            }
        }
        keys.push_back({qint64(ms), codeAt(i), Source::Unknown});
    }
    return keys;
}

// A program's typing: a fixed delay, with a jitter of up to `jitter` ms either way.
std::vector<rhythm::Key> program(double delayMs, double jitter, unsigned seed, int count = 1500,
                                 qint64 from = 0, int firstCode = 0)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> noise(-jitter, jitter);
    std::vector<rhythm::Key> keys;
    double ms = double(from);
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            ms += delayMs + noise(rng);
        }
        keys.push_back({qint64(ms), codeAt(firstCode + i), Source::Unknown});
    }
    return keys;
}

QList<Kind> kindsOf(const std::vector<rhythm::Finding> &found)
{
    QList<Kind> kinds;
    for (const rhythm::Finding &f : found) {
        if (!kinds.contains(f.kind)) {
            kinds.append(f.kind);
        }
    }
    return kinds;
}

QString described(const std::vector<rhythm::Finding> &found)
{
    QStringList lines;
    for (const rhythm::Finding &f : found) {
        lines << rhythm::describe(f);
    }
    return lines.join(u'\n');
}

} // namespace

class TestRhythm : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }
    void sourceOfX11Device_data();
    void sourceOfX11Device();
    void rawPressesFindTheirKeys();
    void rhythmRules_data();
    void rhythmRules();
    void findingsCoverTheirSpan();
    void injectedKeysAreCounted();
    void burstsCountTheirKeys();
};

void TestRhythm::sourceOfX11Device_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<Source>("source");
    QTest::newRow("XTEST keyboard") << u"Virtual core XTEST keyboard"_s << Source::Injected;
    QTest::newRow("XTEST pointer") << u"Virtual core XTEST pointer"_s << Source::Injected;
    QTest::newRow("laptop keyboard") << u"AT Translated Set 2 keyboard"_s << Source::Keyboard;
    QTest::newRow("USB keyboard") << u"USB Keyboard"_s << Source::Keyboard;
    QTest::newRow("master keyboard") << u"Virtual core keyboard"_s << Source::Keyboard;
    QTest::newRow("power button") << u"Power Button"_s << Source::Keyboard;
}

void TestRhythm::sourceOfX11Device()
{
    QFETCH(QString, name);
    QFETCH(Source, source);
    QCOMPARE(key_source::ofX11Device(name), source);
    // The journal's word reads back as the source it was written for.
    QCOMPARE(key_source::fromWord(QString::fromLatin1(key_source::word(source))), source);
}

void TestRhythm::rawPressesFindTheirKeys()
{
    key_source::RecentPresses presses;
    QCOMPARE(presses.sourceOf(38, 1000), Source::Unknown); // nothing seen yet

    presses.pressed(38, 1000, Source::Keyboard);
    presses.pressed(39, 1001, Source::Injected);
    QCOMPARE(presses.sourceOf(38, 1000), Source::Keyboard);
    QCOMPARE(presses.sourceOf(39, 1001), Source::Injected);
    QCOMPARE(presses.sourceOf(0, 0), Source::Injected); // an input method's commit: the last
    QCOMPARE(presses.sourceOf(40, 1002), Source::Unknown);
    // A held key's repeats, with times of their own, keep the source of its press.
    QCOMPARE(presses.sourceOf(38, 1500), Source::Keyboard);

    // A program typing at 1 ms a key: the raw presses of a hundred keys are seen before
    // the window receives the first of them, with a hand's keys among them on the same
    // key codes. Each key is found by its code and its time.
    for (std::uint32_t i = 0; i < 100; ++i) {
        presses.pressed(10 + i % 5, 2000 + i, i % 7 == 3 ? Source::Keyboard : Source::Injected);
    }
    for (std::uint32_t i = 0; i < 100; ++i) {
        QCOMPARE(presses.sourceOf(10 + i % 5, 2000 + i),
                 i % 7 == 3 ? Source::Keyboard : Source::Injected);
    }
    // A key long gone from the recent presses is no longer known.
    for (std::uint32_t i = 0; i < 300; ++i) {
        presses.pressed(100 + i % 50, 3000 + i, Source::Keyboard);
    }
    QCOMPARE(presses.sourceOf(39, 1001), Source::Unknown);
}

void TestRhythm::rhythmRules_data()
{
    QTest::addColumn<std::vector<rhythm::Key>>("keys");
    QTest::addColumn<QList<Kind>>("kinds"); // each must be found; none: nothing may be

    for (const int perMinute : {200, 300, 400, 500, 600}) {
        for (const unsigned seed : {1u, 2u, 3u}) {
            QTest::addRow("human %d/min, seed %u", perMinute, seed)
                << human(perMinute, seed) << QList<Kind>{};
        }
    }
    // A held key repeats at the keyboard's own fixed rate: a hand, not a program.
    std::vector<rhythm::Key> held = human(300, 4, 200);
    for (int i = 0; i < 60; ++i) {
        held.push_back({held.back().ms + 33, held.back().code, Source::Unknown});
    }
    QTest::newRow("human with a held key") << held << QList<Kind>{};

    QTest::newRow("fixed 1 ms") << program(1, 0, 1)
                                << QList<Kind>{Kind::Speed, Kind::Regular, Kind::Burst};
    QTest::newRow("fixed 10 ms") << program(10, 0, 1) << QList<Kind>{Kind::Speed, Kind::Regular};
    QTest::newRow("fixed 30 ms") << program(30, 0, 1) << QList<Kind>{Kind::Speed, Kind::Regular};
    // A macro at 1,500 keys a minute with a small random jitter: as fast as the limit
    // of speed, and too regular for a hand.
    QTest::newRow("macro 1,500/min") << program(40, 4, 5) << QList<Kind>{Kind::Regular};
    // A slow macro is no faster than a hand, and no less regular.
    QTest::newRow("macro 300/min") << program(200, 15, 6) << QList<Kind>{Kind::Regular};
}

void TestRhythm::rhythmRules()
{
    QFETCH(std::vector<rhythm::Key>, keys);
    QFETCH(QList<Kind>, kinds);

    const std::vector<rhythm::Finding> found = rhythm::findings(keys);
    if (kinds.isEmpty()) {
        QVERIFY2(found.empty(), qPrintable(described(found)));
        return;
    }
    const QList<Kind> foundKinds = kindsOf(found);
    for (const Kind kind : kinds) {
        QVERIFY2(foundKinds.contains(kind), qPrintable(described(found)));
    }
    QVERIFY(!foundKinds.contains(Kind::Injected)); // no source was told
}

// A macro run in the middle of a hand's typing is found over its own keys.
void TestRhythm::findingsCoverTheirSpan()
{
    std::vector<rhythm::Key> keys = human(400, 7, 300);
    const int macroFirst = int(keys.size()) + 1; // counted from 1
    const std::vector<rhythm::Key> macro = program(45, 2, 8, 200, keys.back().ms + 900, 300);
    keys.insert(keys.end(), macro.begin(), macro.end());
    const int macroLast = int(keys.size());
    const std::vector<rhythm::Key> after = human(400, 9, 300);
    for (const rhythm::Key &k : after) {
        keys.push_back({macro.back().ms + 900 + k.ms, k.code, k.source});
    }

    const std::vector<rhythm::Finding> found = rhythm::findings(keys);
    QCOMPARE(kindsOf(found), QList<Kind>{Kind::Regular});
    QCOMPARE(found.size(), std::size_t(1));
    const rhythm::Finding &f = found.front();
    QVERIFY2(f.firstKey >= macroFirst && f.firstKey <= macroFirst + 2,
             qPrintable(described(found)));
    QVERIFY2(f.lastKey <= macroLast && f.lastKey >= macroLast - 2, qPrintable(described(found)));
    QCOMPARE(f.firstMs, keys[f.firstKey - 1].ms);
    QCOMPARE(f.lastMs, keys[f.lastKey - 1].ms);
    QVERIFY(qAbs(f.figure - 45) < 1);
    QVERIFY(f.spreadMs < 2);
    QVERIFY2(rhythm::describe(f).startsWith(u"intervalos demasiado regulares para una mano (44,"_s),
             qPrintable(rhythm::describe(f)));
}

// Injected keys are found wherever the platform said so, in spans of keys in a row; a
// key whose source is unknown is never taken for one.
void TestRhythm::injectedKeysAreCounted()
{
    std::vector<rhythm::Key> keys = human(300, 10, 40);
    for (int i = 10; i < 15; ++i) {
        keys[i].source = Source::Injected;
    }
    keys[15].source = Source::Keyboard;
    keys[16].source = Source::Unknown;
    keys[20].source = Source::Injected;
    keys[21].source = Source::Injected;

    const std::vector<rhythm::Finding> found = rhythm::findings(keys);
    QCOMPARE(found.size(), std::size_t(2));
    QCOMPARE(found[0], (rhythm::Finding{Kind::Injected, 11, 15, keys[10].ms, keys[14].ms, 5}));
    QCOMPARE(found[1], (rhythm::Finding{Kind::Injected, 21, 22, keys[20].ms, keys[21].ms, 2}));
    QCOMPARE(rhythm::summary(found), u"7 teclas inyectadas"_s);
    QVERIFY(rhythm::describe(found[0]).startsWith(
        u"5 teclas inyectadas por un programa, no por un teclado: teclas 11 a 15"_s));
    QCOMPARE(rhythm::summary({}), QString());
}

// Seven keys pressed together are a hand's chord at most; two bursts of ten keys with a
// slower key between them are one finding of twenty keys, over both.
void TestRhythm::burstsCountTheirKeys()
{
    std::vector<rhythm::Key> keys = human(300, 11, 50);
    const auto burst = [&keys](int count) {
        for (int i = 0; i < count; ++i) {
            keys.push_back(
                {keys.back().ms + (i == 0 ? 200 : 1), codeAt(int(keys.size())), Source::Unknown});
        }
    };
    burst(rhythm::kBurstKeys - 1);
    QVERIFY2(rhythm::findings(keys).empty(), qPrintable(described(rhythm::findings(keys))));

    const int first = int(keys.size()) + 1;
    burst(10);
    keys.push_back({keys.back().ms + 6, codeAt(int(keys.size())), Source::Unknown});
    for (int i = 0; i < 9; ++i) {
        keys.push_back({keys.back().ms + 1, codeAt(int(keys.size())), Source::Unknown});
    }
    const std::vector<rhythm::Finding> found = rhythm::findings(keys);
    QCOMPARE(found.size(), std::size_t(1));
    QCOMPARE(found[0].kind, Kind::Burst);
    QCOMPARE(found[0].firstKey, first);
    QCOMPARE(found[0].lastKey, int(keys.size()));
    QCOMPARE(found[0].figure, 20.0);
}

QTEST_GUILESS_MAIN(TestRhythm)
#include "tst_rhythm.moc"
