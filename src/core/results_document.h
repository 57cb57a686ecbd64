// SPDX-License-Identifier: GPL-3.0-or-later
// The candidate's results file: its name, its 27 items in Windows-1252 with CR LF
// after each, and writing it so that it is either whole or absent.
#pragma once

#include "core/exam_settings.h"
#include "core/outcome.h"
#include "core/scoring.h"

#include <QByteArray>
#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace results_document {

// The star lines around the typed text.
inline constexpr QStringView kTypedTextStart =
    u"**************************** INICIO TEXTO ESCRITO ****************************";
inline constexpr QStringView kTypedTextEnd =
    u"***************************** FIN TEXTO ESCRITO ******************************";

// The last line, "<place>, <date>".
QString placeLine(const QString &place, const QString &date);
// The place and the date of a last line: the place is the settings' own and may be
// any, and the long date has a comma of its own, so the first ", " parts them. None
// when the line has no ", ".
struct PlaceAndDate
{
    QString place;
    QString date;
};
std::optional<PlaceAndDate> splitPlaceLine(QStringView line);

// The on-screen texts the file copies, as they stand when it is written.
struct Document
{
    QString title;           // nombreexamen
    QString dni;             // MaskDNI
    QString name;            // MaskNombre
    QString hits;            // txtAciertos
    QString errors;          // txtErrores
    QString exactRate;       // lblPuntuacion
    QString speedGrade;      // lblNota
    QString accuracyPercent; // lblPorcExact (ends in "%")
    QString accuracyGrade;   // lblNotaExactitud
    QString finalGrade;      // lblNotaFinal
    QStringList typedLines;  // the typing box's display lines, without line ends
    QString gradeValues;     // "4,99;5;10": see gradeValues()
    QString time;            // maskTiempo
    QString limitTexts;      // "100;250;400": MaskPuntMin;MaskPuntApr;MaskPuntMax
    QString minimumAccuracy; // txtExactitud
    QString place = QString::fromLatin1(exam_settings::kDefaultPlace); // lugar
    QString date;                                                      // see longDate()
};

// The counters, rates and grades as the scoring writes them for the results frame.
void setFigures(Document &d, const scoring::CounterTexts &counters,
                const scoring::GradeTexts &grades);

// The 27 items in their fixed layout, encoded as Windows-1252.
QByteArray compose(const Document &d);

// The three grade values in the platform's default text for a number: the locale's
// decimal separator, no grouping, no trailing zeros, joined by ";".
QString gradeValues(double minimum, double pass, double maximum, const QLocale &locale);

// Today's date in the locale's long format.
QString longDate(const QDate &date, const QLocale &locale);

// <folder> + separator + <prefix> + <dni> + ".txt"; the folder may use '\' or '/'.
QString path(const QString &folder, const QString &prefix, const QString &dni);

// Whether a D.N.I. can become part of a file name; a failure says why not (a path
// separator, "..", a character Windows forbids in names, a control character, a space
// other than U+0020 or an invisible character, a reserved device name).
Outcome checkDni(const QString &dni);

// The form of a D.N.I. that tells candidates apart: Unicode compatibility forms (NFKC),
// letter case, invisible format marks and blanks at either end make no difference, so
// "12345678z" and "12345678Z" with a no-break space after it are one candidate. Every
// lookup of a candidate (results file, journal, recovery, the record's duplicates)
// goes through it.
QString dniKey(const QString &dni);
bool sameDni(const QString &a, const QString &b);

// Creates the last level of `folder` when missing, then writes `bytes` to
// `filePath` through a temporary file that replaces it only once complete.
Outcome write(const QString &folder, const QString &filePath, const QByteArray &bytes);

} // namespace results_document
