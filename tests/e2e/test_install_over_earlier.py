"""An install into a folder that already holds files: an update over an
earlier install of the add-on, or the add-on in the main product's folder.
A failed or cancelled run leaves every folder as it found it, byte for byte
and name for name, and the uninstall entry as it was; a sound update
replaces every file, writes its entry and leaves nothing of the earlier
files behind."""
import os
import shutil
import struct

import pytest

from conftest import wait_for
from entry_support import WM_CLOSE, close_watched, find_window, post
from flows_support import (MAIN_PRODUCT_ENTRIES, RUN_BOUND_S, TEST_TOOLS, assert_in_order, count_files, kill_once,
                           cut_journal_to_flushed_head, files_aside, every_name, pack_setup,
                           place_earlier_install, read_log, run_setup, seed_main_product, tree_digests, uninstall_key)

PRODUCT = "Rillvane Dazad"
HOLD_FILE = TEST_TOOLS / "hold_file.exe"
EARLIER = "1.0.0.1"
UPDATE = "2.0.0.2"
# A file of the update whose name the earlier install holds as a folder;
# the first item of its package.
NOTE = "data/deep/note.txt"


def write_version(root, version, files, file_size):
    """The add-on's files of one version: files of one leaf name in several
    folders, a folder two deep, and (for the update) a file the earlier
    version did not have."""
    tag = version.encode()
    (root / "data" / "deep").mkdir(parents=True)
    (root / "readme.txt").write_bytes(b"readme " + tag)
    (root / "data" / "readme.txt").write_bytes(b"data readme " + tag)
    (root / "data" / "deep" / "readme.txt").write_bytes(b"deep readme " + tag)
    for i in range(files):
        (root / "data" / f"f{i:03}.bin").write_bytes(tag + os.urandom(file_size))
    if version == UPDATE:
        (root / "data" / "new.bin").write_bytes(b"only in the update")
    return root


def write_scanned_version(root, version):
    """a.txt, which the package writes first, and 300 files of 100 KB."""
    root.mkdir(parents=True)
    (root / "a.txt").write_bytes(b"a.txt of " + version.encode())
    for i in range(300):
        (root / f"f{i:03}.txt").write_bytes(version.encode() + os.urandom(100 * 1024))
    return root


@pytest.fixture(scope="module")
def versions(setup_exe, tmp_path_factory):
    """(earlier tree, update tree, sound update, damaged update) of 43 small
    files, (earlier tree, update tree, update) of many large files behind a
    slow codec, whose package step runs long enough to be cancelled, and
    (earlier tree, damaged update) of a.txt and 300 files of 100 KB behind
    the slow codec, the update's a.txt written first."""
    base = tmp_path_factory.mktemp("over")
    earlier = write_version(base / "earlier", EARLIER, 40, 4096)
    update = write_version(base / "update", UPDATE, 40, 4096)
    sound = pack_setup(setup_exe, base / "sound.exe", source=update, product_name=PRODUCT, version=UPDATE)
    damaged = pack_setup(setup_exe, base / "damaged.exe", source=update, broken="damaged-payload",
                         product_name=PRODUCT, version=UPDATE)
    # An empty folder of the earlier install where the update has a file,
    # the first item of its package: the damaged update writes it whole.
    note_earlier = write_version(base / "note-earlier", EARLIER, 40, 4096)
    (note_earlier / NOTE).mkdir()
    # A folder of the user's at that name: the update cannot replace it.
    note_full_earlier = write_version(base / "note-full-earlier", EARLIER, 40, 4096)
    (note_full_earlier / NOTE).mkdir()
    (note_full_earlier / NOTE / "mine.txt").write_bytes(b"the user's")
    note_update = write_version(base / "note-update", UPDATE, 40, 4096)
    (note_update / NOTE).write_bytes(b"note " + UPDATE.encode())
    note_sound = pack_setup(setup_exe, base / "note-sound.exe", source=note_update, product_name=PRODUCT,
                            version=UPDATE)
    note_damaged = pack_setup(setup_exe, base / "note-damaged.exe", source=note_update, broken="damaged-payload",
                              product_name=PRODUCT, version=UPDATE)
    slow_earlier = write_version(base / "slow-earlier", EARLIER, 400, 256 * 1024)
    slow_update = write_version(base / "slow-update", UPDATE, 400, 256 * 1024)
    slow = pack_setup(setup_exe, base / "slow.exe", source=slow_update, seven_zip_options=["-m0=PPMd"],
                      product_name=PRODUCT, version=UPDATE)
    scanned_earlier = write_scanned_version(base / "scanned-earlier", EARLIER)
    scanned = pack_setup(setup_exe, base / "scanned.exe", source=write_scanned_version(base / "scanned-update", UPDATE),
                         broken="damaged-payload", seven_zip_options=["-m0=PPMd"], product_name=PRODUCT,
                         version=UPDATE)
    return {"earlier": earlier, "update": update, "sound": sound, "damaged": damaged, "slow-update": slow_update,
            "note-earlier": note_earlier, "note-full-earlier": note_full_earlier, "note-update": note_update,
            "note-sound": note_sound, "note-damaged": note_damaged, "slow-earlier": slow_earlier, "slow": slow,
            "scanned-earlier": scanned_earlier, "scanned": scanned}


