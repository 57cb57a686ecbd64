// SPDX-License-Identifier: GPL-3.0-or-later
// The exam session without a window: the start checks in their order, the judgement
// of keys, the clock from handed-in times, the phases, the print count, the close
// rule and the events every listener receives. Links the core alone.
#include "core/exam_session.h"

#include "core/ansi_codec.h"

#include <QHash>
#include <QList>
#include <QTest>

using namespace Qt::StringLiterals;

using Key = ExamSession::Key;
using Mode = ExamSession::Mode;
using Phase = ExamSession::Phase;

namespace {

// A start that passes every check: exam identification, a short text, one minute
// and the usual thresholds.
ExamSession::StartInputs validInputs(const QString &text = u"Ab"_s)
{
    ExamSession::StartInputs in;
    in.dni = u"12345678Z"_s;
    in.name = u"Ana Pérez"_s;
    in.text = text;
    // The time is a count of minutes, given as text as it would be typed.
    in.time = u"1"_s;
    in.minimumToScore = u"100"_s;
    in.minimumToPass = u"250"_s;
    in.maximum = u"400"_s;
    in.accuracyToPass = u"92"_s;
    return in;
}

// plain, ctrl, alt and altGr differ only in the two flags after the code, and AltGr is written as
// Ctrl and Alt together.
Key plain(int code)
{
    return {code, false, false};
}
Key ctrl(int code)
{
    return {code, true, false};
}
Key alt(int code)
{
    return {code, false, true};
}
Key altGr(int code)
{
    return {code, true, true};
}

// The keys that type `text`: "\r" is Enter, "\n" is what Enter adds.
QList<Key> keysOf(const QString &text)
{
    // "\n" gives no key because the Enter key (13) stands for the whole CR LF. Every other
    // character becomes its Windows-1252 code, so "a\r\nb" gives three keys: a, 13 and b.
    QList<Key> keys;
    for (const QChar c : text) {
        if (c == u'\r') {
            keys.append(plain(13));
        } else if (c != u'\n') {
            keys.append(plain(ansi_codec::codeOf(c)));
        }
    }
    return keys;
}

// Turns each event into one line of text so that whole event sequences can be compared as string
// lists.
QString describe(const SessionEvent &event)
{
    struct Describe
    {
        QString operator()(const StartRefusedEvent &e) const
        {
            return u"refused %1 focus=%2"_s.arg(e.message).arg(int(e.focus));
        }
        QString operator()(const ArmedEvent &e) const
        {
            const ExamLimits &l = e.limits;
            // The limits are listed in a fixed order: minutes, minimum to score, minimum to pass,
            // maximum, accuracy to pass, and the minimum grade.
            return u"armed %1 %2 text=%3 limits=%4;%5;%6;%7;%8;%9"_s.arg(e.dni, e.name)
                .arg(e.text.size())
                .arg(l.timeMinutes)
                .arg(l.minimumToScore)
                .arg(l.minimumToPass)
                .arg(l.maximum)
                .arg(l.accuracyToPass)
                .arg(l.gradeMinimum);
        }
        QString operator()(const StartedEvent &) const { return u"started"_s; }
        QString operator()(const KeyJudgedEvent &e) const
        {
            // " error" and " complete" appear only when those flags are set, so a refused key that
            // does not count as an error shows neither.
            return u"key %1 %2 weight=%3%4%5 at %6"_s.arg(e.code)
                .arg(e.accepted ? u"ok"_s : u"wrong"_s)
                .arg(e.weight)
                .arg(e.errorCounted ? u" error"_s : QString())
                .arg(e.complete ? u" complete"_s : QString())
                .arg(e.msSinceFirstKey);
        }
        QString operator()(const TimeReadEvent &e) const
        {
            return u"time %1 ms = %2 s%3"_s.arg(e.msSinceFirstKey)
                .arg(e.seconds)
                .arg(e.timeUp ? u" up"_s : QString());
        }
        QString operator()(const EndedEvent &e) const
        {
            return u"ended %1 at %2 s"_s.arg(int(e.reason)).arg(e.seconds);
        }
        QString operator()(const ResultsWrittenEvent &e) const
        {
            return u"results %1 %2"_s.arg(e.path, e.outcome ? u"ok"_s : e.outcome.error());
        }
        QString operator()(const PrintAttemptEvent &e) const
        {
            return u"print %1 count=%2"_s.arg(e.outcome ? u"ok"_s : e.outcome.error())
                .arg(e.printCount);
        }
        QString operator()(const CloseAttemptEvent &e) const
        {
            return u"close %1"_s.arg(int(e.decision));
        }
    };
    // std::visit calls the overload for whichever event type the variant holds.
    return std::visit(Describe{}, event);
}

// Keeps both the events and their descriptions, in the order they arrive.
struct Recorder : SessionListener
{
    void onEvent(const SessionEvent &event) override
    {
        events.push_back(event);
        lines.append(describe(event));
    }
    std::vector<SessionEvent> events;
    QStringList lines;
};

// '+' accepted, '-' judged and refused, '.' not judged.
QString typeKeys(ExamSession &session, const QList<Key> &keys, qint64 ms = 0)
{
    QString pattern;
    for (const Key &key : keys) {
        // Every key in one call is judged at the same ms, so the clock does not move within a
        // call.
        const ExamSession::KeyVerdict v = session.judgeKey(key, ms);
        pattern += !v.judged ? u'.' : v.accepted ? u'+' : u'-';
    }
    return pattern;
}

// A key as the typing box hands it, from a short name: "Shift", "Home", "Left",
// "PageUp", "End", "Delete", "Enter", "Ctrl+V", "Alt+x", "Super+b", "AltGr+@",
// "commit:TEXT" (an input method's commit), or a character typed alone.
keystroke::Press pressOf(const QString &name)
{
    using P = keystroke::Press;
    // Built once, on the first call. Each entry is the Qt key, its modifiers, the text it produces
    // and whether it is an input method's commit.
    static const QHash<QString, P> named{
        {u"Shift"_s, {Qt::Key_Shift, Qt::ShiftModifier, {}, false}},
        {u"Home"_s, {Qt::Key_Home, {}, {}, false}},
        {u"Left"_s, {Qt::Key_Left, {}, {}, false}},
        {u"PageUp"_s, {Qt::Key_PageUp, {}, {}, false}},
        {u"End"_s, {Qt::Key_End, {}, {}, false}},
        {u"Delete"_s, {Qt::Key_Delete, {}, u"\x7f"_s, false}},
        {u"Enter"_s, {Qt::Key_Return, {}, u"\r"_s, false}},
        {u"Ctrl+V"_s, {Qt::Key_V, Qt::ControlModifier, u"\x16"_s, false}},
        {u"Alt+x"_s, {Qt::Key_X, Qt::AltModifier, u"x"_s, false}},
        {u"Super+b"_s, {Qt::Key_B, Qt::MetaModifier, u"b"_s, false}},
        {u"AltGr+@"_s, {Qt::Key_At, Qt::GroupSwitchModifier, u"@"_s, false}},
    };
    if (named.contains(name)) {
        return named.value(name);
    }
    if (name.startsWith(u"commit:"_s)) {
        // "commit:" is 7 characters long, so what follows it is the committed text; the key code
        // is 0.
        return {0, {}, name.mid(7), true};
    }
    const QChar c = name.at(0);
    // Letters map onto Qt::Key_A upward through their upper case, so "b" gives Qt::Key_B. Any
    // other character uses its Unicode value, so " " gives 0x20, which is Qt::Key_Space.
    return {c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - u'A') : int(c.unicode()),
            {},
            name,
            false};
}

