// SPDX-License-Identifier: GPL-3.0-or-later
// The rules of one typing test, from the start checks to the close rule.
#include "core/exam_session.h"

#include "core/ansi_codec.h"
#include "core/keystroke.h"
#include "core/numeric.h"
#include "core/results_document.h"

#include <algorithm>
#include <cstddef>
#include <limits>

namespace {

// The most minutes the clock's seconds can count.
constexpr int kMaxAdaptedMinutes = std::numeric_limits<std::int16_t>::max() / 60;

// The number a limit field holds; none when it holds no single number (an empty
// field, or digits with a blank between them).
std::optional<std::int16_t> limitField(const QString &text)
{
    // Trimming lets " 12 " read as 12, while "1 2" keeps its inner blank and fails toInt; toInt
    // also fails on text beyond int's range, so such a field counts as holding no number.
    const QString trimmed = text.trimmed();
    bool ok = false;
    const int n = trimmed.toInt(&ok);
    if (!ok || trimmed.isEmpty()) {
        return std::nullopt;
    }
    // The int is brought into the std::int16_t that each limit of ExamLimits holds.
    return numeric::saturateToInt16(n);
}

} // namespace

// No first-key reading is taken here; only judge() sets m_firstKeyMs, on the first key of an armed
// test.
ExamSession::ExamSession(Mode mode, exam_clock::Source clock)
    : m_mode(mode), m_clock(std::move(clock))
{
}

// A null pointer or one already attached is ignored, so each listener hears each event once.
void ExamSession::addListener(SessionListener *listener)
{
    if (listener &&
        std::find(m_listeners.begin(), m_listeners.end(), listener) == m_listeners.end()) {
        m_listeners.push_back(listener);
    }
}

void ExamSession::removeListener(SessionListener *listener)
{
    // Erasing during report() would shift the later listeners down one slot and skip the next one;
    // the null slot is skipped by report() and erased when the outermost report ends.
    if (m_reporting) {
        // Left in place as a gap while the event is being told, so no one is skipped.
        std::replace(m_listeners.begin(), m_listeners.end(), listener,
                     static_cast<SessionListener *>(nullptr));
    } else {
        std::erase(m_listeners, listener);
    }
}

void ExamSession::report(const SessionEvent &event)
{
    // A listener may cause a nested report (a stop from inside an event); only the outermost call
    // clears the flag and compacts, so a nested call never erases slots the outer loop is still
    // indexing.
    const bool outer = !m_reporting;
    m_reporting = true;
    // Those attached while an event is told hear from the next one on.
    const std::size_t count = m_listeners.size();
    // Indexing afresh on each pass stays valid even if a listener attached during the loop makes
    // the vector grow.
    for (std::size_t i = 0; i < count; ++i) {
        if (m_listeners[i]) {
            m_listeners[i]->onEvent(event);
        }
    }
    if (outer) {
        m_reporting = false;
        std::erase(m_listeners, nullptr);
    }
}

bool ExamSession::startEnabled(Mode mode, const QString &dni, const QString &name)
{
    // Sizes are counted in QChars: "1234567" enables the button, "123456" does not; training mode
    // never looks at either field.
    return mode == Mode::Training || (dni.size() >= 7 && !name.isEmpty());
}

bool ExamSession::canStart() const
{
    // A training test may be started again after it ends; in exam mode an ended test keeps the
    // session from ever starting another.
    return m_phase == Phase::Ready || (m_phase == Phase::Ended && m_mode == Mode::Training);
}

ExamSession::StartAnswer ExamSession::refusal(const QString &message, StartField focus,
                                              bool needsAdministrator)
{
    return {Outcome::failure(message), focus, needsAdministrator};
}

std::int16_t ExamSession::timeFieldMinutes(const QString &timeField)
{
    return numeric::saturateToInt16(numeric::parseLeadingNumber(timeField));
}

QString ExamSession::timeFieldText(const QString &timeField, const Adaptation &adaptation)
{
    // Without extra time the field comes back exactly as typed, blanks and all.
    if (!adaptation.extendsTime()) {
        return timeField;
    }
    const std::int16_t base = timeFieldMinutes(timeField);
    // As wide as the field wrote it: "01" and 5 more minutes give "06".
    return QString::number(base + adaptation::addedMinutes(adaptation, base))
        .rightJustified(timeField.trimmed().size(), u'0');
}

