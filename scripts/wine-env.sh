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

_wine_template() {
    local ver tpl tmp
    ver=$(wine --version | tr -c 'A-Za-z0-9.\n-' '_')
    tpl=$_wine_cache/wineprefix-$ver-win10
    if [ ! -f "$tpl/.done" ]; then
        echo "[wine] creating a Windows 10 prefix for $ver" >&2
        tmp=$(mktemp -d)
        (
            export WINEPREFIX=$tmp/prefix HOME=$tmp/home
            mkdir -p "$HOME"
            wineboot -i >/dev/null 2>&1
            wine winecfg -v win10 >/dev/null 2>&1
            wineserver -w
            # A new prefix links the user's folders to $HOME: make them real
            # folders so that every copy of the prefix is self-contained.
            local d
            for d in "$WINEPREFIX"/drive_c/users/*/*; do
                if [ -L "$d" ]; then rm -f "$d"; mkdir -p "$d"; fi
            done
        )
        rm -rf "$tpl"; mkdir -p "$_wine_cache"
        mv "$tmp/prefix" "$tpl" && touch "$tpl/.done"
        rm -rf "$tmp"
    fi
    echo "$tpl"
}

# Makes a fresh prefix from the template: setup_wine_fresh_prefix <dir>.
# The template's files are hard-linked (the system folders are large and only
# read); the registry files, which Wine rewrites, are copied.
setup_wine_fresh_prefix() {
    local dir=$1 tpl
    tpl=$(_wine_template)
    rm -rf "$dir"; mkdir -p "$(dirname "$dir")"
    cp -al "$tpl" "$dir"
    rm -f "$dir/.done" "$dir"/*.reg
    cp "$tpl"/*.reg "$dir/"
    # The user's folders are written by tests: real copies, not links.
    rm -rf "$dir/drive_c/users"; cp -a "$tpl/drive_c/users" "$dir/drive_c/users"
}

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