// Names each keystroke verdict the way the rows of boxVerdicts_data write them.
QString verdictName(keystroke::Verdict verdict)
{
    switch (verdict) {
    case keystroke::Verdict::NoTest:
        return u"none"_s;
    case keystroke::Verdict::Discarded:
        return u"discarded"_s;
    case keystroke::Verdict::Passed:
        return u"passed"_s;
    case keystroke::Verdict::Accepted:
        return u"accepted"_s;
    case keystroke::Verdict::Refused:
        return u"refused"_s;
    case keystroke::Verdict::Completed:
        return u"completed"_s;
    case keystroke::Verdict::TooLate:
        return u"too late"_s;
    }
    return {};
}

} // namespace

// These declarations let the types serve as QTest data columns.
Q_DECLARE_METATYPE(ExamSession::Key)
Q_DECLARE_METATYPE(StartField)
Q_DECLARE_METATYPE(EndReason)
Q_DECLARE_METATYPE(Adaptation)
Q_DECLARE_METATYPE(CloseDecision)

class TestExamSession : public QObject
{
    Q_OBJECT

private slots:
    void startEnabled_data();
    void startEnabled();
    void start_data();
    void start();
    void timeFieldText_data();
    void timeFieldText();
    void keys_data();
    void keys();
    void time_data();
    void time();
    void phases();
    void boxVerdicts_data();
    void boxVerdicts();
    void scoringInputsCarryLimitsAndCounters();
    void printing_data();
    void printing();
    void closeRule_data();
    void closeRule();
    void closeBeforeAnyTest();
    void listenersReceiveEveryEventInOrder();
    void listenerMayDetachWhileTold();
    void longTextTypedWhole();
};

// An exam enables start only with the D.N.I. and the name filled in well enough; training enables
// it with both empty.
void TestExamSession::startEnabled_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<QString>("dni");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("enabled");
    // A D.N.I. of six characters is not enough even with a name.
    QTest::newRow("exam, 6-character D.N.I.") << false << u"123456"_s << u"Ana Pérez"_s << false;
    QTest::newRow("exam, 7 characters and a letter") << false << u"1234567"_s << u"A"_s << true;
    QTest::newRow("exam, no name") << false << u"1234567"_s << QString() << false;
    QTest::newRow("training, both empty") << true << QString() << QString() << true;
}

void TestExamSession::startEnabled()
{
    QFETCH(bool, training);
    QFETCH(QString, dni);
    QFETCH(QString, name);
    QFETCH(bool, enabled);
    // startEnabled is static, so the check needs no session, only the mode and the two fields.
    QCOMPARE(ExamSession::startEnabled(training ? Mode::Training : Mode::Exam, dni, name), enabled);
}