ExamSession::StartAnswer ExamSession::check(const StartInputs &in, ExamLimits *limitsOut) const
{
    // Checked before canStart() so that a test in progress gets its own message rather than the
    // exam-mode one.
    if (m_phase == Phase::Armed || m_phase == Phase::Running) {
        return refusal(QStringLiteral("Ya hay una prueba en curso."), StartField::None);
    }
    if (!canStart()) {
        return refusal(QStringLiteral("En el modo examen solo se puede hacer una prueba."),
                       StartField::None);
    }

    const bool exam = m_mode == Mode::Exam;
    // In exam mode an empty field gets its own message before the general seven-character rule
    // below; in training mode startEnabled() passes whatever the fields hold.
    if (exam && in.dni.isEmpty()) {
        return refusal(QStringLiteral("Debe introducir su D.N.I."), StartField::Dni);
    }
    if (exam && in.name.isEmpty()) {
        return refusal(QStringLiteral("Debe introducir su Nombre."), StartField::Name);
    }
    // The start button's own rule, for a start that comes from elsewhere (a journal).
    if (!startEnabled(m_mode, in.dni, in.name)) {
        return refusal(QStringLiteral("El D.N.I. debe tener al menos 7 caracteres."),
                       StartField::Dni);
    }
    // The D.N.I. becomes part of the results file's name.
    if (const Outcome checked = results_document::checkDni(in.dni); !checked) {
        return refusal(checked.error(), StartField::Dni);
    }
    if (in.text.isEmpty()) {
        return refusal(QStringLiteral("No hay ningún texto para escribir"), StartField::None);
    }
    const std::int16_t baseTime = timeFieldMinutes(in.time);
    // An empty or non-numeric time field gives 0 here and is refused the same way.
    if (baseTime <= 0) {
        return refusal(QStringLiteral("Debe especificar el tiempo máximo en minutos."),
                       StartField::Time);
    }
    // The tribunal's extra time lengthens the limit, and nothing else.
    if (const Outcome granted = adaptation::check(in.adaptation); !granted) {
        return refusal(granted.error(), StartField::None);
    }
    // Summed in int, so the check below sees the real total: kMaxAdaptedMinutes is 32767 / 60 =
    // 546, and 546 minutes are 32760 seconds, which the int16 seconds can still hold.
    const int adapted = baseTime + adaptation::addedMinutes(in.adaptation, baseTime);
    if (in.adaptation.extendsTime() && adapted > kMaxAdaptedMinutes) {
        return refusal(QStringLiteral("Con la prórroga, el tiempo pasaría de %1 minutos, más de "
                                      "lo que el reloj de la prueba puede contar.")
                           .arg(adapted),
                       StartField::None);
    }
    const auto time = std::int16_t(adapted);
    // The four limit fields in the order they are checked; the first one without a number is
    // refused with that field focused.
    const struct
    {
        std::optional<std::int16_t> value;
        StartField field;
        const char16_t *message;
    } fields[] = {
        {limitField(in.minimumToScore), StartField::MinimumToScore,
         u"Debe indicar un número en «Mínimo para puntuar»."},
        {limitField(in.minimumToPass), StartField::MinimumToPass,
         u"Debe indicar un número en «Aprobado»."},
        {limitField(in.maximum), StartField::Maximum, u"Debe indicar un número en «Nota Máxima»."},
        {limitField(in.accuracyToPass), StartField::Accuracy,
         u"Debe indicar un número en «Porcentaje mínimo de exactitud»."},
    };
    for (const auto &f : fields) {
        if (!f.value) {
            return refusal(QString::fromUtf16(f.message), f.field);
        }
    }
    // Aggregate order must match ExamLimits' members; every optional holds a value here, since the
    // loop above returns on the first empty one.
    const ExamLimits limits{time,
                            *fields[0].value,
                            *fields[1].value,
                            *fields[2].value,
                            *fields[3].value,
                            in.gradeMinimum,
                            in.gradePass,
                            in.gradeMaximum};
    // The limits must rise strictly: minimums of 100 to score and 100 to pass are refused.
    if (limits.minimumToScore >= limits.minimumToPass) {
        return refusal(
            QStringLiteral("El mínimo para puntuar debe ser inferior al mínimo para aprobar."),
            StartField::MinimumToScore);
    }
    if (limits.minimumToPass >= limits.maximum) {
        return refusal(QStringLiteral("El mínimo para aprobar debe ser inferior a la nota máxima."),
                       StartField::MinimumToScore);
    }
    // Last, so that once the administrator has allowed the new test it starts at once.
    if (exam && in.resultExists && !in.retestAllowed) {
        return refusal(QStringLiteral("Ya existe un resultado para este D.N.I. Solo el "
                                      "administrador puede autorizar una nueva prueba."),
                       StartField::Dni, true);
    }
    // The limits are written out only when every check passed.
    if (limitsOut) {
        *limitsOut = limits;
    }
    return {};
}

