"""A silent install of the demo add-on, seen from outside: the files in the
chosen folder, the uninstall entry, the log, the progress a caller reads from
its file mapping, and the end of the process."""
import pytest

from conftest import wait_for

from flows_support import (DEMO_ADDON, MAIN_PRODUCT_ENTRIES, RUN_BOUND_S, assert_in_order, pack_setup,
                           post_command, read_log, run_setup, run_with_progress, seed_main_product,
                           tree_digests, uninstall_key)

WEB = "https://www.tarnix.example/rillvane"
DAZAD = "Rillvane Dazad"


def installed_files(folder):
    """What the payload put into the folder (the empty InstallerTemp folder
    that every install makes holds no files)."""
    return tree_digests(folder)


def expected_entry(folder_win, name=DAZAD, version="1.0.7.2", date="2024-03-05"):
    uninstaller = folder_win + "\\uninstall.exe"
    return {
        "DisplayIcon": folder_win,
        "Version": version,
        "DisplayVersion": version,
        "DisplayName": f"{name} ({date})",
        "EstimatedSize": "0x376c8",
        "HelpLink": WEB,
        "InstallDate": date.replace("-", ""),
        "InstallLocation": folder_win,
        "NoModify": "0x1",
        "NoRepair": "0x1",
        "Publisher": "Tarnix Software Inc.",
        "QuietUninstallString": f'"{uninstaller}" /SILENT',
        "sEstimatedSize2": "0x38262",
        "UninstallString": f'"{uninstaller}"',
        "URLInfoAbout": WEB,
        "URLUpdateInfo": WEB,
    }


@pytest.fixture(scope="module")
def demo_setup(setup_exe, tmp_path_factory):
    return pack_setup(setup_exe, tmp_path_factory.mktemp("pkg") / "rillvane-dazad-setup.exe",
                      web_address=WEB, date="2024-03-05", version="1.0.7.2", product_name=DAZAD)


def test_very_silent_install_into_the_given_folder(shared_prefix, demo_setup):
    prefix = shared_prefix
    target = prefix.drive_c / "Flows" / "Very Silent"
    target_win = "C:\\Flows\\Very Silent"
    log_before = len(read_log(prefix))
    looked_up = [uninstall_key(name) for name in MAIN_PRODUCT_ENTRIES] + [r"HKLM\Software\Tarnix"]
    assert all(prefix.reg_query(key) is None for key in looked_up)

    values, lines, elapsed = run_with_progress(
        prefix, demo_setup, ["/install", "/very_silent", "/install_path" + target_win])

    # The process ends by itself well within the bound.
    assert lines[-1] == "exit:0", lines
    assert elapsed < RUN_BOUND_S

    # Every file of the add-on, byte for byte.
    assert installed_files(target) == tree_digests(DEMO_ADDON)
    assert (target / "InstallerTemp").is_dir()

    # The uninstall entry, in the 32-bit view, without "cfg_flag" (silent).
    values_in_registry = prefix.reg_query(uninstall_key(DAZAD))
    assert values_in_registry == expected_entry(target_win)

    # The flow's lines, in order, in this run's part of the log.
    log = read_log(prefix)[log_before:]
    assert_in_order(log, [
        "Setup Init. Version 1.0.7.2",
        "Read Setup Cfg Flag : -1",
        "Create Shared Memory success!",
        "SetupDlg::OnBtnInstall, eInstall(0).",
        "Install Path Info : " + target_win,
        "OnBtnInstall(OnInstall)",
        "Do Install File : ",
        "Install Path : " + target_win,
        "Begin depack file.",
        "Begin move file of delay remove.",
        "end move file of delay remove.",
        "Install File Result 0",
        "Skip shortcut creation for addon installer.",
        "New : 1",
        "Skip running main executable for addon installer.",
        "UpdateCtrlStatus(AfterInstall)",
        "Finish(AfterInstall)",
    ])
    assert "FAILED" not in log

    # The lookups of the main product's entries, of the option flags and of
    # the user identity only read: no empty key is left behind.
    for key in looked_up:
        assert prefix.reg_query(key) is None, key
    for view in (32, 64):
        assert prefix.reg_query(r"HKLM\Software\Tarnix", view=view) is None

    # The caller saw the progress rise to 1000 and never go down.
    assert values, lines
    assert values == sorted(values), values
    assert values[-1] == 1000
    assert all(0 <= v <= 1000 for v in values)


def test_silent_install_finds_the_main_products_folder(shared_prefix, demo_setup):
    """Without "/install_path" the add-on goes into the folder that the main
    product's uninstall entry names, here only its " (x64)" entry."""
    prefix = shared_prefix
    main = prefix.drive_c / "Flows" / "Main Product"
    main.mkdir(parents=True, exist_ok=True)
    seed_main_product(prefix, "C:\\Flows\\Main Product", entry="Rillvane (x64)")
    try:
        proc, elapsed = run_setup(prefix, demo_setup, ["/install", "/silent"])
        assert proc.returncode == 0
        assert elapsed < RUN_BOUND_S
        assert installed_files(main) == tree_digests(DEMO_ADDON)
        assert prefix.reg_query(uninstall_key(DAZAD), "InstallLocation") == "C:\\Flows\\Main Product"
        assert prefix.reg_query(uninstall_key(DAZAD), "cfg_flag") is None
        assert "Find Rillvane install path: (C:\\Flows\\Main Product)" in read_log(prefix)
    finally:
        prefix.reg_delete(uninstall_key("Rillvane (x64)"))


def test_interactive_install_stores_the_option_flags(shared_prefix, demo_setup):
    """A run that is not silent writes "cfg_flag" from its option boxes (the
    desktop and "Join" boxes start ticked when no flags were stored); its
    install folder is the main product's (its plain entry here), and
    "/install_path" is ignored."""
    prefix = shared_prefix
    main = prefix.drive_c / "Flows" / "Main Plain"
    main.mkdir(parents=True, exist_ok=True)
    seed_main_product(prefix, "C:\\Flows\\Main Plain", entry="Rillvane")
    ignored = prefix.drive_c / "Flows" / "Ignored"
    log_before = len(read_log(prefix))
    try:
        proc = prefix.start([demo_setup, "/install", "/install_pathC:\\Flows\\Ignored"])
        # The install button, then (on the finished page, which the worker's
        # last line follows) the same button, which closes the window.
        assert post_command(prefix, 1614) == 0
        finished = wait_for(lambda: "Finish(AfterInstall)" in read_log(prefix)[log_before:], timeout=RUN_BOUND_S)
        assert finished, read_log(prefix)[log_before:][-3000:]
        assert post_command(prefix, 1614) == 0
        proc.wait(timeout=RUN_BOUND_S)
        assert installed_files(main) == tree_digests(DEMO_ADDON)
        assert not ignored.exists()
        assert prefix.reg_query(uninstall_key(DAZAD), "cfg_flag") == "0x3"
        assert "Write Setup Cfg Flag : 3, root(cfg_flag), key(Rillvane Dazad)." in read_log(prefix)
    finally:
        prefix.reg_delete(uninstall_key("Rillvane"))
