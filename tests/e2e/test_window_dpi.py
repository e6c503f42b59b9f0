"""The install window at 144 dpi: the window grows by half (933 x 607), its
fonts grow with it, and its pictures and controls stay at their 96-dpi
client coordinates."""
from entry_support import close_install_window, start, wait_exit
from flows_support import RUN_BOUND_S, pack_setup
from window_support import INSTALL_BUTTON_INSIDE, ORANGE, WELCOME, main_window, near

DESKTOP_KEY = r"HKCU\Control Panel\Desktop"


def text_height(shot):
    """Rows of the install button's inside that hold its (orange) text."""
    rows = {y for x, y, rgb in shot.region(INSTALL_BUTTON_INSIDE) if near(rgb, ORANGE, 8)}
    return max(rows) - min(rows) + 1 if rows else 0


def welcome(prefix, package, shots, page):
    proc = start(prefix, [package, "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        shot = shots.page(prefix, window, page, WELCOME)
        close_install_window(prefix, window)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 0
        return window, shot
    finally:
        if proc.poll() is None:
            proc.kill()


def test_144_dpi_window_is_larger_with_larger_fonts_and_the_same_layout(screen_prefix, setup_exe, tmp_path, shots):
    prefix = screen_prefix
    package = pack_setup(setup_exe, tmp_path / "setup.exe")

    window96, shot96 = welcome(prefix, package, shots, "welcome-96dpi")
    assert window96.size == (622, 405)

    prefix.reg_add(DESKTOP_KEY, "LogPixels", "144", kind="REG_DWORD")
    try:
        window144, shot144 = welcome(prefix, package, shots, "welcome-144dpi")
    finally:
        prefix.reg_add(DESKTOP_KEY, "LogPixels", "96", kind="REG_DWORD")
    assert window144.size == (933, 607)
    assert (shot144.width, shot144.height) == (933, 607)
    # The welcome probes (96-dpi coordinates) held on both; the text is
    # half as tall again.
    assert text_height(shot96) > 0
    assert text_height(shot144) >= 1.3 * text_height(shot96), (text_height(shot96), text_height(shot144))
