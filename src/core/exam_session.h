// SPDX-License-Identifier: GPL-3.0-or-later
// One typing test from its start to the closing of the program, without a window:
// the start checks, the judgement of every key, the time rule, the three endings,
// the print count and the close rule. The session owns the state of the test and
// reports everything it judges to its listeners. It reads no file and no widget,
// and no clock but the one it is handed: the caller says what happened (a key, a
// tick, a file written, a print done) and shows the answer.
#pragma once

#include "core/adaptation.h"
#include "core/exam_clock.h"
#include "core/keystroke.h"
#include "core/outcome.h"
#include "core/scoring.h"
#include "core/session_event.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <optional>
#include <vector>

class ExamSession : public keystroke::Judge
{
public:
    // Fixed for the whole run: exam mode allows one test, training mode any number.
    enum class Mode
    {
        Exam,
        Training,
    };

    enum class Phase
    {
        Ready,   // no test yet, or a refused start
        Armed,   // started; waiting for the first key
        Running, // the clock runs from the first key
        Ended,   // by the user, by time or by completion
    };

    // What the start reads: the identification, the text and the fields as typed.
    struct StartInputs
    {
        QString dni;
        QString name;
        QString text; // the reference text, line breaks as CR LF
        QString time; // minutes
        QString minimumToScore;
        QString minimumToPass;
        QString maximum;
        QString accuracyToPass;
        double gradeMinimum = 4.99; // from the settings
        double gradePass = 5;
        double gradeMaximum = 10;
        bool resultExists = false;  // a results file for this D.N.I. is already there
        bool retestAllowed = false; // the administrator allowed a new test for it
        // What the tribunal granted this candidate: the extra time lengthens the limit.
        Adaptation adaptation;
    };

    struct StartAnswer
    {
        Outcome outcome; // done: the test is armed; else the refusal's text
        StartField focus = StartField::None;
        // The refusal that the administrator can lift by allowing a new test.
        bool needsAdministrator = false;

        bool ok() const { return outcome.ok(); }
    };

    struct Key
    {
        int code = 0; // Windows-1252; 13 is Enter; negative: no Windows-1252 code
        bool ctrl = false;
        bool alt = false;
        bool meta = false; // the Super (Windows) key
        key_source::Source source = key_source::Source::Unknown;
    };

    struct KeyVerdict
    {
        bool judged = false; // false: the key was ignored, or came after the time limit
        bool accepted = false;
        int weight = 0;            // hits added: 1 or 2 when accepted
        bool errorCounted = false; // a run of errors began
        bool complete = false;     // the text is complete: the test has ended
        bool timeUp = false;       // the key came too late: the test ended by time
    };

    struct TimeReading
    {
        std::int16_t seconds = 0;
        bool timeUp = false; // the test has ended by time
    };

    // The time of a test is read from `clock`, from the first key on.
    explicit ExamSession(Mode mode, exam_clock::Source clock = exam_clock::monotonic());

    // Listeners are told in the order they were attached. They are not owned and must
    // outlive the session or be removed first; one may remove itself while it is told.
    void addListener(SessionListener *listener);
    void removeListener(SessionListener *listener);

    Mode mode() const { return m_mode; }
    Phase phase() const { return m_phase; }

    // Whether the start button may be pressed: a D.N.I. of 7 characters or more and a
    // name in exam mode; always in training mode.
    static bool startEnabled(Mode mode, const QString &dni, const QString &name);
    // The time field as the results file and the journal state it: as typed, or, with
    // extra time granted, the limit with it in whole minutes, as wide as the field.
    static QString timeFieldText(const QString &timeField, const Adaptation &adaptation);
    // The minutes the time field gives, before any extra time; 0 or less when none.
    static std::int16_t timeFieldMinutes(const QString &timeField);
    // Whether a test could be started now, before the checks of the inputs.
    bool canStart() const;
    // Checks the inputs in order: whether start() would arm the test, or why not,
    // without arming it or telling the listeners.
    StartAnswer check(const StartInputs &inputs, ExamLimits *limits = nullptr) const;
    // Checks the inputs in order and arms the test, or says why not and changes nothing.
    StartAnswer start(const StartInputs &inputs);

    void setClock(exam_clock::Source clock) { m_clock = std::move(clock); }

    // The typing box's key, judged on the session's clock: any key starts an armed
    // test; a key after the time limit ends it by time; a character is judged.
    keystroke::Verdict judge(const keystroke::Press &press) override;
    // A tick: the clock read, which ends the test when its time is up.
    TimeReading readClock();
    // The stop button: the test ends by the user's hand, or by time when it is up.
    std::optional<EndReason> stopNow();
    // Milliseconds on the session's clock since the first key; 0 before it.
    qint64 msSinceFirstKey() const;

