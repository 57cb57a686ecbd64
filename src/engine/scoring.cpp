// SPDX-License-Identifier: GPL-3.0-or-later
#include "engine/scoring.h"

namespace puntuacion {
TextosContadores contadores(const Entradas &, const QLocale &) { return {}; }
Notas calcular(const Entradas &) { return {}; }
TextosNotas textos(const Notas &, const QLocale &) { return {}; }
QString dosDecimales(double, const QLocale &) { return {}; }
// Plain digits from QString::number, without the locale's grouping: 1234 gives "1234" and -5 gives
// "-5".
QString entero(int value) { return QString::number(value); }
} // namespace puntuacion
