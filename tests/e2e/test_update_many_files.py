"""Updates of 50,001 small files over an earlier install.

One closed late in its step puts every earlier file back, however long that
takes past the close's deadline; one killed in its step is finished by the
next run, and a sound update and the uninstall after it leave no record.
(A file of its own: its runs take long enough to be worth running beside
the other files.)"""
import os
import shutil

import pytest

from conftest import MANY_BOUND_S, wait_for
from entry_support import WM_CLOSE, close_install_window, find_window, post
from flows_support import copy_stub, cut_journal_to_flushed_head, every_name, files_aside, kill_once, pack_setup, \
    place_earlier_install, place_uninstaller, post_command, read_log, run_setup, seed_main_product, tree_digests, \
    uninstall_key


UPDATE_PRODUCT = "Rillvane Dazad"
EARLIER = "1.0.0.1"
UPDATE = "2.0.0.2"
UPDATE_FOLDERS = 50
# Earlier files aside when the close goes out: about three quarters of the
# step, so many that putting them back takes longer than the close's
# deadline allows (about two minutes here, against one).
UPDATE_ASIDE_AT = 37500


def write_many_files_version(root, version):
    """50 folders of 1,000 small files and a readme, each naming the version."""
    tag = version.encode()
    for d in range(UPDATE_FOLDERS):
        folder = root / f"d{d:02d}"
        folder.mkdir(parents=True)
        for i in range(1000):
            (folder / f"f{i:03d}.txt").write_bytes(tag + b" %02d %03d\r\n" % (d, i))
    (root / "readme.txt").write_bytes(b"readme " + tag)
    return root


@pytest.fixture(scope="module")
def many_files_update(setup_exe, tmp_path_factory):
    """(the earlier version's tree, an update of the same 50,001 names, the
    update's header copy, which its uninstaller needs beside it, and the
    digests of the update's files)."""
    base = tmp_path_factory.mktemp("many-update")
    earlier = write_many_files_version(base / "earlier", EARLIER)
    update = write_many_files_version(base / "update", UPDATE)
    header_copy = base / "uninstall.exe.bin"
    package = pack_setup(setup_exe, base / "update.exe", source=update, product_name=UPDATE_PRODUCT, version=UPDATE,
                         header_copy=header_copy)
    return earlier, package, header_copy, tree_digests(update)


@pytest.mark.parametrize("road", ["silent", "interactive"])
def test_a_close_late_in_an_update_of_50001_files_waits_for_every_file_to_go_back(shared_prefix, many_files_update,
                                                                                    road):
    prefix = shared_prefix
    earlier, package = many_files_update[:2]
    folder_win = f"C:\\Many update\\{road}\\Rillvane"
    folder = place_earlier_install(prefix, folder_win, earlier, UPDATE_PRODUCT, EARLIER)
    key = uninstall_key(UPDATE_PRODUCT)
    # The main product's folder, where the window offers to install.
    seed_main_product(prefix, folder_win, entry="Rillvane")
    before = every_name(folder), tree_digests(folder)
    log_before = len(read_log(prefix))
    try:
        if road == "silent":
            proc = prefix.start([package, "/install", "/silent", "/install_path" + folder_win])
        else:
            proc = prefix.start([package, "/install"])
            assert post_command(prefix, 1614) == 0
        try:
            window = find_window(prefix, visible=True)
            assert window, "no setup window"
            # (A step that ends, or writes elsewhere, ends the wait too.)
            reached = wait_for(lambda: len(files_aside(folder)) >= UPDATE_ASIDE_AT or proc.poll() is not None or
                               "Install File Result" in read_log(prefix)[log_before:], timeout=MANY_BOUND_S, step=0.5)
            assert reached and len(files_aside(folder)) >= UPDATE_ASIDE_AT, read_log(prefix)[log_before:][-3000:]
            if road == "silent":
                post(prefix, window, WM_CLOSE)
            else:
                close_install_window(prefix, window)
            code = proc.wait(timeout=MANY_BOUND_S)
        finally:
            if proc.poll() is None:
                proc.kill()

        log = read_log(prefix)[log_before:]
        assert code == 2, log[-3000:]
        assert "The worker did not finish before the close deadline." not in log, log[-3000:]
        assert "Put back the " in log and "Took back what the failed install wrote into" in log, log[-3000:]
        # Byte for byte and name for name as it was: no InstallerTemp left.
        assert (every_name(folder), tree_digests(folder)) == before, log[-3000:]
        assert prefix.reg_query(key, "DisplayVersion") == EARLIER
    finally:
        prefix.reg_delete(key)
        prefix.reg_delete(uninstall_key("Rillvane"))
        shutil.rmtree(prefix.unix_path("C:\\Many update"), ignore_errors=True)


SETUP_RUNS_KEY = "HKLM\\SOFTWARE\\Tarnix\\Rillvane Dazad Setup"
# (earlier files aside when the update's process is killed: early in its
# step, and well into it; the journal cut back to what the run flushed, as
# a machine that stopped leaves it)
KILLED_ASIDE_AT = [(1000, False), (15000, False), (15000, True)]


