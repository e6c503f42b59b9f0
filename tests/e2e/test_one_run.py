"""Two runs of this product at once: one install or uninstall runs on the
machine at a time.  The second run, started while the first is inside its
work, ends with exit code 1 before it writes or deletes anything and logs
why (a run with a window also says so in a box); the first ends with its own
true outcome and files.  The relaunch of an installed uninstaller (started
without a mode switch) only starts its copy: it is not refused, its copy
is."""
import os
import shutil
from dataclasses import dataclass

import pytest

from conftest import wait_for
from entry_support import (BOX_FIRST_BUTTON, WINDOW_TITLE, WM_CLOSE, WM_COMMAND, find_window, list_windows,
                           owned_windows, post, start, wait_exit)
from flows_support import (RUN_BOUND_S, copy_stub, default_install_dir, pack_setup, place_uninstaller, read_log,
                           run_setup, seed_main_product, tree_digests, uninstall_key)

PRODUCT = "Rillvane Dazad"
MAIN_ENTRY = "Rillvane"
REFUSED = "Setup run refused: another install or uninstall of this product is running."
LET_GO = "The work is over: the one-run lock is let go."
ID_BTN_INSTALL = 1614
ID_BTN_UNINSTALL = 1625
IDOK = 1


@pytest.fixture(scope="module")
def packages(setup_exe, tmp_path_factory):
    """A sound package of 60 files of 1 MB (with its header copy, which an
    installed uninstaller keeps beside it) and a damaged one of the same
    files."""
    base = tmp_path_factory.mktemp("one-run")
    source = base / "addon"
    (source / "data").mkdir(parents=True)
    for i in range(60):
        (source / "data" / f"part{i:02}.bin").write_bytes(os.urandom(1024 * 1024))
    header_copy = base / "uninstall.exe.bin"
    sound = pack_setup(setup_exe, base / "sound" / "setup.exe", source=source, product_name=PRODUCT,
                       header_copy=header_copy)
    damaged = pack_setup(setup_exe, base / "damaged" / "setup.exe", source=source, product_name=PRODUCT,
                         broken="damaged-payload")
    runner = copy_stub(setup_exe, base / "runner")
    return {"sound": sound, "damaged": damaged, "source": source, "header_copy": header_copy, "runner": runner,
            "setup_exe": setup_exe}


@dataclass
class Place:
    """The install folder of a case and what the runs are started with."""
    prefix: object
    folder_win: str
    packages: dict
    since: int = 0        # the log's length before the first run
    env: dict = None      # what the first run is started with besides the prefix's own

    @property
    def folder(self):
        return self.prefix.unix_path(self.folder_win)

    @property
    def uninstaller_win(self):
        return self.folder_win + "\\uninstall.exe"

    def log(self):
        """The log of the case's runs."""
        return read_log(self.prefix)[self.since:]

    def wait_line(self, line):
        assert wait_for(lambda: line in self.log(), timeout=RUN_BOUND_S), \
            f"{line!r} missing in:\n{self.log()[-3000:]}"


def install_before(place):
    """A finished install of the sound package, with its uninstaller beside
    it as an install leaves it."""
    proc, _ = run_setup(place.prefix, place.packages["sound"],
                        ["/install", "/very_silent", "/install_path" + place.folder_win])
    assert proc.returncode == 0
    place_uninstaller(place.packages["setup_exe"], place.folder, place.packages["header_copy"])


# -- the first run: started with a window and held inside its work ------------
# Each starts the run, brings it inside its work and returns what finish()
# needs; the run then stays until the test ends it, so the second run always
# meets it, however slowly it starts.

def main_window_of(place):
    window = find_window(place.prefix, visible=True)
    assert window, "no setup window"
    return window


class FirstInstall:
    """An install with its window, started by its button, into the main
    product's folder; its finished page keeps the run until it is closed."""
    before = None
    package = "sound"
    in_default_folder = False

    def start(self, place):
        self.proc = start(place.prefix, [place.packages[self.package], "/install"], env=place.env)
        self.window = main_window_of(place)
        post(place.prefix, self.window, WM_COMMAND, ID_BTN_INSTALL)
        place.wait_line("Begin depack file.")

    def finish(self, place):
        place.wait_line("Finish(AfterInstall)")
        post(place.prefix, self.window, WM_CLOSE)
        return wait_exit(self.proc)

    def close_when_done(self, place):
        """Closes the finished page's window, with the uninstaller beside the
        install as the product's own setup leaves it."""
        place.wait_line("Finish(AfterInstall)")
        place_uninstaller(place.packages["setup_exe"], place.folder, place.packages["header_copy"])
        post(place.prefix, self.window, WM_CLOSE)


class FirstReinstall(FirstInstall):
    """As FirstInstall, over a finished install of the product."""
    before = staticmethod(install_before)