// Each row is a start attempt. It gives the refusal message expected (empty if the test should be
// armed), the field that gets the focus, whether the administrator is needed, and the minutes
// armed.
void TestExamSession::start_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<ExamSession::StartInputs>("inputs");
    QTest::addColumn<QString>("refusal"); // empty: the test is armed
    QTest::addColumn<StartField>("focus");
    QTest::addColumn<bool>("needsAdministrator");
    QTest::addColumn<int>("timeMinutes"); // when armed

    // Copies a start that passes every check and applies one change, so each row differs from a
    // passing start only in the fields it names.
    const auto with = [](auto change) {
        ExamSession::StartInputs in = validInputs();
        change(in);
        return in;
    };
    const QString noDni = u"Debe introducir su D.N.I."_s;
    const QString noName = u"Debe introducir su Nombre."_s;
    const QString noText = u"No hay ningún texto para escribir"_s;
    const QString noTime = u"Debe especificar el tiempo máximo en minutos."_s;
    const QString firstInterval =
        u"El mínimo para puntuar debe ser inferior al mínimo para aprobar."_s;
    const QString secondInterval = u"El mínimo para aprobar debe ser inferior a la nota máxima."_s;
    const QString resultExists = u"Ya existe un resultado para este D.N.I. Solo el administrador "
                                 u"puede autorizar una nueva prueba."_s;

    QTest::newRow("valid") << false << validInputs() << QString() << StartField::None << false << 1;
    QTest::newRow("no D.N.I.") << false << with([](auto &in) { in.dni.clear(); }) << noDni
                               << StartField::Dni << false << 0;
    QTest::newRow("no name") << false << with([](auto &in) { in.name.clear(); }) << noName
                             << StartField::Name << false << 0;
    // With the D.N.I., the name and the text all missing, only the D.N.I. is reported: it is
    // checked first.
    QTest::newRow("D.N.I. before name and text") << false << with([](auto &in) {
        in.dni.clear();
        in.name.clear();
        in.text.clear();
    }) << noDni << StartField::Dni << false << 0;
    QTest::newRow("training needs no identification") << true << with([](auto &in) {
        in.dni.clear();
        in.name.clear();
    }) << QString() << StartField::None << false << 1;
    // A D.N.I. with "/" is refused with the D.N.I. field focused.
    QTest::newRow("D.N.I. that cannot name a file")
        << false << with([](auto &in) { in.dni = u"1234/5678"_s; })
        << u"El D.N.I. no puede contener el carácter «/»."_s << StartField::Dni << false << 0;
    // Training skips identification but still refuses a D.N.I. such as "..".
    QTest::newRow("training checks the D.N.I. too")
        << true << with([](auto &in) { in.dni = u".."_s; })
        << u"El D.N.I. no puede contener «..»."_s << StartField::Dni << false << 0;
    // A missing text focuses no field.
    QTest::newRow("no text") << false << with([](auto &in) { in.text.clear(); }) << noText
                             << StartField::None << false << 0;
    QTest::newRow("text before time") << false << with([](auto &in) {
        in.text.clear();
        in.time.clear();
    }) << noText << StartField::None << false
                                      << 0;
    // Blank time, "00" and missing time all give the same refusal; " 5" and "05" are both read as
    // 5 minutes.
    QTest::newRow("blank time") << false << with([](auto &in) { in.time = u"  "_s; }) << noTime
                                << StartField::Time << false << 0;
    QTest::newRow("time 00") << false << with([](auto &in) { in.time = u"00"_s; }) << noTime
                             << StartField::Time << false << 0;
    QTest::newRow("time 5 with a blank") << false << with([](auto &in) { in.time = u" 5"_s; })
                                         << QString() << StartField::None << false << 5;
    QTest::newRow("time 05") << false << with([](auto &in) { in.time = u"05"_s; }) << QString()
                             << StartField::None << false << 5;
    // Time is checked before the score fields, so only the time is reported.
    QTest::newRow("time before the fields") << false << with([](auto &in) {
        in.time.clear();
        in.minimumToScore.clear();
    }) << noTime << StartField::Time << false
                                            << 0;
    // The threshold fields are checked in training too, and each focuses its own field when empty
    // or not a number.
    QTest::newRow("no minimum to score")
        << true << with([](auto &in) { in.minimumToScore.clear(); })
        << u"Debe indicar un número en «Mínimo para puntuar»."_s << StartField::MinimumToScore
        << false << 0;
    // "2 5" holds a gap, so it is not taken as a number.
    QTest::newRow("pass with a gap")
        << true << with([](auto &in) { in.minimumToPass = u"2 5"_s; })
        << u"Debe indicar un número en «Aprobado»."_s << StartField::MinimumToPass << false << 0;
    QTest::newRow("no maximum") << true << with([](auto &in) { in.maximum.clear(); })
                                << u"Debe indicar un número en «Nota Máxima»."_s
                                << StartField::Maximum << false << 0;
    QTest::newRow("no accuracy") << true << with([](auto &in) { in.accuracyToPass = u"   "_s; })
                                 << u"Debe indicar un número en «Porcentaje mínimo de exactitud»."_s
                                 << StartField::Accuracy << false << 0;
    // The thresholds must rise strictly. Equal minimum-to-score and minimum-to-pass values are
    // refused, and both interval refusals focus the minimum-to-score field.
    QTest::newRow("250 250 400") << false << with([](auto &in) {
        in.minimumToScore = u"250"_s;
        in.minimumToPass = u"250"_s;
    }) << firstInterval << StartField::MinimumToScore
                                 << false << 0;
    QTest::newRow("250 400 400") << false << with([](auto &in) {
        in.minimumToScore = u"250"_s;
        in.minimumToPass = u"400"_s;
    }) << secondInterval << StartField::MinimumToScore
                                 << false << 0;
    // 250 < 400 < 401 passes.
    QTest::newRow("250 400 401") << false << with([](auto &in) {
        in.minimumToScore = u"250"_s;
        in.minimumToPass = u"400"_s;
        in.maximum = u"401"_s;
    }) << QString() << StartField::None
                                 << false << 1;
    // An existing result refuses an exam start and calls for the administrator, unless the
    // administrator allowed a retest; training ignores it.
    QTest::newRow("result exists") << false << with([](auto &in) { in.resultExists = true; })
                                   << resultExists << StartField::Dni << true << 0;
    QTest::newRow("result exists, administrator allowed") << false << with([](auto &in) {
        in.resultExists = true;
        in.retestAllowed = true;
    }) << QString() << StartField::None << false << 1;
    QTest::newRow("result exists, training")
        << true << with([](auto &in) { in.resultExists = true; }) << QString() << StartField::None
        << false << 1;
    // The tribunal's extra time lengthens the limit and nothing else; out of its range
    // it arms nothing.
    const auto granted = [&](const Adaptation &a, const QString &time = u"1"_s) {
        // The adaptation fields are, in order: extra minutes, extra share of the time in percent,
        // text size in percent, and the contrast flag.
        return with([&](auto &in) {
            in.adaptation = a;
            in.time = time;
        });
    };
    // One minute plus 5 extra minutes arms 6.
    QTest::newRow("5 extra minutes")
        << false << granted({5, 0, 100, false}) << QString() << StartField::None << false << 6;
    // 25 % of 5 minutes is 1.25, rounded up to 2, so 5 + 2 = 7 minutes are armed.
    QTest::newRow("25 % of 5 minutes, rounded up to a minute")
        << false << granted({0, 25, 100, false}, u"05"_s) << QString() << StartField::None << false
        << 7;
    // 10 minutes plus 100 % arms 20.
    QTest::newRow("100 % doubles the limit") << false << granted({0, 100, 100, false}, u"10"_s)
                                             << QString() << StartField::None << false << 20;
    QTest::newRow("larger text and contrast keep the limit")
        << false << granted({0, 0, 200, true}) << QString() << StartField::None << false << 1;
    // Training takes the extra time too: 1 + 3 = 4.
    QTest::newRow("training takes the same")
        << true << granted({3, 0, 150, false}) << QString() << StartField::None << false << 4;
    // Extra minutes above 240, or a share above 200 %, refuse the start.
    QTest::newRow("extra minutes out of range")
        << false << granted({241, 0, 100, false})
        << u"La prórroga debe estar entre 0 y 240 minutos."_s << StartField::None << false << 0;
    QTest::newRow("share out of range")
        << false << granted({0, 201, 100, false})
        << u"La prórroga debe estar entre el 0 y el 200 % del tiempo."_s << StartField::None
        << false << 0;
    // Minutes and a share given together are refused, even when both are in range.
    QTest::newRow("minutes and share at once")
        << false << granted({5, 10, 100, false})
        << u"La prórroga se concede en minutos o en porcentaje del tiempo, no de las dos formas."_s
        << StartField::None << false << 0;
    QTest::newRow("text under 100 %")
        << false << granted({0, 0, 90, false})
        << u"El tamaño del texto debe estar entre el 100 % y el 200 %."_s << StartField::None
        << false << 0;
    // 500 minutes plus 60 extra would be 560, which is refused as more than the test clock can
    // count.
    QTest::newRow("more minutes than the clock counts")
        << false << granted({60, 0, 100, false}, u"500"_s)
        << u"Con la prórroga, el tiempo pasaría de 560 minutos, más de lo que el reloj de la "
           "prueba puede contar."_s
        << StartField::None << false << 0;
    // The interval refusal wins over the existing result, because the existing result is checked
    // after every other check.
    QTest::newRow("result exists is checked last") << false << with([](auto &in) {
        in.resultExists = true;
        in.maximum = u"250"_s;
    }) << secondInterval << StartField::MinimumToScore
                                                   << false << 0;
}

void TestExamSession::start()
{
    QFETCH(bool, training);
    QFETCH(ExamSession::StartInputs, inputs);
    QFETCH(QString, refusal);
    QFETCH(StartField, focus);
    QFETCH(bool, needsAdministrator);
    QFETCH(int, timeMinutes);

    // Each row starts a fresh session in the row's mode.
    ExamSession session(training ? Mode::Training : Mode::Exam);
    const ExamSession::StartAnswer answer = session.start(inputs);
    QCOMPARE(answer.ok(), refusal.isEmpty());
    QCOMPARE(answer.outcome.error(), refusal);
    QCOMPARE(answer.focus, focus);
    QCOMPARE(answer.needsAdministrator, needsAdministrator);
    // A refused start leaves the session Ready with no limits and no expected text; an accepted
    // one arms it with the row's text.
    QCOMPARE(session.phase(), refusal.isEmpty() ? Phase::Armed : Phase::Ready);
    QCOMPARE(session.limits().timeMinutes, timeMinutes);
    QCOMPARE(session.expectedText(), refusal.isEmpty() ? inputs.text : QString());
}

