// SPDX-License-Identifier: GPL-3.0-or-later
// Results files as the program writes them, for tests and benchmarks: the figures
// come from the scoring rules with the default grades and thresholds, the texts from
// a Spanish (Spain) locale, the bytes from the results writer.
#pragma once

#include "engine/scoring.h"
#include "results/results_document.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QStringList>

namespace results_factory {

inline resultados::Documento document(const QString &dni, const QString &name, int hits, int errors,
                                      int seconds,
                                      const QStringList &typed = {QStringLiteral("Texto.")})
{
    const QLocale spanish(QLocale::Spanish, QLocale::Spain);
    puntuacion::Entradas e;
    e.iAciertos = std::int16_t(hits);
    e.iErrores = std::int16_t(errors);
    e.iSegundos = std::int16_t(seconds);
    e.iMinPuntuar = 100;
    e.iMinAprobar = 250;
    e.iMaximo = 400;
    e.iExactitudAprobado = 92;
    const puntuacion::TextosContadores counters = puntuacion::contadores(e, spanish);
    const puntuacion::TextosNotas grades = puntuacion::textos(puntuacion::calcular(e), spanish);

    resultados::Documento d;
    d.titulo = QStringLiteral("PRUEBA DE ACCESO 2024");
    d.dni = dni;
    d.nombre = name;
    d.aciertos = counters.aciertos;
    d.errores = counters.errores;
    d.tecleadurasExactas = counters.tecleadurasExactas;
    d.notaVelocidad = grades.velocidad;
    d.porcentajeExactitud = grades.porcentaje;
    d.notaExactitud = grades.exactitud;
    d.notaFinal = grades.final;
    d.lineasEscritas = typed;
    d.valoresNota = resultados::valoresNota(4.99, 5, 10, spanish);
    d.tiempo = QStringLiteral("05");
    d.umbrales = QStringLiteral("100;250;400");
    d.exactitudMinima = QStringLiteral("92");
    d.fecha = resultados::fechaLarga(QDate(2024, 5, 14), spanish);
    return d;
}

// Writes the document as "EXAMEN-<dni>.txt" in `folder`; the path written.
inline QString write(const QString &folder, const resultados::Documento &d)
{
    const QString path =
        QDir(folder).filePath(QStringLiteral("EXAMEN-") + d.dni + QStringLiteral(".txt"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(resultados::componer(d));
    }
    return path;
}

} // namespace results_factory