class FirstFailingInstall(FirstInstall):
    """An install of the damaged package with its window: its package step
    waits on its failure box, inside the work, until the box is answered.
    It goes into the default folder, which it makes, so that its failure
    takes back all it wrote (the main product's folder keeps what a failure
    left, as it keeps all an earlier install left)."""
    package = "damaged"
    in_default_folder = True

    def start(self, place):
        self.proc = start(place.prefix, [place.packages[self.package], "/install"])
        self.window = main_window_of(place)
        post(place.prefix, self.window, WM_COMMAND, ID_BTN_INSTALL)
        self.box = wait_for(lambda: next((w for w in list_windows(place.prefix)
                                          if w.title == "ERROR" and w.visible), None), timeout=RUN_BOUND_S)
        assert self.box, "no failure box:\n" + place.log()[-3000:]

    def finish(self, place):
        post(place.prefix, self.box, WM_COMMAND, IDOK)
        place.wait_line("Install failed: package error")
        # The close may come before the page has turned to the finished one:
        # then it asks whether to cancel, and the answer changes nothing.
        post(place.prefix, self.window, WM_CLOSE)
        ended = wait_for(lambda: self.proc.poll() is not None or owned_windows(place.prefix, self.window, "#32770"),
                         timeout=RUN_BOUND_S)
        assert ended, "the failed install's window did not close"
        if self.proc.poll() is None:
            post(place.prefix, owned_windows(place.prefix, self.window, "#32770")[0], WM_COMMAND, BOX_FIRST_BUTTON)
        return wait_exit(self.proc)


class FirstUninstall:
    """An uninstall with its window, started by its button; its done page
    keeps the run until it is closed."""
    before = staticmethod(install_before)
    in_default_folder = False

    def start(self, place):
        self.proc = start(place.prefix, [place.packages["runner"], "/uninstall", "/file" + place.uninstaller_win],
                          env=place.env)
        self.window = main_window_of(place)
        post(place.prefix, self.window, WM_COMMAND, ID_BTN_UNINSTALL)
        place.wait_line("Begin Uninstall Work.")

    def finish(self, place):
        self.close_when_done(place)
        return wait_exit(self.proc)

    def close_when_done(self, place):
        place.wait_line("Uninstall work SUCCEE.")
        post(place.prefix, self.window, WM_CLOSE)


# -- the second run, started while the first is held ---------------------------

def second_install(package):
    def run(place):
        proc, _ = run_setup(place.prefix, place.packages[package],
                            ["/install", "/very_silent", "/install_path" + place.folder_win])
        return proc.returncode
    return run


def second_uninstall(place):
    proc, _ = run_setup(place.prefix, place.packages["runner"],
                        ["/uninstall", "/very_silent", "/file" + place.uninstaller_win])
    return proc.returncode


def second_install_with_window(place):
    """Refused with a box of its own (no setup window exists yet), which
    holds the run until it is answered."""
    shown_before = {w.hwnd for w in list_windows(place.prefix)}
    proc = start(place.prefix, [place.packages["sound"], "/install"])

    def refusal_box():
        return next((w for w in list_windows(place.prefix)
                     if w.hwnd not in shown_before and w.cls == "#32770" and w.visible and w.owner == 0
                     and w.title != WINDOW_TITLE), None)

    box = wait_for(lambda: proc.poll() is not None or refusal_box(), timeout=RUN_BOUND_S)
    assert box, "neither a box nor an end"
    assert proc.poll() is None, f"ended with {proc.returncode} without a box"
    post(place.prefix, refusal_box(), WM_COMMAND, BOX_FIRST_BUTTON)
    return wait_exit(proc)


def second_relaunch(place):
    """The installed uninstaller as the system starts it: it starts its
    copy and ends; the copy, an uninstall, is the run that is refused."""
    proc, _ = run_setup(place.prefix, place.folder / "uninstall.exe", ["/very_silent"])
    place.wait_line(REFUSED)
    return proc.returncode


# -- what the first run leaves ---------------------------------------------------

def all_installed(place):
    found = tree_digests(place.folder)
    expected = tree_digests(place.packages["source"])
    return all(found.get(name) == digest for name, digest in expected.items())


def folder_gone(place):
    return not place.folder.exists()


@dataclass
class Case:
    name: str
    first: type
    second: object
    second_exit: int
    first_exit: int
    files_left: object    # what the first run's outcome leaves in the folder
    entry_left: bool


CASES = [
    Case("a damaged install while a sound one runs", FirstInstall, second_install("damaged"), 1, 0,
         all_installed, True),
    Case("a sound install while a damaged one runs", FirstFailingInstall, second_install("sound"), 1, 1,
         folder_gone, False),
    Case("an install with a window while a damaged one runs", FirstFailingInstall, second_install_with_window, 1, 1,
         folder_gone, False),
    Case("an uninstall while a reinstall runs", FirstReinstall, second_uninstall, 1, 0, all_installed, True),
    Case("an install while an uninstall runs", FirstUninstall, second_install("sound"), 1, 0, folder_gone, False),
    # The relauncher itself ends as always (0: its copy started).
    Case("the relaunched uninstall while a reinstall runs", FirstReinstall, second_relaunch, 0, 0, all_installed,
         True),
]


