// SPDX-License-Identifier: GPL-3.0-or-later
// The tribunal's file of an exam: its particulars (the call, the body and post, the
// venue, the rooms, the date and start time, the tribunal's members) and the log of the
// tribunal's decisions on pending cases. It lives where the tribunal chooses, never in
// a results folder (which every candidate's workstation can write), and the record's
// window and command read it through the bounded reader. Plain UTF-8 text, one
// "clave: valor" a line, so that it can also be read and written by hand.
#pragma once

#include "core/outcome.h"
#include "core/record/record.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

namespace tribunal_file {

// A tribunal's file holds a few dozen lines and its decisions; anything far larger is
// not one, and is not read into memory.
inline constexpr qint64 kMaxBytes = 256 * 1024;

struct Member
{
    QString role; // "Presidente/a", "Secretario/a", "Vocal", ...
    QString name;

    bool operator==(const Member &) const = default;
};

struct Particulars
{
    // The exam's title as its results files give it, when the folders hold several; empty:
    // the one most files give.
    QString exam;  // prueba
    QString call;  // convocatoria
    QString body;  // cuerpo
    QString post;  // plaza
    QString venue; // sede
    QString rooms; // aulas
    QString place; // where the record is signed
    QString date;  // dd/MM/yyyy
    QString time;  // HH:mm, the start
    std::vector<Member> members;

    bool operator==(const Particulars &) const = default;
    bool isEmpty() const { return *this == Particulars{}; }
    // "En Torvena, a 3 de enero de 2025."; blanks for what is not given.
    QString signingLine() const;
    // The particulars as lines "Convocatoria: …" for the record's top; only what is given.
    QStringList lines() const;
    // The same as rows of two fields for the CSV's header block.
    QList<QStringList> csvRows() const;
};

struct TribunalFile
{
    Particulars particulars;
    std::vector<record::Decision> decisions; // the log, oldest first

    bool operator==(const TribunalFile &) const = default;
};

struct Reading
{
    TribunalFile file;
    Outcome outcome; // the file could not be used: why, in a whole sentence
};

// Parses the file's text; a line that is not one of its entries refuses the whole file,
// naming the line.
Reading parse(const QByteArray &bytes);

// Reads the file at `path`: it must be a regular file (not a link, a pipe, a device),
// outside every folder of `folders`, of at most kMaxBytes.
Reading read(const QString &path, const QStringList &folders);

QByteArray compose(const TribunalFile &file);

// Writes the whole file, never half of it; refused inside one of `folders`.
Outcome write(const QString &path, const TribunalFile &file, const QStringList &folders);

// A decision's result and reason as one text, "<SHA-256 | ninguno | deshecha> | <motivo>":
// the file's decision lines end with it, and the evidence server keeps it as it is.
QString decisionValue(const record::Decision &d);
// Reads decisionValue() back into `d`; a failure says why alone, for the caller's sentence.
Outcome parseDecisionValue(const QString &value, record::Decision &d);

// Whether a particular typed in the window can be kept: a date must be dd/mm/aaaa, a
// time hh:mm (or empty). A failure says why alone, for the caller's sentence.
Outcome checkDate(const QString &date);
Outcome checkTime(const QString &time);

// The rows above the CSV's table: the exam's title, its particulars, its rules.
QList<QStringList> csvHeader(const record::Record &record, const Particulars &particulars);

// The text as a single line: line breaks and other control characters become spaces.
QString oneLine(const QString &text);

} // namespace tribunal_file