def damaged_update(prefix, versions, folder_win, log_before):
    return run_setup(prefix, versions["damaged"], ["/install", "/very_silent", "/install_path" + folder_win])[0]


def damaged_update_over_a_folder_at_a_files_name(prefix, versions, folder_win, log_before):
    return run_setup(prefix, versions["note-damaged"], ["/install", "/very_silent", "/install_path" + folder_win])[0]


def sound_update_over_a_folder_at_a_files_name(prefix, versions, folder_win, log_before):
    return run_setup(prefix, versions["note-sound"], ["/install", "/very_silent", "/install_path" + folder_win])[0]


def sound_update(prefix, versions, folder_win, log_before):
    return run_setup(prefix, versions["sound"], ["/install", "/very_silent", "/install_path" + folder_win])[0]


def update_beside_a_held_file(prefix, versions, folder_win, log_before):
    """The sound update while another program holds one installed file open
    without sharing."""
    folder = prefix.unix_path(folder_win)
    markers = folder.parent / "markers"
    markers.mkdir(exist_ok=True)
    ready, release = markers / "ready", markers / "release"
    holder = prefix.start([HOLD_FILE, folder_win + "\\data\\f020.bin", prefix.to_win(ready), prefix.to_win(release),
                           "600"])
    try:
        assert wait_for(ready.exists, timeout=60), "the holder opened the file"
        return run_setup(prefix, versions["sound"], ["/install", "/very_silent", "/install_path" + folder_win])[0]
    finally:
        release.write_text("")
        holder.wait(timeout=60)
        shutil.rmtree(markers, ignore_errors=True)


def damaged_update_read_by_a_scanner(prefix, versions, folder_win, log_before):
    """The damaged update while another program, as a virus scanner does,
    opens the update's a.txt as soon as it is written, reading with every
    sharing, and holds it past the run's end."""
    folder = prefix.unix_path(folder_win)
    markers = folder.parent / "markers"
    markers.mkdir(exist_ok=True)
    watching, ready, release = markers / "watching", markers / "ready", markers / "release"
    holder = prefix.start([HOLD_FILE, "--share-delete", "--starting-with", "a.txt of " + UPDATE,
                           prefix.to_win(watching), folder_win + "\\a.txt", prefix.to_win(ready),
                           prefix.to_win(release), "600"])
    try:
        assert wait_for(watching.exists, timeout=60), "the reader watches a.txt"
        proc = run_setup(prefix, versions["scanned"], ["/install", "/very_silent", "/install_path" + folder_win])[0]
        assert ready.exists(), "the reader held the update's a.txt"
        return proc
    finally:
        release.write_text("")
        holder.wait(timeout=60)
        shutil.rmtree(markers, ignore_errors=True)