// The time the results file states: the field as typed, or with the extra time the
// limit as wide as the field wrote it.
void TestExamSession::timeFieldText_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<Adaptation>("granted");
    QTest::addColumn<QString>("stated");
    // Without extra time the field is returned as typed, leading zero included.
    QTest::newRow("no extra time") << u"05"_s << Adaptation{0, 0, 150, true} << u"05"_s;
    // "01" plus 5 minutes is 6, written two wide as "06", the width of the field.
    QTest::newRow("01 and 5 minutes") << u"01"_s << Adaptation{5, 0, 100, false} << u"06"_s;
    QTest::newRow("05 and 100 %") << u"05"_s << Adaptation{0, 100, 100, false} << u"10"_s;
    // "9" plus 2 is 11, which is wider than the one-digit field and is not cut.
    QTest::newRow("one digit") << u"9"_s << Adaptation{2, 0, 100, false} << u"11"_s;
    // " 5" plus 1 gives "6": the leading blank is not kept.
    QTest::newRow("a blank before") << u" 5"_s << Adaptation{1, 0, 100, false} << u"6"_s;
}

void TestExamSession::timeFieldText()
{
    QFETCH(QString, field);
    QFETCH(Adaptation, granted);
    QFETCH(QString, stated);
    QCOMPARE(ExamSession::timeFieldText(field, granted), stated);
}

void TestExamSession::keys_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<Key>>("keys");
    QTest::addColumn<QString>("verdicts"); // '+' accepted, '-' refused, '.' not judged
    QTest::addColumn<int>("hits");
    QTest::addColumn<int>("errors");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("complete");

    // "aAxyb" on "Ab": the "a" comes before any correct key and counts no error; "A" is accepted;
    // "x" and "y" form one run and count one error; "b" completes. Hits are 2 for the capital plus
    // 1 for "b", so 3.
    QTest::newRow("Ab: wrong before the first correct key is not counted")
        << u"Ab"_s << keysOf(u"aAxyb"_s) << u"-+--+"_s << 3 << 1 << u"Ab"_s << true;
    // The expected hits add each character's weight in order: 2 for characters such as Z, {, ñ, á,
    // ¿, ¡ and €, and 1 for the others.
    QTest::newRow("weights by code")
        << u"Z{z@[`ñá¿¡ 9!?€"_s << keysOf(u"Z{z@[`ñá¿¡ 9!?€"_s) << u"+++++++++++++++"_s
        << 2 + 2 + 1 + 1 + 1 + 1 + 2 + 2 + 2 + 2 + 1 + 1 + 1 + 1 + 2 << 0 << u"Z{z@[`ñá¿¡ 9!?€"_s
        << true;
    // "axybzc": "x" and "y" are one run and "z" is another, so there are 2 errors and 3 hits.
    QTest::newRow("runs of errors count once each")
        << u"abc"_s << keysOf(u"axybzc"_s) << u"+--+-+"_s << 3 << 2 << u"abc"_s << true;
    // A space where the line break is due is refused. Enter then types CR LF and weighs 1, so hits
    // are 1 + 1 + 1 = 3.
    QTest::newRow("Enter types CR LF, a space there is wrong")
        << u"a\r\nb"_s << keysOf(u"a \rb"_s) << u"+-++"_s << 3 << 1 << u"a\r\nb"_s << true;
    QTest::newRow("Enter elsewhere is wrong")
        << u"ab"_s << keysOf(u"a\r"_s) << u"+-"_s << 1 << 1 << u"a"_s << false;
    // A text that ends in CR LF is not complete until Enter is pressed.
    QTest::newRow("text ending in a line break needs Enter")
        << u"a\r\n"_s << keysOf(u"a"_s) << u"+"_s << 1 << 0 << u"a"_s << false;
    QTest::newRow("text ending in a line break, Enter completes")
        << u"a\r\n"_s << keysOf(u"a\r"_s) << u"++"_s << 2 << 0 << u"a\r\n"_s << true;
    // Code 8 is Backspace; it is refused, and since a correct key came before it, it counts an
    // error.
    QTest::newRow("Backspace is wrong and counts after a correct key")
        << u"ab"_s << QList<Key>{plain('a'), plain(8)} << u"+-"_s << 1 << 1 << u"a"_s << false;
    // -1 is a key with no Windows-1252 code; it is refused and counts an error.
    QTest::newRow("no Windows-1252 code is wrong")
        << u"ab"_s << QList<Key>{plain('a'), plain(-1)} << u"+-"_s << 1 << 1 << u"a"_s << false;
    // The verdicts "..-+.-+" show that Ctrl+a, Alt+a and Ctrl+v are not judged. The first code-22
    // key is refused before any correct key and counts nothing, the second counts the one error,
    // and AltGr+@ types the "@".
    QTest::newRow("Ctrl alone, Alt alone, control characters, AltGr")
        << u"a@"_s
        << QList<Key>{ctrl('a'), alt('a'), ctrl(22), plain('a'), ctrl('v'), ctrl(22), altGr('@')}
        << u"..-+.-+"_s << 2 << 1 << u"a@"_s << true;
    // Ctrl+M gives the code of Enter, and Ctrl+Enter is Enter with Ctrl: neither is Enter.
    // A character outside Windows-1252 with Ctrl types nothing, as any other would.
    QTest::newRow("Ctrl+M and Ctrl+Enter are no Enter")
        << u"a\r\nb"_s << QList<Key>{plain('a'), ctrl(13), alt(13), ctrl(-1), plain(13)}
        << u"+--.+"_s << 2 << 1 << u"a\r\n"_s << false;
    // Once the text is complete, later keys are not judged.
    QTest::newRow("keys after completion are not judged")
        << u"a"_s << keysOf(u"ab"_s) << u"+."_s << 1 << 0 << u"a"_s << true;
}

void TestExamSession::keys()
{
    QFETCH(QString, text);
    QFETCH(QList<Key>, keys);
    QFETCH(QString, verdicts);
    QFETCH(int, hits);
    QFETCH(int, errors);
    QFETCH(QString, typed);
    QFETCH(bool, complete);

    // Each row starts an exam on the row's text and types its keys at 0 ms.
    ExamSession session(Mode::Exam);
    QVERIFY(session.start(validInputs(text)).ok());
    QCOMPARE(typeKeys(session, keys), verdicts);
    QCOMPARE(session.hits(), hits);
    QCOMPARE(session.errors(), errors);
    QCOMPARE(session.typedText(), typed);
    // A complete text ends the test with an end reason; otherwise the test is still running.
    QCOMPARE(session.phase(), complete ? Phase::Ended : Phase::Running);
    QCOMPARE(session.endReason().has_value(), complete);
}

