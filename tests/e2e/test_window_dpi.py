"""The windows at 144 dpi.  The install page is painted at its 96-dpi size,
so the install window keeps 622 x 405 while its fonts grow with
the dpi (as far as their texts fit their controls) and its pictures and
controls stay at their 96-dpi client coordinates; the dialog base sizes the other dialogs in 96-dpi units, so the
close confirmation box (480 x 225) and the uninstall window (622 x 405) grow
by half."""
from conftest import wait_for
from entry_support import WM_CLOSE, WM_COMMAND, BOX_FIRST_BUTTON, owned_windows, post, start, wait_exit
from flows_support import RUN_BOUND_S, copy_stub, pack_setup, place_uninstaller, run_setup
from window_support import BUTTON_FACE, INSTALL_BUTTON_INSIDE, ORANGE, WELCOME, main_window, near

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"
ID_BTN_CANCEL = 1626


def text_height(shot):
    """Rows of the install button's inside that hold its (orange) text."""
    rows = {y for x, y, rgb in shot.region(INSTALL_BUTTON_INSIDE) if near(rgb, ORANGE, 8)}
    return max(rows) - min(rows) + 1 if rows else 0


def text_columns(shot):
    """The first and last columns of the install button's inside that hold
    its text (anything but the button's face)."""
    columns = [x for x, _, rgb in shot.region(INSTALL_BUTTON_INSIDE) if not near(rgb, BUTTON_FACE, 24)]
    return min(columns), max(columns)


def welcome(prefix, package, shots, page):
    """The install window's welcome page, then its close as a user closes it
    (which cancels the run); returns the window, its screenshot and the
    confirmation box."""
    proc = start(prefix, [package, "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        shot = shots.page(prefix, window, page, WELCOME)
        post(prefix, window, WM_CLOSE)
        boxes = wait_for(lambda: owned_windows(prefix, window, "#32770"), timeout=RUN_BOUND_S, step=0.5)
        assert boxes, "no confirmation box after the close request"
        post(prefix, boxes[0], WM_COMMAND, BOX_FIRST_BUTTON)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 2
        return window, shot, boxes[0]
    finally:
        if proc.poll() is None:
            proc.kill()


def uninstall_window(prefix, runner, folder_win):
    """The size of the uninstall window of the install in folder_win; its
    Cancel button then ends the run before the uninstall started (how it
    ends is the uninstall window's own test)."""
    proc = start(prefix, [runner, "/uninstall", "/file" + folder_win + "\\uninstall.exe"])
    try:
        window = main_window(prefix)
        assert window, "no uninstall window"
        post(prefix, window, WM_COMMAND, ID_BTN_CANCEL)
        wait_exit(proc, timeout=RUN_BOUND_S)
        return window.size
    finally:
        if proc.poll() is None:
            proc.kill()
            proc.wait(timeout=60)


def test_144_dpi_install_window_keeps_its_size_with_larger_fonts_and_other_dialogs_grow(screen_prefix, setup_exe,
                                                                                       tmp_path, shots):
    prefix = screen_prefix
    package = pack_setup(setup_exe, tmp_path / "pkg" / "setup.exe", header_copy=tmp_path / "pkg" / "uninstall.exe.bin")
    folder_win = "C:\\Window\\Dpi\\Rillvane"
    proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win])
    assert proc.returncode == 0
    place_uninstaller(setup_exe, prefix.unix_path(folder_win), tmp_path / "pkg" / "uninstall.exe.bin")
    runner = copy_stub(setup_exe, prefix.drive_c / "Window" / "DpiRunner")

    window96, shot96, box96 = welcome(prefix, package, shots, "welcome-96dpi")
    assert window96.size == (622, 405)
    assert box96.size == (480, 225)
    assert uninstall_window(prefix, runner, folder_win) == (622, 405)

    prefix.reg_add(DESKTOP_KEY, "LogPixels", "144", kind="REG_DWORD")
    try:
        window144, shot144, box144 = welcome(prefix, package, shots, "welcome-144dpi")
        uninstall144 = uninstall_window(prefix, runner, folder_win)
    finally:
        prefix.reg_add(DESKTOP_KEY, "LogPixels", "96", kind="REG_DWORD")
    # The install window: the page's own size, the page filling it.
    assert window144.size == (622, 405)
    assert (shot144.width, shot144.height) == (622, 405)
    # The welcome probes (96-dpi coordinates) held on both; the text is
    # taller, as tall as the button's 96-dpi width lets it be with all of it
    # shown: it keeps clear of the button's sides, where a cut text runs.
    assert text_height(shot96) > 0
    assert text_height(shot144) > text_height(shot96), (text_height(shot96), text_height(shot144))
    left, _, right, _ = INSTALL_BUTTON_INSIDE
    assert text_columns(shot144)[0] >= left + 4 and text_columns(shot144)[1] < right - 4, text_columns(shot144)
    # The dialogs sized by the dialog base grow with the dpi.
    assert box144.size == (720, 337)
    assert uninstall144 == (933, 607)
