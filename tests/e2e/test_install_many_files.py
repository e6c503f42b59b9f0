"""Installs of many small files and of packages that name one file twice.

A failed or cancelled install of 50,000 files takes back every one of them,
and while its package step runs, other Windows programs still open files:
the step's record of what it wrote holds no handle per file.  An update of
50,001 files closed late in its step puts every earlier file back, however
long that takes past the close's deadline; one killed in its step is
finished by the next run, and a sound update and the uninstall after it
leave no record.  A package holding two items of one name installs the
later one, as a reinstall does, and never reports success with the file
missing."""
import os
import shutil
import subprocess

import pytest

from conftest import wait_for
from entry_support import WM_CLOSE, close_install_window, find_window, post
from flows_support import RUN_BOUND_S, copy_stub, count_files, cut_journal_to_flushed_head, kill_once, files_aside, \
    every_name, pack_setup, place_earlier_install, place_uninstaller, post_command, read_log, run_setup, \
    seed_main_product, tree_digests, uninstall_key
from package_support import pack
from stats_support import StatsService, trust_test_ca

MANY_FILES = 50000
# Files on the disk when the second program reads one, or the close goes
# out: past what the system lets one process hold open.
MANY_FILES_AT = 25000
MANY_BOUND_S = 900


@pytest.fixture(scope="module")
def many_files_packages(setup_exe, tmp_path_factory):
    """(a damaged package, a sound one) of 50,000 files of 200 bytes."""
    base = tmp_path_factory.mktemp("many-files")
    source = base / "addon"
    for i in range(MANY_FILES):
        folder = source / f"d{i // 1000:03d}"
        if i % 1000 == 0:
            folder.mkdir(parents=True)
        (folder / f"f{i:05d}.txt").write_bytes((b"%05d " % i) * 33 + b"\r\n")
    # Stored, so that the damage falls into the files' data, not into the
    # list of their names: the engine writes every file, then fails.
    damaged = pack_setup(setup_exe, base / "damaged-setup.exe", source=source, broken="damaged-payload",
                         seven_zip_options=["-m0=Copy"], product_name="Many Damaged")
    sound = pack_setup(setup_exe, base / "sound-setup.exe", source=source, product_name="Many Cancelled")
    return damaged, sound


def read_with_another_program(prefix, folder):
    """A second Windows program started now reads a file the step wrote."""
    first = next(p for p in sorted((folder / "d000").iterdir()) if p.is_file())
    proc = subprocess.run(["wine", "cmd", "/c", "type", prefix.to_win(first)], env=prefix.env,
                          capture_output=True, timeout=RUN_BOUND_S)
    return proc.stdout.decode(errors="replace")


@pytest.mark.parametrize("case", ["damaged", "cancelled"])
def test_a_failed_install_of_50000_files_takes_back_all_of_them(shared_prefix, many_files_packages, case):
    prefix = shared_prefix
    trust_test_ca(prefix)
    damaged, sound = many_files_packages
    made = prefix.drive_c / f"Many {case}"
    target_win = f"C:\\Many {case}\\Add-on"
    folder = prefix.unix_path(target_win)
    log_before = len(read_log(prefix))
    with StatsService() as service:
        if case == "damaged":
            proc = prefix.start([damaged, "/install", "/very_silent", "/install_path" + target_win], env=service.env)
        else:
            proc = prefix.start([sound, "/install", "/silent", "/install_path" + target_win], env=service.env)
        try:
            reached = wait_for(lambda: count_files(folder) >= MANY_FILES_AT or proc.poll() is not None,
                               timeout=MANY_BOUND_S, step=0.5)
            assert reached and proc.poll() is None, read_log(prefix)[log_before:][-3000:]
            text = read_with_another_program(prefix, folder)
            assert text.startswith("00000 00000"), text
            if case == "cancelled":
                window = find_window(prefix, visible=True)
                assert window, "no setup window"
                post(prefix, window, WM_CLOSE)
            code = proc.wait(timeout=MANY_BOUND_S)
        finally:
            if proc.poll() is None:
                proc.kill()

    log = read_log(prefix)[log_before:]
    assert code == (1 if case == "damaged" else 2), log[-3000:]
    assert "Took back what the failed install wrote into" in log, log[-3000:]
    assert not made.exists(), sorted(str(p) for p in made.rglob("*"))[:20]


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


def archive_with_one_name_twice(base, first, second):
    """A 7z archive whose items are `first` ("the first copy") and then
    `second` ("the later copy"): two items whose names are one name on
    Windows."""
    source = base / "src"
    source.mkdir(parents=True)
    archive = base / "payload.7z"
    # Two names that differ only in case are two files here.
    for name, text in ((first, "the first copy"), (second, "the later copy")):
        (source / name).write_text(text)
        subprocess.run(["7zz", "a", "-bd", str(archive), name], cwd=source, check=True, capture_output=True)
        (source / name).unlink()
    return archive


def archive_with_an_item_twice(base, name):
    """A 7z archive holding the item `name` twice: the first copy, then the
    later one (an item of another name renamed to it)."""
    source = base / "src"
    source.mkdir(parents=True)
    archive = base / "payload.7z"
    (source / name).write_text("the first copy")
    (source / "later.tmp").write_text("the later copy")
    subprocess.run(["7zz", "a", "-bd", str(archive), name, "later.tmp"], cwd=source, check=True,
                   capture_output=True)
    subprocess.run(["7zz", "rn", "-bd", str(archive), "later.tmp", name], check=True, capture_output=True)
    return archive


