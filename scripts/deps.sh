#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian 12 packages that building, running and testing tecleaduras
# need, only those that are missing. Needs root (or sudo) when something is missing.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config python3 clang-format
    qt6-base-dev qt6-base-dev-tools qt6-qpa-plugins libqt6printsupport6 qt6-translations-l10n
    qt6-charts-dev libqt6opengl6-dev libqt6sql6-sqlite
    libgl-dev libxkbcommon-dev libsodium-dev
    fonts-liberation locales wspanish
    xvfb xauth x11-xkb-utils xdotool openbox x11-utils x11-apps xclip
    dbus-daemon at-spi2-core python3-pyatspi
    cups cups-client cups-bsd printer-driver-cups-pdf poppler-utils
    valgrind
    postgresql libpq-dev openssl
    libx11-dev libxtst-dev libxdamage-dev libxfixes-dev libxcb-xinput-dev
    dpkg-dev fakeroot lintian appstream desktop-file-utils gzip
)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done

if ((${#missing[@]})); then
    echo "Instalando: ${missing[*]}"
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# The end-to-end tests run the program under a Spanish locale.
if ! locale -a 2>/dev/null | grep -qi '^es_ES\.utf-\?8$'; then
    sudo_cmd=()
    if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
    "${sudo_cmd[@]}" localedef -i es_ES -f UTF-8 es_ES.UTF-8
fi
