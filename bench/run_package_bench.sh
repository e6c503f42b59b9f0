#!/bin/bash
# Builds, sets up a Wine prefix of the benchmark's own and runs the package
# benchmark (bench/package_bench.py; see there for what it measures).
#
#   bench/run_package_bench.sh [build-dir] [--repeat N] [--skip-setup]
#   bench/run_package_bench.sh [build-dir] --against COMMIT [--repeat N] [--small-files N]
#
# With --against, the earlier commit is checked out in a worktree of its own
# (in a temporary folder, removed afterwards) and built with its own
# scripts/build.sh; the benchmark then alternates the two builds.
set -euo pipefail
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}
shift || true
ARGS=()
AGAINST=
while [ $# -gt 0 ]; do
    case $1 in
        --against) AGAINST=$2; shift 2 ;;
        *) ARGS+=("$1"); shift ;;
    esac
done

"$ROOT/scripts/build.sh" "$BUILD" >&2
if [ -n "$AGAINST" ]; then
    EARLIER=$(mktemp -d "${TMPDIR:-/tmp}/bench-earlier.XXXXXX")
    remove_earlier() {
        git -C "$ROOT" worktree remove --force "$EARLIER/src" >/dev/null 2>&1
        rm -rf "$EARLIER"
    }
    trap remove_earlier EXIT
    git -C "$ROOT" worktree add --detach "$EARLIER/src" "$AGAINST" >&2
    "$EARLIER/src/scripts/build.sh" "$EARLIER/build" >&2
    ARGS+=(--against-build "$EARLIER/build" --against "$AGAINST")
fi
DEPS=$("$ROOT/scripts/build-deps.sh" 2>/dev/null | tail -1)
BUILD=$(cd "$BUILD" && pwd)
# Its closing start of Wine's services may report a failure that does not
# matter here.
set +e
source "$ROOT/scripts/wine-env.sh" "$BUILD"
set -e
# wine-env.sh's trap replaced the one above: this one does both.
if [ -n "$AGAINST" ]; then
    trap 'remove_earlier; wine_env_cleanup' EXIT
fi

# A prefix of the benchmark's own, new on every run.
export WINEPREFIX=$BUILD/wine/bench
setup_wine_fresh_prefix "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true

/usr/bin/python3 "$ROOT/bench/package_bench.py" --build "$BUILD" --deps "$DEPS" ${ARGS[@]+"${ARGS[@]}"}
