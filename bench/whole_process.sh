#!/bin/sh
# Whole-process timings of one or more builds of the program, side by side:
#   bench/whole_process.sh <work folder> <quarn> [<quarn> ...]
# The work folder receives the benchmark drawing (made by bench_make_drawing
# beside the first program) and the replay files. Each case runs headless
# with its own HOME holding the start-up command file.
# REPLAY_COUNTS (default "1000 10000 30000") sets the replay sizes.
set -eu
work=$1
shift
first=$1
maker=$(dirname "$first")/bench_make_drawing
mkdir -p "$work"
[ -f "$work/big.vzd" ] || "$maker" "$work/big.vzd" >/dev/null

counts=${REPLAY_COUNTS:-1000 10000 30000}
for n in $counts; do
    f="$work/lines$n.cmd"
    [ -f "$f" ] || awk -v n="$n" 'BEGIN {
        for (i = 0; i < n; i++) {
            x = (i % 200) * 4.1; y = int(i / 200) % 160 * 3.6
            printf "Draw Line : X %.1f Y %.1f X %.1f Y %.1f \n", x, y, x + 3, y + 2
        }
    }' >"$f"
done

# home <name> <keldarc text>: a fresh HOME for one case.
home() {
    h="$work/home-$1"
    rm -rf "$h"
    mkdir -p "$h/config"
    printf '%b' "$2" >"$h/keldarc"
    echo "$h"
}

run_case() {  # <label> <keldarc text>
    label=$1
    text=$2
    shift 2
    cmds=""
    i=0
    for q in "$@"; do
        i=$((i + 1))
        h=$(home "$label-$i" "$text")
        cmds="$cmds|HOME=$h XDG_CONFIG_HOME=$h/config QT_QPA_PLATFORM=offscreen QUARN_TEST_MODE=1 $q >/dev/null 2>&1"
    done
    old_ifs=$IFS
    IFS='|'
    # shellcheck disable=SC2086
    set -- ${cmds#|}
    IFS=$old_ifs
    hyperfine --style basic --warmup 1 --runs "${RUNS:-5}" "$@" --export-markdown "$work/$label.md" >/dev/null 2>&1 ||
        hyperfine --style basic --runs 1 "$@" --export-markdown "$work/$label.md" >/dev/null 2>&1
    echo "## $label"
    cat "$work/$label.md"
}

run_case startup "Exit Quarn :\n" "$@"
run_case open "Open Graphic File $work/big.vzd :\nExit Quarn :\n" "$@"
run_case regen "Open Graphic File $work/big.vzd :\nRegenerate Drawing :\nExit Quarn :\n" "$@"
for n in $counts; do
    RUNS=${REPLAY_RUNS:-1} run_case "replay$n" "Replay Commands File $work/lines$n.cmd :\nExit Quarn :\n" "$@"
    RUNS=${REPLAY_RUNS:-1} run_case "replay$n-echo" "Replay Commands File $work/lines$n.cmd Echo :\nExit Quarn :\n" "$@"
done

# Reading and writing the drawing's bytes with dd, for the in-process load
# and save of bench_lumdb (BM_LoadFullDrawing, BM_SaveFullDrawing with
# QUARN_BENCH_DRAWING=$work/big.vzd).
hyperfine --style basic --warmup 2 --runs 10 \
    "dd if=$work/big.vzd of=/dev/null bs=1M status=none" \
    "dd if=$work/big.vzd of=$work/dd-copy.vzd bs=1M conv=fsync status=none" \
    --export-markdown "$work/dd.md" >/dev/null 2>&1
echo "## dd"
cat "$work/dd.md"
