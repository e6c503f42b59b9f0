"""Broken packages: a silent install ends by itself with exit code 1, logs
the failure code and its name, and shows success nowhere (no entry, no
finishing line, the progress never reaches 1000).  The failed install takes
back what its package step wrote and the folders it made for its install
folder, and only those: never what a user put there, nor anything reached
through a link put in place of one of those folders while the step ran."""
import os
import shutil
import subprocess

import pytest

from conftest import wait_for
from flows_support import (RUN_BOUND_S, pack_setup, read_log, run_setup, run_with_progress, tree_digests,
                           uninstall_key)

CASES = [
    # (broken kind, package error code, its name, whether it is refused up
    # front: a package whose items the engine cannot list fails before
    # anything is made, with the error its package step would give)
    ("truncated-payload", 10007, "ReadFileError", True),
    ("header-offset", 10006, "OffsetError", True),
    ("wrapping-range", 10007, "ReadFileError", True),
    ("garbage-payload", 10008, "UnzipFileError", True),
    ("damaged-payload", 10008, "UnzipFileError", False),
]


@pytest.mark.parametrize("kind,code,name,up_front", CASES)
def test_broken_package_fails_cleanly(shared_prefix, setup_exe, tmp_path, kind, code, name, up_front):
    prefix = shared_prefix
    product = f"Broken {kind}"
    package = pack_setup(setup_exe, tmp_path / "broken-setup.exe", broken=kind, product_name=product)
    # A chain of folders that this run makes.
    made = prefix.drive_c / f"Left {kind}"
    target_win = f"C:\\Left {kind}\\One\\Two"
    log_before = len(read_log(prefix))

    values, lines, elapsed = run_with_progress(
        prefix, package, ["/install", "/very_silent", "/install_path" + target_win], name=f"Broken_{kind}")

    assert lines[-1] == "exit:1", lines
    assert elapsed < RUN_BOUND_S
    log = read_log(prefix)[log_before:]
    if up_front:
        assert "Broken package: its items cannot be listed." in log, log
        assert "Do Install File" not in log, log
    else:
        assert f"Install File FAILED error code = 80004005, last error = {code}." in log
    assert f"package error {code} ({name})" in log
    assert "Finish(AfterInstall)" not in log
    assert "UpdateCtrlStatus(AfterInstall)" not in log
    assert prefix.reg_query(uninstall_key(product)) is None
    assert 1000 not in values
    assert not made.exists(), sorted(p.name for p in made.rglob("*"))


def test_silent_run_with_a_window_does_not_wait_on_a_box(shared_prefix, setup_exe, tmp_path):
    """"/silent" shows the window; a failure still only goes to the log and
    the run closes itself instead of waiting for a click."""
    prefix = shared_prefix
    package = pack_setup(setup_exe, tmp_path / "broken-setup.exe", broken="damaged-payload",
                         product_name="Broken Visible")
    log_before = len(read_log(prefix))
    values, lines, elapsed = run_with_progress(
        prefix, package, ["/install", "/silent", "/install_pathC:\\Flows\\Broken\\Visible"], name="BrokenVisible")
    assert lines[-1] == "exit:1", lines
    assert elapsed < RUN_BOUND_S
    log = read_log(prefix)[log_before:]
    assert "Install Failed! (10001)" in log
    assert "package error 10008 (UnzipFileError)" in log
    assert prefix.reg_query(uninstall_key("Broken Visible")) is None


# (case, the folder named with "/install_path", the first folder of it that
# this run makes, a folder that was there before (holding a user's file) or
# None, the package's broken kind or None for a sound one).
MADE_FOLDERS = [
    ("below-a-users-folder", "C:\\Kept Users\\One\\Two", "C:\\Kept Users\\One", "C:\\Kept Users",
     "damaged-payload"),
    # The drive's name in a device path is no folder of the chain.
    ("by-a-device-path", "\\\\?\\C:\\Left Device\\One\\Two", "C:\\Left Device", None, "damaged-payload"),
]


