#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Debian package on this machine, as its users meet it (needs root): builds it
# and checks its build flags, has lintian --pedantic find nothing unexplained in it,
# installs it, checks its menu entries, the sending program's group and mode (setgid)
# and the help and version of its four programs without a display, practises with the
# settings it ships (training mode), switches them to exam mode with the README's own
# commands, closes before any test with the password, takes an exam (with those
# settings, then with --ajustes), opens the record from its menu entry's command and
# writes a record from the command line, then removes and purges it and checks that
# nothing it installed is left, its settings in /etc included. A /etc/tecleaduras/
# that was there before is put aside for the run and given back. With E2E_SCREENSHOTS
# set, pictures of the windows shown are kept in that folder.
set -euo pipefail
cd "$(dirname "$0")/../.."

if [ "$(id -u)" -ne 0 ]; then
    echo "check_package: hace falta ser root (dpkg -i)." >&2
    exit 1
fi
fail() {
    echo "check_package: $*" >&2
    exit 1
}

bash scripts/package.sh
deb=$(ls build-package/tecleaduras_*.deb)
# The version the build gave the package, without Debian's revision ("1.2.3").
version=$(dpkg-deb -f "$deb" Version)
version=${version%-*}

echo "== opciones de compilación del paquete"
# Debian's hardening reaches every compiler call (lintian cannot tell a program
# whose calls need no check from one built without them).
python3 - build-package/compile_commands.json <<'EOF'
import json, sys
missing = [e["file"] for e in json.load(open(sys.argv[1]))
           if not all(f in e["command"] for f in ("-D_FORTIFY_SOURCE=", "-fstack-protector-strong"))]
if missing:
    sys.exit("check_package: compiled without Debian's hardening: " + ", ".join(missing))
EOF

echo "== lintian --pedantic $deb"
lintian --pedantic --fail-on error,warning,info,pedantic --info "$deb"

aside=""
if [ -e /etc/tecleaduras ]; then
    aside=$(mktemp -d /etc/tecleaduras.aparte.XXXXXX)
    mv /etc/tecleaduras "$aside/"
fi
work=$(mktemp -d)
installed=""
give_back() {
    rm -rf "$work"
    # A run that stops half-way leaves neither the package nor its settings behind:
    # dpkg would not put back a configuration file that was taken away.
    if [ -n "$installed" ] && dpkg-query -W tecleaduras >/dev/null 2>&1; then
        rm -f /etc/tecleaduras/TEXTOEXAMEN.TXT
        dpkg --purge tecleaduras >/dev/null || true
    fi
    if [ -n "$aside" ]; then
        rm -rf /etc/tecleaduras
        mv "$aside/tecleaduras" /etc/tecleaduras
        rmdir "$aside"
    fi
}
trap give_back EXIT

echo "== dpkg -i"
installed=yes
# A package already installed here had its settings moved aside with /etc/tecleaduras:
# dpkg puts a taken configuration file back only when told to.
dpkg -i --force-confmiss "$deb"
listed=$(mktemp)
dpkg -L tecleaduras > "$listed"
for must in /usr/bin/tecleaduras /usr/bin/tecleaduras-clave /usr/bin/tecleaduras-diario \
            /usr/bin/tecleaduras-acta /usr/libexec/tecleaduras/tecleaduras-envio \
            /usr/share/applications/tecleaduras.desktop \
            /usr/share/applications/tecleaduras-acta.desktop \
            /usr/share/icons/hicolor/scalable/apps/tecleaduras.svg \
            /usr/share/icons/hicolor/48x48/apps/tecleaduras.png \
            /usr/share/metainfo/es.tecleaduras.tecleaduras.metainfo.xml \
            /usr/share/man/man1/tecleaduras.1.gz /usr/share/man/es/man1/tecleaduras.1.gz \
            /usr/share/man/man1/tecleaduras-acta.1.gz \
            /usr/share/doc/tecleaduras/copyright /usr/share/doc/tecleaduras/changelog.Debian.gz \
            /usr/share/doc/tecleaduras/README.md /usr/share/doc/tecleaduras/ejemplos/Tecleaduras.ini \
            /etc/tecleaduras/Tecleaduras.ini /usr/share/tecleaduras/TEXTOEXAMEN.TXT \
            /usr/share/tecleaduras/practica/01-aviso-de-cierre.txt \
            /usr/share/tecleaduras/practica/08-bases-de-la-convocatoria.txt; do
    grep -qx "$must" "$listed" || fail "falta $must en el paquete"
done
dpkg-query -W -f='${Depends}\n' tecleaduras | grep -qw wspanish ||
    fail "el paquete no depende de wspanish (la lista de palabras de la práctica)"

# The sending program: setgid to its own group, which postinst made; only it reads
# the server's secret.
getent group tecleaduras-envio >/dev/null || fail "no existe el grupo tecleaduras-envio"
[ "$(stat -c '%a %U %G' /usr/libexec/tecleaduras/tecleaduras-envio)" = "2755 root tecleaduras-envio" ] ||
    fail "tecleaduras-envio no es setgid a tecleaduras-envio: $(stat -c '%a %U %G' /usr/libexec/tecleaduras/tecleaduras-envio)"
status=0
said=$(env -u DISPLAY /usr/libexec/tecleaduras/tecleaduras-envio aula 2>&1 </dev/null >/dev/null) || status=$?
[ "$status" -eq 3 ] && grep -q "/etc/tecleaduras/servidores/aula.conf" <<< "$said" ||
    fail "tecleaduras-envio sin conexión: $status $said"
dpkg-query -W -f='${Conffiles}\n' tecleaduras | grep -q ' /etc/tecleaduras/Tecleaduras.ini ' ||
    fail "/etc/tecleaduras/Tecleaduras.ini no es un fichero de configuración del paquete"