ExamSession::StartAnswer ExamSession::start(const StartInputs &in)
{
    ExamLimits limits;
    StartAnswer answer = check(in, &limits);
    // A refused start is told to the listeners but changes no state, since check() is const.
    if (!answer.ok()) {
        report(StartRefusedEvent{answer.outcome.error(), answer.focus});
        return answer;
    }
    // Every per-test value is reset, which matters in training mode where an ended test is
    // replaced; the print count and print failure are kept, as the close rule counts them over the
    // whole run.
    m_dni = in.dni;
    m_name = in.name;
    m_expected = in.text;
    m_typed.clear();
    m_typed.reserve(m_expected.size());
    m_limits = limits;
    m_hits = 0;
    m_errors = 0;
    m_seconds = 0;
    m_lastCorrect = false;
    m_firstKeyMs.reset();
    m_endReason.reset();
    // Armed only: the clock starts with the first key, not here.
    m_phase = Phase::Armed;
    m_adaptation = in.adaptation;
    m_baseMinutes = timeFieldMinutes(in.time);
    report(ArmedEvent{m_dni, m_name, m_expected, m_limits, m_adaptation, m_baseMinutes});
    return {};
}

void ExamSession::startRunning()
{
    // Only an armed test moves on, so the calls from every key path are no-ops once it runs.
    if (m_phase == Phase::Armed) {
        m_phase = Phase::Running;
        report(StartedEvent{});
    }
}

void ExamSession::keyDown()
{
    startRunning();
}

qint64 ExamSession::msSinceFirstKey() const
{
    // Before the first key this is 0; replays that call judgeKey() pass their own times and never
    // set m_firstKeyMs.
    return m_firstKeyMs ? m_clock() - *m_firstKeyMs : 0;
}

keystroke::Verdict ExamSession::judge(const keystroke::Press &press)
{
    using keystroke::Verdict;
    if (m_phase == Phase::Armed) {
        // The first key's reading becomes the origin, so this key is then judged at about 0 ms.
        m_firstKeyMs = m_clock();
        startRunning();
    } else if (m_phase != Phase::Running) {
        return Verdict::NoTest;
    } else if (const qint64 ms = msSinceFirstKey(); timeIsUp(ms)) {
        // The tick that would have ended the test is late: the key comes after the
        // end of time and is not judged.
        readTime(ms);
        return Verdict::TooLate;
    }
    // The key-down filter's answer for a key that the rule does not judge: Home, the
    // arrows, the Windows keys and a key held with Ctrl alone or Alt alone do nothing.
    const auto untyped = [&press] {
        // A committed press is never Discarded, only Passed.
        const bool discarded = !press.committed && keystroke::isDiscardedKeyDown(
                                                       keystroke::keyCodeOf(press.key),
                                                       keystroke::shiftMaskOf(press.modifiers));
        return discarded ? Verdict::Discarded : Verdict::Passed;
    };
    const int code = keystroke::characterCodeOf(press);
    if (code == keystroke::kNoCharacter) {
        // The test has already started above, even for a key that gives no character.
        return untyped();
    }
    const Qt::KeyboardModifiers held = keystroke::heldOf(press.modifiers);
    // judgeKey() reads the clock again and checks the limit itself, so a key can still come back
    // too late when the time runs out between the two readings.
    const KeyVerdict verdict =
        judgeKey({code, bool(held & Qt::ControlModifier), bool(held & Qt::AltModifier),
                  bool(held & Qt::MetaModifier), press.source},
                 msSinceFirstKey());
    if (verdict.timeUp) {
        return Verdict::TooLate;
    }
    if (!verdict.judged) {
        return untyped();
    }
    if (!verdict.accepted) {
        return Verdict::Refused;
    }
    return verdict.complete ? Verdict::Completed : Verdict::Accepted;
}

