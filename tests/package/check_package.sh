#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package on this machine (needs root): builds it, has lintian find no
# error in it, installs it, takes an exam with the installed program (settings in
# /etc/tecleaduras/, then given with --ajustes), removes and purges it and checks
# that every file it installed outside /etc is gone. A /etc/tecleaduras/ that was
# there before is put aside for the run and given back.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" -ne 0 ]; then
    echo "check_package: hace falta ser root (dpkg -i)." >&2
    exit 1
fi

bash scripts/package.sh
deb=$(ls build-package/tecleaduras_*.deb)

echo "== lintian $deb"
lintian --fail-on error --info "$deb"

aside=""
if [ -e /etc/tecleaduras ]; then
    aside=$(mktemp -d /etc/tecleaduras.aparte.XXXXXX)
    mv /etc/tecleaduras "$aside/"
fi
give_back() {
    if [ -n "$aside" ]; then
        rm -rf /etc/tecleaduras
        mv "$aside/tecleaduras" /etc/tecleaduras
        rmdir "$aside"
    fi
}
trap give_back EXIT

echo "== dpkg -i"
dpkg -i "$deb"
listed=$(mktemp)
dpkg -L tecleaduras > "$listed"
for must in /usr/bin/tecleaduras /usr/bin/tecleaduras-clave /usr/bin/tecleaduras-diario \
            /usr/share/applications/tecleaduras.desktop \
            /usr/share/icons/hicolor/scalable/apps/tecleaduras.svg \
            /usr/share/icons/hicolor/48x48/apps/tecleaduras.png \
            /usr/share/metainfo/es.tecleaduras.tecleaduras.metainfo.xml \
            /usr/share/man/man1/tecleaduras.1.gz /usr/share/man/es/man1/tecleaduras.1.gz \
            /usr/share/doc/tecleaduras/copyright /usr/share/doc/tecleaduras/changelog.Debian.gz \
            /usr/share/doc/tecleaduras/README.md /usr/share/doc/tecleaduras/ejemplos/Tecleaduras.ini; do
    grep -qx "$must" "$listed" || { echo "check_package: falta $must en el paquete" >&2; exit 1; }
done
test "$(tecleaduras --version)" = "tecleaduras 1.0.28"
appstreamcli validate --no-net /usr/share/metainfo/es.tecleaduras.tecleaduras.metainfo.xml

echo "== examen con los ajustes en /etc/tecleaduras/"
python3 tests/package/installed_exam.py /usr/bin/tecleaduras etc
echo "== examen con --ajustes"
python3 tests/package/installed_exam.py /usr/bin/tecleaduras ajustes

echo "== dpkg -r y dpkg --purge"
dpkg -r tecleaduras
dpkg --purge tecleaduras
left=0
while IFS= read -r path; do
    case "$path" in /etc/* | /. ) continue ;; esac
    # Folders shared with other packages (/usr/bin, /usr/share/man/...) stay.
    if [ -d "$path" ] && ! [[ "$path" == *tecleaduras* ]]; then continue; fi
    if [ -e "$path" ] || [ -L "$path" ]; then
        echo "check_package: queda $path tras desinstalar" >&2
        left=1
    fi
done < "$listed"
rm -f "$listed"
if dpkg-query -W tecleaduras >/dev/null 2>&1; then
    echo "check_package: dpkg aún conoce el paquete tras --purge" >&2
    left=1
fi
exit "$left"