void TestExamSession::time_data()
{
    QTest::addColumn<int>("limitMinutes");
    QTest::addColumn<bool>("firstKey"); // a first key at 0 ms starts the clock
    QTest::addColumn<QList<qint64>>("readings");
    QTest::addColumn<qint64>("stopAt");    // -1: no stop
    QTest::addColumn<qint64>("lateKeyAt"); // -1: no key after the readings
    QTest::addColumn<int>("seconds");
    QTest::addColumn<bool>("timeUp"); // of the last reading
    QTest::addColumn<int>("reason");  // -1: still running

    const int stopped = int(EndReason::Stopped);
    const int timeUp = int(EndReason::TimeUp);
    // 999 ms is under a second, so 0 s.
    QTest::newRow("under a second counts none")
        << 1 << true << QList<qint64>{999} << -1LL << -1LL << 0 << false << -1;
    // 21700 ms gives 21 s; the 700 ms are dropped.
    QTest::newRow("whole seconds, the rest dropped")
        << 1 << true << QList<qint64>{21700} << -1LL << -1LL << 21 << false << -1;
    // A negative reading, taken before the first key, counts as 0 s.
    QTest::newRow("a reading before the first key counts none")
        << 1 << true << QList<qint64>{-8000} << -1LL << -1LL << 0 << false << -1;
    QTest::newRow("59999 ms is not up")
        << 1 << true << QList<qint64>{59999} << -1LL << -1LL << 59 << false << -1;
    QTest::newRow("60000 ms is up")
        << 1 << true << QList<qint64>{60000} << -1LL << -1LL << 60 << true << timeUp;
    // A reading of 75000 ms past a 1-minute limit reports 60 s, not 75.
    QTest::newRow("a late tick is capped")
        << 1 << true << QList<qint64>{1000, 2000, 75000} << -1LL << -1LL << 60 << true << timeUp;
    // 99 × 60000 = 5,940,000 ms, which is 5940 s, exactly the limit, so time is up.
    QTest::newRow("99 minutes") << 99 << true << QList<qint64>{99 * 60000LL} << -1LL << -1LL << 5940
                                << true << timeUp;
    // The seconds come from the last reading alone: repeated readings at 1000 ms add nothing, and
    // 119999 ms gives 119 s.
    QTest::newRow("ticks are not counted") << 2 << true << QList<qint64>{1000, 1000, 1000, 119999}
                                           << -1LL << -1LL << 119 << false << -1;
    // Stopping at 30999 ms ends the test as Stopped at 30 s.
    QTest::newRow("stop while running")
        << 1 << true << QList<qint64>{30000} << 30999LL << -1LL << 30 << false << stopped;
    // A stop at 90000 ms, past the 60 s limit, ends the test as TimeUp at 60 s, not as Stopped.
    QTest::newRow("stop after the limit ends by time")
        << 1 << true << QList<qint64>{59000} << 90000LL << -1LL << 60 << false << timeUp;
    // Stopping an armed test whose clock never started gives Stopped at 0 s.
    QTest::newRow("stop before the first key")
        << 1 << false << QList<qint64>{} << 5000LL << -1LL << 0 << false << stopped;
    // A key at 61000 ms, past the limit, ends the test by time without being judged.
    QTest::newRow("a key after the limit ends by time")
        << 1 << true << QList<qint64>{59000} << -1LL << 61000LL << 60 << false << timeUp;
    // Without a first key a reading neither starts the clock nor ends the test, even past the
    // limit; the phase stays Armed.
    QTest::newRow("no clock before the first key")
        << 1 << false << QList<qint64>{70000} << -1LL << -1LL << 0 << false << -1;
}

void TestExamSession::time()
{
    QFETCH(int, limitMinutes);
    QFETCH(bool, firstKey);
    QFETCH(QList<qint64>, readings);
    QFETCH(qint64, stopAt);
    QFETCH(qint64, lateKeyAt);
    QFETCH(int, seconds);
    QFETCH(bool, timeUp);
    QFETCH(int, reason);

    ExamSession session(Mode::Training);
    ExamSession::StartInputs in = validInputs(u"abc"_s);
    in.time = QString::number(limitMinutes);
    QVERIFY(session.start(in).ok());
    if (firstKey) {
        // The first key "a" matches the text "abc" and sets the clock's zero.
        QVERIFY(session.judgeKey(plain('a'), 0).accepted);
    }
    ExamSession::TimeReading last;
    for (const qint64 ms : readings) {
        // Only the last reading's timeUp flag is checked.
        last = session.readTime(ms);
    }
    QCOMPARE(last.timeUp, timeUp);
    if (stopAt >= 0) {
        QCOMPARE(session.stop(stopAt), std::optional<EndReason>(EndReason(reason)));
    }
    if (lateKeyAt >= 0) {
        // The late "b" is not judged, so the typed text stays "a".
        const ExamSession::KeyVerdict v = session.judgeKey(plain('b'), lateKeyAt);
        QVERIFY(v.timeUp);
        QVERIFY(!v.judged);
        QCOMPARE(session.typedText(), u"a"_s);
    }
    QCOMPARE(session.seconds(), seconds);
    QCOMPARE(session.endReason(),
             reason < 0 ? std::nullopt : std::optional<EndReason>(EndReason(reason)));
    if (reason < 0) {
        // A test that did not end is Running if a key started it, else still Armed.
        QCOMPARE(session.phase(), firstKey ? Phase::Running : Phase::Armed);
    }
}

