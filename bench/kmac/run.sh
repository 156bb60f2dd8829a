#!/usr/bin/env bash
# Runs the four macro workloads of this folder and the same work in Lua 5.4
# and Python 3 in one go, and prints each one's in-program time (start-up
# excluded; the best of several rounds, KMAC_BENCH_RUNS, default 5) with the
# ratios of kmac to the others.
#
#   bench/kmac/run.sh [build folder] [--before other bench_kmac_workloads]
#
# The build folder (default: build) must hold bin/bench_kmac_workloads. With
# --before, a second build of the workloads (an older one) is measured in the
# same run and shown beside. lua5.4 and python3 are installed with apt-get
# when missing and the script runs as root; otherwise the missing one is
# reported and its column left empty.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=build
before=""
while [ $# -gt 0 ]; do
  case "$1" in
    --before) before=$2; shift 2 ;;
    *) build=$1; shift ;;
  esac
done
runs=${KMAC_BENCH_RUNS:-5}
workloads=(loop append format calls)

have() { command -v "$1" >/dev/null 2>&1; }
missing=()
have lua5.4 || missing+=(lua5.4)
have python3 || missing+=(python3)
if [ ${#missing[@]} -gt 0 ] && [ "$(id -u)" = 0 ] && have apt-get; then
  echo "installing ${missing[*]} for the comparison" >&2
  apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1 || apt-get update -qq >/dev/null 2>&1
  apt-get install -y -qq "${missing[@]}" >/dev/null 2>&1 || true
fi
for tool in lua5.4 python3; do
  have "$tool" || echo "missing: $tool (install the Debian package $tool); its column stays empty" >&2
done

# One kmac time in milliseconds: the workload run by a build of the
# workloads (its repetitions' minimum when it makes several).
kmac_time() {
  "$1" --benchmark_format=csv --benchmark_filter="^$2/" 2>/dev/null |
    awk -F, -v w="$2" 'index($1, "\"" w "/") == 1 && ($1 ~ /_min"/ || $1 !~ /_(mean|median|stddev|cv)"/) { print $3; exit }'
}
script_time() { have "$1" && "$1" "$2"; }
smaller() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == "") print a; else if (a == "" || b + 0 < a + 0) print b; else print a }'; }

bin="$build/bin/bench_kmac_workloads"
[ -x "$bin" ] || { echo "no $bin: build with QUARN_BENCH=ON first" >&2; exit 1; }
declare -A now old lua py
# The rounds take every runner in turn, so that a busy moment of the machine
# falls on all of them alike; each keeps its best round.
for _ in $(seq "$runs"); do
  for w in "${workloads[@]}"; do
    now[$w]=$(smaller "${now[$w]:-}" "$(kmac_time "$bin" "$w")")
    [ -n "$before" ] && old[$w]=$(smaller "${old[$w]:-}" "$(kmac_time "$before" "$w")")
    lua[$w]=$(smaller "${lua[$w]:-}" "$(script_time lua5.4 "$here/$w.lua")")
    py[$w]=$(smaller "${py[$w]:-}" "$(script_time python3 "$here/$w.py")")
  done
done

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (a == "" || b == "" || b == 0) print "-"; else printf "%.2f", a / b }'; }
ms() { [ -n "$1" ] && printf "%.1f" "$1" || printf "-"; }
if [ -n "$before" ]; then
  printf "%-8s %10s %10s %10s %10s %12s %12s %12s %12s\n" workload "before ms" "kmac ms" "Python ms" "Lua ms" \
    "before/Py" "kmac/Py" "before/Lua" "kmac/Lua"
else
  printf "%-8s %10s %10s %10s %12s %12s\n" workload "kmac ms" "Python ms" "Lua ms" "kmac/Py" "kmac/Lua"
fi
status=0
for w in "${workloads[@]}"; do
  k=${now[$w]:-}
  [ -n "$k" ] || status=1
  if [ -n "$before" ]; then
    b=${old[$w]:-}
    printf "%-8s %10s %10s %10s %10s %12s %12s %12s %12s\n" "$w" "$(ms "$b")" "$(ms "$k")" "$(ms "${py[$w]}")" \
      "$(ms "${lua[$w]}")" "$(ratio "$b" "${py[$w]}")" "$(ratio "$k" "${py[$w]}")" \
      "$(ratio "$b" "${lua[$w]}")" "$(ratio "$k" "${lua[$w]}")"
  else
    printf "%-8s %10s %10s %10s %12s %12s\n" "$w" "$(ms "$k")" "$(ms "${py[$w]}")" "$(ms "${lua[$w]}")" \
      "$(ratio "$k" "${py[$w]}")" "$(ratio "$k" "${lua[$w]}")"
  fi
done
exit $status
