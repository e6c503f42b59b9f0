"""The large uninstall window as a person sees it: the feedback page with its
reasons, a reason checked with its comment box, the progress page with the
recommended apps, a click on one of them, and the result page whose finish
button ends the run, after a removal and after a failed one.  The test
variant of setup.exe stands for a product whose configuration asks for this
window; this add-on's does not."""

import pytest

from entry_support import BOX_FIRST_BUTTON, WM_COMMAND, owned_windows, post, start
from conftest import wait_for
from flows_support import (RUN_BOUND_S, TEST_TOOLS, copy_stub, pack_setup, place_uninstaller, read_log, run_setup,
                           uninstall_key)
from launch_support import SETUP_VARIANT, RecordingBrowser
from stats_support import report_object, trust_test_ca
from window_support import Probe, click_at, click_to_end, click_when_shown, main_window

PRODUCT = "Rillvane Dazad"
VERSION = "1.0.7.2"
LARGE = {"SETUP_VARIANT": "large"}

# Client coordinates of the 750 x 568 window (the variant's reasons and
# apps, tests/e2e/tools/setup_variant.cpp).
PAGE = 0xFAF8F7                 # the feedback page and the progress pages' left band
WHITE = 0xFFFFFF                # the reason area, the progress pages' right side
ROW = 0xFCFAFA                  # every other reason row, and the tiles' face
# (ROW and PAGE differ by 3 at most in a channel: probes tell them apart
# with a tolerance of 1.)
INK = 0x4A4A4A                  # question and reason texts
BAND_INK = 0x373737             # texts of the left band
DISABLED_TEXT = 0x595959        # Continue before a reason is checked
BAR_EMPTY = 0xE3E3E3
TILE_HOT = 0xEC6706             # a tile's border under the pointer
FIRST_REASON = (375, 117)       # the check text of "Other", which has a comment box only
CONTINUE = (570, 535)           # id 1625 at 520, 519, 620, 551
# id 2001 at 277, 118, 730, 234: a place of its face between its icon and
# its texts, where the page before shows the inside of the comment box.
FIRST_TILE = (360, 140)
FINISH = (70, 211)              # id 1627 at 20, 195, 120, 227
# With the first reason checked, its comment box is at 60, 135, 710, 198:
# 8 under the check text (107 to 127, moved in by 20), 63 high.
COMMENT_BOX = (60, 135, 710, 198)

FEEDBACK = [
    Probe("first row", (35, 102), ROW, tolerance=1),
    Probe("second row, white", (35, 142), WHITE),
    Probe("third row", (35, 182), ROW, tolerance=1),
    Probe("page below the reasons", (35, 300), PAGE, tolerance=1),
    Probe("question", (20, 49, 710, 75), INK, tolerance=40),
    Probe("reason text", (40, 107, 710, 127), INK, tolerance=40),
    Probe("disabled Continue", (520, 519, 620, 551), DISABLED_TEXT, tolerance=40),
    Probe("no comment box frame yet", (COMMENT_BOX[0], 170), WHITE),
]
REASON_CHECKED = [
    # The row of the checked reason grows to hold its comment box.
    Probe("first row grown", (35, 215), ROW, tolerance=1),
    Probe("comment box inside", (100, 170), WHITE),
    Probe("comment box frame", (COMMENT_BOX[0], 170), WHITE, unlike=True),
    Probe("second row moved down", (35, 222), WHITE),
]
PROGRESS = [
    # The bar draws itself at once; the page around it comes with the
    # next repaint.
    Probe("right side", (740, 560), WHITE),
    # The bar (20 to 239) fills with the countdown's seconds; its right end
    # stays empty until the last one.
    Probe("progress bar", (236, 257), BAR_EMPTY),
    Probe("left band", (5, 400), PAGE, tolerance=1),
    Probe("first tile", (290, 125), ROW, tolerance=1),
    Probe("third tile", (290, 400), ROW, tolerance=1),
    Probe("no fourth tile", (290, 530), WHITE),
    Probe("apps title", (277, 79, 730, 105), BAND_INK, tolerance=40),
    Probe("remaining time", (20, 213, 247, 239), BAND_INK, tolerance=40),
    Probe("reasons hidden", (35, 102), ROW, tolerance=1, unlike=True),
    Probe("comment box hidden", (100, 170), WHITE, unlike=True),
]
RESULT = [
    Probe("progress bar hidden", (25, 257), PAGE, tolerance=1),
    # The finish button's white text on the band (its bitmaps are not part
    # of this skin): pure white pixels there are its text.
    Probe("finish button text", (20, 195, 120, 227), WHITE, tolerance=0),
    Probe("result text", (20, 151, 247, 177), BAND_INK, tolerance=40),
    Probe("first tile", (290, 125), ROW, tolerance=1),
    Probe("remaining time hidden", (20, 213, 247, 239), BAND_INK, tolerance=40, unlike=True),
]


@pytest.fixture(scope="module")
def prefix(screen_prefix):
    trust_test_ca(screen_prefix)
    return screen_prefix


@pytest.fixture
def browser(prefix, tmp_path):
    return RecordingBrowser(prefix, tmp_path / "browser")


def confirm_uninstall(prefix, window):
    """Answers the uninstall confirmation box with its Remove button."""
    box = wait_for(lambda: owned_windows(prefix, window, "#32770"), timeout=RUN_BOUND_S, step=0.5)
    assert box, "no confirmation box after Continue"
    post(prefix, box[0], WM_COMMAND, BOX_FIRST_BUTTON)


def uninstall_result(service):
    found = [report_object(r) for r in service.stats_requests("common_soft_install")]
    results = [r for r in found if r.get("install_status") != "start"]
    assert len(results) == 1, found
    return results[0]


