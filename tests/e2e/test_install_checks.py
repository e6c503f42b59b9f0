"""The checks before an install, black-box: a silent run that fails one logs
why, installs nothing, shows no box and ends by itself."""
import struct


from flows_support import RUN_BOUND_S, pack_setup, read_log, run_setup, uninstall_key


def refused_run(prefix, package, target_win, product):
    log_before = len(read_log(prefix))
    proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + target_win])
    assert proc.returncode == 0
    assert elapsed < RUN_BOUND_S
    log = read_log(prefix)[log_before:]
    assert "OnBtnInstall(OnInstall)" not in log
    assert "Do Install File" not in log
    assert prefix.reg_query(uninstall_key(product)) is None
    return log


def test_windows_version_outside_the_mask_is_refused(fresh_prefix, setup_exe, tmp_path):
    prefix = fresh_prefix
    prefix.reg_add(r"HKCU\Software\Wine", "Version", "win81")
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name="Old Windows")
    log = refused_run(prefix, package, "C:\\Flows\\OldWindows", "Old Windows")
    assert "Install target refused: Windows version not supported." in log
    assert not (prefix.drive_c / "Flows" / "OldWindows").exists()


def test_not_enough_free_space_is_refused(shared_prefix, setup_exe, tmp_path):
    prefix = shared_prefix
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name="Huge Payload")
    # Claim a payload of 16 TiB in the header: no disk of the test machine
    # holds 3.7 times that.
    data = bytearray(package.read_bytes())
    header = struct.unpack_from("<Q", data, 32)[0]
    struct.pack_into("<Q", data, header + 32, 16 << 40)
    package.write_bytes(bytes(data))
    log = refused_run(prefix, package, "C:\\Flows\\Huge", "Huge Payload")
    assert "FreeSpace Info : " in log
    assert "Install target refused: not enough free space." in log
    # The folder was made before the space was known; the refusal takes it back.
    assert not (prefix.drive_c / "Flows" / "Huge").exists()


def test_install_folder_that_cannot_be_made_is_refused(shared_prefix, setup_exe, tmp_path):
    prefix = shared_prefix
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name="Bad Folder")
    log = refused_run(prefix, package, "C:\\Flows\\bad|name", "Bad Folder")
    assert "Install target refused: install folder cannot be created." in log
