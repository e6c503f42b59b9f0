"""Helpers of the launch, finish page and shortcut tests: the test variant of
setup.exe (a product with a main executable, a finish page and shortcuts),
the command-line recorder that stands in for the product, a recording
browser, a hold of the finish page, a reader of shell links and a run that
the test steers while it goes on."""
import subprocess
import tempfile
import threading
from pathlib import Path

from conftest import BUILD_DIR, RUN_BOUND_S, wait_for
from flows_support import run_setup

TEST_TOOLS = BUILD_DIR / "test-tools"
SETUP_VARIANT = TEST_TOOLS / "setup_variant.exe"
LAUNCH_RECORDER = TEST_TOOLS / "launch_recorder.exe"
LINK_PROBE = TEST_TOOLS / "link_probe.exe"

# What the launch variant's configuration names (tests/e2e/tools/setup_variant.cpp).
RECORDER_NAME = "launch_recorder.exe"
THANKS_URL = "https://pages.tarnix.example/thanks.htm?ver="
WINE_BROWSER_KEY = r"HKCU\Software\Wine\WineBrowser"


def recorded_command_lines(folder):
    """The command lines the recorder in folder was started with."""
    record = Path(folder) / (RECORDER_NAME + ".cmdline.txt")
    if not record.exists():
        return []
    return record.read_text(encoding="utf-8").splitlines()


class RecordingBrowser:
    """Makes Wine hand every web address it opens to a script that writes
    the address into a file, one line each."""

    def __init__(self, prefix, folder):
        self.prefix = prefix
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        self.record = folder / "opened.txt"
        self.script = folder / "record-browser.sh"
        self.script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{self.record}'\n")
        self.script.chmod(0o755)
        prefix.reg_add(WINE_BROWSER_KEY, "Browsers", str(self.script))

    def opened(self):
        return self.record.read_text().splitlines() if self.record.exists() else []

    def wait_opened(self, count=1, timeout=RUN_BOUND_S):
        return wait_for(lambda: len(self.opened()) >= count, timeout=timeout) and self.opened()


class FinishPageHold:
    """Makes the test variant wait before it builds its finish page's
    address until the test releases it (see setup_variant.cpp): the page
    then carries what the run had learnt by the release."""

    def __init__(self, prefix, folder):
        folder = Path(folder)
        folder.mkdir(parents=True, exist_ok=True)
        self.release_file = folder / "finish-page.release"
        self.waiting_file = folder / "finish-page.release.waiting"
        # A release left by an earlier run would let this one go at once.
        for left in (self.release_file, self.waiting_file):
            left.unlink(missing_ok=True)
        self.env = {"SETUP_HOLD_FINISH_PAGE": prefix.to_win(self.release_file)}

    def reached(self):
        """True once the run waits at the finish page."""
        return self.waiting_file.exists()

    def release(self):
        self.release_file.touch()


def run_setup_steering(prefix, exe, args, steer, env=None, timeout=RUN_BOUND_S):
    """Runs setup with args while steer() runs in this thread; returns
    (CompletedProcess, seconds) once both have ended.  steer must let go of
    whatever it holds even when it fails, so that the run can end."""
    outcome = {}

    def run():
        try:
            outcome["run"] = run_setup(prefix, exe, args, timeout=timeout, env=env)
        except BaseException as error:  # handed to the test's thread
            outcome["error"] = error

    runner = threading.Thread(target=run, daemon=True)
    runner.start()
    try:
        steer()
    finally:
        runner.join(timeout + 30)
    if "error" in outcome:
        raise outcome["error"]
    assert "run" in outcome, "the run did not end"
    return outcome["run"]


def read_link(prefix, folder, relative):
    """{"target", "arguments", "workdir", "description"} of the link
    <folder>\\<relative> (folder: desktop, programs, common_programs,
    quick_launch), or None when there is no such link."""
    with tempfile.TemporaryFile() as out:
        code = subprocess.run(["wine", str(LINK_PROBE), folder, relative], env=prefix.env,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL,
                              timeout=RUN_BOUND_S).returncode
        out.seek(0)
        text = out.read().decode("utf-8", errors="replace")
    assert code == 0, f"link_probe {folder} {relative} exited {code}: {text}"
    fields = dict(line.split("=", 1) for line in text.splitlines() if "=" in line)
    if fields.get("exists") != "1":
        return None
    return {key: fields.get(key, "") for key in ("target", "arguments", "workdir", "description")}
