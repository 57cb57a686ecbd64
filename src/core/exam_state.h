// SPDX-License-Identifier: GPL-3.0-or-later
// The exam in progress: counters, the limits read at each start, the texts, the
// flags and the print count. The main window owns the one instance.
#pragma once

#include <QString>

#include <cstdint>
#include <optional>

struct ExamState
{
    std::int16_t iAciertos = 0;
    std::int16_t iErrores = 0;
    std::int16_t iSegundos = 0;
    // The test clock's reading at the first key; none while the test is armed.
    std::optional<qint64> msPrimeraTecla;
    std::int16_t iTiempoMaximo = 0;
    std::int16_t iMinPuntuar = 0;
    std::int16_t iMinAprobar = 0;
    std::int16_t iMaximo = 0;
    std::int16_t iExactitudAprobado = 0;
    bool bUltimaCorrecta = false;
    QString sTextoEsperado;
    QString sTextoInicial;
    // What the typing box holds. The box only ever grows by accepted characters at
    // its end, so this is kept by appending instead of being rebuilt per key.
    QString sTextoEscrito;
    std::int16_t iUltimaLinea = 0;
    bool bDetenido = false;
    std::uint8_t bytImpresiones = 0;
    // A print was tried and did not reach the printer: in exam mode the
    // administrator may then close without a printout.
    bool bImpresionFallida = false;
    QString sFicheroTexto;
    bool bTextoModificado = false;
};
