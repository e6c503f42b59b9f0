#!/usr/bin/python3
"""The window part of scripts/demo.sh: starts an interactive install, leaves
the window alone so that its countdown starts the install, keeps a PNG of
each page it passes and closes the finished page with its close button.

    demo_window.py <setup.exe> <work folder>

The package is thousands of small files (the demo add-on would pass the
installing page too fast to see), packed into <work folder>.

Runs in the prefix of WINEPREFIX (scripts/wine-env.sh and SETUP_BUILD_DIR
set); the PNGs go to <build>/screenshots/demo/, one path per line on stdout.
Exit code 0 when the run reached its finished page and ended.
"""
import os
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from conftest import WinePrefix, wait_for  # noqa: E402
from entry_support import start, wait_exit  # noqa: E402
from flows_support import pack_setup  # noqa: E402
from window_support import (FINISHED, INSTALLING_FULL, INSTALLING_HALF, INSTALLING_START,  # noqa: E402
                            STATUS_LINE_TEXT, WELCOME, WHITE, Probe, Screenshots, capture, click_at, main_window,
                            make_slow_tree)

CLOSE_BUTTON_CENTRE = (608, 10)
COUNTDOWN_TEXT = Probe("countdown text", STATUS_LINE_TEXT, WHITE, tolerance=0)


def main(argv):
    prefix = WinePrefix(Path(os.environ["WINEPREFIX"]))
    shots = Screenshots("demo")
    for old in shots.folder.glob("*.png"):
        old.unlink()
    work = Path(argv[2])
    tree = work / "window-tree"
    if not tree.exists():
        make_slow_tree(tree)
    package = pack_setup(argv[1], prefix.drive_c / "RillvaneDazadWindowSetup.exe", source=tree,
                         seven_zip_options=["-mx=1"])
    proc = start(prefix, [package, "/install"])
    window = main_window(prefix)
    if not window:
        print("no install window appeared", file=sys.stderr)
        return 1
    shown = time.monotonic()

    def keep(page, shot):
        print(shots.keep(shot, page), flush=True)

    keep("1-welcome", capture(prefix, window, WELCOME[0], wait_s=30)[0])
    counting = {}

    def countdown_shown():
        counting["shot"] = capture(prefix, window)[0]
        return COUNTDOWN_TEXT.holds(counting["shot"])
    if wait_for(countdown_shown, timeout=10, step=0.5):
        keep("2-countdown", counting["shot"])
    installing = (("3-installing-start", INSTALLING_START), ("4-installing-half", INSTALLING_HALF),
                  ("5-installing-full", INSTALLING_FULL))
    for page, probes in installing:
        shot, seen = capture(prefix, window, probes[0], wait_s=60)
        if seen:
            keep(page, shot)
        if page == "3-installing-start":
            print(f"the install started {time.monotonic() - shown:.0f} s after the window appeared", file=sys.stderr)
    shot, seen = capture(prefix, window, FINISHED[0], wait_s=120)
    keep("6-finished", shot)
    if not seen:
        print("the finished page did not show", file=sys.stderr)
        return 1
    click_at(prefix, window, *CLOSE_BUTTON_CENTRE)
    return 0 if wait_exit(proc, timeout=150) == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
