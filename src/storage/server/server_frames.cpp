// SPDX-License-Identifier: GPL-3.0-or-later
// The frames' bounds and their checks.
#include "storage/server/server_frames.h"

#include <QtEndian>

using namespace Qt::StringLiterals;

namespace server {

namespace {

// One byte of kind and four of length.
constexpr qsizetype kHeader = 5;
constexpr qint64 kKiB = 1024;
constexpr qint64 kMiB = 1024 * kKiB;
// A path; a journal's earlier lines (the journal reader's own bound); one line; a
// results file (the results reader's bound); a server's message.
constexpr qint64 kMaxPath = 4 * kKiB;
constexpr qint64 kMaxJournal = 32 * kMiB;
constexpr qint64 kMaxLine = 1 * kMiB;
constexpr qint64 kMaxResults = 1 * kMiB;
constexpr qint64 kMaxNumber = 20;
constexpr qint64 kMaxText = 16 * kKiB;

using Writer = FrameReader::Writer;

// How one writer's frame of one kind must look: one bound per field, in order, so the kind fixes
// the number of fields.
struct Shape
{
    Frame::Kind kind;
    Writer writer;
    QList<qint64> bounds; // one per field
};

// Hello has a row for each writer. A kind byte with no row for the reader's writer is refused as
// unknown.
const Shape kShapes[] = {
    {Frame::Kind::Hello, Writer::Program, {64}},
    {Frame::Kind::Hello, Writer::Sender, {64}},
    {Frame::Kind::Opened, Writer::Program, {kMaxPath, kMaxJournal}},
    {Frame::Kind::Line, Writer::Program, {kMaxNumber, kMaxLine}},
    {Frame::Kind::Results, Writer::Program, {kMaxPath, kMaxResults}},
    {Frame::Kind::CatchUp, Writer::Program, {kMaxPath, 256}},
    {Frame::Kind::Status, Writer::Sender, {kMaxNumber, kMaxNumber, kMaxNumber, 1, 1, kMaxText}},
    {Frame::Kind::Refused, Writer::Sender, {kMaxText}},
};

// Linear search over the table; nullptr when the kind does not belong to this writer.
const Shape *shapeOf(char kind, Writer writer)
{
    for (const Shape &shape : kShapes) {
        if (char(shape.kind) == kind && shape.writer == writer) {
            return &shape;
        }
    }
    return nullptr;
}

// Writes a length as four big-endian bytes, the form every length in a frame takes.
void appendLength(QByteArray &out, qint64 length)
{
    char bytes[4];
    qToBigEndian(quint32(length), bytes);
    out.append(bytes, 4);
}

qint64 lengthAt(const QByteArray &buffer, qsizetype at)
{
    return qFromBigEndian<quint32>(buffer.constData() + at);
}

} // namespace

// The frame's length counts each field's four length bytes plus its bytes. For fields "1" and
// "abc" it is 4+1+4+3 = 12, and the whole frame is 5+12 = 17 bytes.
QByteArray encodeFrame(Frame::Kind kind, const QList<QByteArray> &fields)
{
    qint64 length = 0;
    for (const QByteArray &field : fields) {
        length += 4 + field.size();
    }
    QByteArray out;
    out.reserve(kHeader + length);
    out.append(char(kind));
    appendLength(out, length);
    for (const QByteArray &field : fields) {
        appendLength(out, field.size());
        out.append(field);
    }
    return out;
}

void FrameReader::feed(QByteArrayView bytes)
{
    // After an error every byte fed is dropped, so a refused stream never grows the buffer.
    if (!m_error) {
        return;
    }
    // What was read goes once it is half the buffer: each byte is moved at most once.
    if (m_start > 0 && m_start >= m_buffer.size() / 2) {
        // With 100 bytes held and the first 60 already read, those 60 go and 40 remain; with only
        // 30 read, nothing moves.
        m_buffer.remove(0, m_start);
        m_start = 0;
    }
    m_buffer.append(bytes);
}

std::optional<Frame> FrameReader::fail(const QString &why)
{
    // The message names the side that broke the rules. A reader of the program's frames runs in
    // the sending program, which refuses them; a reader of the sender's frames runs in the
    // program.
    m_error = Outcome::failure((m_writer == Writer::Program
                                    ? u"El programa de envío rechaza lo que recibe: %1."_s
                                    : u"El programa no entiende al programa de envío: %1."_s)
                                   .arg(why));
    // The buffer is dropped with the error, so nothing more is parsed or kept.
    m_buffer.clear();
    m_start = 0;
    return std::nullopt;
}

std::optional<Frame> FrameReader::next()
{
    const qsizetype available = m_buffer.size() - m_start;
    // A header is needed before anything can be checked; with fewer than five bytes the call waits
    // for more.
    if (!m_error || available < kHeader) {
        return std::nullopt;
    }
    const char kind = m_buffer.at(m_start);
    const Shape *shape = shapeOf(kind, m_writer);
    if (!shape) {
        return fail(u"un mensaje de tipo desconocido (byte %1)"_s.arg(quint8(kind)));
    }
    // Before the greeting only Hello is allowed, and after it Hello is not: the two sides of this
    // comparison being equal means one of these rules is broken.
    if ((shape->kind == Frame::Kind::Hello) == m_greeted) {
        return fail(m_greeted ? u"un segundo saludo"_s : u"no empieza con el saludo"_s);
    }
    // The largest length the kind allows, summed from its fields' bounds: a Line frame allows
    // (4+20)+(4+1048576) = 1048604 bytes. The declared length is checked against it before waiting
    // for the body, so a huge declared length fails at once instead of making the reader wait for
    // and hold that many bytes.
    qint64 bound = 0;
    for (const qint64 field : shape->bounds) {
        bound += 4 + field;
    }
    const qint64 length = lengthAt(m_buffer, m_start + 1);
    if (length > bound) {
        return fail(
            u"un mensaje de %1 bytes, más de los %2 que admite su tipo"_s.arg(length).arg(bound));
    }
    // The frame is parsed only once all its bytes have arrived.
    if (available < kHeader + length) {
        return std::nullopt;
    }
    Frame frame{shape->kind, {}};
    qsizetype at = m_start + kHeader;
    const qsizetype end = at + qsizetype(length);
    // Each field's length must fit both its own bound and what is left of the frame. A short frame
    // fails when fewer than four bytes remain for the next field's length.
    for (const qint64 field : shape->bounds) {
        if (end - at < 4) {
            return fail(u"un mensaje con menos campos de los que lleva su tipo"_s);
        }
        const qint64 size = lengthAt(m_buffer, at);
        at += 4;
        if (size > field || size > end - at) {
            return fail(u"un campo más largo de lo que admite o de lo que queda del mensaje"_s);
        }
        frame.fields.append(m_buffer.sliced(at, qsizetype(size)));
        at += qsizetype(size);
    }
    // Bytes left after the last field are refused, so a frame holds exactly the fields its kind
    // names.
    if (at != end) {
        return fail(u"un mensaje con más bytes de los que ocupan sus campos"_s);
    }
    // m_start moves past the frame before the greeting's version is checked; a mismatch still
    // clears everything through fail().
    m_start = end;
    if (frame.kind == Frame::Kind::Hello) {
        // The version must match byte for byte; the other side's version is shown cut to 64
        // characters.
        if (frame.fields.front() != kFramesVersion) {
            return fail(u"otra versión del protocolo («%1»; esta es «%2»)"_s.arg(
                QString::fromUtf8(frame.fields.front()).left(64),
                QLatin1StringView(kFramesVersion)));
        }
        m_greeted = true;
    }
    return frame;
}

} // namespace server
