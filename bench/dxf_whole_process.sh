#!/bin/sh
# Whole-process timings of DXF exchange, side by side:
#   bench/dxf_whole_process.sh <work folder> <quarn>
# Makes the 20,000-entity file with tools/make_dxf_bench.py (ezdxf), then
# times, each as one whole process: ezdxf.readfile of the file, quarn
# importing it, and quarn importing and exporting it (the export time is
# the difference). Each is run RUNS times (7) after a warm-up; the median
# wall time is printed, and the ratio of ezdxf's to quarn's import.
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

# Runs of each command; the median wall time is quoted.
runs=${RUNS:-7}

seconds() {  # <label> <command ...>: prints the median wall time of the command
    label=$1
    shift
    "$@" >/dev/null 2>&1  # a warm-up run, not counted
    : >"$work/times.txt"
    i=0
    while [ "$i" -lt "$runs" ]; do
        /usr/bin/time -f "%e" -a -o "$work/times.txt" "$@" >/dev/null 2>&1
        i=$((i + 1))
    done
    median=$(sort -n "$work/times.txt" | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }')
    printf '%-28s %s s (median of %d)\n' "$label" "$median" "$runs"
}

seconds "ezdxf.readfile" "$py" -c "import sys, ezdxf; ezdxf.readfile(sys.argv[1])" "$file"
ezdxf_s=$median
h=$(home in "Input Dxf File $file :\nExit Quarn :\n")
seconds "quarn indxf" env HOME="$h" XDG_CONFIG_HOME="$h/config" QT_QPA_PLATFORM=offscreen QUARN_TEST_MODE=1 "$quarn"
quarn_s=$median
h=$(home inout "Input Dxf File $file :\nOutput Dxf File $work/out.dxf :\nExit Quarn :\n")
seconds "quarn indxf + outdxf" env HOME="$h" XDG_CONFIG_HOME="$h/config" QT_QPA_PLATFORM=offscreen QUARN_TEST_MODE=1 "$quarn"
h=$(home none "Exit Quarn :\n")
seconds "quarn start and exit" env HOME="$h" XDG_CONFIG_HOME="$h/config" QT_QPA_PLATFORM=offscreen QUARN_TEST_MODE=1 "$quarn"
awk -v e="$ezdxf_s" -v q="$quarn_s" 'BEGIN { if (q > 0) printf "ezdxf / quarn indxf: %.1f times\n", e / q }'