def cancelled_update(prefix, versions, folder_win, log_before):
    """A "/silent" update whose window is closed once the package step has
    moved its first earlier file aside."""
    folder = prefix.unix_path(folder_win)
    proc = prefix.start([versions["slow"], "/install", "/silent", "/install_path" + folder_win])
    try:
        window = find_window(prefix, visible=True)
        assert window, "no setup window"
        # An earlier file aside, not the journal, which is there before the
        # first one moves.
        moved = wait_for(lambda: files_aside(folder), timeout=RUN_BOUND_S, step=0.02)
        assert moved, read_log(prefix)[log_before:][-3000:]
        post(prefix, window, WM_CLOSE)
        proc.wait(timeout=RUN_BOUND_S)
    finally:
        if proc.poll() is None:
            proc.kill()
    return proc


# Earlier files aside when the window of the closed update below is closed:
# so many that putting them back takes a while.
CLOSED_ASIDE_AT = 300
# The longest a window that answers its messages takes to answer one, however
# busy the machine; a window that waits on the take-back takes seconds.
ANSWER_MS = 1000


def update_closed_while_many_files_are_aside(prefix, versions, folder_win, log_before):
    """A "/silent" update whose window is closed once many earlier files
    are aside: the window hides at once, while they are still aside, and
    answers every message until it is gone, the take-back's time included."""
    folder = prefix.unix_path(folder_win)
    proc = prefix.start([versions["slow"], "/install", "/silent", "/install_path" + folder_win])
    try:
        window = find_window(prefix, visible=True)
        assert window, "no setup window"
        moved = wait_for(lambda: len(files_aside(folder)) >= CLOSED_ASIDE_AT or proc.poll() is not None,
                         timeout=RUN_BOUND_S, step=0.02)
        assert moved and proc.poll() is None, read_log(prefix)[log_before:][-3000:]
        close = close_watched(prefix, window, ANSWER_MS, lambda: len(files_aside(folder)))
        proc.wait(timeout=RUN_BOUND_S)
    finally:
        if proc.poll() is None:
            proc.kill()
    log = read_log(prefix)[log_before:]
    assert close.hidden_ms is not None and close.at_hidden, (close, log[-3000:])
    assert close.pings and close.unanswered == 0 and close.longest_ms < ANSWER_MS, (close, log[-3000:])
    return proc


def main_products_folder(prefix, folder_win):
    """The folder is the main product's, found through its entry; the
    add-on has no entry of its own."""
    prefix.reg_delete(uninstall_key(PRODUCT))
    seed_main_product(prefix, folder_win)


def damaged_addon_found_by_the_main_product(prefix, versions, folder_win, log_before):
    return run_setup(prefix, versions["damaged"], ["/install", "/very_silent"])[0]


def gone_folder(prefix, folder_win):
    """The entry names a folder that no longer exists."""
    shutil.rmtree(prefix.unix_path(folder_win))


def outside_folder(folder):
    """The folder beside the install that a link of the user's leads to."""
    return folder.parent / "Outside"


def folder_link_in_the_install(prefix, folder_win):
    """The earlier install's data\\deep is a link to a folder outside the
    install that holds a file of the user's (under Windows a junction; any
    user who can write the folder can make one)."""
    folder = prefix.unix_path(folder_win)
    outside = outside_folder(folder)
    outside.mkdir()
    (outside / "mine.txt").write_bytes(b"the user's")
    shutil.rmtree(folder / "data" / "deep")
    (folder / "data" / "deep").symlink_to(outside, target_is_directory=True)


PUT_BACK = "files that the failed install had replaced in (C:\\Over\\"
TOOK_BACK = "Took back what the failed install wrote into (C:\\Over\\"

AT_RESTART = "In use, removed at the next restart: (C:\\Over\\"
LINK_REFUSED = "\\data\\deep), a folder the package writes into, is a link or junction to another place."

