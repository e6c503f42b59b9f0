#!/bin/bash
# Builds, sets up a Wine prefix of the benchmark's own and runs the window
# benchmark (bench/window_bench.py; see there for what it measures).
#
#   bench/run_window_bench.sh [build-dir] [--repeat N] [--install-repeat N] [--painted-only]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
shift || true

"$ROOT/scripts/build.sh" "$BUILD" >&2
BUILD=$(cd "$BUILD" && pwd)
# Its closing start of Wine's services may report a failure that does not
# matter here.
set +e
source "$ROOT/scripts/wine-env.sh" "$BUILD"
set -e

# A prefix of the benchmark's own, new on every run.
export WINEPREFIX=$BUILD/wine/window-bench
setup_wine_fresh_prefix "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

SETUP_BUILD_DIR=$BUILD SETUP_SOURCE_DIR=$ROOT /usr/bin/python3 "$ROOT/bench/window_bench.py" --build "$BUILD" "$@"
