#!/bin/bash
# Replays long command lines through the whole program, headless, and times
# each run: a comment of 20,000 characters, a line of 1,000 typed points, and
# a 1,000-line file of short commands for comparison. Echo and console output
# must cost in proportion to what is printed.
#   bench/replay_echo.sh [build folder]   (default: build)
set -euo pipefail
build=${1:-build}
quarn=$(cd "$build" && pwd)/bin/quarn
[ -x "$quarn" ] || { echo "no $quarn" >&2; exit 1; }
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT

make_case() {
    case $1 in
    comment) python3 -c "print('*' + 'c' * 20000)" ;;
    points) python3 -c "print('Draw String : ' + ' '.join('X %d Y %d' % (i, i % 7) for i in range(1000)) + ' :')" ;;
    short) python3 -c "
for i in range(1000): print('* note %d' % i)" ;;
    esac
    echo "Exit Quarn :"
}

for c in comment points short; do
    make_case $c > "$home/keldarc"
    (cd "$home" && HOME=$home XDG_CONFIG_HOME=$home/config QT_QPA_PLATFORM=offscreen QUARN_TEST_MODE=1 \
        /usr/bin/time -f "%e" -o "$home/seconds" timeout 600 "$quarn" > /dev/null 2>&1) || echo "$c: exit status $?"
    printf '%-8s %8s s  (%d bytes)\n' "$c" "$(tail -1 "$home/seconds")" "$(wc -c < "$home/keldarc")"
done
