#!/bin/bash
# Builds, sets up a Wine prefix of the benchmark's own and runs the package
# benchmark (bench/package_bench.py; see there for what it measures).
#
#   bench/run_package_bench.sh [build-dir] [--repeat N] [--skip-setup]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
shift || true

"$ROOT/scripts/build.sh" "$BUILD" >&2
DEPS=$("$ROOT/scripts/build-deps.sh" 2>/dev/null | tail -1)
BUILD=$(cd "$BUILD" && pwd)
# Its closing start of Wine's services may report a failure that does not
# matter here.
set +e
source "$ROOT/scripts/wine-env.sh" "$BUILD"
set -e

# A prefix of the benchmark's own, new on every run.
export WINEPREFIX=$BUILD/wine/bench
setup_wine_fresh_prefix "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

/usr/bin/python3 "$ROOT/bench/package_bench.py" --build "$BUILD" --deps "$DEPS" "$@"
