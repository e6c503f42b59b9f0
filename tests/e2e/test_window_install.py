"""The install window as a person sees it: every page it passes, captured
from the screen (PNGs below <build>/screenshots/<test>/), probed at the
pixels that show its pictures, buttons and progress, and driven by clicks at
client coordinates."""
import shutil
import subprocess

import pytest

from conftest import wait_for
from entry_support import (BOX_FIRST_BUTTON, WM_CLOSE, WM_COMMAND, WM_QUERYENDSESSION, close_install_window, list_windows,
                           owned_windows, post, send, start, wait_exit)
from flows_support import DEMO_ADDON, PROGRESS_CALLER, RUN_BOUND_S, clear_log, default_install_dir, every_name, \
    pack_setup, place_earlier_install, read_log, tree_digests, uninstall_key
from launch_support import LAUNCH_RECORDER, RECORDER_NAME, SETUP_VARIANT, RecordingBrowser, recorded_command_lines
from test_skin_language import have_locale
from window_support import (BUTTON_FACE, FINISHED, FINISHED_CONTRAST, FINISHED_FAILED, INSTALLING_FULL,
                            INSTALLING_HALF, INSTALLING_START, OPTIONS_OPEN, ORANGE, PAGES, PERCENT_CONTRAST,
                            PICTURE_CORNERS, PLAIN_WINDOW, RINGS_OVER_CORNER, WELCOME, WELCOME_64, Probe, Shot,
                            capture, click_at, click_to_end, failed_probes, main_window, make_slow_tree, near,
                            read_pixel, reveal_radius, reveal_target, type_into)

PRODUCT = "Rillvane Dazad"
INSTALL_BUTTON_CENTRE = (311, 374)
CLOSE_BUTTON_CENTRE = (608, 10)
AWAY_FROM_BUTTONS = (60, 200)
ID_BTN_CUSTOM = 1615
IDOK = 1
MAPPING = "WindowInstallProgress"


def sized(prefix, window, size):
    """The window once it has the size (w, h); None when it never gets it."""
    return wait_for(lambda: next((w for w in list_windows(prefix) if w.hwnd == window.hwnd and w.size == size), None),
                    timeout=RUN_BOUND_S, step=0.3)


@pytest.fixture(scope="module")
def slow_tree(tmp_path_factory):
    return make_slow_tree(tmp_path_factory.mktemp("slow-tree"))


@pytest.fixture(scope="module")
def slow_setup(setup_exe, slow_tree, tmp_path_factory):
    out = tmp_path_factory.mktemp("slow-pkg") / "rillvane-dazad-setup.exe"
    return pack_setup(setup_exe, out, source=slow_tree, seven_zip_options=["-mx=1"])


def clean_default_folder(prefix):
    shutil.rmtree(default_install_dir(prefix), ignore_errors=True)
    prefix.reg_delete(uninstall_key(PRODUCT))


def test_probes_fail_on_a_black_window(screen_prefix, shots):
    """A black window (a plain program that paints itself black) passes no
    probe that looks for a colour, so no page check can pass on a window
    that shows nothing."""
    prefix = screen_prefix
    # It ends by itself only should the test die: far beyond the test's bounds.
    proc = start(prefix, [PLAIN_WINDOW, "000000", "600000"])
    try:
        window = wait_for(lambda: next((w for w in list_windows(prefix) if w.title == "Plain Window"), None),
                          timeout=RUN_BOUND_S, step=0.3)
        assert window, "the plain window did not appear"
        assert read_pixel(prefix, window, 300, 200) == (0, 0, 0)
        shot, _ = capture(prefix, window)
        shots.keep(shot, "black")
        for page, probes in PAGES.items():
            positive = [p for p in probes if not p.unlike]
            assert len(failed_probes(shot, positive)) == len(positive), page
        # And a capture taken from nothing is not mistaken for a page.
        assert failed_probes(Shot.filled(622, 405), WELCOME)
        post(prefix, window, WM_CLOSE)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 0
    finally:
        if proc.poll() is None:
            proc.kill()