// The typing box's keys judged on the session's own clock: each key gets the verdict
// the box acts on, a key after the limit ends the test by time, and the filter's keys
// and the shortcuts change nothing.
void TestExamSession::boxVerdicts_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("keys"); // "NAME@ms": the key and the clock then
    QTest::addColumn<QStringList>("verdicts");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("errors");

    // With no test armed, every key gets "none".
    QTest::newRow("no test armed")
        << QString() << QStringList{u"A@0"_s} << QStringList{u"none"_s} << QString() << 0;
    // Shift passes and starts the clock. The lowercase "a" is refused before any correct key and
    // counts nothing; "x" and "y" make the one error; "b" completes, and "c" afterwards gets
    // "none".
    QTest::newRow("Shift starts, the text is completed, nothing after")
        << u"Ab"_s << QStringList{u"Shift@0"_s, u"a@100"_s, u"A@200"_s, u"x@300"_s,
                                  u"y@350"_s,   u"b@400"_s, u"c@500"_s}
        << QStringList{u"passed"_s,  u"refused"_s,   u"accepted"_s, u"refused"_s,
                       u"refused"_s, u"completed"_s, u"none"_s}
        << u"Ab"_s << 1;
    // Home, Left and Alt+x are discarded; PageUp, End, Delete and Super+b pass. Ctrl+V is refused
    // before any correct key, so errors stay 0.
    QTest::newRow("the filter's keys and the shortcuts")
        << u"a@"_s
        << QStringList{u"Home@0"_s,   u"Left@10"_s,    u"PageUp@20"_s, u"End@30"_s, u"Delete@40"_s,
                       u"Alt+x@50"_s, u"Super+b@60"_s, u"Ctrl+V@70"_s, u"a@80"_s,   u"AltGr+@@90"_s}
        << QStringList{u"discarded"_s, u"discarded"_s, u"passed"_s,  u"passed"_s,   u"passed"_s,
                       u"discarded"_s, u"passed"_s,    u"refused"_s, u"accepted"_s, u"completed"_s}
        << u"a@"_s << 0;
    QTest::newRow("a line break is Enter")
        << u"a\r\nb"_s << QStringList{u"a@0"_s, u" @10"_s, u"Enter@20"_s, u"b@30"_s}
        << QStringList{u"accepted"_s, u"refused"_s, u"accepted"_s, u"completed"_s} << u"a\r\nb"_s
        << 1;
    // A one-character commit is judged like a typed "é"; a two-letter commit passes without being
    // judged.
    QTest::newRow("an input method's commit of one letter, not of two")
        << u"éa"_s << QStringList{u"commit:é@0"_s, u"commit:ab@10"_s, u"a@20"_s}
        << QStringList{u"accepted"_s, u"passed"_s, u"completed"_s} << u"éa"_s << 0;
    // "A" at 1000 starts the clock. "b" comes 59,999 ms later and is accepted; "c" comes exactly
    // 60,000 ms later, is too late and ends the test by time.
    QTest::newRow("a key after the limit is too late")
        << u"Abc"_s << QStringList{u"A@1000"_s, u"b@60999"_s, u"c@61000"_s, u"c@62000"_s}
        << QStringList{u"accepted"_s, u"accepted"_s, u"too late"_s, u"none"_s} << u"Ab"_s << 0;
}

void TestExamSession::boxVerdicts()
{
    QFETCH(QString, text);
    QFETCH(QStringList, keys);
    QFETCH(QStringList, verdicts);
    QFETCH(QString, typed);
    QFETCH(int, errors);
    qint64 now = 0;
    // The injected clock returns `now`, so each key is judged at the time the loop set just before
    // it.
    ExamSession session(Mode::Exam, [&now] { return now; });
    if (!text.isEmpty()) {
        QVERIFY(session.start(validInputs(text)).ok());
    }
    QStringList got;
    for (const QString &key : keys) {
        // lastIndexOf splits "AltGr+@@90" at the final "@", keeping "AltGr+@" as the name.
        const qsizetype at = key.lastIndexOf(u'@');
        // The 5000 offset means the session has to measure from its own first key, not from zero.
        now = 5000 + key.mid(at + 1).toLongLong(); // the clock's origin is not 0
        got.append(verdictName(session.judge(pressOf(key.left(at)))));
    }
    QCOMPARE(got, verdicts);
    QCOMPARE(session.typedText(), typed);
    QCOMPARE(session.errors(), errors);
    if (verdicts.contains(u"too late"_s)) {
        // A too-late key ends the test by time and caps the seconds at the 60 s limit.
        QCOMPARE(session.endReason(), std::optional(EndReason::TimeUp));
        QCOMPARE(session.seconds(), 60);
    }
}

void TestExamSession::phases()
{
    ExamSession exam(Mode::Exam);
    QCOMPARE(exam.phase(), Phase::Ready);
    QVERIFY(!exam.judgeKey(plain('A'), 0).judged);
    // Before any start, stop returns no end reason.
    QVERIFY(!exam.stop(0));
    QVERIFY(exam.canStart());

    // A refused start leaves the exam ready for another try.
    ExamSession::StartInputs noName = validInputs();
    noName.name.clear();
    QVERIFY(!exam.start(noName).ok());
    QVERIFY(exam.start(validInputs()).ok());
    QCOMPARE(exam.phase(), Phase::Armed);
    // A second start while a test is armed is refused.
    QCOMPARE(exam.start(validInputs()).outcome.error(), u"Ya hay una prueba en curso."_s);
    // keyDown starts the clock without judging anything, so there are no hits yet.
    exam.keyDown(); // Shift alone starts the clock and judges nothing
    QCOMPARE(exam.phase(), Phase::Running);
    QCOMPARE(exam.hits(), 0);
    QCOMPARE(typeKeys(exam, keysOf(u"Ab"_s)), u"++"_s);
    QCOMPARE(exam.phase(), Phase::Ended);
    QVERIFY(!exam.canStart());
    const ExamSession::StartAnswer again = exam.start(validInputs());
    QCOMPARE(again.outcome.error(), u"En el modo examen solo se puede hacer una prueba."_s);
    QCOMPARE(exam.phase(), Phase::Ended);
    // "A" weighs 2 and "b" weighs 1, so 3 hits.
    QCOMPARE(exam.hits(), 3);
    // An exam that ended by completion may be printed.
    QVERIFY(exam.printAllowed());

    // Training: a new test after the end, with everything of the last one reset.
    ExamSession training(Mode::Training);
    QVERIFY(training.start(validInputs(u"xyz"_s)).ok());
    // Both keys are judged 2500 ms after the first key: "x" matches "xyz", and "a" is refused.
    QCOMPARE(typeKeys(training, keysOf(u"xa"_s), 2500), u"+-"_s);
    // Stopping at 2500 ms keeps 2 whole seconds, which the refused start below must not reset.
    QCOMPARE(training.stop(2500), EndReason::Stopped);
    QVERIFY(!training.printAllowed());
    QVERIFY(training.canStart());
    ExamSession::StartInputs badTime = validInputs();
    badTime.time.clear();
    QVERIFY(!training.start(badTime).ok());
    QCOMPARE(training.hits(), 1); // the refused start kept the last test's figures
    QCOMPARE(training.seconds(), 2);
    QVERIFY(training.start(validInputs()).ok());
    QCOMPARE(training.phase(), Phase::Armed);
    QCOMPARE(training.hits(), 0);
    QCOMPARE(training.errors(), 0);
    QCOMPARE(training.seconds(), 0);
    QCOMPARE(training.typedText(), QString());
    QCOMPARE(training.endReason(), std::nullopt);
    QVERIFY(!training.printAllowed());
    // The run flag starts false again: a wrong first key counts nothing.
    QCOMPARE(typeKeys(training, keysOf(u"zA"_s)), u"-+"_s);
    QCOMPARE(training.errors(), 0);
}