# (case, what is changed before the run, the run, the earlier tree, its exit
# code, lines of the run's log)
CASES = [
    ("damaged-update", None, damaged_update, "earlier", 1, [PUT_BACK, TOOK_BACK]),
    ("held-file", None, update_beside_a_held_file, "earlier", 1, [PUT_BACK, TOOK_BACK]),
    ("empty-folder-at-a-files-name", None, damaged_update_over_a_folder_at_a_files_name, "note-earlier", 1,
     [PUT_BACK, TOOK_BACK]),
    ("folder-with-a-file-at-a-files-name", None, sound_update_over_a_folder_at_a_files_name, "note-full-earlier", 1,
     [PUT_BACK, TOOK_BACK]),
    ("cancelled", None, cancelled_update, "slow-earlier", 2,
     ["Install cancelled: the package step stopped", PUT_BACK, TOOK_BACK]),
    ("closed-with-many-files-aside", None, update_closed_while_many_files_are_aside, "slow-earlier", 2,
     ["Install cancelled: the package step stopped", PUT_BACK, TOOK_BACK]),
    ("main-products-folder", main_products_folder, damaged_addon_found_by_the_main_product, "earlier", 1,
     [PUT_BACK, TOOK_BACK]),
    ("gone-folder", gone_folder, damaged_update, "earlier", 1, [TOOK_BACK]),
    # The update's a.txt, held, goes out of the way into the aside folder:
    # the aside folder, empty once the reader has let go, goes at the next
    # restart.
    ("read-by-a-scanner", None, damaged_update_read_by_a_scanner, "scanned-earlier", 1,
     [PUT_BACK, TOOK_BACK, AT_RESTART]),
    # Refused before anything is changed: the update would write into the
    # folder the link leads to, and no uninstall would remove that.
    ("folder-link-sound-update", folder_link_in_the_install, sound_update, "earlier", 1, [LINK_REFUSED]),
    ("folder-link-damaged-update", folder_link_in_the_install, damaged_update, "earlier", 1, [LINK_REFUSED]),
]


def folder_state(folder, log=""):
    """Whether the folder is there, every name below it, every file's digest;
    an aside folder without a file in it is left out when the log says it
    goes at the next restart."""
    names = every_name(folder)
    aside = folder / "InstallerTemp"
    if AT_RESTART in log and aside.is_dir() and not any(p.is_file() for p in aside.rglob("*")):
        names = [n for n in names if n != "InstallerTemp" and not n.startswith("InstallerTemp/")]
    return folder.exists(), names, tree_digests(folder)


@pytest.mark.parametrize("case,prepare,run,earlier,code,lines", CASES, ids=[c[0] for c in CASES])
def test_a_failed_or_cancelled_install_leaves_the_folder_as_it_found_it(shared_prefix, versions, case, prepare, run,
                                                                         earlier, code, lines):
    prefix = shared_prefix
    folder_win = f"C:\\Over\\{case}\\Rillvane"
    folder = place_earlier_install(prefix, folder_win, versions[earlier], PRODUCT, EARLIER)
    entries = [uninstall_key(PRODUCT)] + [uninstall_key(name) for name in MAIN_PRODUCT_ENTRIES]
    try:
        if prepare:
            prepare(prefix, folder_win)
        before = folder_state(folder, "")
        outside_before = tree_digests(outside_folder(folder)), every_name(outside_folder(folder))
        entries_before = [prefix.reg_query(key) for key in entries]
        log_before = len(read_log(prefix))

        proc = run(prefix, versions, folder_win, log_before)

        log = read_log(prefix)[log_before:]
        assert proc.returncode == code, log[-3000:]
        after = folder_state(folder, log)
        changed = sorted(name for name, digest in after[2].items() if before[2].get(name) != digest)
        assert changed == [], log[-3000:]
        assert after[:2] == before[:2], log[-3000:]
        assert (tree_digests(outside_folder(folder)), every_name(outside_folder(folder))) == outside_before
        assert [prefix.reg_query(key) for key in entries] == entries_before
        assert all(line in log for line in lines), log[-3000:]
        assert "Could not put back" not in log and "Could not take back" not in log, log[-3000:]
    finally:
        for key in entries:
            prefix.reg_delete(key)
        shutil.rmtree(prefix.unix_path(f"C:\\Over\\{case}"), ignore_errors=True)