# (case, the archive's maker, the name it stands at on the disk)
ONE_NAME_TWICE = [
    ("d1.txt twice", lambda base: archive_with_an_item_twice(base, "d1.txt"), "d1.txt"),
    ("Case.TXT and case.txt", lambda base: archive_with_one_name_twice(base, "Case.TXT", "case.txt"), "case.txt"),
]


@pytest.mark.parametrize("case,make,name", ONE_NAME_TWICE, ids=[c[0] for c in ONE_NAME_TWICE])
def test_a_package_naming_one_file_twice_installs_the_later_item(shared_prefix, setup_exe, tmp_path, case, make,
                                                                 name):
    prefix = shared_prefix
    product = "Twice " + case
    archive = make(tmp_path)
    listing = subprocess.run(["7zz", "l", "-ba", "-slt", str(archive)], check=True, capture_output=True,
                             text=True).stdout
    assert listing.count("Path = ") == 2, listing
    package = pack(setup_exe, tmp_path / "setup.exe", payload=archive, extra=["--product-name", product])
    target_win = f"C:\\Twice\\{case}"
    folder = prefix.unix_path(target_win)
    log_before = len(read_log(prefix))
    try:
        proc = prefix.run([package, "/install", "/very_silent", "/install_path" + target_win])
        log = read_log(prefix)[log_before:]
        # (InstallerTemp, the folder for files in use, is the install's own.)
        files = [p for p in folder.iterdir() if p.is_file()] if folder.exists() else []
        if proc.returncode == 0:
            assert [p.name.lower() for p in files] == [name.lower()], (files, log[-3000:])
            assert files[0].read_text() == "the later copy"
            assert prefix.reg_query(uninstall_key(product)) is not None
        else:
            # A refusal leaves nothing behind.
            assert proc.returncode == 1, log[-3000:]
            assert not folder.exists(), sorted(folder.rglob("*"))
            assert prefix.reg_query(uninstall_key(product)) is None
    finally:
        prefix.reg_delete(uninstall_key(product))


def with_a_damaged_item_after(archive):
    """Appends the item z.bin, stored, and damages its data only: the engine
    writes both copies of the name whole, then fails on z.bin."""
    source = archive.parent / "src"
    (source / "z.bin").write_bytes(os.urandom(256 * 1024))
    subprocess.run(["7zz", "a", "-bd", "-m0=Copy", str(archive), "z.bin"], cwd=source, check=True,
                   capture_output=True)
    listing = subprocess.run(["7zz", "l", "-ba", "-slt", str(archive)], check=True, capture_output=True,
                             text=True).stdout
    paths = [line[len("Path = "):] for line in listing.splitlines() if line.startswith("Path = ")]
    assert len(paths) == 3 and paths[-1] == "z.bin", listing
    data = bytearray(archive.read_bytes())
    # z.bin's data ends where the archive's header begins.
    header_at = 32 + int.from_bytes(data[12:20], "little")
    for i in range(header_at - 200 * 1024, header_at - 8 * 1024, 4096):
        data[i] ^= 0x5A
    archive.write_bytes(bytes(data))
    return archive


# (where the damaged package goes: a new folder, or an earlier install's
# folder that holds other files)
INTO = ["new folder", "earlier install"]


@pytest.mark.parametrize("into", INTO)
@pytest.mark.parametrize("case,make,name", ONE_NAME_TWICE, ids=[c[0] for c in ONE_NAME_TWICE])
def test_a_failed_install_naming_one_file_twice_takes_back_both_copies(shared_prefix, setup_exe, tmp_path, case,
                                                                        make, name, into):
    """The step's own first copy, replaced by its later one, is the step's:
    the take-back removes what it wrote and puts back only the earlier
    install's files."""
    prefix = shared_prefix
    product = "Twice damaged " + case
    archive = with_a_damaged_item_after(make(tmp_path))
    package = pack(setup_exe, tmp_path / "setup.exe", payload=archive, extra=["--product-name", product])
    target_win = f"C:\\Twice damaged\\{case} {into}"
    folder = prefix.unix_path(target_win)
    key = uninstall_key(product)
    shutil.rmtree(folder, ignore_errors=True)
    if into == "earlier install":
        folder.mkdir(parents=True)
        (folder / "readme.txt").write_text("the earlier install's")
        prefix.reg_add(key, "InstallLocation", target_win)
        prefix.reg_add(key, "DisplayVersion", "1.0.0.1")
        prefix.reg_add(key, "DisplayName", product)
    names_before, digests_before = every_name(folder), tree_digests(folder) if folder.exists() else None
    entry_before = prefix.reg_query(key)
    log_before = len(read_log(prefix))
    try:
        proc = prefix.run([package, "/install", "/very_silent", "/install_path" + target_win])
        log = read_log(prefix)[log_before:]
        assert proc.returncode == 1, log[-3000:]
        assert "z.bin" in log, log[-3000:]
        assert every_name(folder) == names_before, log[-3000:]
        if digests_before is not None:
            assert tree_digests(folder) == digests_before
        assert prefix.reg_query(key) == entry_before
        assert "Could not put back" not in log and "Could not take back" not in log, log[-3000:]
    finally:
        prefix.reg_delete(key)
        shutil.rmtree(prefix.unix_path("C:\\Twice damaged"), ignore_errors=True)