@pytest.mark.parametrize("case", CASES, ids=[c.name for c in CASES])
def test_a_second_run_is_refused_and_the_first_ends_as_it_would_alone(shared_prefix, packages, case):
    prefix = shared_prefix
    if case.first.in_default_folder:
        place = Place(prefix, prefix.to_win(default_install_dir(prefix)), packages)
        shutil.rmtree(place.folder, ignore_errors=True)
    else:
        place = Place(prefix, "C:\\OneRun\\" + case.name.replace(" ", "_") + "\\Rillvane", packages)
        shutil.rmtree(place.folder, ignore_errors=True)
        place.folder.mkdir(parents=True)
        # An install with a window goes into the main product's folder.
        seed_main_product(prefix, place.folder_win, entry=MAIN_ENTRY)
    prefix.reg_delete(uninstall_key(PRODUCT))
    first = case.first()
    try:
        if first.before:
            first.before(place)
        place.since = len(read_log(prefix))
        first.start(place)

        second_exit = case.second(place)
        log_between = place.log()
        first_exit = first.finish(place)
    finally:
        if getattr(first, "proc", None) is not None and first.proc.poll() is None:
            first.proc.kill()
        entry = prefix.reg_query(uninstall_key(PRODUCT))
        prefix.reg_delete(uninstall_key(PRODUCT))
        prefix.reg_delete(uninstall_key(MAIN_ENTRY))

    log = place.log()
    assert second_exit == case.second_exit, log[-3000:]
    # Refused once, while the first run was still held.
    assert log_between.count(REFUSED) == 1, log_between[-3000:]
    assert log.count(REFUSED) == 1
    assert first_exit == case.first_exit, log[-3000:]
    assert case.files_left(place), sorted(tree_digests(place.folder))[:20] if place.folder.exists() else "gone"
    assert (entry is not None) == case.entry_left, entry


# -- the next run, once the first one's window has gone --------------------------

@dataclass
class NextCase:
    name: str
    first: type
    second: object
    files_left: object    # what the second run leaves in the folder
    entry_left: bool


NEXT_CASES = [
    NextCase("a silent uninstall once an install's window went", FirstInstall, second_uninstall, folder_gone, False),
    NextCase("a silent install once an uninstall's window went", FirstUninstall, second_install("sound"),
             all_installed, True),
]


@pytest.mark.parametrize("case", NEXT_CASES, ids=[c.name for c in NEXT_CASES])
def test_the_next_run_goes_once_the_window_has_gone_and_the_work_is_over(prefix, service, packages, case):
    """The first run's window is closed once its work is done, while the
    statistics service takes its reports and never answers: that run lives
    on to send its final report, but lets the next run in at once, and
    still ends with its own outcome."""
    service.default_mode = "hang"
    place = Place(prefix, "C:\\OneRun\\Next\\" + case.name.replace(" ", "_").replace("'", "") + "\\Rillvane",
                  packages, env=service.env)
    shutil.rmtree(place.folder, ignore_errors=True)
    place.folder.mkdir(parents=True)
    seed_main_product(prefix, place.folder_win, entry=MAIN_ENTRY)
    prefix.reg_delete(uninstall_key(PRODUCT))
    first = case.first()
    try:
        if first.before:
            first.before(place)
        place.since = len(read_log(prefix))
        first.start(place)
        first.close_when_done(place)
        # As a script sees it: the window has gone, the next step starts.
        assert wait_for(lambda: not any(w.hwnd == first.window.hwnd and w.visible
                                        for w in list_windows(prefix))), "the window did not go"
        second_exit = case.second(place)
        first_exit = wait_exit(first.proc)
    finally:
        if getattr(first, "proc", None) is not None and first.proc.poll() is None:
            first.proc.kill()
        entry = prefix.reg_query(uninstall_key(PRODUCT))
        prefix.reg_delete(uninstall_key(PRODUCT))
        prefix.reg_delete(uninstall_key(MAIN_ENTRY))

    log = place.log()
    assert REFUSED not in log, log[-3000:]
    assert second_exit == 0, log[-3000:]
    assert log.count(LET_GO) == 2, log[-3000:]
    assert first_exit == 0, log[-3000:]
    assert case.files_left(place), sorted(tree_digests(place.folder))[:20] if place.folder.exists() else "gone"
    assert (entry is not None) == case.entry_left, entry
    # The first run's report went to the service and was never answered.
    assert service.stats_requests(), "no report reached the service"
