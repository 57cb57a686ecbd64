// SPDX-License-Identifier: GPL-3.0-or-later
// The keystroke rule (which key is right, what it weighs, which key is judged when
// Ctrl or Alt is held).
#include "core/ansi_codec.h"
#include "core/keystroke.h"

#include <QTest>

using namespace Qt::StringLiterals;

// A QtTest suite for the keystroke rules, in which each *_data method fills a table of rows and
// the slot of the same name runs once for each row, fetching its columns by name.
class TestKeystroke : public QObject
{
    Q_OBJECT

private slots:
    // This runs once before any test and sets the default locale to Spanish (Spain), so every row
    // runs under that locale rather than the machine's own.
    void initTestCase() { QLocale::setDefault(QLocale(QLocale::Spanish, QLocale::Spain)); }

    void hitWeight_data();
    void hitWeight();
    void keyRule_data();
    void keyRule();
    void keyWithModifiers_data();
    void keyWithModifiers();
};

// These rows give A to Z (65 to 90), '{' (123) and the listed codes from 128 up a weight of 2,
// while lowercase, '@', '[', the grave accent, Enter, space, '!' and '?' weigh 1.
void TestKeystroke::hitWeight_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("weight");
    QTest::newRow("Z 90") << 90 << 2;
    QTest::newRow("A 65") << 65 << 2;
    QTest::newRow("{ 123") << 123 << 2;
    QTest::newRow("z 122") << 122 << 1;
    QTest::newRow("@ 64") << 64 << 1;
    QTest::newRow("[ 91") << 91 << 1;
    QTest::newRow("grave 96") << 96 << 1;
    QTest::newRow("ñ 241") << 241 << 2;
    QTest::newRow("á 225") << 225 << 2;
    QTest::newRow("¿ 191") << 191 << 2;
    QTest::newRow("¡ 161") << 161 << 2;
    QTest::newRow("euro 128") << 128 << 2;
    QTest::newRow("Enter 13") << 13 << 1;
    QTest::newRow("space 32") << 32 << 1;
    QTest::newRow("! 33") << 33 << 1;
    QTest::newRow("? 63") << 63 << 1;
}

void TestKeystroke::hitWeight()
{
    QFETCH(int, code);
    QFETCH(int, weight);
    QCOMPARE(keystroke::hitWeight(code), weight);
}

// Here typed is an index into expected and code is the key pressed. In "Añ\r\nb" index 1 is ñ,
// index 2 is the CR of the line break, index 3 its LF and index 4 is 'b'.
void TestKeystroke::keyRule_data()
{
    QTest::addColumn<QString>("expected");
    QTest::addColumn<int>("typed");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("correct");
    const QString t = QStringLiteral("Añ\r\nb");
    QTest::newRow("first char") << t << 0 << int('A') << true;
    QTest::newRow("case counts") << t << 0 << int('a') << false;
    QTest::newRow("ñ by its code") << t << 1 << 241 << true;
    QTest::newRow("n for ñ") << t << 1 << int('n') << false;
    // Enter (13) counts at the CR, but a lone LF (10) does not.
    QTest::newRow("Enter at line end") << t << 2 << 13 << true;
    QTest::newRow("space at line end") << t << 2 << 32 << false;
    QTest::newRow("Enter elsewhere") << t << 1 << 13 << false;
    QTest::newRow("line feed alone") << t << 2 << 10 << false;
    QTest::newRow("after the break") << t << 4 << int('b') << true;
    // Index 5 equals the length of the text, so no key can be right there.
    QTest::newRow("past the end") << t << 5 << int('b') << false;
    QTest::newRow("backspace") << t << 1 << 8 << false;
    // The code -1, for a key outside windows-1252, is wrong even where 'A' is expected.
    QTest::newRow("outside windows-1252") << t << 0 << -1 << false;
    // In "a\r" index 1 is a CR with no LF after it, and Enter is wrong there, so Enter matches
    // only a CR that begins a CR LF pair.
    QTest::newRow("Enter on last CR only") << QStringLiteral("a\r") << 1 << 13 << false;
}

