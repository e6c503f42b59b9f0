"""A cancel confirmed while the package step runs: the extraction stops at
the engine's next report, what it wrote is taken back, nothing after the
package step runs (no uninstall entry), the stop is logged as a stop, the
result report says the work failed and the process exits with 2
(cancelled).  A cancel about the moment the step ends gives one of the two
whole outcomes, never a mix and never a crash."""
import os
import shutil

import pytest

from conftest import wait_for
from entry_support import BOX_FIRST_BUTTON, BOX_SECOND_BUTTON, WM_CLOSE, WM_COMMAND, WM_QUERYENDSESSION, \
    find_window, owned_windows, post, send, wait_exit
from flows_support import RUN_BOUND_S, default_install_dir, post_command, read_log, seed_main_product, tree_digests, \
    uninstall_key, wait_while_working, work_done
from package_support import pack, unpack
from stats_support import StatsService, report_object, trust_test_ca

PRODUCT = "Rillvane Dazad"
FILES = 400
FILE_SIZE = 256 * 1024


def _slow_package(setup_exe, base, files, file_size):
    """A package of incompressible files behind a slow codec, and its source."""
    source = base / "addon"
    (source / "data").mkdir(parents=True)
    for i in range(files):
        (source / "data" / f"part{i:03}.bin").write_bytes(os.urandom(file_size))
    package = pack(setup_exe, base / "setup.exe", source=source,
                   extra=["--7z-option=-m0=PPMd", "--product-name", PRODUCT, "--version", "1.0.7.2"])
    return package, source


def count_files(folder):
    try:
        return sum(1 for _ in os.scandir(folder))
    except FileNotFoundError:
        return 0


def _start_install(prefix, package, folder_win, service):
    """The package started on its install page into folder_win, beside an
    earlier install of the main product there: (the folder, the log's
    length before the run, the process)."""
    folder = prefix.unix_path(folder_win)
    folder.mkdir(parents=True, exist_ok=True)
    seed_main_product(prefix, folder_win, entry="Rillvane")
    log_before = len(read_log(prefix))
    proc = prefix.start([package, "/install"], env=service.env)
    assert post_command(prefix, 1614) == 0
    return folder, log_before, proc


@pytest.fixture(scope="module")
def slow_package(setup_exe, tmp_path_factory):
    """Many incompressible files behind a slow codec: the extraction takes
    long enough to be cancelled while it runs."""
    return _slow_package(setup_exe, tmp_path_factory.mktemp("cancel"), FILES, FILE_SIZE)


def test_cancel_during_the_package_step(shared_prefix, slow_package):
    prefix = shared_prefix
    trust_test_ca(prefix)
    package, source = slow_package
    try:
        with StatsService() as service:
            folder, log_before, proc = _start_install(prefix, package, "C:\\Cancel\\Main", service)
            try:
                window = find_window(prefix, visible=True)
                assert window, "no setup window"
                # The close request once the first files are written, so
                # that the cancel reaches the step long before its end: the
                # step holds while the question is open.
                data = folder / "data"
                assert wait_for(lambda: count_files(data) > 0, timeout=RUN_BOUND_S, step=0.02), \
                    read_log(prefix)[log_before:][-3000:]
                post(prefix, window, WM_CLOSE)
                box = wait_for(lambda: owned_windows(prefix, window, "#32770"), timeout=RUN_BOUND_S, step=0.2)
                assert box, "no confirmation box after the close request"
                post(prefix, box[0], WM_COMMAND, BOX_FIRST_BUTTON)
                code = proc.wait(timeout=RUN_BOUND_S)
                reports = [report_object(r) for r in service.stats_requests("common_soft_install")]
            finally:
                if proc.poll() is None:
                    proc.kill()
    finally:
        prefix.reg_delete(uninstall_key("Rillvane"))

    log = read_log(prefix)[log_before:]
    assert code == 2
    assert "Install cancelled by the close request." in log
    assert "Install cancelled: the package step stopped, nothing after it runs." in log
    # The stop is logged as a stop, not as a broken or unavailable archive.
    assert "Unpack stopped by the host" in log
    assert "Archive engine exit code" not in log and "Failed unpack file." not in log
    # No "Install Failed!" box held the stopped step, and the close did not
    # wait for its deadline: the worker ended while the close still waited
    # for it, and the final report within its time.
    assert "The worker is still running; the final report goes first." not in log, log[-3000:]
    assert "before the close deadline" not in log, log[-3000:]

    # The extraction stopped early, and what it wrote is taken back: the
    # main product's folder holds what it held before, nothing.
    assert "Took back what the failed install wrote into (C:\\Cancel\\Main)." in log, log[-3000:]
    assert sorted(p.name for p in folder.rglob("*")) == []

    # Nothing after the package step ran.
    assert prefix.reg_query(uninstall_key(PRODUCT)) is None
    assert "New : " not in log and "Finish(AfterInstall)" not in log

    results = [r for r in reports if r.get("install_status") != "start"]
    assert [r["install_status"] for r in results] == ["failed"], reports


