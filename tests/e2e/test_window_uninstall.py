"""The small uninstall window as a person sees it: its page before, while
and after the uninstall runs, started and finished by clicks on its
buttons, or left by its Cancel button before anything is removed; and the
same page of a setup started with a plain double-click, which finds no
install to remove."""

from conftest import wait_for
from entry_support import start, wait_exit
from flows_support import (DEMO_ADDON, RUN_BOUND_S, copy_stub, pack_setup, place_uninstaller, read_log, run_setup,
                           tree_digests, uninstall_key)
from stats_support import report_object, trust_test_ca
from window_support import (UNINSTALL_CONTRAST, UNINSTALL_DONE, UNINSTALL_RUNNING, UNINSTALL_START, click_at,
                            click_to_end, click_when_shown, main_window, make_slow_tree, window_gone)

PRODUCT = "Rillvane Dazad"
UNINSTALL_BUTTON_CENTRE = (452, 372)   # id 1625 at 402, 356, 502, 388
CANCEL_BUTTON_CENTRE = (562, 372)      # id 1626 on the start page
FINISH_BUTTON_CENTRE = CANCEL_BUTTON_CENTRE  # the cancel button's place, which the finish button takes
KEEP_BOX_CENTRE = (19, 371)            # the keep-configuration box at 12, 364, 26, 378


def install_for_uninstall(prefix, setup_exe, tmp_path, folder_win, source=DEMO_ADDON, **pack_options):
    """A silent install of the source tree (pack_setup's options) into
    folder_win, which lands its files byte for byte and writes its entry,
    left as an install leaves it for its uninstaller: setup.exe as
    uninstall.exe and the package header beside it; returns the folder and
    a runner to start the uninstaller with."""
    package = pack_setup(setup_exe, tmp_path / "pkg" / "setup.exe", source=source,
                         header_copy=tmp_path / "pkg" / "uninstall.exe.bin", **pack_options)
    folder = prefix.unix_path(folder_win)
    proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win])
    assert proc.returncode == 0
    assert tree_digests(folder) == tree_digests(source)
    assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayName") is not None
    place_uninstaller(setup_exe, folder, tmp_path / "pkg" / "uninstall.exe.bin")
    return folder, copy_stub(setup_exe, prefix.drive_c / "Window" / "Runner")


def test_clicked_uninstall_runs_to_its_done_page_and_finish_closes(screen_prefix, setup_exe, tmp_path, shots):
    prefix = screen_prefix
    tree = make_slow_tree(tmp_path / "tree")
    folder_win = "C:\\Window\\Uninstall\\Rillvane"
    folder, runner = install_for_uninstall(prefix, setup_exe, tmp_path, folder_win, source=tree,
                                           seven_zip_options=["-mx=1"])
    log_before = len(read_log(prefix))

    proc = start(prefix, [runner, "/uninstall", "/file" + folder_win + "\\uninstall.exe"])
    try:
        window = main_window(prefix)
        assert window, "no uninstall window"
        assert window.size == (622, 405)
        shots.page(prefix, window, "uninstall-start", UNINSTALL_START)

        # The running page lasts as long as the deletion: it is looked for
        # from before the click on.
        with shots.page_when_shown(prefix, window, "uninstall-running", UNINSTALL_RUNNING) as running:
            click_at(prefix, window, *UNINSTALL_BUTTON_CENTRE)
            running()
        shots.page(prefix, window, "uninstall-done", UNINSTALL_DONE, wait_s=RUN_BOUND_S)
        assert not folder.exists()
        assert prefix.reg_query(uninstall_key(PRODUCT)) is None

        click_to_end(prefix, window, proc, *FINISH_BUTTON_CENTRE)
    finally:
        if proc.poll() is None:
            proc.kill()
    assert "Uninstall work SUCCEE." in read_log(prefix)[log_before:]


def test_cancel_on_the_start_page_ends_the_run_cancelled_and_removes_nothing(screen_prefix, setup_exe, tmp_path,
                                                                            shots):
    """The Cancel button on the uninstall page, pressed before any uninstall
    started: the window goes, the run ends cancelled (exit code 2), and the
    install, its files and its entry, stays as it was."""
    prefix = screen_prefix
    folder_win = "C:\\Window\\Uninstall Cancel\\Rillvane"
    folder, runner = install_for_uninstall(prefix, setup_exe, tmp_path, folder_win)
    before = tree_digests(folder)
    log_before = len(read_log(prefix))

    proc = start(prefix, [runner, "/uninstall", "/file" + folder_win + "\\uninstall.exe"])
    try:
        window = main_window(prefix)
        assert window, "no uninstall window"
        start_shot = shots.page(prefix, window, "uninstall-start", UNINSTALL_START)
        shots.contrast(start_shot, "uninstall-start", UNINSTALL_CONTRAST)
        click_to_end(prefix, window, proc, *CANCEL_BUTTON_CENTRE, exit_code=2)
    finally:
        if proc.poll() is None:
            proc.kill()
    assert tree_digests(folder) == before
    assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayName") is not None
    assert "Begin delete file." not in read_log(prefix)[log_before:]


