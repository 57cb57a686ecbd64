// SPDX-License-Identifier: GPL-3.0-or-later
// The grading of a test: rates from the counters, the piecewise linear speed and
// accuracy grades and the final grade, and the texts the results frame shows for
// them. Every figure is recomputed from the counters on each call.
#include "core/scoring.h"

#include "core/numeric.h"

#include <cmath>

namespace puntuacion {

namespace {

double minutosDe(const Entradas &e)
{
    return e.iSegundos / 60.0;
}

// (hits - errors) / minutes; a test with no elapsed time has no rate.
double ritmoExactoDe(const Entradas &e, double minutos)
{
    if (minutos > 0) {
        return (e.iAciertos - e.iErrores) / minutos;
    }
    return 0;
}

double notaVelocidad(const Entradas &e, int r)
{
    if (r < e.iMinAprobar) {
        if (r < e.iMinPuntuar) {
            return 0;
        }
        // Here iMinPuntuar <= r < iMinAprobar, so the divisor is positive.
        return e.puntuacion_minimo * (r - e.iMinPuntuar) / (e.iMinAprobar - e.iMinPuntuar);
    }
    if (r > e.iMaximo) {
        return e.puntuacion_maximo;
    }
    const int tramo = e.iMaximo - e.iMinAprobar;
    if (tramo == 0) {
        // Pass and top thresholds coincide and r sits on them: it reached the top.
        return e.puntuacion_maximo;
    }
    return e.puntuacion_aprobado +
           (e.puntuacion_maximo - e.puntuacion_aprobado) * (r - e.iMinAprobar) / tramo;
}

double porcentajeExactitud(const Entradas &e)
{
    if (e.iAciertos == 0 || e.iErrores == e.iAciertos) {
        return 0;
    }
    return (1 - static_cast<double>(e.iErrores) / e.iAciertos) * 100;
}

float notaExactitud(const Entradas &e, double p)
{
    const int t = e.iExactitudAprobado;
    if (p < t) {
        return 0;
    }
    if (t == 100) {
        // The formula is 0/0 here (only 100 % reaches a threshold of 100): a
        // faultless test earns the top grade.
        return static_cast<float>(e.puntuacion_maximo);
    }
    // Computed in double, kept in single precision: the single-precision value is
    // what the frame shows and what the final grade averages.
    return static_cast<float>(e.puntuacion_aprobado +
                              (e.puntuacion_maximo - e.puntuacion_aprobado) * (p - t) / (100 - t));
}

} // namespace

TextosContadores contadores(const Entradas &e, const QLocale &locale)
{
    TextosContadores t;
    t.aciertos = entero(e.iAciertos);
    t.errores = entero(e.iErrores);
    const double minutos = minutosDe(e);
    t.minutos = entero(static_cast<int>(std::floor(minutos)));
    if (minutos > 0) {
        t.aciertosPorMinuto = dosDecimales(e.iAciertos / minutos, locale);
    }
    t.segundos = entero(e.iSegundos % 60);
    t.tecleadurasExactas = dosDecimales(ritmoExactoDe(e, minutos), locale);
    return t;
}

Notas calcular(const Entradas &e)
{
    Notas n;
    const double minutos = minutosDe(e);
    n.ritmoExacto = ritmoExactoDe(e, minutos);
    if (minutos > 0) {
        n.ritmoNota = numeric::saturateToInt16(numeric::roundHalfEven(n.ritmoExacto));
    }
    n.velocidad = notaVelocidad(e, n.ritmoNota);
    n.porcentaje = porcentajeExactitud(e);
    n.exactitud = notaExactitud(e, n.porcentaje);
    if (n.velocidad < e.puntuacion_aprobado || n.exactitud < e.puntuacion_aprobado) {
        n.final = 0;
    } else {
        n.final = (n.velocidad + static_cast<double>(n.exactitud)) / 2;
    }
    return n;
}

TextosNotas textos(const Notas &n, const QLocale &locale)
{
    TextosNotas t;
    t.velocidad = dosDecimales(n.velocidad, locale);
    t.porcentaje = dosDecimales(n.porcentaje, locale) + u'%';
    t.exactitud = dosDecimales(static_cast<double>(n.exactitud), locale);
    t.final = dosDecimales(n.final, locale);
    return t;
}

QString dosDecimales(double value, const QLocale &locale)
{
    // Qt's data for some locales (Spanish among them) groups thousands only from five
    // digits (and then writes a million as "1234.567"), but figures are grouped from
    // four digits on ("1.234,50"). Where Qt groups a four-digit number itself, its
    // text stands; a locale without a separator, or told to omit it, stays ungrouped.
    const QString separador = locale.groupSeparator();
    if (separador.isEmpty() || locale.numberOptions().testFlag(QLocale::OmitGroupSeparator) ||
        locale.toString(1000).contains(separador)) {
        return locale.toString(value, 'f', 2);
    }
    QLocale sinGrupos = locale;
    sinGrupos.setNumberOptions(locale.numberOptions() | QLocale::OmitGroupSeparator);
    QString text = sinGrupos.toString(value, 'f', 2);
    qsizetype primera = 0;
    while (primera < text.size() && !text.at(primera).isDigit()) {
        ++primera;
    }
    for (qsizetype grupo = text.indexOf(locale.decimalPoint(), primera) - 3; grupo > primera;
         grupo -= 3) {
        text.insert(grupo, separador);
    }
    return text;
}

QString entero(int value)
{
    return QString::number(value);
}

} // namespace puntuacion
