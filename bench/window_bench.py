#!/usr/bin/python3
"""Speed and CPU of the main window under Wine.

  (a) start to painted: from starting setup.exe (interactive install) to the
      welcome page's product picture on the screen (its orange pixels, not
      merely a window), side by side with a plain Wine program that only
      paints its window (tests/e2e/tools/plain_window.cpp) and with Wine's
      own 32-bit notepad (which loads the same shell libraries; painted when
      the same client pixel shows its white edit area), each started the
      same way ("wine <program>") in the same prefix on the same display and
      watched by the same watcher; the three take turns in every round,
      median of --repeat runs each.  Goals: setup.exe within 0.5 s, and
      within 1.3 x notepad.
  (b) interactive vs very silent install of the package benchmark's
      reference tree (about 120 MB, bench/package_bench.py): the install
      button clicked on the welcome page against "/very_silent", both timed
      over their package step (from the step's start to the last file on
      disk).  Goal: the interactive run <= 1.1 x the silent one.
  (c) CPU as a share of one core, of the setup process and of the X server
      that receives its pictures: on the welcome page while the countdown
      runs, and on the installing page alone (a package that fails at once
      leaves the page animating behind the failure box while the install
      worker waits on it); and of the setup process over the package step of
      both runs in (b).

A watcher (window_probe.exe watch, started before the program) reports the
moment the window shows and the moment its pixel is painted.

Run through bench/run_window_bench.sh, which builds and sets up Wine.
--painted-only runs (a) alone.
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[1]
sys.path.insert(0, str(ROOT / "bench"))
sys.path.insert(0, str(ROOT / "tests" / "e2e"))

import package_bench  # noqa: E402

GOAL_PAINTED_S = 0.5
GOAL_NOTEPAD_RATIO = 1.3
GOAL_INTERACTIVE_RATIO = 1.1
PAGE_SAMPLE_S = 5.0
INSTALL_BUTTON_CENTRE = (311, 374)
PICTURE_PIXEL = (311, 100)     # the product picture of the welcome page
ORANGE_RGB = "f18f04"
PLAIN_RGB = "2a6fb4"
NOTEPAD = "C:\\windows\\syswow64\\notepad.exe"   # 32-bit, as setup.exe
NOTEPAD_TITLE = "Untitled - Notepad"
NOTEPAD_RGB = "ffffff"          # its empty edit area
SILENT_FOLDER = "C:\\bench-window\\silent"
UNINSTALL_ENTRY = r"HKLM\SOFTWARE\Microsoft\Windows\CurrentVersion\Uninstall\Rillvane Dazad"


def watcher(env, probe, title, rgb):
    """window_probe.exe watch, started and ready: reading its lines tells
    when the window shows and when it is painted."""
    x, y = PICTURE_PIXEL
    proc = subprocess.Popen(["wine", str(probe), "watch", title, str(x), str(y), rgb, "2", "60000"], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    assert proc.stdout.readline().strip() == "ready", "the watcher did not start"
    return proc


def start_to_painted(env, probe, cmd, title, rgb):
    """Seconds from starting cmd to its window shown and to its pixel painted,
    and the started process."""
    watch = watcher(env, probe, title, rgb)
    began = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    marks = {}
    for line in watch.stdout:
        marks[line.strip()] = time.monotonic() - began
    watch.wait()
    return marks.get("shown"), marks.get("painted"), proc


def cpu_seconds(pid):
    """User and system CPU seconds of a process (all its threads)."""
    fields = Path(f"/proc/{pid}/stat").read_text().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


def x_server_pid():
    """The pid of the X server of DISPLAY (the one scripts/wine-env.sh
    started, or the one its lock file names), or None."""
    if os.environ.get("SETUP_XVFB_PID"):
        return int(os.environ["SETUP_XVFB_PID"])
    display = os.environ.get("DISPLAY", "").lstrip(":").split(".")[0]
    try:
        return int(Path(f"/tmp/.X{display}-lock").read_text().strip())
    except (OSError, ValueError):
        return None


def cpu_shares(pids, seconds):
    """Each process's CPU over the next seconds, as a share of one core."""
    before = [cpu_seconds(pid) for pid in pids]
    began = time.monotonic()
    time.sleep(seconds)
    wall = time.monotonic() - began
    return [(cpu_seconds(pid) - b) / wall for pid, b in zip(pids, before)]


def setup_pid(prefix, name):
    from window_support import unix_pids
    for _ in range(100):
        pids = unix_pids(prefix, name)
        if pids:
            return pids[0]
        time.sleep(0.05)
    raise RuntimeError(f"no process of {name}")


