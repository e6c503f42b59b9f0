#!/bin/bash
# Runs a Windows test program under Wine for ctest.  Wine may start
# background processes (the desktop window, services) that inherit the
# standard handles and live on; they get a file here, not ctest's pipe, so
# that ctest sees the test end when the program ends.
#
# With SETUP_UNIT_PREFIX set, the program runs in a prefix of its own, made
# afresh from the run's template, on an X display of its own: test programs
# running side by side share no registry, no user folders and no screen (a
# window of one neither covers another's nor meets it in the X server), and
# a run starts from none of an earlier run's leftovers.
xvfb_pid=
if [ -n "${SETUP_UNIT_PREFIX:-}" ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/../scripts/wine-prefix.sh"
    setup_wine_fresh_prefix "$SETUP_UNIT_PREFIX"
    export WINEPREFIX=$SETUP_UNIT_PREFIX
    display_fd=$(mktemp)
    Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_fd" </dev/null >/dev/null 2>&1 &
    xvfb_pid=$!
    # Xvfb writes its number once it takes clients (or dies without one).
    while [ ! -s "$display_fd" ] && kill -0 "$xvfb_pid" 2>/dev/null; do sleep 0.1; done
    display=$(head -n 1 "$display_fd")
    rm -f "$display_fd"
    [ -n "$display" ] && export DISPLAY=:$display
fi
out=$(mktemp)
wine "$@" </dev/null >"$out" 2>&1
rc=$?
if [ -n "${SETUP_UNIT_PREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 </dev/null
    kill "$xvfb_pid" 2>/dev/null
fi
cat "$out"
rm -f "$out"
exit $rc
