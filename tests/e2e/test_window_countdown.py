"""An install window left alone: its status line counts down, in white that
reads on the welcome background, and, after its 31st one-second tick, the
install starts by itself.  A question over the window holds the countdown
until it is answered, and there is one such question at a time."""
import shutil
import time

from conftest import wait_for
from entry_support import BOX_FIRST_BUTTON, BOX_SECOND_BUTTON, WM_CLOSE, WM_COMMAND, owned_windows, post, start, \
    wait_exit
from flows_support import DEMO_ADDON, RUN_BOUND_S, default_install_dir, pack_setup, read_log, tree_digests, \
    uninstall_key
from window_support import (COUNTDOWN_CONTRAST, DIALOG_CLASS, FINISHED, STATUS_LINE_TEXT, WELCOME, WHITE, Probe, Shot,
                            capture, click_at, contrast_failures, main_window)

PRODUCT = "Rillvane Dazad"
CLOSE_BUTTON_CENTRE = (608, 10)
INSTALL_BUTTON_CENTRE = (311, 374)
ID_BTN_INSTALL = 1614
COUNTDOWN_TEXT = Probe("countdown text", STATUS_LINE_TEXT, WHITE, tolerance=0)
# The countdown's 31 ticks of a second start the install no sooner than this
# after the process started; held open this long, a question the countdown
# did not wait for would have an install running behind it.
COUNTDOWN_S = 31
QUESTION_HELD_S = COUNTDOWN_S + 15


def start_install_window(prefix, setup_exe, tmp_path):
    """The demo package started as an interactive install, with nothing of
    an earlier install in its folder: (the log's length before the run, the
    time just before its start, the process)."""
    shutil.rmtree(default_install_dir(prefix), ignore_errors=True)
    prefix.reg_delete(uninstall_key(PRODUCT))
    package = pack_setup(setup_exe, tmp_path / "setup.exe")
    log_before = len(read_log(prefix))
    launched = time.monotonic()
    return log_before, launched, start(prefix, [package, "/install"])


def hold_past_the_countdown_then_cancel(prefix, proc, question, log_before, since):
    """Leaves the question open until the countdown would have ended had it
    gone on (QUESTION_HELD_S after `since`), then answers "Yes": no install
    behind the question, and the run ends cancelled without an entry."""
    installing = wait_for(lambda: "OnBtnInstall" in read_log(prefix)[log_before:],
                          timeout=max(0.0, QUESTION_HELD_S - (time.monotonic() - since)), step=0.5)
    assert not installing, "the countdown started the install behind the open question"

    post(prefix, question, WM_COMMAND, BOX_FIRST_BUTTON)
    assert wait_exit(proc, timeout=RUN_BOUND_S) == 2
    log = read_log(prefix)[log_before:]
    assert "OnBtnInstall" not in log and "Do Install File" not in log
    assert prefix.reg_query(uninstall_key(PRODUCT)) is None
    assert not default_install_dir(prefix).exists() or not any(default_install_dir(prefix).iterdir())


def test_the_countdown_waits_for_the_cancel_question(screen_prefix, setup_exe, tmp_path, shots):
    """Closing the window during the countdown asks whether to cancel; the
    question stays open past the countdown's end, and its "Yes" ends the run
    cancelled: no install behind it, no entry, exit code 2."""
    prefix = screen_prefix
    log_before, launched, proc = start_install_window(prefix, setup_exe, tmp_path)
    try:
        window = main_window(prefix)
        assert window, "no install window"
        # At once: the countdown runs from before the window showed, and the
        # question has to come before its end to be asked over it.
        post(prefix, window, WM_CLOSE)
        boxes = wait_for(lambda: owned_windows(prefix, window, "#32770"), timeout=RUN_BOUND_S, step=0.5)
        assert boxes, "no question after the close request"
        assert "OnBtnInstall" not in read_log(prefix)[log_before:], "the countdown ended before the question came"
        shots.keep(capture(prefix, window)[0], "question-over-the-countdown")

        hold_past_the_countdown_then_cancel(prefix, proc, boxes[0], log_before, launched)
    finally:
        if proc.poll() is None:
            proc.kill()


def test_a_second_close_request_asks_no_second_question(screen_prefix, setup_exe, tmp_path):
    """Two close requests during the countdown ask one question: the second
    is left to its answer.  "No" lets the count go on; the question of a
    later close, left open past the countdown's end, holds it again, and its
    "Yes" ends the run cancelled: no install, no entry, exit code 2."""
    prefix = screen_prefix
    log_before, _, proc = start_install_window(prefix, setup_exe, tmp_path)
    try:
        window = main_window(prefix)
        assert window, "no install window"
        post(prefix, window, WM_CLOSE)
        post(prefix, window, WM_CLOSE)

        def questions_after_both_requests():
            boxes = owned_windows(prefix, window, DIALOG_CLASS)
            both = len(boxes) > 1 or "while the cancel question is open" in read_log(prefix)[log_before:]
            return boxes if boxes and both else None
        questions = wait_for(questions_after_both_requests, timeout=RUN_BOUND_S, step=0.5)
        assert questions, "the close requests were not answered by a question"
        assert len(questions) == 1, f"{len(questions)} cancel questions open at once"
        assert "OnBtnInstall" not in read_log(prefix)[log_before:], "the countdown ended before the question came"

        post(prefix, questions[0], WM_COMMAND, BOX_SECOND_BUTTON)
        assert wait_for(lambda: not owned_windows(prefix, window, DIALOG_CLASS), timeout=RUN_BOUND_S, step=0.5), \
            "the question stayed after its No"
        post(prefix, window, WM_CLOSE)
        questions = wait_for(lambda: owned_windows(prefix, window, DIALOG_CLASS), timeout=RUN_BOUND_S, step=0.5)
        assert questions, "no question after the later close request"
        asked = time.monotonic()
        assert "OnBtnInstall" not in read_log(prefix)[log_before:], "the countdown ended before the question came"

        hold_past_the_countdown_then_cancel(prefix, proc, questions[0], log_before, asked)
    finally:
        if proc.poll() is None:
            proc.kill()


