"""Broken packages: a silent install ends by itself with exit code 1, logs
the failure code and its name, and shows success nowhere (no entry, no
finishing line, the progress never reaches 1000)."""
import pytest

from flows_support import (RUN_BOUND_S, pack_setup, read_log, run_with_progress, uninstall_key)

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
    target_win = f"C:\\Flows\\Broken\\{kind}"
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