# (case, the earlier tree, the update's package and tree, the earlier names
# it replaces)
SOUND_CASES = [
    ("earlier-files", "earlier", "sound", "update", 43),
    # The empty folder goes aside as a replaced file does, and goes with them.
    ("empty-folder-at-a-files-name", "note-earlier", "note-sound", "note-update", 44),
]


@pytest.mark.parametrize("case,earlier,package,update,replaced", SOUND_CASES, ids=[c[0] for c in SOUND_CASES])
def test_a_sound_update_replaces_every_file_and_keeps_none_aside(shared_prefix, versions, case, earlier, package,
                                                                 update, replaced):
    prefix = shared_prefix
    folder_win = f"C:\\Over\\sound-{case}\\Rillvane"
    folder = place_earlier_install(prefix, folder_win, versions[earlier], PRODUCT, EARLIER)
    try:
        log_before = len(read_log(prefix))
        proc, _ = run_setup(prefix, versions[package], ["/install", "/very_silent", "/install_path" + folder_win])

        log = read_log(prefix)[log_before:]
        assert proc.returncode == 0, log[-3000:]
        assert tree_digests(folder) == tree_digests(versions[update])
        # The aside folder every install makes, with nothing in it.
        assert [p.relative_to(folder).as_posix() for p in (folder / "InstallerTemp").rglob("*")] == []
        assert f"Removed the {replaced} files that the install replaced." in log, log[-3000:]
        assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayVersion") == UPDATE
    finally:
        prefix.reg_delete(uninstall_key(PRODUCT))
        shutil.rmtree(prefix.unix_path(f"C:\\Over\\sound-{case}"), ignore_errors=True)


# -- an install cut off from outside is finished by the next run ---------------

SETUP_RUNS_KEY = "HKLM\\SOFTWARE\\Tarnix\\Rillvane Dazad Setup"
FINISHED = "Finished the take-back of an interrupted install in (C:\\Over\\"


def killed_update_then_damaged_one(prefix, versions, folder_win, folder, aside_at, cut):
    """The slow update killed once aside_at earlier files are aside (its
    journal then cut back to what the run flushed, with cut), then a damaged
    update: (its process, the folder as the killed run left it)."""
    proc = prefix.start([versions["slow"], "/install", "/very_silent", "/install_path" + folder_win])
    kill_once(prefix, proc, lambda: len(files_aside(folder)) >= aside_at)
    if cut:
        cut_journal_to_flushed_head(folder)
    left = folder_state(folder)
    return run_setup(prefix, versions["damaged"], ["/install", "/very_silent", "/install_path" + folder_win])[0], left


# (moment, earlier files aside when the run is killed, the journal cut back
# to what was flushed as a machine that stopped leaves it) of the 403 files
# the update replaces: its first move, a third of the way, near its end.  A
# kill lands anywhere in a file's write as well.
KILLED_AT = [("first move", 1, False), ("a third", 130, False), ("near the end", 380, False),
             ("a third, the machine stopped", 130, True)]