def test_clicks_posted_behind_the_question_do_nothing(screen_prefix, setup_exe, tmp_path):
    """With the cancel question open, a press and release posted at "Click
    to Install" (what automation tools send; the pointer's own clicks do not
    reach a window under a box) start no install, nor does the button's
    command posted on its own; the question's "Yes" ends the run cancelled:
    no install, no entry, exit code 2."""
    prefix = screen_prefix
    log_before, _, proc = start_install_window(prefix, setup_exe, tmp_path)
    try:
        window = main_window(prefix)
        assert window, "no install window"
        post(prefix, window, WM_CLOSE)
        questions = wait_for(lambda: owned_windows(prefix, window, DIALOG_CLASS), timeout=RUN_BOUND_S, step=0.5)
        assert questions, "no question after the close request"

        click_at(prefix, window, *INSTALL_BUTTON_CENTRE)
        post(prefix, window, WM_COMMAND, ID_BTN_INSTALL)
        # The window handles what is posted to it in order: once the close
        # request posted after the click and the command is logged, both
        # were handled.
        post(prefix, window, WM_CLOSE)
        assert wait_for(lambda: "while the cancel question is open" in read_log(prefix)[log_before:],
                        timeout=RUN_BOUND_S, step=0.25), "the later close request was not handled"
        log = read_log(prefix)[log_before:]
        assert "OnBtnInstall" not in log, "the click or the command started the install behind the question"
        assert log.count("Command %d ignored: the window takes no input" % ID_BTN_INSTALL) == 1, log[-3000:]

        post(prefix, questions[0], WM_COMMAND, BOX_FIRST_BUTTON)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 2
        log = read_log(prefix)[log_before:]
        assert "OnBtnInstall" not in log and "Do Install File" not in log
        assert prefix.reg_query(uninstall_key(PRODUCT)) is None
        assert not default_install_dir(prefix).exists() or not any(default_install_dir(prefix).iterdir())
    finally:
        if proc.poll() is None:
            proc.kill()


def test_left_alone_the_window_installs_after_its_countdown(screen_prefix, setup_exe, tmp_path, shots):
    prefix = screen_prefix
    log_before, launched, proc = start_install_window(prefix, setup_exe, tmp_path)
    try:
        window = main_window(prefix)
        assert window, "no install window"
        shot = shots.page(prefix, window, "welcome", WELCOME)

        def counting():
            nonlocal shot
            shot, _ = capture(prefix, window)
            return COUNTDOWN_TEXT.holds(shot)
        # The line counts for 30 s; a busy machine's captures may take a while.
        assert wait_for(counting, timeout=RUN_BOUND_S, step=0.5), "no countdown on the status line"
        shots.keep(shot, "countdown")
        shots.contrast(shot, "countdown", COUNTDOWN_CONTRAST)
        assert "OnBtnInstall" not in read_log(prefix)[log_before:]

        started = wait_for(lambda: "SetupDlg::OnBtnInstall, eInstall(0)." in read_log(prefix)[log_before:],
                           timeout=RUN_BOUND_S, step=0.25)
        elapsed = time.monotonic() - launched
        assert started, "the countdown did not start the install"
        # Not before its 31st tick of a second after the process started (a
        # busy machine only makes the ticks later).
        assert elapsed >= COUNTDOWN_S, elapsed

        shots.page(prefix, window, "finished", FINISHED, wait_s=RUN_BOUND_S)
        assert tree_digests(default_install_dir(prefix)) == tree_digests(DEMO_ADDON)
        assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayName") is not None
        click_at(prefix, window, *CLOSE_BUTTON_CENTRE)
        assert wait_exit(proc, timeout=RUN_BOUND_S) == 0
    finally:
        if proc.poll() is None:
            proc.kill()


def test_contrast_checks_fail_on_white_text_over_near_white():
    """The skin this product had before: the welcome background near-white
    (255, 254, 252) behind the white countdown line and version label, which
    read at 1.01 : 1 there.  The checks do not pass such a page, nor one on
    which the line is not drawn; the same line on a dark page passes."""
    def page(background, line=True):
        rows = [bytearray(bytes(background) * 622) for _ in range(405)]
        if line:                       # a white line of text at row 320
            for y in (319, 320):
                rows[y][3 * 200:3 * 420] = b"\xff" * 3 * 220
        return Shot(622, 405, [bytes(row) for row in rows])

    near_white, violet = (0xFF, 0xFE, 0xFC), (0x40, 0x22, 0x80)
    ratio, seen = COUNTDOWN_CONTRAST[0].measure(page(near_white))
    assert seen == 440 and round(ratio, 2) == 1.01, (ratio, seen)
    assert len(contrast_failures(page(near_white), COUNTDOWN_CONTRAST)) == 2
    assert not contrast_failures(page(violet), COUNTDOWN_CONTRAST)
    assert contrast_failures(page(violet, line=False), COUNTDOWN_CONTRAST)
