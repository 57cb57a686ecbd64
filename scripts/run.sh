#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what is missing, builds, and starts the program from a staging folder that
# holds the program, a sample Tecleaduras.ini and a sample exam text.
#   scripts/run.sh            training mode (staging/entrenamiento)
#   scripts/run.sh --examen   exam mode     (staging/examen)
set -euo pipefail
cd "$(dirname "$0")/.."
mode=entrenamiento
if [ "${1:-}" = "--examen" ]; then mode=examen; fi

bash scripts/deps.sh
cmake -S . -B build-release -G Ninja -DCMAKE_BUILD_TYPE=Release -DTECLEADURAS_TESTS=OFF
cmake --build build-release -j"$(nproc)"

stage="staging/$mode"
mkdir -p "$stage/resultados"
cp build-release/src/tecleaduras build-release/src/tecleaduras-clave "$stage/"
cp data/TEXTOEXAMEN.TXT "$stage/"
if [ "$mode" = examen ]; then ini=data/Tecleaduras-examen.ini; else ini=data/Tecleaduras.ini; fi
# The sample writes its results next to the program, in the staging folder.
sed "s|^directorio_resultados=.*|directorio_resultados=$PWD/$stage/resultados|" "$ini" \
    > "$stage/Tecleaduras.ini"

echo "Carpeta del programa: $PWD/$stage"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No hay escritorio: se abre en un servidor X virtual (xvfb-run)."
    exec xvfb-run -a "$stage/tecleaduras"
fi
exec "$stage/tecleaduras"