    // The same rules at a time the caller gives, in milliseconds since the first key:
    // the journal's replay and the tests use them.
    // A key that gives no character (Shift, End...) went down: an armed test starts.
    void keyDown();
    // Judges a key typed `msSinceFirstKey` after the first key of the test (0 for the
    // first key itself). Constant work, whatever the length of the text.
    KeyVerdict judgeKey(const Key &key, qint64 msSinceFirstKey);
    // The clock: whole seconds since the first key, capped at the limit. Reaching the
    // limit ends the test, however late the reading comes.
    TimeReading readTime(qint64 msSinceFirstKey);
    // Whether a running test's time is up at `msSinceFirstKey`, without reading the
    // clock: nothing is reported and nothing changes.
    bool timeUpAt(qint64 msSinceFirstKey) const
    {
        return m_phase == Phase::Running && timeIsUp(msSinceFirstKey);
    }
    // Ends an armed or running test by the user's hand; the reason it ended with
    // (by time, when the limit had passed already), or none when nothing was running.
    std::optional<EndReason> stop(qint64 msSinceFirstKey);

    std::int16_t hits() const { return m_hits; }
    std::int16_t errors() const { return m_errors; }
    std::int16_t seconds() const { return m_seconds; }
    const ExamLimits &limits() const { return m_limits; }
    // The test's adaptation, and the limit the time field gave before its extra time.
    const Adaptation &adaptation() const { return m_adaptation; }
    std::int16_t baseMinutes() const { return m_baseMinutes; }
    const QString &dni() const { return m_dni; }
    const QString &name() const { return m_name; }
    const QString &expectedText() const { return m_expected; }
    const QString &typedText() const { return m_typed; }
    std::optional<EndReason> endReason() const { return m_endReason; }

    scoring::Inputs scoringInputs() const;
    scoring::Grades figures() const;

    // Reports where the results file was written, or why it was not.
    void recordResultsWritten(const QString &path, const Outcome &outcome);

    // After a test that ended by time or by completion; never after a stop.
    bool printAllowed() const;
    // Counts a print that succeeded, remembers one that failed; ignored (false) when
    // printing is not allowed.
    bool recordPrintAttempt(const Outcome &outcome);
    std::uint8_t printCount() const { return m_printCount; }
    bool printFailed() const { return m_printFailed; }

    void setTextModified(bool modified) { m_textModified = modified; }
    bool textModified() const { return m_textModified; }

    // Training mode: only an unsaved text matters. Exam mode: the administrator's
    // password, before any test has started (the workstation is being prepared) or
    // once a result was printed or a print attempt failed (a broken printer must not
    // keep the exam room locked).
    static CloseDecision decideClose(Mode mode, bool testStarted, bool textModified,
                                     std::uint8_t printCount, bool printFailed, bool passwordRight);
    // The rule above on this session's state, reported to the listeners.
    CloseDecision attemptClose(bool passwordRight);

private:
    void report(const SessionEvent &event);
    static StartAnswer refusal(const QString &message, StartField focus,
                               bool needsAdministrator = false);
    void startRunning();
    // The time rule: whole seconds since the first key, capped at the limit, and
    // whether the limit is reached.
    std::int16_t cappedSeconds(qint64 msSinceFirstKey) const;
    bool timeIsUp(qint64 msSinceFirstKey) const;
    void end(EndReason reason, std::int16_t seconds);

    Mode m_mode;
    exam_clock::Source m_clock;
    std::optional<qint64> m_firstKeyMs; // the clock's reading at the first key
    Phase m_phase = Phase::Ready;
    std::vector<SessionListener *> m_listeners;
    bool m_reporting = false; // an event is being told to the listeners

    QString m_dni;
    QString m_name;
    QString m_expected;
    QString m_typed; // grows by appending only: always a prefix of m_expected
    ExamLimits m_limits;
    Adaptation m_adaptation;
    std::int16_t m_baseMinutes = 0;
    std::int16_t m_hits = 0;
    std::int16_t m_errors = 0;
    std::int16_t m_seconds = 0;
    bool m_lastCorrect = false; // an error counts only right after a correct key
    std::optional<EndReason> m_endReason;

    std::uint8_t m_printCount = 0; // over the whole run
    bool m_printFailed = false;
    bool m_textModified = false;
};
