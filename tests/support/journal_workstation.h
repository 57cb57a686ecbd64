// SPDX-License-Identifier: GPL-3.0-or-later
// A candidate at a workstation without a window: an exam session with the keystroke
// journal listening to it, driven by a script of keys, ticks and a stop, and the
// results file the window would write; and the lines of a journal, to change them as
// someone who rewrites the file would. The journal's tests and the window tests make
// their journals here.
#pragma once

#include "core/ansi_codec.h"
#include "core/exam_session.h"
#include "core/journal/journal_format.h"
#include "core/journal/journal_replay.h"
#include "core/journal/journal_writer.h"
#include "core/results_document.h"

#include <QFile>
#include <QList>
#include <QLocale>
#include <QTemporaryDir>

namespace journal_fixture {

const QString kText = QStringLiteral("Escribir a máquina\r\nes un oficio antiguo.");

// One step of a test as the window drives it: a key typed at a time, a tick, a stop.
struct Step
{
    enum Kind
    {
        Type,
        Tick,
        Stop
    } kind;
    qint64 ms;
    QString keys; // for Type: one key per character, "\r" is Enter
};

using Script = QList<Step>;

inline int codeOf(QChar c)
{
    return c == u'\r' ? 13 : ansi_codec::codeOf(c);
}

// A candidate at a workstation: the session, the journal listening to it, and the
// results file the window writes at the end, with the typed text wrapped at `width`
// characters as a narrow typing box would show it.
struct Workstation
{
    QTemporaryDir dir;
    QString resultsPath = dir.filePath(QStringLiteral("EXAMEN-12345678Z.txt"));
    QString journalPath = journal::pathFor(resultsPath);
    ExamSession session;
    journal::Writer writer;
    qint64 lastMs = 0;
    // Where the keys typed come from, as the platform would tell.
    key_source::Source source = key_source::Source::Unknown;

    // The place before the date in the results file, as the settings give it.
    QString place;
    // What the tribunal granted the candidate.
    Adaptation adaptation;

    Workstation(const QString &text = kText, const QString &name = QStringLiteral("Ana Pérez"),
                ExamSession::Mode mode = ExamSession::Mode::Exam,
                const QString &place = QString::fromLatin1(exam_settings::kDefaultPlace),
                const QString &font = {}, const QString &journal = {},
                journal::Opening opening = journal::Opening::Continue, journal::Tap *tap = nullptr,
                const Adaptation &granted = {})
        : session(mode), writer(mode), place(place), adaptation(granted)
    {
        writer.setTap(tap);
        if (!journal.isEmpty()) {
            journalPath = journal;
            resultsPath = journal::resultsPathFor(journal);
        }
        const Outcome opened =
            writer.open(journalPath,
                        {QStringLiteral("EXAMEN DE MECANOGRAFÍA"), QStringLiteral("es_ES"),
                         resultsPath, false, place, font},
                        opening);
        if (!opened) {
            qFatal("%s", qPrintable(opened.error()));
        }
        session.addListener(&writer);
        start(text, name);
    }

    // Arms a test of `text`; in training mode, once the last one has ended.
    void start(const QString &text, const QString &name = QStringLiteral("Ana Pérez"))
    {
        writer.setFieldTexts({QStringLiteral("05"), QStringLiteral("100"), QStringLiteral("250"),
                              QStringLiteral("400"), QStringLiteral("92")});
        ExamSession::StartInputs in;
        in.dni = QStringLiteral("12345678Z");
        in.name = name;
        in.text = text;
        in.time = QStringLiteral("05");
        in.minimumToScore = QStringLiteral("100");
        in.minimumToPass = QStringLiteral("250");
        in.maximum = QStringLiteral("400");
        in.accuracyToPass = QStringLiteral("92");
        in.adaptation = adaptation;
        if (!session.start(in).ok()) {
            qFatal("start refused");
        }
        lastMs = 0;
    }

