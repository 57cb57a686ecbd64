// SPDX-License-Identifier: GPL-3.0-or-later
#include "results/results_document.h"

namespace resultados {
QByteArray componer(const Documento &) { return {}; }
QString valoresNota(double, double, double, const QLocale &) { return {}; }
QString fechaLarga(const QDate &, const QLocale &) { return {}; }
QString ruta(const QString &, const QString &, const QString &) { return {}; }
std::optional<QString> problemaDni(const QString &) { return std::nullopt; }
Escritura escribir(const QString &, const QString &, const QByteArray &) { return {}; }
} // namespace resultados