@pytest.mark.parametrize("moment,aside_at,cut", KILLED_AT, ids=[k[0] for k in KILLED_AT])
def test_an_update_killed_midway_is_taken_back_by_the_next_run(shared_prefix, versions, moment, aside_at, cut):
    prefix = shared_prefix
    folder_win = f"C:\\Over\\killed-update {moment}\\Rillvane"
    folder = place_earlier_install(prefix, folder_win, versions["slow-earlier"], PRODUCT, EARLIER)
    try:
        before = folder_state(folder)
        log_before = len(read_log(prefix))

        proc, left = killed_update_then_damaged_one(prefix, versions, folder_win, folder, aside_at, cut)

        log = read_log(prefix)[log_before:]
        # The killed run did leave its files in place of the earlier ones.
        assert left != before
        assert proc.returncode == 1, log[-3000:]
        after = folder_state(folder)
        # Every earlier file back at its name, byte for byte.  A file of
        # the killed run that its journal cannot prove (its note lost with
        # the machine) may wait in InstallerTemp under a name of its own;
        # nothing else is left there.
        left_aside = [n.split("/") for n in after[1] if n.startswith("InstallerTemp")]
        assert all(len(n) <= 2 and not n[-1].endswith(".journal") or len(n) == 3 and n[2].startswith("kept ")
                   for n in left_aside), (left_aside, log[-3000:])
        assert [n for n in after[1] if not n.startswith("InstallerTemp")] == before[1], log[-3000:]
        changed = sorted(name for name, digest in before[2].items() if after[2].get(name) != digest)
        assert changed == [], log[-3000:]
        assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayVersion") == EARLIER
        assert prefix.reg_query(SETUP_RUNS_KEY) is None
        assert_in_order(log, [FINISHED, "Install Path Info", TOOK_BACK])
    finally:
        prefix.reg_delete(uninstall_key(PRODUCT))
        prefix.reg_delete(SETUP_RUNS_KEY)
        shutil.rmtree(prefix.unix_path(f"C:\\Over\\killed-update {moment}"), ignore_errors=True)


def test_a_new_install_killed_midway_does_not_keep_the_next_one_out(shared_prefix, versions):
    prefix = shared_prefix
    folder_win = "C:\\Over\\killed-new\\Rillvane"
    folder = prefix.unix_path(folder_win)
    shutil.rmtree(folder.parent, ignore_errors=True)
    prefix.reg_delete(uninstall_key(PRODUCT))
    try:
        log_before = len(read_log(prefix))
        proc = prefix.start([versions["slow"], "/install", "/very_silent", "/install_path" + folder_win])
        kill_once(prefix, proc, lambda: count_files(folder / "data") >= 50)
        assert count_files(folder / "data") >= 50

        proc, _ = run_setup(prefix, versions["sound"], ["/install", "/very_silent", "/install_path" + folder_win])

        log = read_log(prefix)[log_before:]
        assert proc.returncode == 0, log[-3000:]
        assert "already holds files" not in log, log[-3000:]
        # Only the sound version's files: none the killed run wrote stays.
        assert tree_digests(folder) == tree_digests(versions["update"])
        assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayVersion") == UPDATE
        assert prefix.reg_query(SETUP_RUNS_KEY) is None
        assert FINISHED in log, log[-3000:]
    finally:
        prefix.reg_delete(uninstall_key(PRODUCT))
        prefix.reg_delete(SETUP_RUNS_KEY)
        shutil.rmtree(folder.parent, ignore_errors=True)


