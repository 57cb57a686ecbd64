// SPDX-License-Identifier: GPL-3.0-or-later
// Results files as the program writes them, for tests and benchmarks: the figures
// come from the scoring rules with the default grades and thresholds, the texts from
// a Spanish (Spain) locale, the bytes from the results writer.
#pragma once

#include "core/results_document.h"
#include "core/scoring.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>

namespace results_factory {

inline results_document::Document document(const QString &dni, const QString &name, int hits,
                                           int errors, int seconds,
                                           const QStringList &typed = {QStringLiteral("Texto.")})
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    scoring::Inputs e;
    e.hits = std::int16_t(hits);
    e.errors = std::int16_t(errors);
    e.seconds = std::int16_t(seconds);
    e.limits.minimumToScore = 100;
    e.limits.minimumToPass = 250;
    e.limits.maximum = 400;
    e.limits.accuracyToPass = 92;
    const scoring::CounterTexts counters = scoring::counterTexts(e, spanish);
    const scoring::GradeTexts grades = scoring::gradeTexts(scoring::grades(e), spanish);

    results_document::Document d;
    d.title = QStringLiteral("PRUEBA DE ACCESO 2024");
    d.dni = dni;
    d.name = name;
    results_document::setFigures(d, counters, grades);
    d.typedLines = typed;
    d.gradeValues = results_document::gradeValues(4.99, 5, 10, spanish);
    d.time = QStringLiteral("05");
    d.limitTexts = QStringLiteral("100;250;400");
    d.minimumAccuracy = QStringLiteral("92");
    d.date = results_document::longDate(QDate(2024, 5, 14), spanish);
    return d;
}

// Writes the document as "EXAMEN-<dni>.txt" in `folder`; the path written.
inline QString write(const QString &folder, const results_document::Document &d)
{
    const QString path =
        QDir(folder).filePath(QStringLiteral("EXAMEN-") + d.dni + QStringLiteral(".txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(results_document::compose(d));
    }
    return path;
}

} // namespace results_factory
