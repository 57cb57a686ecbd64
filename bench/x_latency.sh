#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Key to screen in a real X server: brings up its own Xvfb (Spanish key map) and
# openbox, starts tecleaduras in training mode on exam texts of 1K and 32K (as lines
# and as one paragraph), identifies a candidate and starts the test with xdotool,
# then lets bench_x_latency type and time the keys. Also measures a bare Xlib window
# (the limit of this path) and, when given after --, any other program.
#
#   bash bench/x_latency.sh                      # tecleaduras and the bare window
#   bash bench/x_latency.sh -- xterm -e cat      # the same typing into another program
#
# Options: --build DIR (a RelWithDebInfo build folder, default build-bench; configured
# and built when needed), --keys N (measured keys per row, default 300), --only
# WORDS (rows whose label holds one of the words, e.g. --only "1K bare").
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$src/build-bench"
keys=300
only=""
other=()
while (($#)); do
    case "$1" in
        --build) build=$(realpath -m "$2"); shift 2 ;;
        --keys) keys=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        --) shift; other=("$@"); break ;;
        *) sed -n '2,15p' "${BASH_SOURCE[0]}" >&2; exit 2 ;;
    esac
done

# ---- the programs -----------------------------------------------------------------
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTECLEADURAS_TESTS=OFF -DTECLEADURAS_WERROR=ON >/dev/null
fi
nice -n 10 cmake --build "$build" -j2 --target tecleaduras bench_x_latency >/dev/null
program="$build/src/tecleaduras"
meter="$build/bench/bench_x_latency"

# ---- the X server and the window manager --------------------------------------------
tmp=$(mktemp -d /tmp/tecleaduras-x-latency.XXXXXX)
pids=()
cleanup() {
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    rm -rf "$tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

mkdir -p "$tmp/home" "$tmp/run" "$tmp/resultados"
chmod 700 "$tmp/run"
export HOME="$tmp/home" XDG_RUNTIME_DIR="$tmp/run" LANG=es_ES.UTF-8 QT_IM_MODULE=compose \
    QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=0 NO_AT_BRIDGE=1 CUPS_SERVER="$tmp/sin-cups.sock"
unset LC_ALL LC_CTYPE XAUTHORITY WAYLAND_DISPLAY XMODIFIERS

Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp -noreset 3>"$tmp/display" \
    >"$tmp/xvfb.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
    grep -q . "$tmp/display" 2>/dev/null && break
    sleep 0.1
done
export DISPLAY=":$(tr -d '\n' <"$tmp/display")"
[ "$DISPLAY" != ":" ] || { echo "Xvfb did not start" >&2; cat "$tmp/xvfb.log" >&2; exit 1; }
# A Spanish key map: ñ, ¿, ¡ and the dead acute are keys of their own.
setxkbmap -layout es 2>/dev/null || true
if ! xkbcomp -w 0 "$DISPLAY" - 2>/dev/null | grep -qw ntilde; then
    setxkbmap -layout es -print | xkbcomp -w 0 - "$DISPLAY" 2>/dev/null
fi
openbox --sm-disable >"$tmp/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 300); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id" && break
    sleep 0.1
done

# ---- the exam texts ---------------------------------------------------------------
# The sample settings (training mode) and texts made of the sample text's lines.
make_case() { # name bytes shape
    local dir="$tmp/$1"
    mkdir -p "$dir"
    LC_ALL=C sed -e "s|^directorio_resultados=.*|directorio_resultados=$tmp/resultados|" \
        -e 's|^tiempo=.*|tiempo=60|' "$src/data/Tecleaduras.ini" >"$dir/Tecleaduras.ini"
    "$meter" --make-text "$src/data/TEXTOEXAMEN.TXT" "$2" "$3" "$dir/TEXTOEXAMEN.TXT"
}
make_case 1k-lines 1024 lines
make_case 1k-paragraph 1024 paragraph
make_case 32k-lines 32767 lines
make_case 32k-paragraph 32767 paragraph

wanted() { # label
    [ -z "$only" ] && return 0
    local word
    for word in $only; do [[ "$1" == *"$word"* ]] && return 0; done
    return 1
}

window_of() { # pid: its visible window, waiting up to 30 s
    local wid=""
    for _ in $(seq 300); do
        wid=$(xdotool search --onlyvisible --pid "$1" --name . 2>/dev/null | head -n1 || true)
        [ -n "$wid" ] && break
        sleep 0.1
    done
    echo "$wid"
}

# The typing area of the main window: the left column, the reference view above and
# the typing box below, as fractions of the window.
area=0.005,0.06,0.655,0.95
# A point of the reference view's margin: it turns pink when a key is refused.
refused_at=0.009,0.15

tecleaduras_row() { # label case [bench_x_latency options...]
    local label=$1 dir="$tmp/$2"
    shift 2
    wanted "tecleaduras $label" || return 0
    "$program" --ajustes "$dir/Tecleaduras.ini" >"$tmp/tecleaduras.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    local wid
    wid=$(window_of "$pid")
    [ -n "$wid" ] || { echo "tecleaduras showed no window" >&2; cat "$tmp/tecleaduras.log" >&2; exit 1; }
    xdotool windowactivate --sync "$wid" 2>/dev/null || true
    sleep 0.5
    xdotool type --delay 20 12345678Z
    xdotool key --delay 20 Return
    xdotool type --delay 20 "Maria Nunez"
    xdotool key --delay 20 alt+i
    sleep 1
    "$meter" --window "$wid" --pid "$pid" --text "$dir/TEXTOEXAMEN.TXT" --keys "$keys" \
        --area "$area" --refused-at "$refused_at" --label "tecleaduras | $label" "$@"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

other_row() { # label case
    wanted "${other[0]} $1" || return 0
    "${other[@]}" >"$tmp/other.log" 2>&1 &
    local pid=$!
    pids+=("$pid")
    sleep 1
    "$meter" --pid "$pid" --text "$tmp/$2/TEXTOEXAMEN.TXT" --keys "$keys" \
        --label "$(basename "${other[0]}") | $1"
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

echo "load before: $(LC_ALL=C uptime | sed 's/.*load average: //')"
echo
echo "| program | text | p50 ms | p95 ms | p99 ms | CPU per key ms | idle CPU ms/s | keys | no drawing | pixels unchanged | refused |"
echo "|---|---|---|---|---|---|---|---|---|---|---|"
if wanted "bare"; then
    "$meter" --bare --text "$tmp/1k-lines/TEXTOEXAMEN.TXT" --keys "$keys" \
        --label "bare Xlib window | 1K, in lines"
fi
tecleaduras_row "1K, in lines" 1k-lines
tecleaduras_row "1K, one paragraph" 1k-paragraph
tecleaduras_row "32K, in lines" 32k-lines
tecleaduras_row "32K, one paragraph" 32k-paragraph
n=$(($(wc -c <"$tmp/32k-paragraph/TEXTOEXAMEN.TXT") - keys - 10))
tecleaduras_row "32K, one paragraph, last keys" 32k-paragraph --fast "$n"
tecleaduras_row "1K, one paragraph, wrong keys" 1k-paragraph --wrong
if ((${#other[@]})); then
    other_row "1K, in lines" 1k-lines
    other_row "1K, one paragraph" 1k-paragraph
    other_row "32K, in lines" 32k-lines
    other_row "32K, one paragraph" 32k-paragraph
fi
echo
echo "load after: $(LC_ALL=C uptime | sed 's/.*load average: //')"
