# Sourced by the build, test and demo scripts: a Wine prefix of the build
# folder's own, an Xvfb display, and an environment in which no report of
# setup.exe can leave the machine.
#
#   source scripts/wine-env.sh <build-dir>
#
# The prefix is made once per Wine version into the dependency cache (wineboot
# takes a while) and copied into <build-dir>/wine; HOME points at the build
# folder too, so nothing is written into the real home.

_wine_build=$(cd "${1:?build dir}" && pwd)
_wine_cache=${SETUP_DEPS_CACHE:-$HOME/.cache/setup-deps}
export SETUP_DEPS_CACHE=$_wine_cache

export WINEARCH=win64
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES="winemenubuilder.exe=d;mscoree=d;mshtml=d"
export HOME=$_wine_build/winehome
export WINEPREFIX=$_wine_build/wine/prefix
# Reports go to a loopback address of the harness; tests that play the
# services point this at their own proxy.
export https_proxy=${SETUP_TEST_PROXY:-http://127.0.0.1:9}
export http_proxy=$https_proxy
unset no_proxy NO_PROXY
mkdir -p "$HOME"

source "$(dirname "${BASH_SOURCE[0]}")/wine-prefix.sh"

if [ ! -d "$WINEPREFIX/drive_c" ]; then
    setup_wine_fresh_prefix "$WINEPREFIX"
fi

# Ends what this file started: the display and the prefix's wineserver. A
# script that sets an EXIT trap of its own calls it from there.
_wine_xvfb_pid=
wine_env_cleanup() {
    [ -n "$_wine_xvfb_pid" ] && kill "$_wine_xvfb_pid" 2>/dev/null || true
    wineserver -k 2>/dev/null || true
}

# One Xvfb display for the whole run. Xvfb picks a free number itself and
# says it once it accepts clients, so runs started side by side never share
# (and end) one display.
if [ -z "${SETUP_XVFB_STARTED:-}" ]; then
    _wine_xvfb_fd=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$_wine_xvfb_fd" >/dev/null 2>&1 &
    _wine_xvfb_pid=$!
    trap wine_env_cleanup EXIT
    for _i in $(seq 100); do [ -s "$_wine_xvfb_fd" ] && break; sleep 0.1; done
    _wine_xvfb_n=$(head -n 1 "$_wine_xvfb_fd")
    rm -f "$_wine_xvfb_fd"
    if [ -n "$_wine_xvfb_n" ]; then
        export DISPLAY=:$_wine_xvfb_n SETUP_XVFB_STARTED=1 SETUP_XVFB_PID=$_wine_xvfb_pid
    else
        echo "wine-env.sh: Xvfb did not start" >&2
    fi
fi

# The wineserver and Wine's background services must not inherit a pipe of a
# caller that waits for its end (ctest would hang).
wineserver -p >/dev/null 2>&1 </dev/null || true
wine cmd /c exit >/dev/null 2>&1 </dev/null || true