    // The program's clock never goes back: neither may a script's.
    void run(const Script &script)
    {
        for (const Step &s : script) {
            if (s.ms < lastMs) {
                qFatal("script goes back in time at %lld ms", static_cast<long long>(s.ms));
            }
            lastMs = s.ms;
            if (s.kind == Step::Type) {
                qint64 ms = s.ms;
                for (const QChar c : s.keys) {
                    session.judgeKey({codeOf(c), false, false, false, source}, ms);
                    lastMs = ms;
                    ms += 150;
                }
            } else if (s.kind == Step::Tick) {
                session.readTime(s.ms);
            } else {
                session.stop(s.ms);
            }
        }
    }

    static QStringList wrapped(const QString &typed, int width)
    {
        QStringList lines;
        for (const QString &paragraph : typed.split(QStringLiteral("\r\n"))) {
            qsizetype from = 0;
            do {
                lines.append(paragraph.mid(from, width));
                from += width;
            } while (from < paragraph.size());
        }
        return lines;
    }

    // What the window writes, from what it shows.
    void writeResults(int width = 12)
    {
        const QLocale spanish(QLocale::Spanish, QLocale::Spain);
        const auto counters = scoring::counterTexts(session.scoringInputs(), spanish);
        const auto grades = scoring::gradeTexts(session.figures(), spanish);
        results_document::Document d;
        d.title = QStringLiteral("EXAMEN DE MECANOGRAFÍA");
        d.dni = session.dni();
        d.name = session.name();
        results_document::setFigures(d, counters, grades);
        d.typedLines = wrapped(session.typedText(), width);
        d.gradeValues = results_document::gradeValues(4.99, 5, 10, spanish);
        d.time = ExamSession::timeFieldText(QStringLiteral("05"), adaptation);
        d.limitTexts = QStringLiteral("100;250;400");
        d.minimumAccuracy = QStringLiteral("92");
        d.place = place;
        d.date = results_document::longDate(QDate(2026, 5, 4), spanish);
        const auto written =
            results_document::write(dir.path(), resultsPath, results_document::compose(d));
        session.recordResultsWritten(resultsPath, written);
    }

    QByteArray journalBytes() const
    {
        QFile f(journalPath);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// The lines of a journal, without their line breaks, and back.
inline QList<QByteArray> linesOf(const QByteArray &bytes)
{
    QList<QByteArray> lines = bytes.split('\n');
    lines.removeLast(); // after the last line break
    return lines;
}

inline QByteArray joined(const QList<QByteArray> &lines)
{
    return lines.join('\n') + '\n';
}

// Seals the lines again from the first: what someone who rewrites the whole file does.
inline QList<QByteArray> resealed(const QList<QByteArray> &lines)
{
    QList<QByteArray> out;
    journal::Seal previous = journal::kFirstSeal;
    for (const QByteArray &line : lines) {
        const QByteArray content = line.left(line.lastIndexOf("\t#"));
        previous = journal::seal(previous, content);
        out.append(
            content + "\t#" +
            QByteArray(reinterpret_cast<const char *>(previous.data()), qsizetype(previous.size()))
                .toHex());
    }
    return out;
}

// The journal with the field `name` taken out of its first header and sealed again: a
// journal that does not say which workstation or process wrote it.
inline QByteArray withoutHeaderField(const QByteArray &journal, QByteArrayView name)
{
    QList<QByteArray> lines = linesOf(journal);
    const qsizetype at = lines[0].indexOf('\t' + name.toByteArray() + '=');
    if (at < 0) {
        qFatal("no field %s in the header", name.data());
    }
    lines[0].remove(at, lines[0].indexOf('\t', at + 1) - at);
    return joined(resealed(lines));
}

// A test typed to its end with a wrong key, an Enter and an accented letter.
const Script kCompleted = {{Step::Type, 0, QStringLiteral("Escribir a m")},
                           {Step::Tick, 1700, {}},
                           {Step::Type, 1900, QStringLiteral("x")},
                           {Step::Type, 2100, QStringLiteral("áquina\res un oficio antiguo.")}};

// Runs of wrong keys, a pause and a stop by the user.
const Script kStoppedWithErrorRuns = {{Step::Type, 0, QStringLiteral("Esx")},
                                      {Step::Type, 900, QStringLiteral("zzcribir")},
                                      {Step::Tick, 2000, {}},
                                      {Step::Type, 9000, QStringLiteral(" a q")},
                                      {Step::Stop, 12345, {}}};

} // namespace journal_fixture
