"""The options panel's folder dialog on the install window: while it is open
the window takes no click and a close request waits for its answer; it opens
at the nearest folder of the install path that exists; a chosen path that
already holds the product's folder is kept; and the folders made for it are
gone once the run has ended, whichever way it ended."""
import shutil

import pytest

from conftest import wait_for
from entry_support import (BOX_FIRST_BUTTON, WM_CLOSE, WM_COMMAND, child_windows, close_install_window, list_windows,
                           owned_windows, post, start, wait_exit)
from flows_support import (DEMO_ADDON, RUN_BOUND_S, default_install_dir, pack_setup, read_log, seed_main_product,
                           tree_digests, uninstall_key)
from window_support import FINISHED, FINISHED_FAILED, main_window, move_window, press_at, tree_selection, type_into

PRODUCT = "Rillvane Dazad"
INSTALL_BUTTON_CENTRE = (311, 374)
CLOSE_BUTTON_CENTRE = (608, 10)
ID_BTN_CUSTOM = 1615
ID_BTN_BROWSE = 1619
IDOK = 1
DIALOG_TITLE = "Browse for Folder"
HELD_CLOSE = "Close request while the folder dialog is open"


def clean(prefix, *folders):
    shutil.rmtree(default_install_dir(prefix).parent, ignore_errors=True)
    for folder in folders:
        shutil.rmtree(folder, ignore_errors=True)
    prefix.reg_delete(uninstall_key(PRODUCT))
    prefix.reg_delete(uninstall_key("Rillvane (x64)"))


def open_folder_dialog(prefix, window):
    """The options panel opened and its browse button's command given: the
    grown window and the folder dialog."""
    post(prefix, window, WM_COMMAND, ID_BTN_CUSTOM)
    grown = wait_for(lambda: next((w for w in list_windows(prefix) if w.hwnd == window.hwnd and w.size == (622, 580)),
                                  None), timeout=RUN_BOUND_S, step=0.3)
    assert grown, "the options panel did not open"
    post(prefix, grown, WM_COMMAND, ID_BTN_BROWSE)
    dialog = wait_for(lambda: next((w for w in list_windows(prefix) if w.title == DIALOG_TITLE and w.visible), None),
                      timeout=RUN_BOUND_S, step=0.3)
    assert dialog, "no folder dialog"
    return grown, dialog


def walked_to(prefix, dialog, folder):
    """Waits until the dialog's tree has walked to the folder (its last
    names); true when it has."""
    names = list(folder.parts[-2:])
    return wait_for(lambda: (tree_selection(prefix, dialog) or [])[-2:] == names, timeout=RUN_BOUND_S, step=0.3)


def gone(prefix, window):
    return wait_for(lambda: all(w.hwnd != window.hwnd for w in list_windows(prefix)), timeout=RUN_BOUND_S, step=0.3)


def other_boxes(prefix, window):
    """Boxes of the window other than the folder dialog (the cancel question)."""
    return [w for w in owned_windows(prefix, window, "#32770") if w.title != DIALOG_TITLE]