@pytest.mark.parametrize("case,folder_win,made_win,kept_win,kind", MADE_FOLDERS, ids=[c[0] for c in MADE_FOLDERS])
def test_a_failed_install_takes_back_the_folders_it_made(shared_prefix, setup_exe, tmp_path, case, folder_win,
                                                          made_win, kept_win, kind):
    prefix = shared_prefix
    if kept_win:
        kept = prefix.unix_path(kept_win)
        kept.mkdir(parents=True, exist_ok=True)
        (kept / "notes.txt").write_text("my notes")
        before = tree_digests(kept)
    product = "Left " + case
    package = pack_setup(setup_exe, tmp_path / "setup.exe", broken=kind, product_name=product)
    log_before = len(read_log(prefix))

    proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win])

    assert proc.returncode == 1 and elapsed < RUN_BOUND_S
    log = read_log(prefix)[log_before:]
    assert "Install failed: package error" in log and "Took back what the failed install wrote into" in log, log
    assert prefix.reg_query(uninstall_key(product)) is None
    made = prefix.unix_path(made_win)
    assert not made.exists(), sorted(p.name for p in made.rglob("*"))
    if kept_win:
        assert kept.is_dir() and tree_digests(kept) == before
        assert [p.name for p in kept.iterdir()] == ["notes.txt"]


# A damaged package whose step takes a few seconds: stored files with the
# damage in the middle, so that the engine writes file after file before it
# fails.
SLOW_FILES = 80
SLOW_FILE_SIZE = 1024 * 1024


@pytest.fixture(scope="module")
def slow_damaged_package(setup_exe, tmp_path_factory):
    base = tmp_path_factory.mktemp("slow-damaged")
    data = base / "addon" / "data"
    data.mkdir(parents=True)
    for i in range(SLOW_FILES):
        (data / f"part{i:03}.bin").write_bytes(os.urandom(SLOW_FILE_SIZE))
    return pack_setup(setup_exe, base / "setup.exe", source=base / "addon", broken="damaged-payload",
                      seven_zip_options=["-m0=Copy"], product_name="Broken Slow")


def fresh_folder(prefix, folder_win):
    """The folder, empty, whatever an earlier run left there."""
    folder = prefix.unix_path(folder_win)
    if folder.is_symlink():
        folder.unlink()
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def install_acting_during_the_step(prefix, package, folder_win, act):
    """Installs the package into folder_win and calls act() once the step
    has written its first file, while it still runs; returns (exit code,
    this run's log)."""
    data = prefix.unix_path(folder_win) / "data"
    log_before = len(read_log(prefix))
    proc = prefix.start([package, "/install", "/very_silent", "/install_path" + folder_win])
    try:
        first = wait_for(lambda: data.is_dir() and any(data.iterdir()), timeout=RUN_BOUND_S, step=0.02)
        assert first, read_log(prefix)[log_before:][-3000:]
        assert "Install File FAILED" not in read_log(prefix)[log_before:], "the package step ended first"
        act()
        proc.wait(timeout=RUN_BOUND_S)
    finally:
        if proc.poll() is None:
            proc.kill()
    return proc.returncode, read_log(prefix)[log_before:]


