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
# a run starts from none of an earlier run's leftovers.  Its display and its
# wineserver end with it, however it ends; a display that cannot start fails
# the run, as running on the shared one would lose that isolation.
out=$(mktemp)
cat_output() {
    cat "$out"
    rm -f "$out"
}

if [ -z "${SETUP_UNIT_PREFIX:-}" ]; then
    wine "$@" </dev/null >"$out" 2>&1
    rc=$?
    cat_output
    exit $rc
fi

source "$(dirname "${BASH_SOURCE[0]}")/../scripts/wine-prefix.sh"
setup_wine_fresh_prefix "$SETUP_UNIT_PREFIX"
export WINEPREFIX=$SETUP_UNIT_PREFIX

# The prefix's wineserver (and with it every Wine process of the prefix) and
# the display: end_started <Xvfb pid>.
end_started() {
    wineserver -k >/dev/null 2>&1 </dev/null
    [ -n "$1" ] && kill "$1" 2>/dev/null
}

# ctest ends a program at its time-out with SIGKILL, which no trap sees: a
# watcher outside this script ends what it started once the script is gone.
# It learns the display's process through the pipe and reads end of file
# when the script ends, however; "done" says the script cleaned up itself.
# Started programs get no copy of the pipe, or they would keep it open.
exec {watch}> >(
    exec >/dev/null 2>&1
    xvfb=
    while read -r line; do
        case $line in
            done) exit 0 ;;
            xvfb\ *) xvfb=${line#xvfb } ;;
        esac
    done
    end_started "$xvfb"
)

xvfb_pid=
finish() {
    end_started "$xvfb_pid"
    [ -f "$out" ] && cat_output
    echo done >&"$watch"
}
trap finish EXIT
trap 'exit 143' TERM
trap 'exit 130' INT

display_fd=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_fd" </dev/null >/dev/null 2>&1 {watch}>&- &
xvfb_pid=$!
echo "xvfb $xvfb_pid" >&"$watch"
# Xvfb writes its number once it takes clients (or dies without one).
while [ ! -s "$display_fd" ] && kill -0 "$xvfb_pid" 2>/dev/null; do sleep 0.1; done
display=$(head -n 1 "$display_fd")
rm -f "$display_fd"
if [ -z "$display" ]; then
    echo "wine-run.sh: the program's own X display (Xvfb) did not start; not running $1" >&2
    exit 1
fi
export DISPLAY=:$display

# In the background, so that a TERM or INT is handled while it runs.
wine "$@" </dev/null >"$out" 2>&1 {watch}>&- &
wait $!
