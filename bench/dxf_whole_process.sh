#!/bin/sh
# Whole-process timings of DXF exchange, side by side:
#   bench/dxf_whole_process.sh <work folder> <quarn>
# Makes the 20,000-entity file with tools/make_dxf_bench.py (ezdxf), then
# times, each as one whole process: ezdxf.readfile of the file, quarn
# importing it, and quarn importing and exporting it (the export time is
# the difference).
set -eu
work=$1
quarn=$2
here=$(dirname "$0")
py=/usr/bin/python3
[ -x "$py" ] || py=python3
mkdir -p "$work"
file="$work/bench20k.dxf"
[ -f "$file" ] || "$py" "$here/../tools/make_dxf_bench.py" "$file"

home() {  # <name> <keldarc text>
    h="$work/home-$1"
    rm -rf "$h"
    mkdir -p "$h/config"
    printf '%b' "$2" >"$h/keldarc"
    echo "$h"
}

seconds() {  # <label> <command ...>: prints the wall time of the command
    label=$1
    shift
    /usr/bin/time -f "%e" -o "$work/time.txt" "$@" >/dev/null 2>&1
    printf '%-28s %s s\n' "$label" "$(cat "$work/time.txt")"
}

seconds "ezdxf.readfile" "$py" -c "import sys, ezdxf; ezdxf.readfile(sys.argv[1])" "$file"
h=$(home in "Input Dxf File $file :\nExit Quarn :\n")
seconds "quarn indxf" env HOME="$h" XDG_CONFIG_HOME="$h/config" QT_QPA_PLATFORM=offscreen QUARN_TEST_MODE=1 "$quarn"
h=$(home inout "Input Dxf File $file :\nOutput Dxf File $work/out.dxf :\nExit Quarn :\n")
seconds "quarn indxf + outdxf" env HOME="$h" XDG_CONFIG_HOME="$h/config" QT_QPA_PLATFORM=offscreen QUARN_TEST_MODE=1 "$quarn"
h=$(home none "Exit Quarn :\n")
seconds "quarn start and exit" env HOME="$h" XDG_CONFIG_HOME="$h/config" QT_QPA_PLATFORM=offscreen QUARN_TEST_MODE=1 "$quarn"
