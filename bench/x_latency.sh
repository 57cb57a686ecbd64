#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Key to screen in a real X server: brings up its own Xvfb (Spanish key map) and
# openbox, starts tecleaduras in training mode on exam texts of 1K and 32K (as lines
# and as one paragraph), identifies a candidate and starts the test with xdotool,
# then lets bench_x_latency type and time the keys. Also measures a bare Xlib window
# (the limit of this path), the Qt floor (the least a Qt Widgets window does for a
# key) and, when given after --, any other program.
#
#   bash bench/x_latency.sh                      # tecleaduras, the bare window, the floor
#   bash bench/x_latency.sh -- xterm -e cat      # the same typing into another program
#   bash bench/x_latency.sh --rounds 3           # the floor and tecleaduras in turns
#   bash bench/x_latency.sh --rounds 3 --also before=OTHER/src/tecleaduras
#
# Options: --build DIR (a RelWithDebInfo build folder, default build-bench; configured
# and built when needed), --keys N (measured keys per row, default 300), --only
# WORDS (rows whose label holds one of the words, e.g. --only "1K bare"), --rounds N
# (instead of the rows: N rounds of the floor and tecleaduras in turns on the 1K and
# 32K paragraphs, wrong keys included, then the pooled figures against the floor),
# --also NAME=PATH (with --rounds: another tecleaduras program in the same rounds).
set -euo pipefail

src=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build="$src/build-bench"
keys=300
only=""
rounds=0
also=()
other=()
while (($#)); do
    case "$1" in
        --build) build=$(realpath -m "$2"); shift 2 ;;
        --keys) keys=$2; shift 2 ;;
        --only) only=$2; shift 2 ;;
        --rounds) rounds=$2; shift 2 ;;
        --also) also+=("$2"); shift 2 ;;
        --) shift; other=("$@"); break ;;
        *) sed -n '2,20p' "${BASH_SOURCE[0]}" >&2; exit 2 ;;
    esac
done

# ---- the programs -----------------------------------------------------------------
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
        -DTECLEADURAS_TESTS=OFF -DTECLEADURAS_WERROR=ON >/dev/null
fi
nice -n 10 cmake --build "$build" -j2 --target tecleaduras bench_x_latency bench_x_latency_floor \
    >/dev/null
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
    program_row tecleaduras "$program" "$@"
}