class UsersShell:
    """A command shell of the prefix, the user's own program: started before
    the install, so that a command sent to it runs at once."""

    DONE = "users-shell-done"

    def __init__(self, prefix):
        self.proc = subprocess.Popen(["wine", "cmd", "/q", "/k", f"echo {self.DONE}"], env=prefix.env,
                                     stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        self._read_to_done()

    def _read_to_done(self):
        lines = []
        while True:
            line = self.proc.stdout.readline().decode(errors="replace")
            assert line, f"the shell ended: {lines}"
            if line.strip() == self.DONE:
                return lines
            lines.append(line)

    def run(self, command):
        """Runs one command line and waits for it; returns its output lines."""
        # One line: the shell reads its input in chunks and loses a second
        # line read with the first.
        self.proc.stdin.write(f"{command} & echo {self.DONE}\r\n".encode())
        self.proc.stdin.flush()
        return self._read_to_done()

    def close(self):
        self.proc.stdin.close()
        try:
            self.proc.wait(timeout=RUN_BOUND_S)
        finally:
            if self.proc.poll() is None:
                self.proc.kill()


# (case, the folder below the case's root that the user tries to rename away
# and replace by a link to the user's folder, where the user's files lie
# below that folder: its names that the install path goes on with)
SWAPS = [
    ("install-folder", "A\\B\\C", ""),
    ("made-parent", "A", "B/C"),
]


@pytest.mark.parametrize("case,swapped,users_below", SWAPS, ids=[c[0] for c in SWAPS])
def test_a_folder_swapped_for_a_link_during_the_step_keeps_the_users_files(shared_prefix, slow_damaged_package,
                                                                          case, swapped, users_below):
    """The install folder and the parents this run made are held while the
    step writes: the user's rename fails, so no link can take their place
    and nothing of the payload reaches the user's folder."""
    prefix = shared_prefix
    root_win = f"C:\\Swap {case}"
    root = fresh_folder(prefix, root_win)
    users = fresh_folder(prefix, f"C:\\Swap users {case}")
    mine = users / users_below if users_below else users
    (mine / "photos").mkdir(parents=True)
    (mine / "thesis.docx").write_text("the user's thesis")
    (mine / "photos" / "holiday.jpg").write_bytes(os.urandom(4096))
    before = tree_digests(users)
    swapped_win = root_win + "\\" + swapped
    link = prefix.unix_path(swapped_win)
    moved = link.with_name(link.name + " was")
    renames = []

    def swap():
        renames.append(shell.run(f'move "{swapped_win}" "{swapped_win} was"'))
        # Where the rename went through, the link takes the folder's place.
        if moved.exists():
            link.symlink_to(users, target_is_directory=True)

    shell = UsersShell(prefix)
    try:
        code, log = install_acting_during_the_step(prefix, slow_damaged_package, root_win + "\\A\\B\\C", swap)
        assert code == 1, log[-3000:]
        assert "package error 10008 (UnzipFileError)" in log, log[-3000:]
        after = tree_digests(users)
        assert after == before, sorted(set(after) - set(before))
        assert not moved.exists() and not link.is_symlink(), renames
        assert "Took back what the failed install wrote into (C:\\Swap" in log, log[-3000:]
        assert not any(root.iterdir()), sorted(p.name for p in root.rglob("*"))
    finally:
        shell.close()
        if link.is_symlink():
            link.unlink()
        shutil.rmtree(root, ignore_errors=True)
        shutil.rmtree(users, ignore_errors=True)


def test_a_users_file_put_into_the_new_install_folder_during_the_step_is_kept(shared_prefix, slow_damaged_package):
    prefix = shared_prefix
    root_win = "C:\\Swap notes"
    root = fresh_folder(prefix, root_win)
    folder_win = root_win + "\\A\\B\\C"
    notes = prefix.unix_path(folder_win) / "notes.txt"
    try:
        code, log = install_acting_during_the_step(prefix, slow_damaged_package, folder_win,
                                                   lambda: notes.write_text("my notes"))
        assert code == 1, log[-3000:]
        assert notes.read_text() == "my notes"
        assert sorted(p.name for p in notes.parent.iterdir()) == ["notes.txt"]
        assert "Took back what the failed install wrote into (C:\\Swap notes\\A\\B\\C)." in log, log[-3000:]
        assert ("A folder the failed install made stays, as it is not empty or no longer the folder made: "
                "(C:\\Swap notes\\A\\B\\C).") in log, log[-3000:]
    finally:
        shutil.rmtree(root, ignore_errors=True)
