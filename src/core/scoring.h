// SPDX-License-Identifier: GPL-3.0-or-later
// Turns the counters of a test (hits, errors, elapsed seconds) into the figures of
// the results frame: elapsed time, hits per minute, exact keystrokes per minute and
// the speed, accuracy and final grades, and into the texts the frame shows.
#pragma once

#include <QLocale>
#include <QString>

#include <cstdint>
#include <optional>

namespace puntuacion {

struct Entradas
{
    std::int16_t iAciertos = 0;
    std::int16_t iErrores = 0;
    std::int16_t iSegundos = 0;
    std::int16_t iMinPuntuar = 0;
    std::int16_t iMinAprobar = 0;
    std::int16_t iMaximo = 0;
    std::int16_t iExactitudAprobado = 0;
    double puntuacion_minimo = 4.99;
    double puntuacion_aprobado = 5;
    double puntuacion_maximo = 10;
};

// The texts of the counters, the time and the two rates, in the order the results
// frame is filled while a test runs and at its end.
struct TextosContadores
{
    QString aciertos;                         // txtAciertos
    QString errores;                          // txtErrores
    QString minutos;                          // txtTiempoTotalmin: whole minutes
    std::optional<QString> aciertosPorMinuto; // txtTecleadurasmin; none: leave the box as it is
    QString segundos;                         // txtTiempoTotalSeg: seconds beyond the minutes
    QString tecleadurasExactas;               // lblPuntuacion: exact rate, two decimals
};
TextosContadores contadores(const Entradas &e, const QLocale &locale);

struct Notas
{
    double ritmoExacto = 0;     // (hits - errors) / minutes; 0 without time
    std::int16_t ritmoNota = 0; // the exact rate rounded, halves to the even neighbour
    double velocidad = 0;       // speed grade
    double porcentaje = 0;      // accuracy percentage, on the hits
    float exactitud = 0;        // accuracy grade, in single precision
    double final = 0;           // final grade
};
Notas calcular(const Entradas &e);

struct TextosNotas
{
    QString velocidad;  // lblNota
    QString porcentaje; // lblPorcExact, ends in "%"
    QString exactitud;  // lblNotaExactitud
    QString final;      // lblNotaFinal
};
TextosNotas textos(const Notas &n, const QLocale &locale);

// Two decimals under the locale's conventions, digit grouping included from four
// digits on ("1.234,50" with Spanish conventions).
QString dosDecimales(double value, const QLocale &locale);
// Whole-number text: plain decimal, minus sign when negative, no grouping.
QString entero(int value);

} // namespace puntuacion
