#!/bin/bash
# Runs end-to-end tests directly with pytest, for work on one test file:
#   scripts/e2e.sh <build-dir> [pytest args, e.g. tests/e2e/test_startup.py -k log]
# Test paths may be given relative to the folder the script is called from.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:?build dir}" && pwd); shift
CALLER=$PWD

# pytest runs in the build folder, as ctest runs it: a relative path that
# names a file or folder from the caller's folder (a node id's "::" part
# aside) is made absolute first.  The values of the options that take an
# expression or a name are passed on as they are.
args=()
value_next=
for arg in "$@"; do
    if [ -n "$value_next" ]; then
        value_next=
    else
        case $arg in
            -k|-m|-p|-o|-W) value_next=1 ;;
            -*|/*) ;;
            *) [ -e "$CALLER/${arg%%::*}" ] && arg=$CALLER/$arg ;;
        esac
    fi
    args+=("$arg")
done

source "$ROOT/scripts/wine-env.sh" "$BUILD"
export SETUP_BUILD_DIR=$BUILD SETUP_SOURCE_DIR=$ROOT
export SETUP_E2E_PREFIX=${SETUP_E2E_PREFIX:-$BUILD/wine/e2e-manual}
cd "$BUILD"
/usr/bin/python3 -m pytest -q -p no:cacheprovider "${args[@]}"