@pytest.fixture(scope="module")
def damaged_readme_update(setup_exe, tmp_path_factory):
    """A damaged update of the readme alone: a next run that finishes what a
    killed one left, then fails and takes back its own."""
    base = tmp_path_factory.mktemp("readme-update")
    (base / "update").mkdir()
    (base / "update" / "readme.txt").write_bytes(b"readme " + UPDATE.encode() + os.urandom(64 * 1024))
    return pack_setup(setup_exe, base / "damaged.exe", source=base / "update", broken="damaged-payload",
                      seven_zip_options=["-m0=Copy"], product_name=UPDATE_PRODUCT, version=UPDATE)


def below_aside(names):
    return [n for n in names if n.startswith("InstallerTemp/")]


def sound_update_then_uninstall(prefix, setup_exe, package, header_copy, folder_win, update_digests, kept):
    """A sound update into the folder a killed run and a damaged one left,
    then the uninstall of what it installed.  kept: the names below the
    aside folder that the runs before left there, with the digests of its
    files (kept aside, a person's perhaps), which the update leaves as they
    are."""
    folder = prefix.unix_path(folder_win)
    key = uninstall_key(UPDATE_PRODUCT)
    log_before = len(read_log(prefix))
    code = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win],
                     timeout=MANY_BOUND_S)[0].returncode

    log = read_log(prefix)[log_before:]
    assert code == 0, log[-3000:]
    digests = tree_digests(folder)
    assert {n: d for n, d in digests.items() if not n.startswith("InstallerTemp/")} == update_digests, log[-3000:]
    # No journal and no folder of a run left: only what was kept aside.
    assert (below_aside(every_name(folder)), {n: digests[n] for n in below_aside(digests)}) == kept, log[-3000:]
    assert prefix.reg_query(SETUP_RUNS_KEY) is None
    assert prefix.reg_query(key, "DisplayVersion") == UPDATE

    # The uninstaller the product's install leaves, run as the entry's
    # relaunch runs it: from a copy outside the folder.
    place_uninstaller(setup_exe, folder, header_copy)
    runner = copy_stub(setup_exe, folder.parent.parent / "Runner")
    log_before = len(read_log(prefix))
    code = run_setup(prefix, runner, ["/uninstall", "/very_silent", "/file" + folder_win + "\\uninstall.exe"],
                     timeout=MANY_BOUND_S)[0].returncode

    log = read_log(prefix)[log_before:]
    assert code == 0, log[-3000:]
    assert "Uninstall work SUCCEE." in log, log[-3000:]
    assert not folder.exists(), (every_name(folder) or [])[:20]
    assert prefix.reg_query(key) is None
    assert prefix.reg_query(SETUP_RUNS_KEY) is None


@pytest.mark.parametrize("aside_at,cut", KILLED_ASIDE_AT,
                         ids=[f"{n} aside" + (", the machine stopped" if cut else "") for n, cut in KILLED_ASIDE_AT])
def test_an_update_of_50001_files_killed_midway_is_finished_by_the_next_run(shared_prefix, setup_exe,
                                                                            many_files_update, damaged_readme_update,
                                                                            aside_at, cut):
    """The update killed, then a damaged update that finishes what it left
    before failing in its turn, then a sound update and its uninstall."""
    prefix = shared_prefix
    earlier, package, header_copy, update_digests = many_files_update
    folder_win = f"C:\\Many killed\\{aside_at}{' cut' if cut else ''}\\Rillvane"
    folder = place_earlier_install(prefix, folder_win, earlier, UPDATE_PRODUCT, EARLIER)
    key = uninstall_key(UPDATE_PRODUCT)
    before = every_name(folder), tree_digests(folder)
    # The user's own file beside the install folder.
    beside = folder.parent / "notes.txt"
    beside.write_text("mine")
    log_before = len(read_log(prefix))
    try:
        proc = prefix.start([package, "/install", "/very_silent", "/install_path" + folder_win])
        kill_once(prefix, proc, lambda: len(files_aside(folder)) >= aside_at, timeout=MANY_BOUND_S, step=0.2)
        assert (every_name(folder), tree_digests(folder)) != before
        if cut:
            cut_journal_to_flushed_head(folder)

        # It finishes the take-back of tens of thousands of files before its
        # own step: as long as any run over 50,000 files.
        code = prefix.run([damaged_readme_update, "/install", "/very_silent", "/install_path" + folder_win],
                          timeout=MANY_BOUND_S).returncode

        log = read_log(prefix)[log_before:]
        assert code == 1, log[-3000:]
        assert "Finished the take-back of an interrupted install in (C:\\Many killed\\" in log, log[-3000:]
        # Every earlier file back, byte for byte; at most a file the killed
        # run was cut off in, kept aside under a name of its own.
        names = [n for n in every_name(folder) if not n.startswith("InstallerTemp")]
        assert names == before[0], log[-3000:]
        digests = tree_digests(folder)
        assert {name: digests.get(name) for name in before[1]} == before[1], log[-3000:]
        left_aside = below_aside(digests)
        assert all(n.count("/") == 2 and n.split("/")[2].startswith("kept ") for n in left_aside), left_aside
        assert prefix.reg_query(SETUP_RUNS_KEY) is None
        assert prefix.reg_query(key, "DisplayVersion") == EARLIER

        sound_update_then_uninstall(prefix, setup_exe, package, header_copy, folder_win, update_digests,
                                    (below_aside(every_name(folder)), {n: digests[n] for n in left_aside}))
        assert beside.read_text() == "mine"
    finally:
        prefix.reg_delete(key)
        prefix.reg_delete(SETUP_RUNS_KEY)
        shutil.rmtree(prefix.unix_path("C:\\Many killed"), ignore_errors=True)