ExamSession::TimeReading ExamSession::readClock()
{
    // Before the first key: the stored seconds (0 after a start), never up.
    if (!m_firstKeyMs) {
        return {m_seconds, false};
    }
    return readTime(msSinceFirstKey());
}

std::optional<EndReason> ExamSession::stopNow()
{
    return stop(msSinceFirstKey());
}

ExamSession::KeyVerdict ExamSession::judgeKey(const Key &key, qint64 msSinceFirstKey)
{
    // In a replay, the first judged key starts an armed test just as a typed one does.
    startRunning();
    if (m_phase != Phase::Running) {
        return {};
    }
    // A key that comes after the limit, before the late tick, ends the test by time.
    if (timeIsUp(msSinceFirstKey)) {
        readTime(msSinceFirstKey);
        KeyVerdict verdict;
        verdict.timeUp = true;
        return verdict;
    }
    // Ctrl alone or Alt alone is a shortcut, not typing; the control character such a
    // combination gives (Ctrl+V: 22, Ctrl+M: 13) is typing, and wrong. AltGr is Ctrl+Alt.
    // Super with any key is a shortcut.
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ControlModifier, key.ctrl);
    modifiers.setFlag(Qt::AltModifier, key.alt);
    modifiers.setFlag(Qt::MetaModifier, key.meta);
    const int code = keystroke::codeToJudge(key.code, modifiers);
    if (code == keystroke::kNoCharacter) {
        return {};
    }

    KeyVerdict verdict;
    verdict.judged = true;
    // Only the character at the typed length is compared, which keeps each key's work constant.
    if (!keystroke::isRight(m_expected, m_typed.size(), code)) {
        // Errors count once per run of wrong keys: right, wrong, wrong, right, wrong gives 2;
        // wrong keys before any right key count none.
        if (m_lastCorrect) {
            m_lastCorrect = false;
            m_errors = keystroke::saturatedAdd(m_errors, 1);
            verdict.errorCounted = true;
        }
    } else {
        // Only a right key appends, so m_typed stays a prefix of m_expected and equal sizes mean
        // the text is complete.
        m_lastCorrect = true;
        verdict.accepted = true;
        verdict.weight = keystroke::hitWeight(code);
        m_hits = keystroke::saturatedAdd(m_hits, verdict.weight);
        if (code == keystroke::kEnter) {
            // Enter appends CR LF, the two characters the reference text holds for a line break.
            m_typed.append(u"\r\n");
        } else {
            m_typed.append(ansi_codec::charOf(code));
        }
        verdict.complete = m_typed.size() == m_expected.size();
    }
    // Reported before end(), so listeners see the last key before the EndedEvent.
    report(KeyJudgedEvent{key.code, verdict.accepted, verdict.weight, verdict.errorCounted,
                          verdict.complete, msSinceFirstKey, key.ctrl, key.alt, key.source});
    if (verdict.complete) {
        end(EndReason::Completed, cappedSeconds(msSinceFirstKey));
    }
    return verdict;
}

std::int16_t ExamSession::cappedSeconds(qint64 msSinceFirstKey) const
{
    // Negative times read as 0; a limit above 32767 seconds (600 minutes gives 36000) is held at
    // 32767 by the min below.
    const qint64 limit = qint64(m_limits.timeMinutes) * 60;
    const qint64 seconds = std::clamp<qint64>(msSinceFirstKey / 1000, 0, limit);
    return static_cast<std::int16_t>(
        std::min<qint64>(seconds, std::numeric_limits<std::int16_t>::max()));
}

