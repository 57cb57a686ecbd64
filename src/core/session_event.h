// SPDX-License-Identifier: GPL-3.0-or-later
// What an exam session reports: one event per thing it judged, in the order it
// judged them, to every listener attached to it. A journal, a replay or the training
// statistics listen here and never reach into the rules themselves. Events carry
// values only; the administrator's password never appears in any of them.
#pragma once

#include "core/adaptation.h"
#include "core/key_source.h"
#include "core/outcome.h"
#include "core/scoring.h"

#include <QString>
#include <QtGlobal>

#include <cstdint>
#include <variant>

// Which input a refused start sends the user back to.
enum class StartField
{
    None,
    Dni,
    Name,
    Time,
    MinimumToScore,
    MinimumToPass,
    Maximum,
    Accuracy,
};

enum class EndReason
{
    Stopped,   // by the user
    TimeUp,    // the time limit was reached
    Completed, // the last character of the text was typed
};

enum class CloseDecision
{
    Allow,
    AskToSave, // training mode with an unsaved text: the user decides
    Refuse,
};

struct StartRefusedEvent
{
    QString message;
    StartField focus = StartField::None;

    bool operator==(const StartRefusedEvent &) const = default;
};

struct ArmedEvent
{
    QString dni;
    QString name;
    QString text;      // the reference text, line breaks as CR LF
    ExamLimits limits; // the time limit with the adaptation's extra time
    Adaptation adaptation = {};
    std::int16_t baseMinutes = 0; // the limit before the extra time

    bool operator==(const ArmedEvent &) const = default;
};

// The first key of an armed test went down: the clock runs from here.
struct StartedEvent
{
    bool operator==(const StartedEvent &) const = default;
};

struct KeyJudgedEvent
{
    int code = 0; // Windows-1252; 13 is Enter; negative: no Windows-1252 code
    bool accepted = false;
    int weight = 0;            // hits the key added: 0 when refused
    bool errorCounted = false; // the key began a run of errors
    bool complete = false;     // the key completed the text
    qint64 msSinceFirstKey = 0;
    bool ctrl = false; // held alone (without Alt) or with Alt, as the key was judged
    bool alt = false;
    key_source::Source source = key_source::Source::Unknown; // the device, as the platform tells

    bool operator==(const KeyJudgedEvent &) const = default;
};

struct TimeReadEvent
{
    qint64 msSinceFirstKey = 0;
    std::int16_t seconds = 0; // whole seconds, capped at the limit
    bool timeUp = false;

    bool operator==(const TimeReadEvent &) const = default;
};

struct EndedEvent
{
    EndReason reason = EndReason::Stopped;
    std::int16_t seconds = 0;

    bool operator==(const EndedEvent &) const = default;
};

struct ResultsWrittenEvent
{
    QString path;
    Outcome outcome;

    bool operator==(const ResultsWrittenEvent &) const = default;
};

struct PrintAttemptEvent
{
    Outcome outcome;
    std::uint8_t printCount = 0; // after this attempt

    bool operator==(const PrintAttemptEvent &) const = default;
};

struct CloseAttemptEvent
{
    CloseDecision decision = CloseDecision::Refuse;

    bool operator==(const CloseAttemptEvent &) const = default;
};

using SessionEvent =
    std::variant<StartRefusedEvent, ArmedEvent, StartedEvent, KeyJudgedEvent, TimeReadEvent,
                 EndedEvent, ResultsWrittenEvent, PrintAttemptEvent, CloseAttemptEvent>;

class SessionListener
{
public:
    virtual ~SessionListener() = default;
    virtual void onEvent(const SessionEvent &event) = 0;
};