@pytest.mark.parametrize("answer", ["yes", "no"])
def test_the_question_holds_the_package_step_until_it_is_answered(shared_prefix, slow_package, answer):
    """A close request while the package step runs into a new folder: the
    question holds the step for as long as it is open, here for longer than
    the whole step takes (the same package step of the same package, run by
    the package driver once the question is open, runs to its end
    meanwhile: a second setup run would be refused while this one runs).  "Yes" then cancels
    and takes back: exit code 2, nothing installed, no entry.  "No" lets the
    install go on: the whole add-on, its entry, exit code 0."""
    prefix = shared_prefix
    trust_test_ca(prefix)
    package, source = slow_package
    folder = default_install_dir(prefix)
    twin_win = "C:\\Cancel\\Twin"
    shutil.rmtree(folder, ignore_errors=True)
    shutil.rmtree(prefix.unix_path(twin_win), ignore_errors=True)
    prefix.reg_delete(uninstall_key(PRODUCT))
    try:
        with StatsService() as service:
            log_before = len(read_log(prefix))
            proc = prefix.start([package, "/install"], env=service.env)
            try:
                assert post_command(prefix, 1614) == 0
                window = find_window(prefix, visible=True)
                assert window, "no setup window"
                assert wait_for(lambda: count_files(folder / "data") > 0, timeout=RUN_BOUND_S, step=0.02), \
                    read_log(prefix)[log_before:][-3000:]
                post(prefix, window, WM_CLOSE)
                box = wait_for(lambda: owned_windows(prefix, window, "#32770"), timeout=RUN_BOUND_S, step=0.2)
                assert box, "no confirmation box after the close request"
                assert "Install File Result" not in read_log(prefix)[log_before:], \
                    "the package step ended before the question came"

                twin = unpack(prefix, package, twin_win)
                assert twin.result == 0, twin.stdout[-3000:]
                log = read_log(prefix)[log_before:]
                assert "Install File Result" not in log, "the held package step ended while the question was open"
                assert "The install holds at its next step: the cancel question is open." in log

                post(prefix, box[0], WM_COMMAND, BOX_FIRST_BUTTON if answer == "yes" else BOX_SECOND_BUTTON)
                if answer == "no":
                    # The rest of the step, however long the machine makes it.
                    assert wait_while_working(lambda: "Finish(AfterInstall)" in read_log(prefix)[log_before:],
                                              lambda: work_done(prefix, folder)), read_log(prefix)[log_before:][-3000:]
                    # The finished page asks nothing.
                    if proc.poll() is None:
                        post(prefix, window, WM_CLOSE)
                code = wait_exit(proc, timeout=RUN_BOUND_S)
            finally:
                if proc.poll() is None:
                    proc.kill()
        entry = prefix.reg_query(uninstall_key(PRODUCT))
        installed = tree_digests(folder) if folder.exists() else {}
    finally:
        prefix.reg_delete(uninstall_key(PRODUCT))
        shutil.rmtree(prefix.unix_path(twin_win), ignore_errors=True)

    log = read_log(prefix)[log_before:]
    if answer == "yes":
        assert code == 2, log[-3000:]
        assert "Install cancelled: the package step stopped, nothing after it runs." in log
        assert "Took back what the failed install wrote into" in log, log[-3000:]
        assert entry is None
        assert installed == {}, sorted(installed)[:20]
    else:
        assert code == 0, log[-3000:]
        assert "Install cancelled" not in log
        assert entry is not None
        assert installed == tree_digests(source)