def installed_runner(prefix, tmp_path, folder_win, runner_name):
    """Installs the variant's package into folder_win very silently, places
    its uninstaller and header copy there and returns a runner (a copy of
    the variant outside the folder, as the relaunch runs it)."""
    package = pack_setup(SETUP_VARIANT, tmp_path / "pkg" / "setup.exe", product_name=PRODUCT, version=VERSION,
                         header_copy=tmp_path / "pkg" / "uninstall.exe.bin")
    proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win], env=LARGE)
    assert proc.returncode == 0
    assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayName") is not None
    place_uninstaller(SETUP_VARIANT, prefix.unix_path(folder_win), tmp_path / "pkg" / "uninstall.exe.bin")
    return copy_stub(SETUP_VARIANT, prefix.drive_c / "Window" / runner_name)


def test_feedback_survey_and_result_pages(prefix, tmp_path, shots, browser, service):
    folder_win = "C:\\Window\\Large\\Rillvane"
    folder = prefix.unix_path(folder_win)
    runner = installed_runner(prefix, tmp_path, folder_win, "LargeRunner")
    log_before = len(read_log(prefix))

    proc = start(prefix, [runner, "/uninstall", "/file" + folder_win + "\\uninstall.exe"],
                 env={**LARGE, **service.env})
    try:
        window = main_window(prefix)
        assert window, "no uninstall window"
        assert window.size == (750, 568)
        shots.page(prefix, window, "feedback", FEEDBACK)

        click_at(prefix, window, *FIRST_REASON)
        shots.page(prefix, window, "reason-checked", REASON_CHECKED)

        click_at(prefix, window, *CONTINUE)
        # The countdown keeps the progress page 25 to 35 seconds: the page
        # and the click on its first tile are both armed before the
        # confirmation, so that they come as the page shows, whatever the
        # start-up of a probe costs.
        tile = Probe("first tile's face", FIRST_TILE, ROW, tolerance=1)
        with shots.page_when_shown(prefix, window, "progress", PROGRESS) as progress_page, \
                click_when_shown(prefix, window, tile, wait_s=RUN_BOUND_S) as tile_clicked:
            confirm_uninstall(prefix, window)
            assert tile_clicked(), "no click on the first tile"
            progress_page()
        opened = browser.wait_opened(timeout=RUN_BOUND_S)
        assert opened and len(opened) == 1, read_log(prefix)[log_before:][-3000:]
        address = opened[0]
        assert address.startswith("https://pages.tarnix.example/apps/saver.htm?c_app_from=official"
                                  "&c_bm=tarnix&c_app=rillvane_dazad"
                                  "&c_sys=x86&c_dt=click&c_wh=uninstall&c_ad=tarnix_rillvane_dazad&c_ver=1072"
                                  "&client_m="), address
        assert address.endswith("&tile=1&v=" + VERSION), address

        shots.page(prefix, window, "result", RESULT, wait_s=RUN_BOUND_S)
        assert not folder.exists()
        assert prefix.reg_query(uninstall_key(PRODUCT)) is None

        click_to_end(prefix, window, proc, *FINISH)
    finally:
        if proc.poll() is None:
            proc.kill()
    log = read_log(prefix)[log_before:]
    assert "Uninstall work SUCCEE." in log
    assert len(browser.opened()) == 1, browser.opened()
    # The checked reason goes to the statistics, in English.
    result = uninstall_result(service)
    assert result["install_status"] == "success" and result["silent"] == "false"
    assert result["uninstall_reason"] == "Other"


def test_failed_uninstall_reaches_the_result_page_and_finish_closes(prefix, tmp_path, shots, service):
    """Another program holds an installed file: the uninstall fails, the
    countdown still ends on the result page, with the failure text, and its
    Finish button ends the run; the entry stays."""
    folder_win = "C:\\Window\\Large Held\\Rillvane"
    folder = prefix.unix_path(folder_win)
    runner = installed_runner(prefix, tmp_path, folder_win, "LargeHeldRunner")
    held = folder / "plugins" / "dazad" / "dazad.dat"
    markers = prefix.drive_c / "Window" / "Large Held Markers"
    markers.mkdir(parents=True, exist_ok=True)
    ready, release = markers / "ready", markers / "release"
    log_before = len(read_log(prefix))

    holder = prefix.start([TEST_TOOLS / "hold_file.exe", prefix.to_win(held), prefix.to_win(ready),
                           prefix.to_win(release), "600"])
    proc = start(prefix, [runner, "/uninstall", "/file" + folder_win + "\\uninstall.exe"],
                 env={**LARGE, **service.env})
    try:
        assert wait_for(ready.exists, timeout=60), "the holder opened the file"
        window = main_window(prefix)
        assert window, "no uninstall window"
        click_at(prefix, window, *FIRST_REASON)
        click_at(prefix, window, *CONTINUE)
        confirm_uninstall(prefix, window)
        shots.page(prefix, window, "result-failed", RESULT, wait_s=RUN_BOUND_S)
        assert "Show the uninstall result: failed." in read_log(prefix)[log_before:]

        click_to_end(prefix, window, proc, *FINISH, exit_code=1)
    finally:
        if proc.poll() is None:
            proc.kill()
        release.write_text("")
        holder.wait(timeout=60)
    log = read_log(prefix)[log_before:]
    assert "Uninstall work FAILED." in log and "Uninstall work SUCCEE." not in log
    assert held.exists() and (folder / "uninstall.exe").exists()
    assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayName") is not None
    result = uninstall_result(service)
    assert result["install_status"] == "failed" and result["install_last_error"] == "DeleteFileError"
