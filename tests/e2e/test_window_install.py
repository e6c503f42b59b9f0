"""The install window as a person sees it: every page it passes, captured
from the screen (PNGs below <build>/screenshots/<test>/), probed at the
pixels that show its pictures, buttons and progress, and driven by clicks at
client coordinates."""
import random
import shutil

import pytest

from conftest import wait_for
from entry_support import WM_CLOSE, WM_COMMAND, close_install_window, list_windows, post, start, wait_exit
from flows_support import RUN_BOUND_S, clear_log, default_install_dir, pack_setup, read_log, tree_digests, \
    uninstall_key
from window_support import (FINISHED, FINISHED_FAILED, INSTALLING_FULL, INSTALLING_HALF, INSTALLING_START,
                            OPTIONS_OPEN, PAGES, PLAIN_WINDOW, WELCOME, Screenshots, Shot, capture, click_at,
                            failed_probes, main_window, window_gone)

PRODUCT = "Rillvane Dazad"
INSTALL_BUTTON_CENTRE = (311, 374)
CLOSE_BUTTON_CENTRE = (608, 10)
ID_BTN_CUSTOM = 1615
IDOK = 1
# Thousands of small files: the package step takes seconds under Wine, so
# the installing page can be caught at its start, half way and at its end.
SLOW_TREE_FILES = 6000


@pytest.fixture(scope="module")
def slow_tree(tmp_path_factory):
    root = tmp_path_factory.mktemp("slow-tree")
    rng = random.Random(20261212)
    for i in range(SLOW_TREE_FILES):
        folder = root / f"data{i % 60:02d}"
        folder.mkdir(exist_ok=True)
        (folder / f"item{i:04d}.dat").write_bytes(rng.randbytes(1500))
    return root


@pytest.fixture(scope="module")
def slow_setup(setup_exe, slow_tree, tmp_path_factory):
    out = tmp_path_factory.mktemp("slow-pkg") / "rillvane-dazad-setup.exe"
    return pack_setup(setup_exe, out, source=slow_tree, seven_zip_options=["-mx=1"])


@pytest.fixture
def shots(request):
    return Screenshots(request.node.name)


def clean_default_folder(prefix):
    shutil.rmtree(default_install_dir(prefix), ignore_errors=True)
    prefix.reg_delete(uninstall_key(PRODUCT))


def test_probes_fail_on_a_black_window(shared_prefix, shots):
    """A black window (a plain program that paints itself black) passes no
    probe that looks for a colour, so no page check can pass on a window
    that shows nothing."""
    prefix = shared_prefix
    proc = start(prefix, [PLAIN_WINDOW, "000000", "60000"])
    try:
        window = wait_for(lambda: next((w for w in list_windows(prefix) if w.title == "Plain Window"), None),
                          timeout=60, step=0.3)
        assert window, "the plain window did not appear"
        shot, _ = capture(prefix, window)
        shots.keep(shot, "black")
        assert shot.pixel(300, 200) == (0, 0, 0)
        for page, probes in PAGES.items():
            positive = [p for p in probes if not p.unlike]
            assert len(failed_probes(shot, positive)) == len(positive), page
        # And a capture taken from nothing is not mistaken for a page.
        assert failed_probes(Shot.filled(622, 405), WELCOME)
        post(prefix, window, WM_CLOSE)
        assert wait_exit(proc, timeout=60) == 0
    finally:
        if proc.poll() is None:
            proc.kill()


def test_clicked_install_passes_every_page_and_lands_the_files(shared_prefix, setup_exe, slow_setup, slow_tree,
                                                                shots):
    """Welcome, a click on the install button, the installing page at its
    start, half way and at its end, the finished page; the files land byte
    for byte and the close button ends the run."""
    prefix = shared_prefix
    clean_default_folder(prefix)
    clear_log(prefix)
    proc = start(prefix, [slow_setup, "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        assert window.size == (622, 405)
        shots.page(prefix, window, "welcome", WELCOME)

        click_at(prefix, window, *INSTALL_BUTTON_CENTRE)
        shots.page(prefix, window, "installing-start", INSTALLING_START)
        shots.page(prefix, window, "installing-half", INSTALLING_HALF, wait_s=60)
        shots.page(prefix, window, "installing-full", INSTALLING_FULL, wait_s=60)
        shots.page(prefix, window, "finished", FINISHED, wait_s=RUN_BOUND_S)

        log = read_log(prefix)
        assert "SetupDlg::OnBtnInstall, eInstall(0)." in log
        assert tree_digests(default_install_dir(prefix)) == tree_digests(slow_tree)
        assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayName") is not None

        click_at(prefix, window, *CLOSE_BUTTON_CENTRE)
        assert window_gone(prefix, window, timeout=RUN_BOUND_S)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 0
    finally:
        if proc.poll() is None:
            proc.kill()


def test_failed_package_step_ends_on_the_finished_page_without_its_button(shared_prefix, setup_exe, tmp_path,
                                                                          shots):
    prefix = shared_prefix
    clean_default_folder(prefix)
    package = pack_setup(setup_exe, tmp_path / "broken-setup.exe", broken="garbage-payload")
    log_before = len(read_log(prefix))
    proc = start(prefix, [package, "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        shots.page(prefix, window, "welcome", WELCOME)
        click_at(prefix, window, *INSTALL_BUTTON_CENTRE)

        # The failure is told in a box of its own; the page waits for it.
        box = wait_for(lambda: next((w for w in list_windows(prefix) if w.title == "ERROR" and w.visible), None),
                       timeout=RUN_BOUND_S, step=0.5)
        assert box, "no failure box"
        post(prefix, box, WM_COMMAND, IDOK)

        shots.page(prefix, window, "finished-failed", FINISHED_FAILED, wait_s=60)
        log = read_log(prefix)[log_before:]
        assert "package error 10008 (UnzipFileError)" in log
        assert prefix.reg_query(uninstall_key(PRODUCT)) is None

        click_at(prefix, window, *CLOSE_BUTTON_CENTRE)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 0
    finally:
        if proc.poll() is None:
            proc.kill()


def test_options_panel_opens_below_the_welcome_page(shared_prefix, setup_exe, tmp_path, shots):
    """This product hides the Custom box, so no click opens the panel; its
    command does, as it would for a product that shows the box.  The window
    grows by 175 pixels and the countdown line goes."""
    prefix = shared_prefix
    proc = start(prefix, [pack_setup(setup_exe, tmp_path / "options-setup.exe"), "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        shots.page(prefix, window, "welcome", WELCOME)
        post(prefix, window, WM_COMMAND, ID_BTN_CUSTOM)
        grown = wait_for(lambda: next((w for w in list_windows(prefix) if w.hwnd == window.hwnd
                                       and w.size == (622, 580)), None), timeout=30, step=0.3)
        assert grown, "the window did not grow by the panel's height"
        shots.page(prefix, grown, "options-open", OPTIONS_OPEN)
        close_install_window(prefix, grown)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 0
    finally:
        if proc.poll() is None:
            proc.kill()