def end(prefix, name, proc):
    from window_support import unix_pids
    for pid in unix_pids(prefix, name):
        os.kill(pid, 9)
    proc.wait(timeout=60)


def median(values):
    values = [v for v in values if v is not None]
    return statistics.median(values) if values else None


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", required=True, type=Path)
    parser.add_argument("--work", type=Path, help="work folder (default: <build>/bench)")
    parser.add_argument("--repeat", type=int, default=5)
    parser.add_argument("--install-repeat", type=int, default=2)
    parser.add_argument("--painted-only", action="store_true", help="run (a) start to painted alone")
    args = parser.parse_args(argv)

    from conftest import WinePrefix, wait_for
    from flows_support import default_install_dir
    from entry_support import list_windows
    from window_support import click_at, main_window

    build = args.build.resolve()
    work = (args.work or build / "bench").resolve()
    work.mkdir(parents=True, exist_ok=True)
    prefix = WinePrefix(Path(os.environ["WINEPREFIX"]))
    env = dict(prefix.env)
    probe = build / "test-tools" / "window_probe.exe"
    plain = build / "test-tools" / "plain_window.exe"
    setup_copy = prefix.drive_c / "bench-window" / "setup.exe"
    setup_copy.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy2(build / "setup.exe", setup_copy)
    title = "Rillvane Dazad Installer"

    # (a) start to painted; the first run of each pays for Wine's caches.
    print("start to painted ...", flush=True)
    names = ("setup.exe", "notepad", "plain window")
    runs = {name: [] for name in names}
    shown_runs = {name: [] for name in names}
    x_server = x_server_pid()
    assert x_server, "no X server found for DISPLAY"
    welcome_cpu = None
    for round_no in range(args.repeat + 1):
        shown, painted, proc = start_to_painted(env, probe, ["wine", str(plain), PLAIN_RGB, "3000"], "Plain Window",
                                                PLAIN_RGB)
        proc.wait(timeout=60)
        if round_no:
            runs["plain window"].append(painted)
            shown_runs["plain window"].append(shown)
        shown, painted, proc = start_to_painted(env, probe, ["wine", NOTEPAD], NOTEPAD_TITLE, NOTEPAD_RGB)
        end(prefix, "notepad.exe", proc)
        if round_no:
            runs["notepad"].append(painted)
            shown_runs["notepad"].append(shown)
        shown, painted, proc = start_to_painted(env, probe, ["wine", str(setup_copy), "/install"], title, ORANGE_RGB)
        if round_no:
            runs["setup.exe"].append(painted)
            shown_runs["setup.exe"].append(shown)
        if round_no == 1 and not args.painted_only:
            # (c) the welcome page while the countdown runs.
            time.sleep(1.0)
            welcome_cpu = cpu_shares([setup_pid(prefix, "bench-window/setup.exe"), x_server], PAGE_SAMPLE_S)
        end(prefix, "bench-window/setup.exe", proc)
        if round_no:
            print(f"  round {round_no}: " + "  ".join(f"{name} {runs[name][-1] or float('nan'):.3f}" for name in names),
                  flush=True)

    def report_painted():
        print(f"(a) start to painted, median of {args.repeat} (seconds)")
        print(f"{'':24}{'shown':>9}{'painted':>9}")
        for name in names:
            print(f"{name:24}{median(shown_runs[name]):9.3f}{median(runs[name]):9.3f}")
        ratios = [s / n for s, n in zip(runs["setup.exe"], runs["notepad"]) if s and n]
        print(f"{'setup.exe / notepad':24}{'':9}{median(runs['setup.exe']) / median(runs['notepad']):9.2f}"
              f"   (median of the rounds' own ratios {median(ratios):.2f})")
        return median(runs["setup.exe"]), median(runs["setup.exe"]) / median(runs["notepad"])

    if args.painted_only:
        print()
        setup_painted, notepad_ratio = report_painted()
        print()
        for text, ok in ((f"setup.exe start to painted <= {GOAL_PAINTED_S} s", setup_painted <= GOAL_PAINTED_S),
                         (f"setup.exe start to painted <= {GOAL_NOTEPAD_RATIO} x notepad",
                          notepad_ratio <= GOAL_NOTEPAD_RATIO)):
            print(f"{'met    ' if ok else 'NOT met'} {text}")
        return 0

    # (c) the installing page alone: a package that fails at once leaves the
    # page animating behind the failure box while the worker waits on it.
    print("installing page ...", flush=True)
    broken = prefix.drive_c / "bench-window" / "broken-setup.exe"
    subprocess.run([sys.executable, str(ROOT / "tools" / "pack_setup.py"), "--stub", str(build / "setup.exe"),
                    "--source", str(ROOT / "tools" / "demo-addon"), "--out", str(broken),
                    "--broken", "garbage-payload"], check=True)
    proc = subprocess.Popen(["wine", str(broken), "/install"], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    window = main_window(prefix, timeout=60)
    assert window, "no install window"
    click_at(prefix, window, *INSTALL_BUTTON_CENTRE)
    assert wait_for(lambda: any(w.title == "ERROR" for w in list_windows(prefix)), timeout=120), "no failure box"
    time.sleep(1.0)
    installing_cpu = cpu_shares([setup_pid(prefix, "broken-setup.exe"), x_server], PAGE_SAMPLE_S)
    end(prefix, "broken-setup.exe", proc)

    # (b) interactive against very silent, over the package step.
    tree = work / "tree"
    print("reference tree ...", flush=True)
    package_bench.make_tree(tree)
    expected = package_bench.tree_stats(tree)
    setup_file = prefix.drive_c / "bench-window" / "bench-setup.exe"
    print("packing ...", flush=True)
    subprocess.run([sys.executable, str(ROOT / "tools" / "pack_setup.py"), "--stub", str(build / "setup.exe"),
                    "--source", str(tree), "--out", str(setup_file)], check=True)
    payload = work / "window-payload.7z"
    package_bench.extract_payload(setup_file, payload)
    last = package_bench.last_written(payload, tree)

    def package_step(interactive):
        """(seconds, CPU share) of one install's package step."""
        folder = default_install_dir(prefix) if interactive else prefix.unix_path(SILENT_FOLDER)
        shutil.rmtree(folder, ignore_errors=True)
        prefix.reg_delete(UNINSTALL_ENTRY)
        cmd = ["wine", str(setup_file), "/install"]
        if not interactive:
            cmd += ["/very_silent", "/install_path" + SILENT_FOLDER]
        proc = subprocess.Popen(cmd, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        pid = setup_pid(prefix, "bench-setup.exe")
        if interactive:
            window = main_window(prefix, timeout=60)
            assert window, "no install window"
            click_at(prefix, window, *INSTALL_BUTTON_CENTRE)
        # The install worker makes InstallerTemp just before its package step.
        assert wait_for(lambda: (folder / "InstallerTemp").exists(), timeout=120, step=0.01)
        began, cpu_began = time.monotonic(), cpu_seconds(pid)
        assert wait_for(package_bench.extraction_finished(folder, last, tree), timeout=600, step=0.02)
        seconds = time.monotonic() - began
        share = (cpu_seconds(pid) - cpu_began) / seconds
        assert package_bench.tree_stats(folder) == expected
        if interactive:
            end(prefix, "bench-setup.exe", proc)
        else:
            proc.wait(timeout=300)
        shutil.rmtree(folder, ignore_errors=True)
        return seconds, share

    steps = {"very silent": [], "interactive": []}
    cpu = {"very silent": [], "interactive": []}
    for round_no in range(args.install_repeat):
        print(f"install round {round_no + 1} of {args.install_repeat} ...", flush=True)
        for name in steps:
            seconds, share = package_step(name == "interactive")
            steps[name].append(seconds)
            cpu[name].append(share)

    # -- report -------------------------------------------------------------------
    print()
    setup_painted, notepad_ratio = report_painted()
    print(f"(b) package step of the reference tree ({expected[0]} files, {expected[1] / 1e6:.1f} MB), "
          f"median of {args.install_repeat} (seconds)")
    for name in ("very silent", "interactive"):
        print(f"{name:24}{median(steps[name]):9.2f}")
    ratio = median(steps["interactive"]) / median(steps["very silent"])
    print(f"{'interactive / silent':24}{ratio:9.2f}")
    print("(c) CPU as a share of one core: the setup process and the X server (which receives its pictures)")
    print(f"{'':24}{'setup':>9}{'X':>9}")
    for name, (own, x) in (("welcome page (countdown)", welcome_cpu), ("installing page", installing_cpu)):
        print(f"{name:24}{own:9.3f}{x:9.3f}")
    for name in ("very silent", "interactive"):
        print(f"{name + ' package step':24}{median(cpu[name]):9.3f}")
    print()
    checks = [
        (f"setup.exe start to painted <= {GOAL_PAINTED_S} s", setup_painted <= GOAL_PAINTED_S),
        (f"setup.exe start to painted <= {GOAL_NOTEPAD_RATIO} x notepad", notepad_ratio <= GOAL_NOTEPAD_RATIO),
        (f"interactive package step <= {GOAL_INTERACTIVE_RATIO} x very silent", ratio <= GOAL_INTERACTIVE_RATIO),
    ]
    for text, ok in checks:
        print(f"{'met    ' if ok else 'NOT met'} {text}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
