#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package: an optimised build with Debian's hardening flags,
# installed under /usr and packed by CPack. The .deb is left in build-package/.
#   bash scripts/package.sh
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/deps.sh
# Every hardening option Debian has, bind-now included.
export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
eval "$(dpkg-buildflags --export=sh)"
launcher=()
if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
    -DTECLEADURAS_TESTS=OFF -DTECLEADURAS_BENCH=OFF "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="${CXXFLAGS} ${CPPFLAGS}" -DCMAKE_EXE_LINKER_FLAGS="${LDFLAGS}"
cmake --build build-package -j"$(nproc)"
rm -f build-package/tecleaduras_*.deb
(cd build-package && cpack -G DEB)
ls build-package/tecleaduras_*.deb
