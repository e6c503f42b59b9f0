#!/bin/bash
# The main job: builds setup.exe, packs the demo add-on (tools/demo-addon) into
# a setup file, installs it silently under Wine, shows where the files, the log
# and the uninstall entry went, then uninstalls it the way Windows does (the
# installed uninstaller started without a mode relaunches itself from a
# fresh folder below the Windows temporary folder).
# Both runs report to the loopback statistics service of the tests, whose
# received reports are shown.
#
# Usage: scripts/demo.sh [build-dir]
set -euo pipefail
trap 'echo "demo.sh: failed at line $LINENO" >&2' ERR
ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=${1:-$ROOT/build}

"$ROOT/scripts/build.sh" "$BUILD" >/dev/null
# Wine takes only an absolute prefix path.
BUILD=$(cd "$BUILD" && pwd)
source "$ROOT/scripts/wine-env.sh" "$BUILD"
PY=/usr/bin/python3

# A prefix of the demo's own, new on every run.
export WINEPREFIX=$BUILD/wine/demo
setup_wine_fresh_prefix "$WINEPREFIX"
wineserver -p >/dev/null 2>&1 </dev/null
wine cmd /c exit >/dev/null 2>&1 </dev/null
USER_DIR=$(ls -d "$WINEPREFIX"/drive_c/users/*/ | grep -v -i public | head -1)

DEMO=$BUILD/demo
rm -rf "$DEMO"; mkdir -p "$DEMO"
SETUP_FILE=$DEMO/RillvaneDazadSetup.exe
"$PY" "$ROOT/tools/pack_setup.py" --stub "$BUILD/setup.exe" --source "$ROOT/tools/demo-addon" \
    --out "$SETUP_FILE" --product-name "Rillvane Dazad" --folder-name "Rillvane Dazad" \
    --version 1.0.7.2 --date 2026-12-12 --web-address "https://www.tarnix.example/" >/dev/null
cp "$SETUP_FILE" "$WINEPREFIX/drive_c/RillvaneDazadSetup.exe"

INSTALL_WIN='C:\Program Files (x86)\Tarnix\Rillvane Demo'
INSTALL_UNIX="$WINEPREFIX/drive_c/Program Files (x86)/Tarnix/Rillvane Demo"
UNINSTALL_KEY='HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Rillvane Dazad'

section() { printf '\n== %s\n' "$*"; }

# Whether a program of the demo's setup runs in the prefix: the uninstaller
# relaunches itself, so the started process alone does not tell.  (The
# prefix's wineserver persists, so "wineserver -w" would not return.)
setup_running() {
    local p
    for p in $(pgrep -f -i 'RillvaneDazadSetup\.exe|uninstall\.exe' 2>/dev/null); do
        # The process may be gone by now: its environment with it.
        if { tr '\0' '\n' < "/proc/$p/environ"; } 2>/dev/null | grep -qx "WINEPREFIX=$WINEPREFIX"; then
            return 0
        fi
    done
    return 1
}

# Waits (at most two minutes) until no program of the demo's setup runs.
wait_for_setup() {
    local i
    for i in $(seq 600); do
        setup_running || return 0
        sleep 0.2
    done
    echo "setup still running after two minutes" >&2
    return 1
}

# The statistics and profile service of the end-to-end tests on a loopback
# port: the prefix trusts its root certificate (TLS stays verified) and the
# setup reaches it through the proxy variable only.
STATS=$DEMO/stats
"$PY" "$ROOT/scripts/demo_stats.py" serve "$STATS" &
STATS_PID=$!
trap 'kill "$STATS_PID" 2>/dev/null || true; wine_env_cleanup' EXIT
for _ in $(seq 100); do [ -s "$STATS/proxy" ] && break; sleep 0.1; done
cp "$STATS/root.der" "$WINEPREFIX/drive_c/demo-root.der"
wine "$BUILD/test-tools/cert_tool.exe" add 'C:\demo-root.der' </dev/null >/dev/null 2>&1
https_proxy=$(cat "$STATS/proxy"); http_proxy=$https_proxy
export https_proxy http_proxy

seconds_since() { awk -v s="$1" -v e="$(date +%s.%N)" 'BEGIN { printf "%.1f", e - s }'; }

# Runs a setup command and prints two times: when its work was done (the
# log gained a line matching $1) and when its last process ended.
timed_run() {
    local done_line=$1; shift
    local log offset start done_at="" i pid
    log=$(find "$USER_DIR/Documents" -name install.log 2>/dev/null | head -1)
    offset=$(stat -c %s "$log" 2>/dev/null || echo 0)
    start=$(date +%s.%N)
    "$@" </dev/null >/dev/null 2>&1 &
    pid=$!
    for i in $(seq 1200); do
        log=$(find "$USER_DIR/Documents" -name install.log 2>/dev/null | head -1)
        if [ -z "$done_at" ] && [ -n "$log" ] && tail -c +"$((offset + 1))" "$log" | grep -qE "$done_line"; then
            done_at=$(seconds_since "$start")
        fi
        if ! kill -0 "$pid" 2>/dev/null && ! setup_running; then break; fi
        sleep 0.1
    done
    wait "$pid" || true
    printf 'work done after %s s, process ended after %s s\n' "${done_at:-?}" "$(seconds_since "$start")"
}

section "Installing (silent): setup.exe /install /very_silent /install_path$INSTALL_WIN"
timed_run 'Finish\(AfterInstall\)|Install File FAILED' wine 'C:\RillvaneDazadSetup.exe' /install /very_silent "/install_path$INSTALL_WIN"

section "Reports the statistics service received for the install"
"$PY" "$ROOT/scripts/demo_stats.py" show "$STATS" install

section "Installed files in $INSTALL_WIN ($INSTALL_UNIX)"
if [ -d "$INSTALL_UNIX" ]; then
    (cd "$INSTALL_UNIX" && find . -type f | sort | while read -r f; do
        printf '  %-45s %8d bytes  %s\n' "$f" "$(stat -c %s "$f")" \
            "$(cmp -s "$f" "$ROOT/tools/demo-addon/$f" && echo same-as-source || echo DIFFERS)"
    done)
else
    echo "  (no install folder)"
fi

section "Uninstall entry $UNINSTALL_KEY (32-bit view)"
wine reg query "$UNINSTALL_KEY" /reg:32 2>/dev/null | tr -d '\r' | sed -n 's/^    /  /p' || echo "  (absent)"

LOG=$(find "$USER_DIR/Documents" -name install.log 2>/dev/null | head -1)
section "Log: ${LOG:-(none)}"
[ -n "$LOG" ] && tr -d '\r' < "$LOG" | sed 's/^/  /'

section "Uninstalling the way Windows does: uninstall.exe in the install folder, started without a mode"
if [ -d "$INSTALL_UNIX" ]; then
    # This product's install writes no uninstaller; the installed one would
    # be the setup program with its package header beside it.
    cp "$BUILD/setup.exe" "$INSTALL_UNIX/uninstall.exe"
    "$PY" "$ROOT/tools/pack_setup.py" --stub "$BUILD/setup.exe" --source "$ROOT/tools/demo-addon" \
        --out "$DEMO/header-source.exe" --product-name "Rillvane Dazad" --folder-name "Rillvane Dazad" \
        --version 1.0.7.2 --date 2026-12-12 --web-address "https://www.tarnix.example/" \
        --header-copy "$INSTALL_UNIX/uninstall.exe.bin" >/dev/null
    timed_run 'Uninstall work (SUCCEE|FAILED)' wine "$INSTALL_WIN\\uninstall.exe" /very_silent
    wait_for_setup
fi

section "Reports the statistics service received for the uninstall"
"$PY" "$ROOT/scripts/demo_stats.py" show "$STATS" uninstall

section "After the uninstall"
if [ -d "$INSTALL_UNIX" ]; then
    echo "  install folder still there:"; (cd "$INSTALL_UNIX" && find . | sed 's/^/    /')
else
    echo "  install folder removed"
fi
if wine reg query "$UNINSTALL_KEY" /reg:32 >/dev/null 2>&1; then
    echo "  uninstall entry still there"
else
    echo "  uninstall entry removed"
fi
section "Log after the uninstall: ${LOG:-(none)}"
[ -n "$LOG" ] && tr -d '\r' < "$LOG" | tail -n 25 | sed 's/^/  /'
echo

# -- The window as a person sees it -------------------------------------------
# An interactive install of the same setup file under the Xvfb display: the
# window is left alone until its countdown starts the install; a PNG of each
# page it passes goes to the build folder.
window_demo() {
    section "Installing interactively: the window left alone, its countdown starts the install"
    local shots
    shots=$(SETUP_BUILD_DIR=$BUILD SETUP_SOURCE_DIR=$ROOT \
        "$PY" "$ROOT/scripts/demo_window.py" "$BUILD/setup.exe" "$DEMO") || true
    wait_for_setup
    section "Pages passed (PNG files)"
    if [ -n "$shots" ]; then
        printf '%s\n' "$shots" | sed 's/^/  /'
    else
        echo "  (none)"
    fi
    echo
}
window_demo
