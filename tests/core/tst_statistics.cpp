// SPDX-License-Identifier: GPL-3.0-or-later
// Training statistics from the session's own events: a real exam session in
// training mode is typed at and the recorder listening to it is read back. Also
// which keys of the Spanish keyboard make a character. Links the core alone.
#include "core/ansi_codec.h"
#include "core/exam_session.h"
#include "core/statistics/spanish_keyboard.h"
#include "core/statistics/test_statistics.h"
#include "training_inputs.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

struct Typed
{
    int code;
    qint64 ms;
};

// "a@0 x@150 \r@300": a key and when it came; "\r" is Enter, "_" a space, "\b"
// Backspace. A last "stop@N" stops the test at N ms; "time@N" reads the clock at N ms
// after the keys.
struct Script
{
    QList<Typed> keys;
    std::optional<qint64> stopAt;
    std::optional<qint64> timeAt;
};

Script parse(const QString &script)
{
    Script s;
    for (const QString &step : script.split(u' ', Qt::SkipEmptyParts)) {
        const qsizetype at = step.lastIndexOf(u'@');
        const QString what = step.left(at);
        const qint64 ms = step.mid(at + 1).toLongLong();
        if (what == u"stop"_s) {
            s.stopAt = ms;
        } else if (what == u"time"_s) {
            s.timeAt = ms;
        } else if (what == u"\\r"_s) {
            s.keys.append({13, ms});
        } else if (what == u"\\b"_s) {
            s.keys.append({8, ms});
        } else if (what == u"_"_s) {
            s.keys.append({32, ms});
        } else {
            s.keys.append({ansi_codec::codeOf(what.at(0)), ms});
        }
    }
    return s;
}

statistics::TestStatistics run(const QString &text, const QString &script)
{
    ExamSession session(ExamSession::Mode::Training);
    statistics::Recorder recorder;
    session.addListener(&recorder);
    if (!session.start(trainingInputs(text)).ok()) {
        qFatal("the test did not start");
    }
    const Script s = parse(script);
    for (const Typed &k : s.keys) {
        session.judgeKey({k.code, false, false}, k.ms);
    }
    if (s.timeAt) {
        session.readTime(*s.timeAt);
    }
    if (s.stopAt) {
        session.stop(*s.stopAt);
    }
    return recorder.statistics();
}

// "A=1/1/1{97:1}": expected/correct/wrong and the codes typed instead.
QString characters(const statistics::TestStatistics &s)
{
    QStringList parts;
    for (auto it = s.characters.cbegin(); it != s.characters.cend(); ++it) {
        QStringList instead;
        for (auto t = it->typedInstead.cbegin(); t != it->typedInstead.cend(); ++t) {
            instead << u"%1:%2"_s.arg(t.key()).arg(t.value());
        }
        parts << u"%1=%2/%3/%4%5"_s.arg(statistics::describeCharacter(it.key()))
                     .arg(it->expected)
                     .arg(it->correct)
                     .arg(it->wrong)
                     .arg(instead.isEmpty() ? QString() : u"{"_s + instead.join(u',') + u"}"_s);
    }
    return parts.join(u' ');
}

// "1@200x2+": position, start, keys, counted by the exam (+) or not (-).
QString runs(const statistics::TestStatistics &s)
{
    QStringList parts;
    for (const statistics::ErrorRun &r : s.errorRuns) {
        parts << u"%1@%2x%3%4"_s.arg(r.position)
                     .arg(r.startMs)
                     .arg(r.keys)
                     .arg(r.counted ? u"+"_s : u"-"_s);
    }
    return parts.join(u' ');
}

// "3/1/400": hits, errors, length of each window.
QString windows(const statistics::TestStatistics &s)
{
    QStringList parts;
    for (const statistics::RateWindow &w : s.windows) {
        parts << u"%1/%2/%3"_s.arg(w.hits).arg(w.errors).arg(w.durationMs);
    }
    return parts.join(u' ');
}