program_row() { # name program label case [bench_x_latency options...]
    local name=$1 binary=$2 label=$3 dir="$tmp/$4"
    shift 4
    wanted "$name $label" || return 0
    "$binary" --ajustes "$dir/Tecleaduras.ini" >"$tmp/tecleaduras.log" 2>&1 &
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
        --area "$area" --refused-at "$refused_at" --label "$name | $label" "$@"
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

floor_row() { # label case [bench_x_latency options...]
    local label=$1 text="$tmp/$2/TEXTOEXAMEN.TXT"
    shift 2
    wanted "Qt floor $label" || return 0
    "$meter" --qt-floor --text "$text" --keys "$keys" --label "Qt floor | $label" "$@"
}

row_header() {
    echo "| program | text | p50 ms | p95 ms | p99 ms | CPU per key ms | idle CPU ms/s | keys | no drawing | pixels unchanged | refused |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|"
}

# ---- rounds: the floor and tecleaduras in turns ----------------------------------------
# Each round measures, on the 1K and then the 32K paragraph, the floor and then each
# tecleaduras program; then each program's wrong keys on both texts. Every key's
# latency is kept, and the rows of all rounds are pooled at the end.
if ((rounds > 0)); then
    only="" # every row of a round is measured
    programs=("tecleaduras=$program" "${also[@]}")
    samples="$tmp/samples"
    mkdir -p "$samples"
    # Runs a row and shows it; its CPU per key (the sixth cell) goes to a file of such
    # figures. A row that printed nothing of the table stops the rounds.
    measure() { # cpu-file command...
        local cpu=$1
        shift
        "$@" >"$tmp/row" 2>&1 || true
        cat "$tmp/row"
        grep -q '^|' "$tmp/row" || { echo "no figures from: $*" >&2; exit 1; }
        LC_ALL=C awk -F'|' '/^\|/ { gsub(/ /, "", $7); print $7 }' "$tmp/row" >>"$cpu"
    }
    echo "load before: $(LC_ALL=C uptime | sed 's/.*load average: //')"
    echo
    row_header
    for ((round = 1; round <= rounds; round++)); do
        for text in 1K 32K; do
            case_=$(echo "$text" | tr K k)-paragraph
            measure "$samples/floor-$text.cpu" floor_row "$text, one paragraph" "$case_" \
                --idle 2 --samples "$samples/floor-$text"
            for entry in "${programs[@]}"; do
                measure "$samples/${entry%%=*}-$text.cpu" program_row "${entry%%=*}" \
                    "${entry#*=}" "$text, one paragraph" "$case_" --idle 2 \
                    --samples "$samples/${entry%%=*}-$text"
            done
        done
        for text in 1K 32K; do
            case_=$(echo "$text" | tr K k)-paragraph
            for entry in "${programs[@]}"; do
                measure "$samples/${entry%%=*}-$text-wrong.cpu" program_row "${entry%%=*}" \
                    "${entry#*=}" "$text, one paragraph, wrong keys" "$case_" --wrong --idle 2 \
                    --samples "$samples/${entry%%=*}-$text-wrong"
            done
        done
    done
    echo
    echo "load after: $(LC_ALL=C uptime | sed 's/.*load average: //')"
    echo
    mean() { LC_ALL=C awk '{ s += $1; n++ } END { if (n) printf "%.3f", s / n; else printf "-" }' "$1"; }
    pooled() { # samples file: "p50 p95 p99 count", or dashes
        if [ -s "$1" ]; then "$meter" --percentiles "$1"; else echo "- - - 0"; fi
    }
    # The round by round differences of two files of CPU figures, one round a line:
    # their median, which a round the machine disturbed for one program does not move.
    paired_median() { # program-file floor-file
        paste -d' ' "$1" "$2" | LC_ALL=C awk '{ print $1 - $2 }' | sort -g |
            LC_ALL=C awk '{ v[NR] = $1 } END { if (!NR) printf "-"; else if (NR % 2) printf "%.3f", v[(NR + 1) / 2]; else printf "%.3f", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
    }
    echo "Pooled over $rounds rounds of $keys keys (wrong keys: only the wrong key timed; CPU per key over both keys;"
    echo "the median of the rounds' CPU − floor CPU is taken round by round):"
    echo
    echo "| program | text | keys | p50 ms | p99 ms | CPU per key ms | p50 / floor p50 | CPU − floor CPU ms | median of the rounds' CPU − floor CPU ms | wrong keys: p50 ms | wrong keys: p99 ms | wrong keys: CPU per key ms |"
    echo "|---|---|---|---|---|---|---|---|---|---|---|---|"
    for text in 1K 32K; do
        read -r f50 _ f99 fn < <(pooled "$samples/floor-$text")
        fcpu=$(mean "$samples/floor-$text.cpu")
        echo "| Qt floor | $text | $fn | $f50 | $f99 | $fcpu | 1.00 | 0.000 | 0.000 | - | - | - |"
        for entry in "${programs[@]}"; do
            name=${entry%%=*}
            read -r p50 _ p99 n < <(pooled "$samples/$name-$text")
            read -r w50 _ w99 _ < <(pooled "$samples/$name-$text-wrong")
            cpu=$(mean "$samples/$name-$text.cpu")
            wcpu=$(mean "$samples/$name-$text-wrong.cpu")
            against=$(LC_ALL=C awk -v a="$p50" -v b="$f50" -v c="$cpu" -v d="$fcpu" \
                'BEGIN { if (b > 0 && a != "-") printf "%.2f | %.3f", a / b, c - d; else printf "- | -" }')
            paired=$(paired_median "$samples/$name-$text.cpu" "$samples/floor-$text.cpu")
            echo "| $name | $text | $n | $p50 | $p99 | $cpu | $against | $paired | $w50 | $w99 | $wcpu |"
        done
    done
    exit 0
fi

echo "load before: $(LC_ALL=C uptime | sed 's/.*load average: //')"
echo
row_header
if wanted "bare"; then
    "$meter" --bare --text "$tmp/1k-lines/TEXTOEXAMEN.TXT" --keys "$keys" \
        --label "bare Xlib window | 1K, in lines"
fi
floor_row "1K, in lines" 1k-lines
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