def test_plain_start_in_a_download_folder_fails_its_uninstall_and_deletes_nothing(screen_prefix, setup_exe, shots,
                                                                                  service):
    """A double-click on the package in a folder of the user's starts the
    relaunched uninstall page; its Uninstall button finds no install there:
    every file stays, the page and the report say it failed."""
    prefix = screen_prefix
    trust_test_ca(prefix)
    downloads = prefix.user_dir / "Downloads"
    (downloads / "photos").mkdir(parents=True, exist_ok=True)
    (downloads / "document.txt").write_text("mine")
    (downloads / "photos" / "one.jpg").write_bytes(b"\xff\xd8 photo")
    package = copy_stub(setup_exe, downloads, "RillvaneDazadSetup.exe")
    before = tree_digests(downloads)
    log_before = len(read_log(prefix))

    relauncher = start(prefix, [package], env=service.env)
    try:
        assert wait_exit(relauncher, timeout=RUN_BOUND_S) == 0
        window = main_window(prefix)
        assert window, "no uninstall window"
        shots.page(prefix, window, "plain-start", UNINSTALL_START)

        click_at(prefix, window, *UNINSTALL_BUTTON_CENTRE)
        shots.page(prefix, window, "uninstall-failed", UNINSTALL_DONE, wait_s=RUN_BOUND_S)
        assert wait_for(lambda: "Uninstall work FAILED." in read_log(prefix)[log_before:], timeout=RUN_BOUND_S)

        click_at(prefix, window, *FINISH_BUTTON_CENTRE)
        assert window_gone(prefix, window, timeout=RUN_BOUND_S)
        prefix.wait_idle(timeout=RUN_BOUND_S)
    finally:
        if relauncher.poll() is None:
            relauncher.kill()

    assert tree_digests(downloads) == before
    log = read_log(prefix)[log_before:]
    assert f"Refuse to uninstall: no header copy beside the uninstaller in ({prefix.to_win(downloads)})." in log, log
    assert "Begin delete file." not in log and "Uninstall work SUCCEE." not in log
    results = [report_object(r) for r in service.stats_requests("common_soft_install")
               if report_object(r).get("install_status") != "start"]
    assert [(r["install_status"], r["install_last_error"]) for r in results] == [("failed", "HeaderCopyError")]


def test_finish_pressed_the_moment_it_appears_ends_after_the_uninstall(screen_prefix, setup_exe, tmp_path, shots,
                                                                       service):
    """The finish button shows before the uninstall work has reported and
    deleted the per-user data; pressed at once, the close still waits for
    that work: the report says success and the data folder (keep box
    unticked) is gone, while the user's files beside it stay.  The data's
    cache of many files takes longer to delete than the close's own steps:
    a close that did not wait would end the process in the middle of it."""
    prefix = screen_prefix
    trust_test_ca(prefix)
    package = pack_setup(setup_exe, tmp_path / "pkg" / "setup.exe", header_copy=tmp_path / "pkg" / "uninstall.exe.bin")
    folder_win = "C:\\Window\\Quick Finish\\Rillvane"
    folder = prefix.unix_path(folder_win)
    proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win])
    assert proc.returncode == 0
    place_uninstaller(setup_exe, folder, tmp_path / "pkg" / "uninstall.exe.bin")
    company = prefix.user_dir / "AppData" / "Roaming" / "Tarnix"
    data = company / "Rillvane"
    (data / "settings").mkdir(parents=True, exist_ok=True)
    (data / "settings" / "user.json").write_text("{}")
    for i in range(40000):
        cache = data / "cache" / f"{i % 200:03d}"
        cache.mkdir(parents=True, exist_ok=True)
        (cache / f"item{i:05d}.bin").write_bytes(b"cached")
    beside_data = company / "notes.txt"
    beside_data.write_text("mine")
    beside_install = folder.parent / "notes.txt"
    beside_install.write_text("mine")
    runner = copy_stub(setup_exe, prefix.drive_c / "Window" / "Runner")

    proc = start(prefix, [runner, "/uninstall", "/file" + folder_win + "\\uninstall.exe"], env=service.env)
    try:
        window = main_window(prefix)
        assert window, "no uninstall window"
        shots.page(prefix, window, "uninstall-start", UNINSTALL_START)
        click_at(prefix, window, *KEEP_BOX_CENTRE)
        with click_when_shown(prefix, window, UNINSTALL_DONE[0], wait_s=RUN_BOUND_S) as finish_clicked:
            click_at(prefix, window, *UNINSTALL_BUTTON_CENTRE)
            assert finish_clicked(), "no finish button"
        assert window_gone(prefix, window, timeout=RUN_BOUND_S)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 0
    finally:
        if proc.poll() is None:
            proc.kill()

    results = [report_object(r) for r in service.stats_requests("common_soft_install")
               if report_object(r).get("install_status") != "start"]
    assert [(r["install_status"], r["full_uninstall"]) for r in results] == [("success", "true")]
    assert not data.exists()
    assert not folder.exists()
    assert beside_data.read_text() == "mine"
    assert beside_install.read_text() == "mine"
