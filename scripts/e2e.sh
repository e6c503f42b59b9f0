#!/bin/bash
# Runs end-to-end tests directly with pytest, for work on one test file:
#   scripts/e2e.sh <build-dir> [pytest args, e.g. tests/e2e/test_startup.py -k log]
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?build dir}" && pwd); shift
source "$ROOT/scripts/wine-env.sh" "$BUILD"
export SETUP_BUILD_DIR=$BUILD SETUP_SOURCE_DIR=$ROOT
export SETUP_E2E_PREFIX=${SETUP_E2E_PREFIX:-$BUILD/wine/e2e-manual}
cd "$BUILD"
/usr/bin/python3 -m pytest -q -p no:cacheprovider "$@"
