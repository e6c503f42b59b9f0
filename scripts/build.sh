#!/bin/bash
# Machine set-up, dependency cache and the cross build of setup.exe and its
# tests.  Idempotent.  Usage: scripts/build.sh [build-dir]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}

"$ROOT/scripts/setup-machine.sh"
PREFIX=$("$ROOT/scripts/build-deps.sh" | tail -1)

cmake -S "$ROOT" -B "$BUILD" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686-mingw.cmake" \
    -DSETUP_DEPS_PREFIX="$PREFIX" >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
