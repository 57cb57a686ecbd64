// SPDX-License-Identifier: GPL-3.0-or-later
// The pipe between the program and its sending program (tecleaduras-envio): the
// program hands over what it writes (journals, lines, results files, the folder to
// catch up from) and the sending program answers with what the server confirmed and
// whether it can be reached. A frame is one byte of kind, four bytes of length (big
// endian) and its fields, each four bytes of length and its bytes. The first frame
// each way is a greeting with the protocol's version. Every length has a bound by
// kind, so a reader never holds more than one frame's worth; whoever wrote a frame
// that breaks the rules is told why, in Spanish, and nothing after it is read.
#pragma once

#include "core/outcome.h"

#include <QByteArray>
#include <QList>

#include <optional>

namespace server {

inline constexpr char kFramesVersion[] = "tecleaduras-envio 1";

struct Frame
{
    enum class Kind : char
    {
        Hello = 'H',   // version
        Opened = 'O',  // journal path, its earlier lines
        Line = 'L',    // line number, line
        Results = 'R', // results file path, its bytes
        CatchUp = 'C', // results folder, host name
        Status = 'S',  // frames taken, pending, confirmed, tried, reachable, problem
        Refused = 'F'  // why the sending program stops
    };
    Kind kind = Kind::Hello;
    QList<QByteArray> fields;
};

QByteArray encodeFrame(Frame::Kind kind, const QList<QByteArray> &fields);

class FrameReader
{
public:
    // Who wrote the frames read: each side has kinds of its own, and a frame of the
    // other side's kinds is refused.
    enum class Writer
    {
        Program,
        Sender
    };
    explicit FrameReader(Writer writer) : m_writer(writer) {}

    // Appends bytes as they come; parsing waits for next().
    void feed(QByteArrayView bytes);
    // The next whole frame, none while it is not all there, or none with error() set.
    std::optional<Frame> next();
    // Why the input was refused; once set, next() gives nothing more.
    const Outcome &error() const { return m_error; }

private:
    std::optional<Frame> fail(const QString &why);

    const Writer m_writer;
    QByteArray m_buffer;
    qsizetype m_start = 0; // where the next frame begins in m_buffer
    Outcome m_error;
    bool m_greeted = false;
};

} // namespace server
