"""Installs of many small files and of packages that name one file twice.

A failed or cancelled install of 50,000 files takes back every one of them,
and while its package step runs, other Windows programs still open files:
the step's record of what it wrote holds no handle per file.  A package
holding two items of one name installs the later one, as a reinstall does,
and never reports success with the file missing.  (Updates of 50,001 files
are in test_update_many_files.py.)"""
import os
import shutil
import subprocess

import pytest

from conftest import MANY_BOUND_S, wait_for
from entry_support import WM_CLOSE, find_window, post
from flows_support import RUN_BOUND_S, count_files, every_name, pack_setup, read_log, tree_digests, uninstall_key
from package_support import pack
from stats_support import StatsService, trust_test_ca

MANY_FILES = 50000
# Files on the disk when the second program reads one, or the close goes
# out: past what the system lets one process hold open.
MANY_FILES_AT = 25000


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