void TestKeystroke::keyRule()
{
    QFETCH(QString, expected);
    QFETCH(int, typed);
    QFETCH(int, code);
    QFETCH(bool, correct);
    QCOMPARE(keystroke::isRight(expected, typed, code), correct);
}

// Ctrl alone or Alt alone: nothing typed, except a control character, which is wrong.
// Super (Meta) with anything: nothing typed at all.
void TestKeystroke::keyWithModifiers_data()
{
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<int>("judged");
    const int ctrl = Qt::ControlModifier;
    const int alt = Qt::AltModifier;
    const int shift = Qt::ShiftModifier;
    const int group = Qt::GroupSwitchModifier;
    const int super = Qt::MetaModifier;
    // With no modifier, or with Shift alone, the code passes through unchanged.
    QTest::newRow("plain x") << int('x') << 0 << int('x');
    QTest::newRow("Shift+X") << int('X') << shift << int('X');
    QTest::newRow("plain Enter") << 13 << 0 << 13;
    QTest::newRow("Alt+x") << int('x') << alt << keystroke::kNoCharacter;
    QTest::newRow("Ctrl+1") << int('1') << ctrl << keystroke::kNoCharacter;
    QTest::newRow("Alt+Shift+X") << int('X') << (alt | shift) << keystroke::kNoCharacter;
    QTest::newRow("Ctrl+Shift+1") << int('!') << (ctrl | shift) << keystroke::kNoCharacter;
    QTest::newRow("Alt+ñ") << 241 << alt << keystroke::kNoCharacter;
    // Control codes (22, 13, 127) under Ctrl or Alt become kNoCode, unlike printable codes, which
    // become kNoCharacter.
    QTest::newRow("Ctrl+V gives 22") << 22 << ctrl << keystroke::kNoCode;
    QTest::newRow("Ctrl+M is no Enter") << 13 << ctrl << keystroke::kNoCode;
    QTest::newRow("Alt+Enter") << 13 << alt << keystroke::kNoCode;
    QTest::newRow("Ctrl+Backspace") << 127 << ctrl << keystroke::kNoCode;
    // Ctrl and Alt held together, or Ctrl or Alt with the group switch, act as AltGr and keep the
    // character.
    QTest::newRow("Ctrl+Alt (AltGr) @") << int('@') << (ctrl | alt) << int('@');
    QTest::newRow("AltGr as group switch") << int('@') << (alt | group) << int('@');
    QTest::newRow("Ctrl with group switch") << int('#') << (ctrl | group) << int('#');
    // A kNoCharacter input under Alt stays kNoCharacter, while a kNoCode input under Ctrl turns
    // into kNoCharacter.
    QTest::newRow("Alt with no character")
        << keystroke::kNoCharacter << alt << keystroke::kNoCharacter;
    QTest::newRow("Ctrl, not in Windows-1252")
        << keystroke::kNoCode << ctrl << keystroke::kNoCharacter;
    QTest::newRow("Super+a") << int('a') << super << keystroke::kNoCharacter;
    QTest::newRow("Super+Shift+A") << int('A') << (super | shift) << keystroke::kNoCharacter;
    QTest::newRow("Super+1") << int('1') << super << keystroke::kNoCharacter;
    QTest::newRow("Super+Enter") << 13 << super << keystroke::kNoCharacter;
    // Super wins over the control-code case and over AltGr too.
    QTest::newRow("Super+Ctrl+V") << 22 << (super | ctrl) << keystroke::kNoCharacter;
    QTest::newRow("Super+AltGr @") << int('@') << (super | ctrl | alt) << keystroke::kNoCharacter;
    QTest::newRow("Super, not in Windows-1252")
        << keystroke::kNoCode << super << keystroke::kNoCharacter;
}

void TestKeystroke::keyWithModifiers()
{
    QFETCH(int, code);
    QFETCH(int, modifiers);
    QFETCH(int, judged);
    // The modifiers are stored in the table as an int and turned back into Qt::KeyboardModifiers
    // for the call.
    QCOMPARE(keystroke::codeToJudge(code, Qt::KeyboardModifiers(modifiers)), judged);
}

// This generates main() with a QCoreApplication, so the suite runs without a GUI.
QTEST_GUILESS_MAIN(TestKeystroke)
#include "tst_keystroke.moc"