def test_a_record_no_run_could_finish_ends_with_a_later_sound_update(shared_prefix, versions):
    """An update killed midway, then its journal damaged in its plan: the
    next run cannot tell the files at the earlier files' names from a
    person's, cannot put those back, and keeps its record.  A sound update into the folder that
    succeeds ends that record: what it kept aside goes, and no later run
    can put an earlier file into the update."""
    prefix = shared_prefix
    folder_win = "C:\\Over\\unfinished\\Rillvane"
    folder = place_earlier_install(prefix, folder_win, versions["slow-earlier"], PRODUCT, EARLIER)
    try:
        earlier = tree_digests(folder)
        update = tree_digests(versions["slow-update"])
        proc = prefix.start([versions["slow"], "/install", "/very_silent", "/install_path" + folder_win])
        kill_once(prefix, proc, lambda: len(files_aside(folder)) >= 100)
        assert tree_digests(folder) != earlier
        cut_journal_to_flushed_head(folder, kept=(b"H", b"F", b"A"))
        log_before = len(read_log(prefix))

        proc, _ = run_setup(prefix, versions["slow"], ["/install", "/very_silent", "/install_path" + folder_win])

        log = read_log(prefix)[log_before:]
        assert proc.returncode == 0, log[-3000:]
        assert "Could not finish the take-back of an interrupted install" in log, log[-3000:]
        assert "the install that has succeeded there replaces it" in log, log[-3000:]
        assert tree_digests(folder) == update
        assert prefix.reg_query(SETUP_RUNS_KEY) is None
        assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayVersion") == UPDATE

        # The next run has nothing left to put back.
        proc, _ = run_setup(prefix, versions["damaged"], ["/install", "/very_silent", "/install_path" + folder_win])
        assert proc.returncode == 1
        assert tree_digests(folder) == update
    finally:
        prefix.reg_delete(uninstall_key(PRODUCT))
        prefix.reg_delete(SETUP_RUNS_KEY)
        shutil.rmtree(prefix.unix_path("C:\\Over\\unfinished"), ignore_errors=True)

# -- an update cut off after its step succeeded is completed by the next run ---

WROTE_ENTRY = "Wrote the uninstall entry (" + PRODUCT + ") of an interrupted install that had succeeded in (C:\\Over\\"


def has_succeeded(folder):
    """The run's journal says its step has succeeded: its success entry,
    which carries the uninstall entry's name, is in the file."""
    mark = b"E" + struct.pack("<I", len(PRODUCT)) + PRODUCT.encode()
    return any(mark in journal.read_bytes() for journal in (folder / "InstallerTemp").glob("*.journal"))


# (case, the moment after the step's success at which the update is killed)
SUCCEEDED_CUTS = [
    ("once-its-step-succeeded", lambda folder, moved: has_succeeded(folder)),
    # Some of the earlier files it had moved aside are removed, not all.
    ("while-its-replaced-files-are-removed",
     lambda folder, moved: has_succeeded(folder) and 0 < len(files_aside(folder)) < moved),
]


@pytest.mark.parametrize("case,reached", SUCCEEDED_CUTS, ids=[c[0] for c in SUCCEEDED_CUTS])
def test_an_update_killed_after_its_step_succeeded_is_completed_by_the_next_run(shared_prefix, versions, case,
                                                                               reached):
    """The next run, a damaged update, writes the entry the killed run had
    not: the entry names the update whose files are in the folder, and the
    damaged update's take-back keeps those files whole."""
    prefix = shared_prefix
    folder_win = f"C:\\Over\\killed-{case}\\Rillvane"
    folder = place_earlier_install(prefix, folder_win, versions["slow-earlier"], PRODUCT, EARLIER)
    moved = count_files(folder)
    try:
        log_before = len(read_log(prefix))
        proc = prefix.start([versions["slow"], "/install", "/very_silent", "/install_path" + folder_win])
        kill_once(prefix, proc, lambda: reached(folder, moved))
        assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayVersion") == EARLIER, "the kill came too late"

        proc, _ = run_setup(prefix, versions["damaged"], ["/install", "/very_silent", "/install_path" + folder_win])

        log = read_log(prefix)[log_before:]
        assert proc.returncode == 1, log[-3000:]
        assert tree_digests(folder) == tree_digests(versions["slow-update"]), log[-3000:]
        assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayVersion") == UPDATE
        assert prefix.reg_query(uninstall_key(PRODUCT), "InstallLocation") == folder_win
        assert prefix.reg_query(SETUP_RUNS_KEY) is None
        assert_in_order(log, [WROTE_ENTRY, "Install Path Info", PUT_BACK, TOOK_BACK])
    finally:
        prefix.reg_delete(uninstall_key(PRODUCT))
        prefix.reg_delete(SETUP_RUNS_KEY)
        shutil.rmtree(prefix.unix_path(f"C:\\Over\\killed-{case}"), ignore_errors=True)