void TestExamSession::scoringInputsCarryLimitsAndCounters()
{
    ExamSession session(Mode::Exam);
    ExamSession::StartInputs in = validInputs(u"Abcd"_s);
    in.gradeMinimum = 3;
    in.gradePass = 5.5;
    in.gradeMaximum = 9;
    QVERIFY(session.start(in).ok());
    // "Axbc" on "Abcd": "A" (2) plus "b" and "c" make 4 hits, and the "x" is 1 error; the text is
    // not complete.
    typeKeys(session, keysOf(u"Axbc"_s), 0);
    // 12500 ms gives 12 s.
    session.readTime(12500);

    const scoring::Inputs e = session.scoringInputs();
    QCOMPARE(e.hits, 4);
    QCOMPARE(e.errors, 1);
    QCOMPARE(e.seconds, 12);
    QCOMPARE(e.limits.minimumToScore, 100);
    QCOMPARE(e.limits.minimumToPass, 250);
    QCOMPARE(e.limits.maximum, 400);
    QCOMPARE(e.limits.accuracyToPass, 92);
    QCOMPARE(e.limits.gradeMinimum, 3.0);
    QCOMPARE(e.limits.gradePass, 5.5);
    QCOMPARE(e.limits.gradeMaximum, 9.0);
    // The session's own figures must equal scoring::grades worked out from the same inputs.
    QCOMPARE(session.figures().total, scoring::grades(e).total);
    QCOMPARE(session.figures().accuracyPercent, scoring::grades(e).accuracyPercent);
}

void TestExamSession::printing_data()
{
    QTest::addColumn<EndReason>("endedBy");
    QTest::addColumn<QList<bool>>("attempts"); // true: the print succeeded
    QTest::addColumn<bool>("allowed");
    QTest::addColumn<int>("count");
    QTest::addColumn<bool>("failed");

    // After a stop, printing is not allowed: every attempt returns false and nothing is counted.
    QTest::newRow("after a stop nothing counts")
        << EndReason::Stopped << QList<bool>{true, false} << false << 0 << false;
    QTest::newRow("after the time, one print")
        << EndReason::TimeUp << QList<bool>{true} << true << 1 << false;
    // A failed attempt sets printFailed; only the success counts as a print.
    QTest::newRow("after completion, a failure then a print")
        << EndReason::Completed << QList<bool>{false, true} << true << 1 << true;
    // 300 successful prints leave the count at 255, the top of its 8-bit range.
    QTest::newRow("the count stops at 255")
        << EndReason::Completed << QList<bool>(300, true) << true << 255 << false;
}

void TestExamSession::printing()
{
    QFETCH(EndReason, endedBy);
    QFETCH(QList<bool>, attempts);
    QFETCH(bool, allowed);
    QFETCH(int, count);
    QFETCH(bool, failed);

    ExamSession session(Mode::Exam);
    QVERIFY(session.start(validInputs()).ok());
    QVERIFY(!session.printAllowed());
    // "A" starts the test; "b" below would complete "Ab".
    session.judgeKey(plain('A'), 0);
    QVERIFY(!session.printAllowed());
    switch (endedBy) {
    case EndReason::Stopped:
        session.stop(1000);
        break;
    case EndReason::TimeUp:
        // A reading at 60000 ms reaches the one-minute limit.
        session.readTime(60000);
        break;
    case EndReason::Completed:
        session.judgeKey(plain('b'), 1000);
        break;
    }
    QCOMPARE(session.endReason(), endedBy);
    QCOMPARE(session.printAllowed(), allowed);
    for (const bool ok : attempts) {
        // recordPrintAttempt returns whether printing is allowed, whatever the outcome of the
        // attempt.
        QCOMPARE(
            session.recordPrintAttempt(ok ? Outcome::success() : Outcome::failure(u"Sin papel."_s)),
            allowed);
    }
    QCOMPARE(session.printCount(), count);
    QCOMPARE(session.printFailed(), failed);
}

void TestExamSession::closeRule_data()
{
    QTest::addColumn<bool>("training");
    QTest::addColumn<bool>("testStarted");
    QTest::addColumn<bool>("textModified");
    QTest::addColumn<int>("printCount");
    QTest::addColumn<bool>("printFailed");
    QTest::addColumn<bool>("passwordRight");
    QTest::addColumn<CloseDecision>("decision");

    QTest::newRow("training, saved text")
        << true << true << false << 0 << false << false << CloseDecision::Allow;
    // Training with unsaved text asks to save, whatever the password.
    QTest::newRow("training, unsaved text")
        << true << true << true << 0 << false << true << CloseDecision::AskToSave;
    QTest::newRow("training, no test, unsaved text")
        << true << false << true << 0 << false << false << CloseDecision::AskToSave;
    // An exam with nothing printed is refused even with the right password.
    QTest::newRow("exam, nothing printed")
        << false << true << false << 0 << false << true << CloseDecision::Refuse;
    QTest::newRow("exam, printed")
        << false << true << false << 1 << false << true << CloseDecision::Allow;
    // Closing an exam needs both a print and the right password.
    QTest::newRow("exam, printed, wrong password")
        << false << true << false << 3 << false << false << CloseDecision::Refuse;
    // A failed print lets the exam close as a print would, still with the password.
    QTest::newRow("exam, print failed")
        << false << true << false << 0 << true << true << CloseDecision::Allow;
    QTest::newRow("exam, print failed, wrong password")
        << false << true << false << 0 << true << false << CloseDecision::Refuse;
    QTest::newRow("exam ignores the unsaved text")
        << false << true << true << 1 << false << true << CloseDecision::Allow;
    // A workstation being prepared: nothing to print yet, the password alone closes.
    QTest::newRow("exam, no test, right password")
        << false << false << false << 0 << false << true << CloseDecision::Allow;
    QTest::newRow("exam, no test, wrong password")
        << false << false << false << 0 << false << false << CloseDecision::Refuse;
}

void TestExamSession::closeRule()
{
    QFETCH(bool, training);
    QFETCH(bool, testStarted);
    QFETCH(bool, textModified);
    QFETCH(int, printCount);
    QFETCH(bool, printFailed);
    QFETCH(bool, passwordRight);
    QFETCH(CloseDecision, decision);

    // decideClose is static; the print count is narrowed to its 8-bit type as the session keeps
    // it.
    QCOMPARE(ExamSession::decideClose(training ? Mode::Training : Mode::Exam, testStarted,
                                      textModified, std::uint8_t(printCount), printFailed,
                                      passwordRight),
             decision);
}

// Which phases count as a test started, for the close rule of an exam session: a
// refused start leaves the password alone in charge; an armed test (the text is on
// screen) or a running or ended one needs its printout.
void TestExamSession::closeBeforeAnyTest()
{
    ExamSession session(Mode::Exam);
    // Before any start, the password alone decides.
    QCOMPARE(session.attemptClose(false), CloseDecision::Refuse);
    QCOMPARE(session.attemptClose(true), CloseDecision::Allow);

    ExamSession::StartInputs in = validInputs(u"ab"_s);
    in.time.clear();
    QVERIFY(!session.start(in).ok());
    // A refused start leaves no test, so the password still closes.
    QCOMPARE(session.attemptClose(true), CloseDecision::Allow);

    in.time = u"1"_s;
    QVERIFY(session.start(in).ok());
    // From Armed onward, closing needs a print as well as the password.
    QCOMPARE(session.attemptClose(true), CloseDecision::Refuse);
    session.judgeKey(plain('a'), 0);
    QCOMPARE(session.attemptClose(true), CloseDecision::Refuse);
    session.judgeKey(plain('b'), 100);
    QCOMPARE(session.phase(), ExamSession::Phase::Ended);
    QCOMPARE(session.attemptClose(true), CloseDecision::Refuse);
}