def test_the_session_may_not_end_while_the_package_step_runs(shared_prefix, slow_package):
    """The end of the session is asked, as Windows asks it at a logoff or a
    restart, before the install, while its package step runs and once it
    has finished: only while the step runs does the window answer that the
    session may not end yet (0); before and after it may (1).  The install
    goes on as if nothing was asked."""
    prefix = shared_prefix
    trust_test_ca(prefix)
    package, source = slow_package
    folder_win = "C:\\Cancel\\Session"
    folder = prefix.unix_path(folder_win)
    folder.mkdir(parents=True, exist_ok=True)
    seed_main_product(prefix, folder_win, entry="Rillvane")
    answers = {}
    try:
        with StatsService() as service:
            log_before = len(read_log(prefix))
            proc = prefix.start([package, "/install"], env=service.env)
            try:
                window = find_window(prefix, visible=True)
                assert window, "no setup window"
                answers["before the step"] = send(prefix, window, WM_QUERYENDSESSION)
                assert post_command(prefix, 1614) == 0
                assert wait_for(lambda: count_files(folder / "data") > 0, timeout=RUN_BOUND_S, step=0.02), \
                    read_log(prefix)[log_before:][-3000:]
                answers["during the step"] = send(prefix, window, WM_QUERYENDSESSION)
                assert "Install File Result" not in read_log(prefix)[log_before:], "asked after the step"
                assert wait_while_working(lambda: "Finish(AfterInstall)" in read_log(prefix)[log_before:],
                                          lambda: work_done(prefix, folder)), read_log(prefix)[log_before:][-3000:]
                answers["after it"] = send(prefix, window, WM_QUERYENDSESSION)
                post(prefix, window, WM_CLOSE)
                code = wait_exit(proc, timeout=RUN_BOUND_S)
            finally:
                if proc.poll() is None:
                    proc.kill()
        installed = tree_digests(folder)
    finally:
        prefix.reg_delete(uninstall_key(PRODUCT))
        prefix.reg_delete(uninstall_key("Rillvane"))
        shutil.rmtree(folder, ignore_errors=True)

    log = read_log(prefix)[log_before:]
    assert answers == {"before the step": 1, "during the step": 0, "after it": 1}, log[-3000:]
    assert "The session was asked to end while the install changes its folder: not yet." in log
    # Wine's stubs of the reason's calls count as a system without them.
    assert "could not be shown" not in log, log[-3000:]
    assert code == 0, log[-3000:]
    assert installed == tree_digests(source)


def test_a_cancelled_silent_install_leaves_no_folder_it_made(shared_prefix, slow_package):
    """A close of a silent run's window while the package step runs cancels
    the install without a question; the run takes back what it wrote and
    the folders it made for its install folder, and keeps the folder that
    was there before them."""
    prefix = shared_prefix
    trust_test_ca(prefix)
    package, _ = slow_package
    # A folder of its own, holding nothing else: a take-back that went one
    # folder too far up would remove it.
    there = prefix.drive_c / "Cancel Silent"
    there.mkdir(exist_ok=True)
    made = there / "Made"
    with StatsService() as service:
        log_before = len(read_log(prefix))
        proc = prefix.start([package, "/install", "/silent", "/install_pathC:\\Cancel Silent\\Made\\One\\Two"],
                            env=service.env)
        window = find_window(prefix, visible=True)
        assert window, "no setup window"
        data = made / "One" / "Two" / "data"
        assert wait_for(lambda: count_files(data) > 0, timeout=RUN_BOUND_S, step=0.02), \
            read_log(prefix)[log_before:][-3000:]
        post(prefix, window, WM_CLOSE)
        code = proc.wait(timeout=RUN_BOUND_S)

    log = read_log(prefix)[log_before:]
    assert code == 2, log[-3000:]
    assert "Install cancelled: the package step stopped, nothing after it runs." in log
    assert "Took back what the failed install wrote into" in log, log[-3000:]
    assert prefix.reg_query(uninstall_key(PRODUCT)) is None
    assert not made.exists(), sorted(str(p.relative_to(made)) for p in made.rglob("*"))[:20]
    assert there.is_dir()


