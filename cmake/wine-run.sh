#!/bin/bash
# Runs a Windows test program under Wine for ctest.  Wine may start
# background processes (the desktop window, services) that inherit the
# standard handles and live on; they get a file here, not ctest's pipe, so
# that ctest sees the test end when the program ends.
out=$(mktemp)
wine "$@" </dev/null >"$out" 2>&1
rc=$?
cat "$out"
rm -f "$out"
exit $rc