appstreamcli validate --no-net /usr/share/metainfo/es.tecleaduras.tecleaduras.metainfo.xml
grep -q '<binary>tecleaduras-acta</binary>' /usr/share/metainfo/es.tecleaduras.tecleaduras.metainfo.xml ||
    fail "los metadatos AppStream no nombran tecleaduras-acta"
desktop-file-validate /usr/share/applications/tecleaduras.desktop \
    /usr/share/applications/tecleaduras-acta.desktop
for page in tecleaduras tecleaduras-clave tecleaduras-diario tecleaduras-acta; do
    for other in tecleaduras tecleaduras-clave tecleaduras-diario tecleaduras-acta; do
        [ "$page" = "$other" ] && continue
        zcat "/usr/share/man/man1/$page.1.gz" | grep -q "^\.BR ${other//-/\\\\-} (1)" ||
            fail "la página de manual de $page no remite a $other"
    done
done

echo "== --help y --version sin pantalla"
for program in tecleaduras tecleaduras-clave tecleaduras-diario tecleaduras-acta; do
    for lang in es_ES.UTF-8 C; do
        nodisplay=(env -u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM -u LC_ALL LANG=$lang)
        [ "$("${nodisplay[@]}" "$program" --version 2>&1)" = "$program $version" ] ||
            fail "$program --version sin pantalla (LANG=$lang)"
        "${nodisplay[@]}" "$program" --help 2>&1 | head -1 | grep -q "^Uso: $program" ||
            fail "$program --help sin pantalla (LANG=$lang)"
        status=0
        said=$("${nodisplay[@]}" "$program" --bogus 2>&1) || status=$?
        [ "$status" -eq 2 ] && [ "$said" = "Opción desconocida: «--bogus».
Pruebe «$program --help»." ] || fail "$program --bogus sin pantalla (LANG=$lang): $status $said"
    done
done
status=0
said=$(env -u DISPLAY -u WAYLAND_DISPLAY LANG=C tecleaduras --ajustes /nope.ini 2>&1) || status=$?
[ "$status" -eq 2 ] &&
    [ "$said" = "No existe el fichero de ajustes «/nope.ini» indicado con --ajustes." ] ||
    fail "tecleaduras --ajustes /nope.ini sin pantalla: $status $said"

echo "== entrenamiento con los ajustes del paquete"
python3 tests/package/installed_exam.py /usr/bin/tecleaduras shipped

echo "== modo examen, como dice el README"
aula="$work/aula"
mkdir -p "$work/tribunal" "$aula"
chmod 1777 "$aula"
python3 -B -c 'import sys; sys.path.insert(0, "tests/e2e"); import e2e
open(sys.argv[1], "wb").write(e2e.EXAM_TEXT.encode("cp1252"))' "$work/tribunal/TEXTOEXAMEN.TXT"
readme_block=$(sed -n '/^\*\*Para el modo examen\*\*/,/^```$/p' README.md | sed -n '/^```sh$/,/^```$/p' |
    sed '1d;$d')
[ -n "$readme_block" ] || fail "el README no tiene las órdenes del modo examen"
password=$(python3 -B -c 'import sys; sys.path.insert(0, "tests/e2e"); import e2e; print(e2e.PASSWORD)')
# The README's commands as they are, with the results in this run's folder; root
# needs no sudo.
(cd "$work/tribunal" && printf '%s\n' "$password" |
    bash -euo pipefail -c "sudo() { \"\$@\"; }; ${readme_block//\/srv\/tecleaduras/$aula}")
python3 tests/package/installed_exam.py /usr/bin/tecleaduras close_before_test "$aula"
python3 tests/package/installed_exam.py /usr/bin/tecleaduras exam "$aula"

echo "== examen con --ajustes"
python3 tests/package/installed_exam.py /usr/bin/tecleaduras ajustes

echo "== el acta: desde su entrada del menú y como orden"
python3 tests/package/installed_exam.py /usr/bin/tecleaduras acta
# The exam above was typed with xdotool: the record names its keys as injected and
# exits 1; any other problem, or another status, is a failure.
status=0
said=$(env -u DISPLAY LANG=C tecleaduras-acta "$aula" --pdf "$work/acta.pdf" --csv "$work/acta.csv") ||
    status=$?
python3 -B -c 'import sys; sys.path.insert(0, "tests/e2e"); import e2e
sys.exit(0 if e2e.record_found_only_injected_keys(int(sys.argv[1]), sys.argv[2]) else 1)' \
    "$status" "$said" || fail "tecleaduras-acta terminó con $status: $said"
for line in "Acta PDF escrita en «$work/acta.pdf»." "Tabla CSV escrita en «$work/acta.csv»."; do
    grep -qxF "$line" <<< "$said" || fail "tecleaduras-acta no dice «$line»: $said"
done
[ -s "$work/acta.pdf" ] && [ -s "$work/acta.csv" ] || fail "tecleaduras-acta no escribió el acta"

echo "== dpkg -r y dpkg --purge"
# The exam text was the tribunal's, not the package's.
rm -f /etc/tecleaduras/TEXTOEXAMEN.TXT
dpkg -r tecleaduras
[ -f /etc/tecleaduras/Tecleaduras.ini ] || fail "dpkg -r quitó los ajustes de /etc"
dpkg --purge tecleaduras
left=0
while IFS= read -r path; do
    case "$path" in /. ) continue ;; esac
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
if dpkg-statoverride --list /usr/libexec/tecleaduras/tecleaduras-envio >/dev/null; then
    echo "check_package: dpkg-statoverride sigue con tecleaduras-envio tras --purge" >&2
    left=1
fi
exit "$left"
