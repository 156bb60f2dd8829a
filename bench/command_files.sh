#!/bin/bash
# Whole-process cost of command files, start-up subtracted: a quiet replay
# of 3,000 and of 30,000 Draw Line commands, the same 3,000 replayed with
# Echo, and a 3,000-line start-up file (echo on), also with the console
# logged. Prints the cost of one
# command in each case and the two ratios a command file must keep:
#   30,000 within 12x of 3,000 (linear), under 0.3 ms a command,
#   echoed within 3x of quiet.
#   bench/command_files.sh [build folder] [work folder]
# RUNS (default 3) runs of each case; the shortest counts.
set -euo pipefail
build=${1:-build}
quarn=$(cd "$build" && pwd)/bin/quarn
[ -x "$quarn" ] || { echo "no $quarn" >&2; exit 1; }
work=${2:-$(mktemp -d)}
[ -n "${2:-}" ] || trap 'rm -rf "$work"' EXIT
mkdir -p "$work"
runs=${RUNS:-3}

lines() {  # <count> <file>
    awk -v n="$1" 'BEGIN {
        for (i = 0; i < n; i++) {
            x = (i % 200) * 4.1; y = int(i / 200) % 160 * 3.6
            printf "Draw Line : X %.1f Y %.1f X %.1f Y %.1f \n", x, y, x + 3, y + 2
        }
    }' >"$2"
}
lines 3000 "$work/lines3000.cmd"
lines 30000 "$work/lines30000.cmd"

# seconds <label> <keldarc text>: the shortest of $runs whole-process runs.
seconds() {
    local h="$work/home-$1" best="" t
    for ((i = 0; i < runs; i++)); do
        rm -rf "$h"
        mkdir -p "$h/config"
        printf '%b' "$2" >"$h/keldarc"
        (cd "$h" && HOME=$h XDG_CONFIG_HOME=$h/config QT_QPA_PLATFORM=offscreen QUARN_TEST_MODE=1 \
            /usr/bin/time -f "%e" -o "$h/seconds" timeout 900 "$quarn" >/dev/null 2>&1) ||
            echo "$1: exit status $?" >&2
        t=$(tail -1 "$h/seconds")
        if [ -z "$best" ] || awk -v a="$t" -v b="$best" 'BEGIN { exit !(a < b) }'; then best=$t; fi
    done
    echo "$best"
}

start=$(seconds startup "Exit Quarn :\n")
quiet3=$(seconds quiet3000 "Replay Commands File $work/lines3000.cmd :\nExit Quarn :\n")
quiet30=$(seconds quiet30000 "Replay Commands File $work/lines30000.cmd :\nExit Quarn :\n")
echo3=$(seconds echo3000 "Replay Commands File $work/lines3000.cmd Echo :\nExit Quarn :\n")
startfile=$(seconds startfile3000 "$(sed 's/\\/\\\\/g' "$work/lines3000.cmd")\nExit Quarn :\n")
logged=$(seconds logged3000 "Record Console File console.log :\n$(sed 's/\\/\\\\/g' "$work/lines3000.cmd")\nExit Quarn :\n")

awk -v s="$start" -v q3="$quiet3" -v q30="$quiet30" -v e3="$echo3" -v f3="$startfile" -v l3="$logged" 'BEGIN {
    a = q3 - s; b = q30 - s; c = e3 - s; d = f3 - s; g = l3 - s
    if (a < 0.001) a = 0.001
    printf "start-up                      %7.2f s\n", s
    printf "replay 3,000 quiet            %7.2f s  %.3f ms a command\n", q3, a * 1000 / 3000
    printf "replay 30,000 quiet           %7.2f s  %.3f ms a command\n", q30, b * 1000 / 30000
    printf "replay 3,000 Echo             %7.2f s  %.3f ms a command\n", e3, c * 1000 / 3000
    printf "start-up file of 3,000 lines  %7.2f s  %.3f ms a command\n", f3, d * 1000 / 3000
    printf "the same, console logged      %7.2f s  %.3f ms a command\n", l3, g * 1000 / 3000
    r = b / a; ok = r <= 12 && b * 1000 / 30000 < 0.3
    printf "30,000 / 3,000                %7.1fx  (at most 12x, under 0.3 ms a command: %s)\n", r, ok ? "yes" : "NO"
    e = (c > d ? c : d) / a
    printf "echoed / quiet                %7.1fx  (at most 3x: %s)\n", e, e <= 3 ? "yes" : "NO"
}'
