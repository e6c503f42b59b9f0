"""Broken packages: a silent install ends by itself with exit code 1, logs
the failure code and its name, and shows success nowhere (no entry, no
finishing line, the progress never reaches 1000).  The failed install takes
back the folders it made for its install folder, and only those."""
import pytest

from flows_support import (RUN_BOUND_S, pack_setup, read_log, run_setup, run_with_progress, tree_digests,
                           uninstall_key)

CASES = [
    # (broken kind, package error code, its name)
    ("truncated-payload", 10007, "ReadFileError"),
    ("header-offset", 10006, "OffsetError"),
    ("wrapping-range", 10007, "ReadFileError"),
    ("garbage-payload", 10008, "UnzipFileError"),
    ("damaged-payload", 10008, "UnzipFileError"),
]


@pytest.mark.parametrize("kind,code,name", CASES)
def test_broken_package_fails_cleanly(shared_prefix, setup_exe, tmp_path, kind, code, name):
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
    package = pack_setup(setup_exe, tmp_path / "broken-setup.exe", broken="garbage-payload",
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


def long_chain():
    """A path of 259 characters, the longest a folder path holds, all of
    whose folders are new: an install folder accepted by the check whose
    install steps find no room below it."""
    text = "C:\\Left Long"
    while len(text) < 259:
        text += "\\" + "d" * min(30, 258 - len(text))
    assert len(text) == 259 and not text.endswith("\\"), text
    return text


# (case, the folder named with "/install_path", the first folder of it that
# this run makes, a folder that was there before (holding a user's file) or
# None, the package's broken kind or None for a sound one).
MADE_FOLDERS = [
    ("below-a-users-folder", "C:\\Kept Users\\One\\Two", "C:\\Kept Users\\One", "C:\\Kept Users",
     "garbage-payload"),
    ("path-of-259-characters", long_chain(), "C:\\Left Long", None, None),
    # The drive's name in a device path is no folder of the chain.
    ("by-a-device-path", "\\\\?\\C:\\Left Device\\One\\Two", "C:\\Left Device", None, "truncated-payload"),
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


def test_a_failure_keeps_the_folder_of_an_earlier_install(shared_prefix, setup_exe, tmp_path):
    """The folder an earlier install recorded, gone since: this run makes it
    again, and its failure keeps it, as it keeps all an earlier install
    left."""
    prefix = shared_prefix
    product = "Left Earlier"
    folder_win = "C:\\Left Earlier\\Rillvane"
    prefix.reg_add(uninstall_key(product), "InstallLocation", folder_win)
    try:
        package = pack_setup(setup_exe, tmp_path / "setup.exe", broken="garbage-payload", product_name=product)
        log_before = len(read_log(prefix))
        proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win])
        assert proc.returncode == 1 and elapsed < RUN_BOUND_S
        log = read_log(prefix)[log_before:]
        assert "package error 10008 (UnzipFileError)" in log, log
        assert "Took back" not in log and "A folder the failed install made stays" not in log, log
    finally:
        prefix.reg_delete(uninstall_key(product))
    assert prefix.unix_path(folder_win).is_dir()
