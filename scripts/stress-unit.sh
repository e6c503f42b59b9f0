#!/bin/bash
# Runs the unit test programs over and over on a machine kept busy, to show
# that they pass whatever else the machine does:
#
#   scripts/stress-unit.sh [build-dir] [rounds] [workers]
#
# Twice as many busy loops as CPUs run meanwhile; `workers` runners (4 by
# default) go side by side, each in a Wine prefix of its own, each running
# every unit test program `rounds` times (3 by default) in shuffled order,
# twice in one process (--gtest_repeat=2).  Prints the number of program
# runs and of failures, and keeps the output of every failed run in
# <build-dir>/stress/.  Exit code 0 when nothing failed.  Expects a built
# tree (scripts/build.sh).
set -uo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
ROUNDS=${2:-3}
WORKERS=${3:-4}

source "$ROOT/scripts/wine-env.sh" "$BUILD"

OUT=$BUILD/stress
rm -rf "$OUT"; mkdir -p "$OUT"
mapfile -t PROGRAMS < <(ls "$BUILD"/tests/*/*_tests.exe)

busy=()
stop_busy() {
    [ ${#busy[@]} -gt 0 ] && kill "${busy[@]}" 2>/dev/null
    wine_env_cleanup
}
trap stop_busy EXIT
for _ in $(seq $((2 * $(nproc)))); do
    sh -c 'while :; do :; done' &
    busy+=($!)
done

runner() {
    local w=$1 round program name log
    for round in $(seq "$ROUNDS"); do
        for program in $(printf '%s\n' "${PROGRAMS[@]}" | shuf); do
            name=$(basename "$program" .exe)
            log=$OUT/w$w-r$round-$name.log
            # In the program's own folder, as ctest runs it: what a test
            # writes beside itself stays in the build folder.
            if (cd "$(dirname "$program")" && SETUP_UNIT_PREFIX=$BUILD/wine/stress-$w \
                "$ROOT/cmake/wine-run.sh" "$program" --gtest_color=no --gtest_shuffle --gtest_repeat=2) \
                >"$log" 2>&1; then
                echo "pass $name" >>"$OUT/w$w.results"
                rm -f "$log"
            else
                echo "FAIL $name $(basename "$log")" >>"$OUT/w$w.results"
            fi
        done
    done
}

started=$(date +%s)
runners=()
for w in $(seq "$WORKERS"); do
    runner "$w" &
    runners+=($!)
done
wait "${runners[@]}"

runs=$(cat "$OUT"/w*.results | wc -l)
failures=$(grep -c '^FAIL' "$OUT"/w*.results | awk -F: '{s += $NF} END {print s + 0}')
echo "busy loops: ${#busy[@]} on $(nproc) CPUs; runners side by side: $WORKERS; time: $(( $(date +%s) - started )) s"
echo "program runs (each twice in one process, shuffled): $runs; failed: $failures"
grep -h '^FAIL' "$OUT"/w*.results || true
[ "$failures" -eq 0 ]
