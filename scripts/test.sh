#!/bin/bash
# Builds everything and runs every test (unit tests and end-to-end tests of
# setup.exe) under Wine.  Usage: scripts/test.sh [build-dir] [ctest args...]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
shift || true

"$ROOT/scripts/build.sh" "$BUILD"
"$ROOT/scripts/make-locales.sh"
source "$ROOT/scripts/wine-env.sh" "$BUILD"
cd "$BUILD"
ctest --output-on-failure -j"$(nproc)" "$@"