bool ExamSession::timeIsUp(qint64 msSinceFirstKey) const
{
    // Whole seconds: with a 1-minute limit, 59999 ms is 59 s and not up, 60000 ms is up.
    return msSinceFirstKey / 1000 >= qint64(m_limits.timeMinutes) * 60;
}

ExamSession::TimeReading ExamSession::readTime(qint64 msSinceFirstKey)
{
    // After the end the reading is frozen and no further events are told.
    if (m_phase != Phase::Running) {
        return {m_seconds, false};
    }
    m_seconds = cappedSeconds(msSinceFirstKey);
    const bool up = timeIsUp(msSinceFirstKey);
    report(TimeReadEvent{msSinceFirstKey, m_seconds, up});
    // The TimeReadEvent comes first, then the EndedEvent.
    if (up) {
        end(EndReason::TimeUp, m_seconds);
    }
    return {m_seconds, up};
}

std::optional<EndReason> ExamSession::stop(qint64 msSinceFirstKey)
{
    if (m_phase == Phase::Armed) {
        // An armed test had no first key, so it ends with 0 seconds.
        end(EndReason::Stopped, 0);
    } else if (m_phase == Phase::Running) {
        if (timeIsUp(msSinceFirstKey)) {
            // Past the limit a stop ends the test by time, as the late tick would have.
            readTime(msSinceFirstKey);
        } else {
            end(EndReason::Stopped, cappedSeconds(msSinceFirstKey));
        }
    } else {
        // Ready or already ended: nothing changes and nothing is told.
        return std::nullopt;
    }
    return m_endReason;
}

void ExamSession::end(EndReason reason, std::int16_t seconds)
{
    // Every ending passes here; the Ended phase is what canStart() lets training mode restart
    // from.
    m_seconds = seconds;
    m_endReason = reason;
    m_phase = Phase::Ended;
    report(EndedEvent{reason, seconds});
}

scoring::Inputs ExamSession::scoringInputs() const
{
    scoring::Inputs e;
    e.hits = m_hits;
    e.errors = m_errors;
    e.seconds = m_seconds;
    e.limits = m_limits;
    return e;
}

scoring::Grades ExamSession::figures() const
{
    return scoring::grades(scoringInputs());
}

void ExamSession::recordResultsWritten(const QString &path, const Outcome &outcome)
{
    report(ResultsWrittenEvent{path, outcome});
}

bool ExamSession::printAllowed() const
{
    // A test ended by completion or by time may be printed; a stopped one may not.
    return m_phase == Phase::Ended && m_endReason != EndReason::Stopped;
}

bool ExamSession::recordPrintAttempt(const Outcome &outcome)
{
    // Not allowed: nothing counted and no event.
    if (!printAllowed()) {
        return false;
    }
    if (!outcome.ok()) {
        m_printFailed = true;
    } else if (m_printCount < std::numeric_limits<std::uint8_t>::max()) {
        ++m_printCount;
    }
    report(PrintAttemptEvent{outcome, m_printCount});
    return true;
}

CloseDecision ExamSession::decideClose(Mode mode, bool testStarted, bool textModified,
                                       std::uint8_t printCount, bool printFailed,
                                       bool passwordRight)
{
    if (mode == Mode::Training) {
        // Training mode ignores the password.
        return textModified ? CloseDecision::AskToSave : CloseDecision::Allow;
    }
    return passwordRight && (!testStarted || printCount > 0 || printFailed) ? CloseDecision::Allow
                                                                            : CloseDecision::Refuse;
}

CloseDecision ExamSession::attemptClose(bool passwordRight)
{
    // Any phase past Ready counts as started, so an armed test with no key yet already needs a
    // print or a failed print to close.
    const CloseDecision decision = decideClose(m_mode, m_phase != Phase::Ready, m_textModified,
                                               m_printCount, m_printFailed, passwordRight);
    report(CloseAttemptEvent{decision});
    return decision;
}