def test_the_half_way_corner_probe_fails_on_pure_white_and_holds_on_the_rings():
    """Where the rings cover the product picture's corner, a square of its
    see-through white (pure white) fails the half-way page; every grey the
    rings draw there (0xE6 to 0xF4) passes."""
    corner = [p for p in INSTALLING_HALF if p.where == PICTURE_CORNERS[0]]
    assert len(corner) == 1
    for grey in (0xFF, 0xFE, 0xFB, 0xDF):
        assert failed_probes(Shot.filled(622, 405, (grey,) * 3), corner), hex(grey)
    for grey in range(0xE6, 0xF5):
        assert not failed_probes(Shot.filled(622, 405, (grey,) * 3), corner), hex(grey)


def test_clicked_install_passes_every_page_and_lands_the_files(screen_prefix, setup_exe, slow_setup, slow_tree,
                                                                shots, tmp_path):
    """Welcome, a click on the install button, the installing page at its
    start, half way and at its end (as the progress the setup reports says),
    the finished page; the files land byte for byte and the close button
    ends the run."""
    prefix = screen_prefix
    clean_default_folder(prefix)
    clear_log(prefix)
    caller_output = tmp_path / "progress-caller.txt"
    with open(caller_output, "wb") as out:
        proc = subprocess.Popen(["wine", str(PROGRESS_CALLER), MAPPING, str(slow_setup), "/install"], env=prefix.env,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
    try:
        window = main_window(prefix)
        assert window, "no install window"
        assert window.size == (622, 405)
        shots.page(prefix, window, "welcome", WELCOME)

        # A press on the button released away from it is no click.  The
        # window handles what is posted to it in order: once the options
        # panel that a command posted after the release opens has opened,
        # the release has been handled, and a click would have started the
        # install by then.
        click_at(prefix, window, *INSTALL_BUTTON_CENTRE, release_at=AWAY_FROM_BUTTONS)
        post(prefix, window, WM_COMMAND, ID_BTN_CUSTOM)
        assert sized(prefix, window, (622, 580)), "the options panel did not open after the release"
        assert "OnBtnInstall" not in read_log(prefix)
        post(prefix, window, WM_COMMAND, ID_BTN_CUSTOM)
        assert sized(prefix, window, (622, 405)), "the options panel did not close"
        shots.page(prefix, window, "welcome-after-a-release-elsewhere", WELCOME)

        # The start is looked for from before the click on: the page is
        # caught as it first shows, long before half way.
        with shots.page_when_shown(prefix, window, "installing-start", INSTALLING_START) as installing_start:
            click_at(prefix, window, *INSTALL_BUTTON_CENTRE)
            start_shot = installing_start()
        # Half way is caught once the rings also cover the picture's corner.
        half_shot, half = shots.at_progress(prefix, window, "installing-half", MAPPING, 500, INSTALLING_HALF,
                                            until=RINGS_OVER_CORNER)
        full_shot, full = shots.at_progress(prefix, window, "installing-full", MAPPING, 1000, INSTALLING_FULL)
        # The circle that reveals the finished page grows with the progress,
        # at most up to the radius the progress asks for.
        radii = [reveal_radius(shot) for shot in (start_shot, half_shot, full_shot)]
        assert radii[0] < radii[1] <= radii[2], radii
        assert radii[1] <= reveal_target(half) + 1 and radii[2] <= reveal_target(full) + 1, (radii, half, full)
        # Half way the circle has passed the percentage (its rectangle lies
        # within 59 pixels of the centre), which reads on the finished page's
        # background.
        assert radii[1] > 60, radii
        shots.contrast(half_shot, "installing-half", PERCENT_CONTRAST)
        finished_shot = shots.page(prefix, window, "finished", FINISHED, wait_s=RUN_BOUND_S)
        shots.contrast(finished_shot, "finished", FINISHED_CONTRAST)

        log = read_log(prefix)
        assert "SetupDlg::OnBtnInstall, eInstall(0)." in log
        assert tree_digests(default_install_dir(prefix)) == tree_digests(slow_tree)
        assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayName") is not None

        click_to_end(prefix, window, proc, *CLOSE_BUTTON_CENTRE)
        assert caller_output.read_text().splitlines()[-1] == "exit:0"
    finally:
        if proc.poll() is None:
            proc.kill()


def test_failed_package_step_ends_on_the_finished_page_without_its_button(screen_prefix, setup_exe, tmp_path,
                                                                          shots):
    prefix = screen_prefix
    clean_default_folder(prefix)
    package = pack_setup(setup_exe, tmp_path / "broken-setup.exe", broken="damaged-payload")
    log_before = len(read_log(prefix))
    proc = start(prefix, [package, "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        shots.page(prefix, window, "welcome", WELCOME)
        click_at(prefix, window, *INSTALL_BUTTON_CENTRE)

        # The failure is told in a box of its own once the failed install has
        # been taken back.
        box = wait_for(lambda: next((w for w in list_windows(prefix) if w.title == "ERROR" and w.visible), None),
                       timeout=RUN_BOUND_S, step=0.5)
        assert box, "no failure box"
        post(prefix, box, WM_COMMAND, IDOK)

        shots.page(prefix, window, "finished-failed", FINISHED_FAILED)
        log = read_log(prefix)[log_before:]
        assert "package error 10008 (UnzipFileError)" in log
        assert prefix.reg_query(uninstall_key(PRODUCT)) is None

        # Closed after the failure, the run has failed.
        click_at(prefix, window, *CLOSE_BUTTON_CENTRE)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 1
    finally:
        if proc.poll() is None:
            proc.kill()


def test_the_failure_box_comes_once_the_folder_is_as_it_was(screen_prefix, setup_exe, tmp_path):
    """A damaged update over an earlier install fails after replacing part of
    its files, and says so in a box of its own only once it has taken them
    back: when the box opens, the earlier files are back and the update's
    gone, the uninstall entry is as it was, and the end of the session is no
    longer held back.  A close request meanwhile asks nothing and ends
    nothing: the box is answered first, and the run, closed afterwards, has
    failed (exit code 1)."""
    prefix = screen_prefix
    clean_default_folder(prefix)
    folder = default_install_dir(prefix)
    source = make_slow_tree(tmp_path / "update", files=600)
    earlier = shutil.copytree(source, tmp_path / "earlier")
    for item in earlier.rglob("*.dat"):
        item.write_bytes(b"earlier " + item.read_bytes())
    package = pack_setup(setup_exe, tmp_path / "damaged-setup.exe", source=source, broken="damaged-payload",
                         seven_zip_options=["-mx=1"], product_name=PRODUCT, version="2.0.0.2")
    place_earlier_install(prefix, prefix.to_win(folder), earlier, PRODUCT, "1.0.0.1")
    before = (every_name(folder), tree_digests(folder))
    entry_before = prefix.reg_query(uninstall_key(PRODUCT))
    log_before = len(read_log(prefix))
    proc = start(prefix, [package, "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        click_at(prefix, window, *INSTALL_BUTTON_CENTRE)
        box = wait_for(lambda: next((w for w in list_windows(prefix) if w.title == "ERROR" and w.visible), None),
                       timeout=RUN_BOUND_S, step=0.5)
        assert box, "no failure box"
        assert (every_name(folder), tree_digests(folder)) == before, "the box opened before the take-back"
        assert prefix.reg_query(uninstall_key(PRODUCT)) == entry_before
        assert send(prefix, window, WM_QUERYENDSESSION) == 1, "the end of the session held while the box waits"
        assert "Put back the " in read_log(prefix)[log_before:], \
            "the damaged update replaced no earlier file before it failed"

        post(prefix, window, WM_CLOSE)

        def handled():
            log = read_log(prefix)[log_before:]
            questions = [w for w in owned_windows(prefix, window, "#32770") if w.hwnd != box.hwnd]
            return questions or "Close request while a box of the window is open: left to the box." in log
        assert wait_for(handled, timeout=RUN_BOUND_S, step=0.25), "the close request was not handled"
        assert not [w for w in owned_windows(prefix, window, "#32770") if w.hwnd != box.hwnd], \
            "a question under the failure box"
        assert proc.poll() is None, "the close request ended the run under the failure box"

        post(prefix, box, WM_COMMAND, IDOK)
        click_at(prefix, window, *CLOSE_BUTTON_CENTRE)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 1
    finally:
        if proc.poll() is None:
            proc.kill()
        entry_after = prefix.reg_query(uninstall_key(PRODUCT))
        prefix.reg_delete(uninstall_key(PRODUCT))
    assert (every_name(folder), tree_digests(folder)) == before
    assert entry_after == entry_before


def test_options_panel_opens_below_the_welcome_page(screen_prefix, setup_exe, tmp_path, shots):
    """This product hides the Custom box, so no click opens the panel; its
    command does, as it would for a product that shows the box.  The window
    grows by 175 pixels and the countdown line goes."""
    prefix = screen_prefix
    proc = start(prefix, [pack_setup(setup_exe, tmp_path / "options-setup.exe"), "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        shots.page(prefix, window, "welcome", WELCOME)
        post(prefix, window, WM_COMMAND, ID_BTN_CUSTOM)
        grown = sized(prefix, window, (622, 580))
        assert grown, "the window did not grow by the panel's height"
        shots.page(prefix, grown, "options-open", OPTIONS_OPEN)
        # Closed before any install started: cancelled.
        close_install_window(prefix, grown)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 2
    finally:
        if proc.poll() is None:
            proc.kill()


def test_typed_folder_with_a_users_files_is_refused_and_the_page_stays(screen_prefix, setup_exe, tmp_path, shots):
    """The options panel's path box typed over with a folder that holds a
    user's files: the install button shows the invalid-path box, the page
    stays as it was, and nothing is installed or touched."""
    prefix = screen_prefix
    clean_default_folder(prefix)
    typed = prefix.drive_c / "Flows" / "Typed Over"
    (typed / "mystuff").mkdir(parents=True, exist_ok=True)
    (typed / "notes.txt").write_text("my notes")
    (typed / "mystuff" / "thesis.docx").write_bytes(b"PK thesis")
    before = tree_digests(typed)
    log_before = len(read_log(prefix))
    proc = start(prefix, [pack_setup(setup_exe, tmp_path / "typed-setup.exe"), "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        post(prefix, window, WM_COMMAND, ID_BTN_CUSTOM)
        grown = sized(prefix, window, (622, 580))
        assert grown, "the options panel did not open"
        type_into(prefix, grown, "C:\\Flows\\Typed Over")
        click_at(prefix, grown, *INSTALL_BUTTON_CENTRE)

        boxes = wait_for(lambda: owned_windows(prefix, window, "#32770"), timeout=RUN_BOUND_S, step=0.3)
        assert boxes, "no box for the refused folder"
        shots.keep(capture(prefix, boxes[0])[0], "refused-folder-box")
        post(prefix, boxes[0], WM_COMMAND, BOX_FIRST_BUTTON)
        assert wait_for(lambda: not owned_windows(prefix, window, "#32770"), timeout=RUN_BOUND_S, step=0.3)

        shots.page(prefix, grown, "options-open-after-refusal", OPTIONS_OPEN)
        log = read_log(prefix)[log_before:]
        assert ("Install target refused: (C:\\Flows\\Typed Over) already holds files and is no install of this "
                "product.") in log, log
        assert "OnBtnInstall(OnInstall)" not in log and "Do Install File" not in log
        # The user, not the refusal, ends the run: cancelled.
        close_install_window(prefix, grown)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 2
    finally:
        if proc.poll() is None:
            proc.kill()
    assert tree_digests(typed) == before
    assert not default_install_dir(prefix).exists()
    assert prefix.reg_query(uninstall_key(PRODUCT)) is None


def test_64_bit_package_shows_the_64_bit_logo(screen_prefix, setup_exe, tmp_path, shots):
    """A package whose header marks it as 64-bit software shows the logo with
    the 64-bit mark (bitmap 187) beside the product's name."""
    prefix = screen_prefix
    proc = start(prefix, [pack_setup(setup_exe, tmp_path / "setup-x64.exe", x64=True), "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        shots.page(prefix, window, "welcome-64-bit", WELCOME_64)
        close_install_window(prefix, window)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 2
    finally:
        if proc.poll() is None:
            proc.kill()


def test_finished_page_button_starts_the_product(screen_prefix, tmp_path, shots):
    """With a product that names a main executable (the test variant, whose
    executable records its command line), a click on the finished page's
    button starts it with " --installmode" and ends the run."""
    prefix = screen_prefix
    clean_default_folder(prefix)
    source = tmp_path / "addon"
    shutil.copytree(DEMO_ADDON, source)
    shutil.copy2(LAUNCH_RECORDER, source / RECORDER_NAME)
    package = pack_setup(SETUP_VARIANT, tmp_path / "pkg" / "setup.exe", source=source)
    RecordingBrowser(prefix, tmp_path / "browser")
    folder = default_install_dir(prefix)
    proc = start(prefix, [package, "/install"])
    try:
        window = main_window(prefix)
        assert window, "no install window"
        shots.page(prefix, window, "welcome", WELCOME)
        click_at(prefix, window, *INSTALL_BUTTON_CENTRE)
        shots.page(prefix, window, "finished", FINISHED, wait_s=RUN_BOUND_S)
        assert tree_digests(folder) == tree_digests(source)
        before = recorded_command_lines(folder)

        click_at(prefix, window, *INSTALL_BUTTON_CENTRE)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 0
        started = wait_for(lambda: recorded_command_lines(folder)[len(before):], timeout=RUN_BOUND_S)
        assert started and len(started) == 1 and started[0].endswith(" --installmode"), started
        assert RECORDER_NAME in started[0]
    finally:
        if proc.poll() is None:
            proc.kill()


# The languages whose "Click to Install" is longest: their button is 180
# pixels wide, at 221 to 401.
LONG_LANGUAGES = ["hu_HU", "it_IT", "nl_NL", "pl_PL", "sv_SE"]
NARROW_INSTALL_BUTTON = (221, 354, 401, 394)
LANGUAGE_WELCOME = [p for p in WELCOME if p.what in ("product picture", "bottom band", "logo")] + [
    Probe("install button border", (222, 374), ORANGE),
    Probe("install button face", (226, 358), BUTTON_FACE),
]


@pytest.mark.parametrize("locale", LONG_LANGUAGES)
def test_install_button_text_reads_whole_in_long_languages(screen_prefix, setup_exe, tmp_path, shots, locale):
    """Started in a language whose install text is long, the welcome page's
    button shows all of it: its text keeps clear of the button's sides, where
    a text cut by the button runs into them."""
    assert have_locale(locale), f"locale {locale}.UTF-8 is missing: run scripts/make-locales.sh"
    prefix = screen_prefix
    env = {"LANG": f"{locale}.UTF-8", "LC_ALL": "", "LC_CTYPE": "", "LC_MESSAGES": ""}
    proc = start(prefix, [pack_setup(setup_exe, tmp_path / f"setup-{locale}.exe"), "/install"], env=env)
    try:
        window = main_window(prefix)
        assert window, "no install window"
        shot = shots.page(prefix, window, f"welcome-{locale}", LANGUAGE_WELCOME)
        left, top, right, bottom = NARROW_INSTALL_BUTTON
        text = [x for x, _, rgb in shot.region((left + 2, top + 2, right - 2, bottom - 2))
                if not near(rgb, BUTTON_FACE, 24)]
        assert text, "no text on the install button"
        # Inside the 2-pixel border the text keeps 4 pixels free on each
        # side; a cut text runs into them.
        assert min(text) >= left + 2 + 4 and max(text) < right - 2 - 4, \
            f"the text runs from {min(text)} to {max(text)} in the button at {left} to {right}"
        close_install_window(prefix, window)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 2
    finally:
        if proc.poll() is None:
            proc.kill()