def test_the_window_takes_no_click_while_the_folder_dialog_is_open(screen_prefix, setup_exe, tmp_path):
    """A click of the mouse itself at "Click to Install" beside the open
    dialog starts nothing; the dialog's own Cancel, pressed after it, is
    handled after it."""
    prefix = screen_prefix
    clean(prefix)
    log_before = len(read_log(prefix))
    proc = start(prefix, [pack_setup(setup_exe, tmp_path / "click-setup.exe"), "/install"])
    try:
        window, dialog = open_folder_dialog(prefix, main_window(prefix))
        # The dialog is moved off the install button, which the mouse then
        # presses where the window shows it.
        move_window(prefix, dialog, 0, 0)
        moved = wait_for(lambda: next((w for w in list_windows(prefix) if w.hwnd == dialog.hwnd and
                                       w.rect[:2] == (0, 0)), None), timeout=RUN_BOUND_S, step=0.3)
        assert moved, "the dialog did not move"
        x, y = window.rect[0] + INSTALL_BUTTON_CENTRE[0], window.rect[1] + INSTALL_BUTTON_CENTRE[1]
        assert not (moved.rect[0] <= x < moved.rect[2] and moved.rect[1] <= y < moved.rect[3])
        press_at(prefix, window, *INSTALL_BUTTON_CENTRE)
        # Mouse input is taken in order: once the dialog's Cancel, pressed
        # next, has ended it, the press on the window has been handled.
        cancel = next(c for c in child_windows(prefix, dialog) if c.cls == "Button" and c.title == "Cancel")
        press_at(prefix, cancel, cancel.size[0] // 2, cancel.size[1] // 2)
        assert gone(prefix, dialog), "the dialog's Cancel did not end it"

        assert "OnBtnInstall" not in read_log(prefix)[log_before:]
        assert dialog.owner == window.hwnd
        close_install_window(prefix, window)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 2
    finally:
        if proc.poll() is None:
            proc.kill()
    assert not default_install_dir(prefix).parent.exists(), "the folders made for the dialog stay"


def test_a_close_request_waits_for_the_folder_dialogs_answer(screen_prefix, setup_exe, tmp_path):
    """Closing the window while the dialog is open asks nothing and ends
    nothing until the dialog has its answer ("OK"); the close then goes its
    usual way and the process ends, taking back the folders made for the
    dialog, which no install used."""
    prefix = screen_prefix
    clean(prefix)
    log_before = len(read_log(prefix))
    proc = start(prefix, [pack_setup(setup_exe, tmp_path / "close-setup.exe"), "/install"])
    try:
        window, dialog = open_folder_dialog(prefix, main_window(prefix))
        post(prefix, window, WM_CLOSE)
        assert wait_for(lambda: HELD_CLOSE in read_log(prefix)[log_before:] or other_boxes(prefix, window),
                        timeout=RUN_BOUND_S, step=0.3)
        assert not other_boxes(prefix, window), "a question over the open folder dialog"
        assert any(w.hwnd == window.hwnd and w.visible for w in list_windows(prefix))

        assert walked_to(prefix, dialog, default_install_dir(prefix)), "the dialog did not open at the install folder"
        post(prefix, dialog, WM_COMMAND, IDOK)
        question = wait_for(lambda: other_boxes(prefix, window), timeout=RUN_BOUND_S, step=0.3)
        assert question, "the close request was dropped"
        post(prefix, question[0], WM_COMMAND, BOX_FIRST_BUTTON)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 2
    finally:
        if proc.poll() is None:
            proc.kill()
    log = read_log(prefix)[log_before:]
    assert "OnBtnInstall" not in log
    assert not default_install_dir(prefix).parent.exists(), "the folders made for the dialog stay"


def test_ok_keeps_the_install_folder_made_for_the_dialog(screen_prefix, setup_exe, tmp_path, shots):
    """The install folder still to be made is made for the dialog, which
    opens there; OK keeps it as it is, as it already holds the product's
    two-name folder, and the install lands there."""
    prefix = screen_prefix
    clean(prefix)
    target = default_install_dir(prefix)
    proc = start(prefix, [pack_setup(setup_exe, tmp_path / "kept-setup.exe"), "/install"])
    try:
        window, dialog = open_folder_dialog(prefix, main_window(prefix))
        assert walked_to(prefix, dialog, target), f"the dialog did not open at {target}"
        post(prefix, dialog, WM_COMMAND, IDOK)
        assert gone(prefix, dialog)
        press_at(prefix, window, *INSTALL_BUTTON_CENTRE)
        shots.page(prefix, window, "finished", FINISHED)
        assert tree_digests(target) == tree_digests(DEMO_ADDON)
        press_at(prefix, window, *CLOSE_BUTTON_CENTRE)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
    clean(prefix)


def test_a_folder_that_cannot_be_made_opens_the_dialog_at_its_nearest_folder(screen_prefix, setup_exe, tmp_path):
    """A file stands where the install folder (the main product's, which
    was there at the start) would be made: the dialog is opened at the
    nearest folder of its path that exists, and nothing is made."""
    prefix = screen_prefix
    earlier = prefix.drive_c / "Flows" / "Browse Nearest"
    clean(prefix, earlier)
    (earlier / "Main").mkdir(parents=True)
    seed_main_product(prefix, "C:\\Flows\\Browse Nearest\\Main")
    log_before = len(read_log(prefix))
    proc = start(prefix, [pack_setup(setup_exe, tmp_path / "nearest-setup.exe"), "/install"])
    try:
        window = main_window(prefix)
        (earlier / "Main").rmdir()
        (earlier / "Main").write_text("a file where the folder was")
        window, dialog = open_folder_dialog(prefix, window)
        opened = wait_for(lambda: "OnBtnBrower() opens at" in read_log(prefix)[log_before:], timeout=RUN_BOUND_S)
        lines = [line.split(" : ", 1)[-1] for line in read_log(prefix)[log_before:].splitlines()]
        assert opened and "OnBtnBrower() opens at C:\\Flows\\Browse Nearest" in lines, lines
        post(prefix, dialog, WM_COMMAND, 2)
        assert gone(prefix, dialog)
        close_install_window(prefix, window)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 2
    finally:
        if proc.poll() is None:
            proc.kill()
    assert (earlier / "Main").is_file()
    assert sorted(p.name for p in earlier.iterdir()) == ["Main"]
    clean(prefix, earlier)


@pytest.mark.parametrize("end", ["closed", "installed elsewhere", "failed elsewhere"])
def test_no_folder_made_for_the_dialog_outlives_the_run(screen_prefix, setup_exe, tmp_path, shots, end):
    """The dialog's folder is chosen (OK), then the run ends without
    installing there: closed at once, or installed into a folder typed over
    it, or failed there.  What was made for the dialog is gone."""
    prefix = screen_prefix
    elsewhere = prefix.drive_c / "Flows" / "Browse Elsewhere"
    clean(prefix, elsewhere)
    broken = {"broken": "damaged-payload"} if end == "failed elsewhere" else {}
    proc = start(prefix, [pack_setup(setup_exe, tmp_path / "end-setup.exe", **broken), "/install"])
    try:
        window, dialog = open_folder_dialog(prefix, main_window(prefix))
        assert walked_to(prefix, dialog, default_install_dir(prefix))
        post(prefix, dialog, WM_COMMAND, IDOK)
        assert gone(prefix, dialog)
        assert default_install_dir(prefix).is_dir()
        if end == "closed":
            close_install_window(prefix, window)
            expected = 2
        else:
            type_into(prefix, window, "C:\\Flows\\Browse Elsewhere")
            press_at(prefix, window, *INSTALL_BUTTON_CENTRE)
            if end == "failed elsewhere":
                box = wait_for(lambda: next((w for w in list_windows(prefix) if w.title == "ERROR" and w.visible),
                                            None), timeout=RUN_BOUND_S, step=0.3)
                assert box, "no failure box"
                post(prefix, box, WM_COMMAND, IDOK)
                shots.page(prefix, window, "finished-failed", FINISHED_FAILED)
                expected = 1
            else:
                shots.page(prefix, window, "finished", FINISHED)
                expected = 0
            press_at(prefix, window, *CLOSE_BUTTON_CENTRE)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == expected
    finally:
        if proc.poll() is None:
            proc.kill()
    assert not default_install_dir(prefix).parent.exists(), "the folders made for the dialog stay"
    if end == "installed elsewhere":
        assert tree_digests(elsewhere) == tree_digests(DEMO_ADDON)
    clean(prefix, elsewhere)