void TestExamSession::listenersReceiveEveryEventInOrder()
{
    ExamSession session(Mode::Exam);
    Recorder first;
    Recorder second;
    session.addListener(&first);
    session.addListener(&second);
    // Adding the same listener again is ignored, so it gets each event once.
    session.addListener(&first); // attached once only

    ExamSession::StartInputs in = validInputs(u"Ab\r\n"_s);
    in.time.clear();
    // This start lacks a time, so the first event is the refusal, with the Time field focused.
    session.start(in);
    in.time = u"2"_s;
    QVERIFY(session.start(in).ok());
    // The wrong "x" is the first key, so it starts the clock and counts no error (weight 0).
    session.judgeKey(plain('x'), 0);
    // Ctrl+v is not judged and gives no event at all.
    session.judgeKey(ctrl('v'), 150);
    session.judgeKey(plain('A'), 200);
    session.readTime(1000);
    session.judgeKey(plain('c'), 1300);
    session.judgeKey(plain('b'), 1400);
    session.removeListener(&second);
    // Enter at 12345 ms completes "Ab\r\n", and the test ends at 12 s.
    session.judgeKey(plain(13), 12345);
    // After the end, a reading gives no event.
    session.readTime(13000); // ended: no more readings are judged
    session.recordResultsWritten(u"/r/EX12345678Z.txt"_s,
                                 Outcome::failure(u"No se pudo escribir."_s));
    session.recordResultsWritten(u"/r/EX12345678Z.txt"_s, Outcome::success());
    QCOMPARE(session.attemptClose(true), CloseDecision::Refuse);
    QVERIFY(session.recordPrintAttempt(Outcome::failure(u"No hay impresora."_s)));
    QVERIFY(session.recordPrintAttempt(Outcome::success()));
    QCOMPARE(session.attemptClose(false), CloseDecision::Refuse);
    QCOMPARE(session.attemptClose(true), CloseDecision::Allow);

    // The 4.99 is the minimum grade the start falls back to when none is given.
    const QStringList story = {
        u"refused Debe especificar el tiempo máximo en minutos. focus=%1"_s.arg(
            int(StartField::Time)),
        u"armed 12345678Z Ana Pérez text=4 limits=2;100;250;400;92;4.99"_s,
        u"started"_s,
        u"key 120 wrong weight=0 at 0"_s,
        u"key 65 ok weight=2 at 200"_s,
        u"time 1000 ms = 1 s"_s,
        u"key 99 wrong weight=0 error at 1300"_s,
        u"key 98 ok weight=1 at 1400"_s,
        u"key 13 ok weight=1 complete at 12345"_s,
        u"ended %1 at 12 s"_s.arg(int(EndReason::Completed)),
        u"results /r/EX12345678Z.txt No se pudo escribir."_s,
        u"results /r/EX12345678Z.txt ok"_s,
        u"close %1"_s.arg(int(CloseDecision::Refuse)),
        u"print No hay impresora. count=0"_s,
        u"print ok count=1"_s,
        u"close %1"_s.arg(int(CloseDecision::Refuse)),
        u"close %1"_s.arg(int(CloseDecision::Allow)),
    };
    QCOMPARE(first.lines, story);
    // The second listener got eight events: the refusal, armed, started, key x, key A, the
    // reading, key c and key b.
    QCOMPARE(second.lines, story.mid(0, 8));
    // The events carry the values, not only their description.
    QCOMPARE(std::get<ArmedEvent>(first.events.at(1)).text, u"Ab\r\n"_s);
}

void TestExamSession::listenerMayDetachWhileTold()
{
    // Detaches itself once the test has started, as a one-shot watcher would.
    struct OneShot : Recorder
    {
        // Removes itself while the event is being handed out, which must not make later listeners
        // miss it.
        void onEvent(const SessionEvent &event) override
        {
            Recorder::onEvent(event);
            if (std::holds_alternative<StartedEvent>(event)) {
                session->removeListener(this);
            }
        }
        ExamSession *session = nullptr;
    };
    ExamSession session(Mode::Training);
    OneShot oneShot;
    oneShot.session = &session;
    Recorder after;
    Recorder last;
    session.addListener(&oneShot);
    session.addListener(&after);
    session.addListener(&last);

    QVERIFY(session.start(validInputs()).ok());
    typeKeys(session, keysOf(u"A"_s));
    // The one-shot got the armed and started events and then left; the listeners after it still
    // got the key.
    QCOMPARE(oneShot.lines.size(), 2); // armed, started
    QCOMPARE(after.lines.size(), 3);   // armed, started, the key
    session.addListener(&oneShot);
    typeKeys(session, keysOf(u"b"_s));
    // Attached again, it gets the second key and the end.
    QCOMPARE(oneShot.lines.size(), 4); // attached again: the key and the end
    QCOMPARE(after.lines.size(), 5);
    // The last listener saw exactly what the middle one saw, so the removal ahead of them skipped
    // nothing.
    QCOMPARE(last.lines, after.lines);
}

void TestExamSession::longTextTypedWhole()
{
    // 32,000 characters: lines of capitals, accents and spaces with CR LF breaks.
    const QString line = u"ÁRBOL Ñandú, ¿qué tal? 12345 los demás\r\n"_s;
    QString text;
    // Appends whole lines while they fit, then pads with "x" to exactly 32,000 characters.
    while (text.size() + line.size() <= 32000) {
        text += line;
    }
    text += QString(32000 - text.size(), u'x');
    QCOMPARE(text.size(), 32000);

    ExamSession session(Mode::Exam);
    QVERIFY(session.start(validInputs(text)).ok());
    const QList<Key> keys = keysOf(text);
    qint64 ms = 0;
    for (const Key &key : keys) {
        const ExamSession::KeyVerdict v = session.judgeKey(key, ms);
        QVERIFY(v.accepted);
        // One millisecond per key keeps the whole text, about 31,000 keys, well inside the
        // one-minute limit.
        ms += 1;
    }
    QCOMPARE(session.endReason(), EndReason::Completed);
    QCOMPARE(session.typedText(), text);
    // The hits are weighted, so their total can pass the 16-bit limit even with 32,000 characters;
    // the counter then holds at 32767.
    QCOMPARE(session.hits(), 32767); // the 16-bit counter stops at its limit
}

QTEST_GUILESS_MAIN(TestExamSession)
#include "tst_exam_session.moc"
