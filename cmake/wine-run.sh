#!/bin/bash
# Runs a Windows test program under Wine for ctest.  Wine may start
# background processes (the desktop window, services) that inherit the
# standard handles and live on; they get a file here, not ctest's pipe, so
# that ctest sees the test end when the program ends.
#
# With SETUP_UNIT_PREFIX set, the program runs in a prefix of its own, made
# afresh from the run's template: test programs running side by side share
# no registry and no user folders, and a run starts from none of an earlier
# run's leftovers.
if [ -n "${SETUP_UNIT_PREFIX:-}" ]; then
    source "$(dirname "${BASH_SOURCE[0]}")/../scripts/wine-prefix.sh"
    setup_wine_fresh_prefix "$SETUP_UNIT_PREFIX"
    export WINEPREFIX=$SETUP_UNIT_PREFIX
fi
out=$(mktemp)
wine "$@" </dev/null >"$out" 2>&1
rc=$?
if [ -n "${SETUP_UNIT_PREFIX:-}" ]; then
    wineserver -k >/dev/null 2>&1 </dev/null
fi
cat "$out"
rm -f "$out"
exit $rc