// "2@2000+2500": the position waited at, when the pause began and how long it was.
QString pauses(const statistics::TestStatistics &s)
{
    QStringList parts;
    for (const statistics::Pause &p : s.pauses) {
        parts << u"%1@%2+%3"_s.arg(p.position).arg(p.startMs).arg(p.durationMs);
    }
    return parts.join(u' ');
}

} // namespace

class TestStatistics : public QObject
{
    Q_OBJECT

private slots:
    void fromEvents_data();
    void fromEvents();
    void rateOfAWindow();
    void pairsWithinALine();
    void mostMistypedOrderAndLimit();
    void newTestStartsAfresh();
    void keysFor_data();
    void keysFor();
    void keyCountsSpreadOverTheKeysThatMakeACharacter();
    void wrongPressBlamesTheKeyItWentWrongOn_data();
    void wrongPressBlamesTheKeyItWentWrongOn();
};

void TestStatistics::fromEvents_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("characters");
    QTest::addColumn<QString>("runs");
    QTest::addColumn<QString>("windows");
    QTest::addColumn<QString>("pauses");

    // The exam does not count a run before the first correct key; the statistics
    // still count the wrong key on the character that was due.
    QTest::newRow("wrong key before the first correct one")
        << u"Ab"_s << u"a@0 A@100 x@200 y@300 b@400"_s << u"A=1/1/1{97:1} b=1/1/2{120:1,121:1}"_s
        << u"0@0x1- 1@200x2+"_s << u"3/1/400"_s << QString();
    QTest::newRow("runs: one per stretch of wrong keys, Backspace included")
        << u"abc"_s << u"a@0 x@100 x@200 b@300 \\b@400 c@500"_s
        << u"a=1/1/0 b=1/1/2{120:2} c=1/1/1{8:1}"_s << u"1@100x2+ 2@400x1+"_s << u"3/2/500"_s
        << QString();
    // Enter types CR LF: the character after it is two positions on.
    QTest::newRow("Enter at a line break, a space refused there")
        << u"a\r\nb"_s << u"a@0 _@100 \\r@200 x@300 b@400"_s
        << u"Intro=1/1/1{32:1} a=1/1/0 b=1/1/1{120:1}"_s << u"1@100x1+ 3@300x1+"_s << u"3/2/400"_s
        << QString();
    QTest::newRow("Enter where a character is due")
        << u"ab"_s << u"a@0 \\r@100 b@200"_s << u"a=1/1/0 b=1/1/1{13:1}"_s << u"1@100x1+"_s
        << u"2/1/200"_s << QString();
    // A character that needs Shift or a dead key is one key of the session: it is
    // counted on the character itself.
    QTest::newRow("Shift and dead-key characters")
        << u"Ál"_s << u"á@0 A@100 Á@200 l@300"_s << u"l=1/1/0 Á=1/1/2{65:1,225:1}"_s << u"0@0x2-"_s
        << u"3/0/300"_s << QString();
    QTest::newRow("pauses over two seconds, not of two")
        << u"abc"_s << u"a@0 b@2000 c@4500"_s << u"a=1/1/0 b=1/1/0 c=1/1/0"_s << QString()
        << u"3/0/4500"_s << u"2@2000+2500"_s;
    QTest::newRow("a pause on a wrong key waits at the character due")
        << u"ab"_s << u"a@0 x@3000 b@3100"_s << u"a=1/1/0 b=1/1/1{120:1}"_s << u"1@3000x1+"_s
        << u"2/1/3100"_s << u"1@0+3000"_s;
    // Key at 9999 ms in the first window, at 10000 in the second; a window without
    // keys is there; the last one lasts until the end.
    QTest::newRow("ten-second windows")
        << u"abcd"_s << u"a@0 b@9999 c@10000 d@35000"_s << u"a=1/1/0 b=1/1/0 c=1/1/0 d=1/1/0"_s
        << QString() << u"2/0/10000 1/0/10000 0/0/10000 1/0/5000"_s << u"1@0+9999 3@10000+25000"_s;
    // The tick that finds the minute over comes late: the test ended at the minute, and
    // no empty window after it drags the rate to 0.
    QTest::newRow("time up, read late: the windows end at the limit")
        << u"abc"_s << u"a@0 b@59000 time@60700"_s << u"a=1/1/0 b=1/1/0"_s << QString()
        << u"1/0/10000 0/0/10000 0/0/10000 0/0/10000 0/0/10000 1/0/10000"_s << u"1@0+59000"_s;
    QTest::newRow("stopped: the windows reach the stop")
        << u"abc"_s << u"a@0 x@1000 stop@12000"_s << u"a=1/1/0 b=1/0/1{120:1}"_s << u"1@1000x1+"_s
        << u"1/1/10000 0/0/2000"_s << QString();
}