# A close request about the moment the package step ends.  It goes out when
# a given number of files is still to come, and the window acts on it a
# while later (under Wine about two seconds, some ten files' worth), so
# across the rounds it lands before, at and after the point where the
# install commits: before it, the question holds the step and its "Yes"
# cancels; after it, nothing is asked and the install finishes.  Each run
# ends in one of two states, never a third: no uninstall
# entry, a "failed" report and exit code 2 (cancelled), or the whole add-on,
# its entry, a "success" report and exit code 0.  (The exact interleavings
# of a close and the worker's hand-over are unit tests:
# tests/setup/InstallCancelTest.cpp.)
EDGE_FILES = 40
EDGE_FILE_SIZE = 192 * 1024
# Files still to come when the "Yes" goes out.
EDGE_ROUNDS = [20, 14, 10, 7, 4, 1]


@pytest.fixture(scope="module")
def edge_package(setup_exe, tmp_path_factory):
    return _slow_package(setup_exe, tmp_path_factory.mktemp("edge"), EDGE_FILES, EDGE_FILE_SIZE)


def test_cancel_as_the_package_step_ends(shared_prefix, edge_package):
    prefix = shared_prefix
    trust_test_ca(prefix)
    package, source = edge_package
    expected = tree_digests(source)
    outcomes = []
    for round_no, remaining in enumerate(EDGE_ROUNDS):
        proc = None
        try:
            with StatsService() as service:
                folder, log_before, proc = _start_install(prefix, package, f"C:\\Cancel\\Edge{round_no}", service)
                window = find_window(prefix, visible=True)
                assert window, "no setup window"
                data = folder / "data"
                reached = wait_for(lambda: count_files(data) >= EDGE_FILES - remaining, timeout=RUN_BOUND_S,
                                   step=0.02)
                assert reached, read_log(prefix)[log_before:][-3000:]
                post(prefix, window, WM_CLOSE)
                # The question, or, past the commit point, the run's end.
                box = wait_for(lambda: owned_windows(prefix, window, "#32770") or proc.poll() is not None,
                               timeout=RUN_BOUND_S, step=0.2)
                assert box, "neither a question nor the run's end after the close request"
                if box is not True:
                    post(prefix, box[0], WM_COMMAND, BOX_FIRST_BUTTON)
                _, stderr = proc.communicate(timeout=RUN_BOUND_S)
                code = proc.returncode
                reports = [report_object(r) for r in service.stats_requests("common_soft_install")]
            entry = prefix.reg_query(uninstall_key(PRODUCT))
        finally:
            if proc is not None and proc.poll() is None:
                proc.kill()
            prefix.reg_delete(uninstall_key(PRODUCT))

        log = read_log(prefix)[log_before:]
        where = (f"round {round_no} ({remaining} files to come):\n{log[-3000:]}\n"
                 f"Wine said:\n{stderr.decode(errors='replace')[-2000:]}")
        results = [r["install_status"] for r in reports if r.get("install_status") != "start"]
        written = tree_digests(folder / "data")
        for name, digest in written.items():
            assert expected.get("data/" + name) == digest, f"{name} is not a whole file of the package; " + where
        if "Install cancelled: the package step stopped, nothing after it runs." in log:
            assert entry is None, "an uninstall entry after a cancel; " + where
            assert results == ["failed"], where
            assert "New : " not in log and "Finish(AfterInstall)" not in log, where
            assert "Archive engine exit code" not in log and "Failed unpack file." not in log, where
            assert code == 2, where
            outcomes.append("cancelled")
        else:
            assert entry is not None, "a finished install without its entry; " + where
            assert len(written) == EDGE_FILES, "an entry without all its files; " + where
            assert results == ["success"], where
            assert "Finish(AfterInstall)" in log, where
            assert code == 0, where
            outcomes.append("finished")
    print("outcomes:", outcomes)
    assert len(outcomes) == len(EDGE_ROUNDS)