void TestStatistics::fromEvents()
{
    QFETCH(QString, text);
    QFETCH(QString, script);
    const statistics::TestStatistics s = run(text, script);
    QTEST(characters(s), "characters");
    QTEST(runs(s), "runs");
    QTEST(windows(s), "windows");
    QTEST(pauses(s), "pauses");
    QVERIFY(s.ended);
}

void TestStatistics::rateOfAWindow()
{
    // 25 hits and 1 error in a full window: 24 exact keystrokes in a sixth of a minute.
    QCOMPARE((statistics::RateWindow{0, 10'000, 25, 1}.exactPerMinute()), 144.0);
    // The last window of a test stopped at 2.5 s: 5 hits in it are 120 a minute.
    QCOMPARE((statistics::RateWindow{10'000, 2'500, 5, 0}.exactPerMinute()), 120.0);
    QCOMPARE((statistics::RateWindow{0, 0, 5, 0}.exactPerMinute()), 0.0);
}

// A wrong key counts against the pair it broke (the character before and the one
// due); a line break and the first character of a line belong to no pair.
void TestStatistics::pairsWithinALine()
{
    const statistics::TestStatistics s =
        run(u"abc\r\nab"_s, u"a@0 x@100 b@200 c@300 \\r@400 q@500 a@600 y@700 b@800"_s);
    const quint32 ab = statistics::pairKey(u'a', u'b');
    QCOMPARE(s.pairs.value(ab).expected, 2);
    QCOMPARE(s.pairs.value(ab).wrong, 2);
    QCOMPARE(s.pairs.value(statistics::pairKey(u'b', u'c')).wrong, 0);
    QCOMPARE(s.pairs.value(statistics::pairKey(u'b', u'c')).expected, 1);
    QVERIFY(!s.pairs.contains(statistics::pairKey(u'c', u'\r')));
    QVERIFY(!s.pairs.contains(statistics::pairKey(u'\n', u'a')));
    QCOMPARE(s.pairs.size(), 2);
    QCOMPARE(statistics::pairText(ab), u"ab"_s);
}

void TestStatistics::mostMistypedOrderAndLimit()
{
    // Character i of the text gets i + 1 wrong keys: twelve mistyped characters.
    const QString text = u"abcdefghijkl"_s;
    QString script;
    qint64 ms = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        for (qsizetype wrong = 0; wrong <= i; ++wrong) {
            // The first wrong key of each run is a "z", the others a "y".
            script += u"%1@%2 "_s.arg(wrong == 0 ? u"z"_s : u"y"_s).arg(ms += 10);
        }
        script += u"%1@%2 "_s.arg(QString(text.at(i))).arg(ms += 10);
    }
    const QList<statistics::Mistyped> top = run(text, script).mostMistyped();
    QCOMPARE(top.size(), 10);
    QCOMPARE(top.first().character, u'l');
    QCOMPARE(top.first().counts.wrong, 12);
    QCOMPARE(top.last().character, u'c');
    // What was typed instead, most often first.
    const QList<std::pair<int, int>> instead{{int('y'), 11}, {int('z'), 1}};
    QCOMPARE(top.first().instead, instead);
    QCOMPARE(statistics::describeCode(int('z')), u"z"_s);
    QCOMPARE(statistics::describeCode(13), u"Intro"_s);
    QCOMPARE(statistics::describeCode(-1), u"carácter fuera de Windows-1252"_s);
}

void TestStatistics::newTestStartsAfresh()
{
    ExamSession session(ExamSession::Mode::Training);
    statistics::Recorder recorder;
    session.addListener(&recorder);
    QVERIFY(session.start(trainingInputs(u"ab"_s)).ok());
    session.judgeKey({int('x'), false, false}, 0);
    session.judgeKey({int('a'), false, false}, 5000);
    session.stop(6000);
    QVERIFY(session.start(trainingInputs(u"cd"_s)).ok());
    const statistics::TestStatistics &s = recorder.statistics();
    QCOMPARE(s.text, u"cd"_s);
    QVERIFY(s.characters.isEmpty());
    QVERIFY(s.errorRuns.isEmpty() && s.windows.isEmpty() && s.pauses.isEmpty());
    QVERIFY(!s.ended);
    // The first key of the new test is no pause after the last key of the old one.
    session.judgeKey({int('c'), false, false}, 0);
    session.judgeKey({int('d'), false, false}, 100);
    QCOMPARE(windows(recorder.statistics()), u"2/0/100"_s);
    QVERIFY(recorder.statistics().pauses.isEmpty());
}

void TestStatistics::keysFor_data()
{
    QTest::addColumn<QString>("character");
    QTest::addColumn<QString>("keys");

    QTest::newRow("small letter") << u"a"_s << u"A"_s;
    QTest::newRow("capital") << u"A"_s << u"Mayús A"_s;
    QTest::newRow("ñ") << u"ñ"_s << u"Ñ"_s;
    QTest::newRow("Ñ") << u"Ñ"_s << u"Mayús Ñ"_s;
    QTest::newRow("ç") << u"ç"_s << u"Ç"_s;
    QTest::newRow("acute") << u"á"_s << u"´ A"_s;
    QTest::newRow("capital acute") << u"Á"_s << u"Mayús ´ A"_s;
    QTest::newRow("grave") << u"è"_s << u"` E"_s;
    QTest::newRow("circumflex") << u"ô"_s << u"Mayús ` O"_s;
    QTest::newRow("diaeresis") << u"ü"_s << u"Mayús ´ U"_s;
    QTest::newRow("capital diaeresis") << u"Ü"_s << u"Mayús ´ U"_s;
    QTest::newRow("acute alone") << u"´"_s << u"´ Espacio"_s;
    QTest::newRow("circumflex alone") << u"^"_s << u"Mayús ` Espacio"_s;
    QTest::newRow("at sign") << u"@"_s << u"AltGr 2"_s;
    QTest::newRow("euro") << u"€"_s << u"AltGr E"_s;
    QTest::newRow("backslash") << u"\\"_s.left(1) << u"AltGr º"_s;
    QTest::newRow("opening brace") << u"{"_s << u"AltGr ´"_s;
    QTest::newRow("ordinal") << u"ª"_s << u"Mayús º"_s;
    QTest::newRow("question mark") << u"?"_s << u"Mayús '"_s;
    QTest::newRow("inverted question mark") << u"¿"_s << u"Mayús ¡"_s;
    QTest::newRow("middle dot") << u"·"_s << u"Mayús 3"_s;
    QTest::newRow("semicolon") << u";"_s << u"Mayús ,"_s;
    QTest::newRow("greater than") << u">"_s << u"Mayús <"_s;
    QTest::newRow("space") << u" "_s << u"Espacio"_s;
    QTest::newRow("line break") << u"\r"_s << u"Intro"_s;
    QTest::newRow("no key for it") << u"ã"_s << QString();
}

void TestStatistics::keysFor()
{
    QFETCH(QString, character);
    QTEST(statistics::keyboard::keysFor(character.at(0)).join(u' '), "keys");
}

void TestStatistics::keyCountsSpreadOverTheKeysThatMakeACharacter()
{
    // "Á" typed as "a" twice (its own key, without Shift and the accent) and then
    // right, "a" right once: the key A was right every time.
    const statistics::TestStatistics s = run(u"Áa"_s, u"a@0 a@50 Á@100 a@200"_s);
    const QHash<QString, statistics::KeyCounts> keys =
        statistics::keyboard::keyCounts(s.characters);
    QCOMPARE(keys.value(u"Mayús"_s), (statistics::KeyCounts{3, 2}));
    QCOMPARE(keys.value(u"´"_s), (statistics::KeyCounts{3, 2}));
    QCOMPARE(keys.value(u"A"_s), (statistics::KeyCounts{4, 0}));
    QVERIFY(!keys.contains(u"Espacio"_s));
    // Every key the keyboard maps a character to is drawn.
    QSet<QString> drawn;
    for (const statistics::KeyCap &cap : statistics::keyboard::layout()) {
        drawn.insert(cap.id);
    }
    for (int code = 32; code < 256; ++code) {
        for (const QString &id : statistics::keyboard::keysFor(ansi_codec::charOf(code))) {
            QVERIFY2(drawn.contains(id), qPrintable(id));
        }
    }
}

// One character due, one wrong character typed, then the right one: which keys the
// heatmap counts the wrong press against ("key:aimed/wrong", every key with counts, in
// the order of their names).
void TestStatistics::wrongPressBlamesTheKeyItWentWrongOn_data()
{
    QTest::addColumn<QString>("due");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("keys");
    QTest::newRow("another letter, Shift was right") << u"R"_s << u"j"_s << u"Mayús:2/0 R:2/1"_s;
    QTest::newRow("the case, Shift missing") << u"R"_s << u"r"_s << u"Mayús:2/1 R:2/0"_s;
    QTest::newRow("the case, Shift too many") << u"r"_s << u"R"_s << u"Mayús:1/1 R:2/0"_s;
    QTest::newRow("the accent missing") << u"á"_s << u"a"_s << u"A:2/0 ´:2/1"_s;
    QTest::newRow("another letter with the accent") << u"á"_s << u"é"_s << u"A:2/1 ´:2/0"_s;
    QTest::newRow("capital accent typed small") << u"Á"_s << u"á"_s << u"A:2/0 Mayús:2/1 ´:2/0"_s;
    QTest::newRow("AltGr missing") << u"@"_s << u"2"_s << u"2:2/0 AltGr:2/1"_s;
    QTest::newRow("Enter instead of a letter") << u"a"_s << u"\r"_s << u"A:2/1"_s;
    QTest::newRow("a letter instead of Enter") << u"\r"_s << u"a"_s << u"Intro:2/1"_s;
}

void TestStatistics::wrongPressBlamesTheKeyItWentWrongOn()
{
    QFETCH(QString, due);
    QFETCH(QString, typed);
    statistics::TestStatistics s;
    statistics::CharacterCounts &counts = s.characters[due.at(0)];
    counts.expected = 1;
    counts.correct = 1;
    counts.wrong = 1;
    counts.typedInstead[typed == u"\r"_s ? 13 : ansi_codec::codeOf(typed.at(0))] = 1;
    const QHash<QString, statistics::KeyCounts> keys =
        statistics::keyboard::keyCounts(s.characters);
    QStringList shown;
    for (auto it = keys.cbegin(); it != keys.cend(); ++it) {
        shown << u"%1:%2/%3"_s.arg(it.key()).arg(it->aimed).arg(it->wrong);
    }
    shown.sort();
    QTEST(shown.join(u' '), "keys");
}

QTEST_APPLESS_MAIN(TestStatistics)
#include "tst_statistics.moc"
