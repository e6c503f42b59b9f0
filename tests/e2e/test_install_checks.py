"""The checks before an install, black-box: a silent run that fails one logs
why, installs nothing, shows no box, reports the failure and ends by itself.
The install folder is checked as the folder its uninstall will delete whole:
a folder that holds a user's files, the user's own folders and drive roots
are refused; an earlier install's folder and the main product's are not."""
import os
import re
import shutil
import struct
import subprocess
import tempfile
from pathlib import Path

import pytest

from flows_support import (DEMO_ADDON, MAIN_PRODUCT_ENTRIES, RUN_BOUND_S, default_install_dir, pack_setup, read_log,
                           run_setup, seed_main_product, tree_digests, uninstall_key)
from stats_support import report_object


def refused_run(prefix, package, target_win, product, env=None):
    log_before = len(read_log(prefix))
    proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + target_win], env=env)
    assert proc.returncode == 1
    assert elapsed < RUN_BOUND_S
    log = read_log(prefix)[log_before:]
    assert "OnBtnInstall(OnInstall)" not in log
    assert "Do Install File" not in log
    assert prefix.reg_query(uninstall_key(product)) is None
    return log


def test_windows_version_outside_the_mask_is_refused(fresh_prefix, setup_exe, tmp_path):
    prefix = fresh_prefix
    prefix.reg_add(r"HKCU\Software\Wine", "Version", "win81")
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name="Old Windows")
    log = refused_run(prefix, package, "C:\\Flows\\OldWindows", "Old Windows")
    assert "Install target refused: Windows version not supported." in log
    assert not (prefix.drive_c / "Flows" / "OldWindows").exists()


def claim_payload_size(package, size):
    """The header claims a payload of that many bytes: the file grows to
    hold them (sparse, with the archive at their start, which still lists),
    so the package's range is sound and only its size is large."""
    data = bytearray(package.read_bytes())
    header = struct.unpack_from("<Q", data, 32)[0]
    payload_offset = struct.unpack_from("<Q", data, header + 24)[0]
    struct.pack_into("<Q", data, header + 32, size)
    with open(package, "r+b") as f:
        f.write(bytes(data))
        f.truncate(max(len(data), payload_offset + size))


def test_not_enough_free_space_is_refused(prefix, setup_exe, tmp_path, service):
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name="Huge Payload")
    # A payload of 4 TiB: no disk of the test machine holds 3.7 times that.
    claim_payload_size(package, 4 << 40)
    log = refused_run(prefix, package, "C:\\Flows\\Huge", "Huge Payload", env=service.env)
    assert "FreeSpace Info : " in log
    assert "Install target refused: not enough free space." in log
    # Nobody cancelled: the run failed, and the report says why.
    results = result_reports(service)
    assert [(r["install_status"], r["install_last_error"]) for r in results] == [("failed", "NotEnoughSpaceError")]
    # The folder was made before the space was known; the refusal takes it back.
    assert not (prefix.drive_c / "Flows" / "Huge").exists()


def test_free_space_is_measured_where_the_folder_is(prefix, setup_exe, tmp_path, service):
    """A folder reached through a link onto a smaller disk (on Windows, a
    volume mounted in a folder of drive C): the room that counts is that
    disk's, not drive C's."""
    small = Path(tempfile.mkdtemp(prefix="flows-small-disk-", dir="/dev/shm")) if Path("/dev/shm").is_dir() else None
    if small is None or os.stat(small).st_dev == os.stat(prefix.drive_c).st_dev:
        pytest.skip("no second file system to link to")
    links = []
    try:
        small_free_mb = shutil.disk_usage(small).free >> 20
        drive_free_mb = shutil.disk_usage(prefix.drive_c).free >> 20
        if drive_free_mb - small_free_mb < 4096:
            pytest.skip("the second file system has about as much room as drive C")
        link(prefix.drive_c / "Flows Small Disk", small, links)
        # A payload that needs more than the small disk holds and less than
        # drive C holds: about 4.67 times its size below C:\ (FreeSpaceRule).
        required_mb = (small_free_mb + drive_free_mb) // 2
        package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name="Small Disk")
        claim_payload_size(package, int(required_mb * 1024 * 1024 * 0.3 / 1.4))
        log = refused_run(prefix, package, "C:\\Flows Small Disk\\Rillvane", "Small Disk", env=service.env)
        assert "Install target refused: not enough free space." in log, log
        measured = int(re.search(r"FreeSpace Info : (-?\d+) MB", log).group(1))
        assert abs(measured - small_free_mb) < 1024, (measured, small_free_mb, drive_free_mb)
        assert not any(small.iterdir())
    finally:
        for path in links:
            path.unlink(missing_ok=True)
        shutil.rmtree(small, ignore_errors=True)


def mount_drive_q(prefix, mount, options):
    """Drive Q: of the prefix: a file system of the test's own, mounted with
    those tmpfs options while the caller's block runs."""
    mount.mkdir()
    subprocess.run(["mount", "-t", "tmpfs", "-o", options, "tmpfs", str(mount)], check=True)
    letter = prefix.path / "dosdevices" / "q:"
    try:
        letter.unlink(missing_ok=True)
        letter.symlink_to(mount, target_is_directory=True)
        yield mount
    finally:
        letter.unlink(missing_ok=True)
        prefix.wait_idle()
        if subprocess.run(["umount", str(mount)]).returncode != 0:
            subprocess.run(["umount", "-l", str(mount)], check=True)


@pytest.fixture
def small_drive(prefix, tmp_path):
    """Drive Q: of 140 MB."""
    yield from mount_drive_q(prefix, tmp_path / "small-drive", "size=140m")


@pytest.fixture
def drive_of_few_files(prefix, tmp_path):
    """Drive Q: of 140 MB that holds no more than 40 files and folders: it
    runs out of room for an install's files while its bytes still fit."""
    yield from mount_drive_q(prefix, tmp_path / "few-files-drive", "size=140m,nr_inodes=40")


MIB = 1024 * 1024


def write_add_on(root, version, count, size):
    """An add-on of count files of size bytes each that pack into a small
    payload: the packed size tells little of the room its files take."""
    root.mkdir(parents=True)
    block = (version.encode() + b" ") * (size // (len(version) + 1) + 1)
    for i in range(count):
        (root / f"part{i:05}.bin").write_bytes(block[:size])
    return root


def allocated_mb(count, size):
    """The MiB the files take on a drive of 4 KiB clusters (rounded down)."""
    return count * (-(-size // 4096) * 4096) >> 20


# (case, the earlier install in the folder as (files, bytes each) or None,
# the package's files as (files, bytes each), MiB of someone else's files
# on the drive, whether the install is refused).  The drive has 140 MB.  An
# update keeps the earlier files until it has succeeded: its files do not
# fit beside them, and it is refused before it touches anything; 20,000
# files of 1,000 bytes take a cluster of 4 KiB each, not 19 MiB.  A new
# install is counted the same way: 87 MiB do not fit in the 40 MB left
# beside someone else's 100 MB.  The same package as a new install on the
# empty drive fits, and installs.
SMALL_DRIVE = [
    ("update-over-an-earlier-install", (87, MIB), (87, MIB), 0, True),
    ("update-of-20000-small-files", (20000, 1000), (20000, 1000), 0, True),
    ("new-install-beside-someone-elses-files", None, (87, MIB), 100, True),
    ("new-install", None, (87, MIB), 0, False),
]


@pytest.mark.parametrize("case,earlier,files,others_mb,refused", SMALL_DRIVE, ids=[c[0] for c in SMALL_DRIVE])
def test_the_room_an_install_needs_is_known_before_it_starts(prefix, setup_exe, tmp_path, service, small_drive, case,
                                                            earlier, files, others_mb, refused):
    product = "Small Drive " + case
    folder_win = "Q:\\Rillvane"
    folder = small_drive / "Rillvane"
    update = write_add_on(tmp_path / "update", "2.0.0.2", *files)
    package = pack_setup(setup_exe, tmp_path / "setup.exe", source=update, product_name=product, version="2.0.0.2",
                         seven_zip_options=["-mx=1"])
    # The stub twice (setup and uninstaller) and a payload of less than 1 MB.
    assert package.stat().st_size - 2 * setup_exe.stat().st_size < (1 << 20)
    if others_mb:
        (small_drive / "others.bin").write_bytes(b"\1" * (others_mb * MIB))
    if earlier:
        write_add_on(folder, "1.0.0.1", *earlier)
        prefix.reg_add(uninstall_key(product), "InstallLocation", folder_win)
        prefix.reg_add(uninstall_key(product), "DisplayVersion", "1.0.0.1")
        prefix.reg_add(uninstall_key(product), "DisplayName", product)
    free_mb = shutil.disk_usage(small_drive).free >> 20
    if refused:
        assert free_mb < allocated_mb(*files) + 8, "the drive this row is about"
    before = tree_digests(small_drive)
    log_before = len(read_log(prefix))

    proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win],
                              env=service.env)

    log = read_log(prefix)[log_before:]
    assert elapsed < RUN_BOUND_S
    needed = int(re.search(r"FreeSpace Need : (\d+) MB", log).group(1))
    free = int(re.search(r"FreeSpace Info : (-?\d+) MB", log).group(1))
    assert abs(free - free_mb) <= 1, (free, free_mb)
    if not refused:
        assert proc.returncode == 0, log[-3000:]
        assert allocated_mb(*files) <= needed < free, (needed, free)
        assert tree_digests(folder) == tree_digests(update)
        return
    assert proc.returncode == 1, log[-3000:]
    assert "Install target refused: not enough free space." in log, log[-3000:]
    assert "Do Install File" not in log
    assert needed >= allocated_mb(*files) and free < needed, (needed, free)
    assert tree_digests(small_drive) == before
    if earlier:
        assert prefix.reg_query(uninstall_key(product), "DisplayVersion") == "1.0.0.1"
    else:
        assert prefix.reg_query(uninstall_key(product)) is None
    results = result_reports(service)
    assert [(r["install_status"], r["install_last_error"]) for r in results] == [("failed", "NotEnoughSpaceError")]


def test_a_drive_that_fills_during_the_step_names_the_file_it_struck(prefix, setup_exe, tmp_path, drive_of_few_files):
    """A new install whose files fit the drive's bytes, on a drive that holds
    fewer files than the package: the step fails once the drive is full, its
    failure line names the file being written then, and the failed install
    takes back what it wrote."""
    product = "Small Drive Full"
    addon = write_add_on(tmp_path / "addon", "1.0.0.1", 60, 1000)
    package = pack_setup(setup_exe, tmp_path / "setup.exe", source=addon, product_name=product,
                         seven_zip_options=["-mx=1"])
    log_before = len(read_log(prefix))

    proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_pathQ:\\Rillvane"])

    log = read_log(prefix)[log_before:]
    assert proc.returncode == 1 and elapsed < RUN_BOUND_S, log[-3000:]
    assert "Install target refused" not in log, log[-3000:]
    assert re.search(r"UnZip failed at item Q:\\Rillvane\\part\d{5}\.bin, system error 112\b", log), log[-3000:]
    assert "Took back what the failed install wrote into (Q:\\Rillvane)." in log, log[-3000:]
    assert not (drive_of_few_files / "Rillvane").exists()
    assert prefix.reg_query(uninstall_key(product)) is None


def test_install_folder_that_cannot_be_made_is_refused(shared_prefix, setup_exe, tmp_path):
    prefix = shared_prefix
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name="Bad Folder")
    log = refused_run(prefix, package, "C:\\Flows\\bad|name", "Bad Folder")
    assert "Install target refused: install folder cannot be created." in log


def result_reports(service):
    return [report_object(r) for r in service.stats_requests("common_soft_install")
            if report_object(r).get("install_status") not in (None, "start")]


def user_files(folder):
    """A user's notes and a folder with a thesis; returns their digests."""
    folder.mkdir(parents=True, exist_ok=True)
    (folder / "notes.txt").write_text("my notes")
    (folder / "mystuff").mkdir(exist_ok=True)
    (folder / "mystuff" / "thesis.docx").write_bytes(b"PK thesis")
    return tree_digests(folder)


def nothing_of_the_product(folder):
    return not any((folder / name).exists() for name in ("readme.txt", "plugins", "resources"))


def empty_folder(folder):
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def unix_drive(folder):
    r"""Z:\... for a folder: Wine's drive for the Unix root names every folder
    a second time, as a subst or mapped drive does on Windows."""
    return "Z:" + str(Path(folder).resolve()).replace("/", "\\")


def link(path, target, links):
    """A folder link the user planted (a junction on Windows), removed at the end."""
    path.unlink(missing_ok=True)
    path.symlink_to(target, target_is_directory=True)
    links.append(path)


def public_documents(p):
    return empty_folder(p.drive_c / "users" / "Public" / "Documents")


def through_a_linked_parent(p, links):
    target = public_documents(p)
    link(p.drive_c / "PubLink", target.parent, links)
    return "C:\\PubLink\\Documents", target


def through_a_trailing_backslash(p, links):
    target = empty_folder(p.user_dir / "Music")
    link(p.drive_c / "LinkToMusic", target, links)
    return "C:\\LinkToMusic\\", target


def a_link_loop(p, links):
    """A link the user planted that leads to itself: nothing below it can be
    opened, so nothing tells where an install there would go."""
    base = empty_folder(p.drive_c / "Flows Loop")
    link(base / "Loop", base / "Loop", links)
    return "C:\\Flows Loop\\Loop\\Rillvane", base


def too_long(p):
    """A path of 279 characters below a folder that exists."""
    base = empty_folder(p.drive_c / "Flows Long")
    text = "C:\\Flows Long"
    while len(text) < 279:
        text += "\\" + "d" * min(40, 278 - len(text))
    assert len(text) == 279, text
    return text, base


# (case, (prefix, links) -> (the folder named with "/install_path", the
# folder it leads to, a folder of the user's that must keep what it holds),
# the error the result report names, the log's reason).  The protected
# folders named another way are empty, as a new user's are: only the
# judgement of the folder itself keeps the install out.
PROTECTED = "is a drive root or holds a system or user folder"
REFUSED_FOLDERS = [
    ("folder-with-a-users-files", lambda p, l: ("C:\\Tools", p.drive_c / "Tools", p.drive_c / "Tools"),
     "FolderNotEmptyError", "(C:\\Tools) already holds files and is no install of this product"),
    ("documents", lambda p, l: (p.to_win(p.documents), p.documents, p.documents / "flows-target-check"),
     "ProtectedFolderError", PROTECTED),
    ("empty-downloads",
     lambda p, l: (p.to_win(p.user_dir / "Downloads"), empty_folder(p.user_dir / "Downloads"),
                   p.user_dir / "flows-target-check"),
     "ProtectedFolderError", PROTECTED),
    ("drive-root", lambda p, l: ("C:\\", p.drive_c, p.drive_c / "flows-target-check"), "ProtectedFolderError",
     "(C:\\) " + PROTECTED),
    ("parent-of-the-users-folders",
     lambda p, l: (p.to_win(p.user_dir) + "\\..", p.user_dir.parent, p.user_dir / "flows-target-check"),
     "ProtectedFolderError", PROTECTED),
    # Protected folders named another way.
    ("public-documents-by-another-drive",
     lambda p, l: (unix_drive(public_documents(p)), public_documents(p), p.drive_c / "users" / "Public" / "flows"),
     "ProtectedFolderError", "which leads to c:\\users\\public\\documents) " + PROTECTED),
    ("public-documents-through-a-linked-parent",
     lambda p, l: through_a_linked_parent(p, l) + (p.drive_c / "users" / "Public" / "flows",),
     "ProtectedFolderError", "(C:\\PubLink\\Documents, which leads to c:\\users\\public\\documents) " + PROTECTED),
    ("music-by-a-device-path",
     lambda p, l: ("\\\\?\\" + p.to_win(empty_folder(p.user_dir / "Music")), p.user_dir / "Music",
                   p.user_dir / "flows-target-check"),
     "ProtectedFolderError", PROTECTED),
    ("videos-by-this-machines-drive-share",
     lambda p, l: ("\\\\localhost\\C$" + p.to_win(empty_folder(p.user_dir / "Videos"))[2:], p.user_dir / "Videos",
                   p.user_dir / "flows-target-check"),
     "ProtectedFolderError", PROTECTED),
    ("music-by-a-link-typed-with-a-trailing-backslash",
     lambda p, l: through_a_trailing_backslash(p, l) + (p.user_dir / "flows-target-check",),
     "ProtectedFolderError", "(C:\\LinkToMusic, which leads to c:\\users\\"),
    # A known folder that no list of the setup's names.
    ("empty-saved-games",
     lambda p, l: (p.to_win(p.user_dir) + "\\Saved Games", empty_folder(p.user_dir / "Saved Games"),
                   p.user_dir / "flows-target-check"),
     "ProtectedFolderError", PROTECTED),
    # The temporary folder is no known folder; an empty one is still
    # everybody's, by its name and by another drive's.
    ("empty-temporary-folder",
     lambda p, l: (p.to_win(p.temp), empty_folder(p.temp), p.user_dir / "flows-target-check"),
     "ProtectedFolderError", PROTECTED),
    ("empty-temporary-folder-by-another-drive",
     lambda p, l: (unix_drive(empty_folder(p.temp)), p.temp, p.user_dir / "flows-target-check"),
     "ProtectedFolderError", "temp) " + PROTECTED),
    # The folder the uninstall's relaunch copies itself into, and what lies
    # below it, by every name of the temporary folder.
    ("relaunch-copy-folder",
     lambda p, l: (p.to_win(p.temp) + "\\Rillvane Dazad", empty_folder(p.temp / "Rillvane Dazad"),
                   p.user_dir / "flows-target-check"),
     "ProtectedFolderError", "the folder of the uninstaller's copies"),
    ("below-the-relaunch-copy-folder-by-another-drive",
     lambda p, l: (unix_drive(p.temp) + "\\Rillvane Dazad\\Below", empty_folder(p.temp / "Rillvane Dazad"),
                   p.user_dir / "flows-target-check"),
     "ProtectedFolderError", "the folder of the uninstaller's copies"),
    # The system's temporary folder, where the relaunch makes its copies'
    # folders: nothing below it takes an install.
    ("below-the-system-temporary-folder",
     lambda p, l: ("C:\\windows\\Temp\\Flows Target",
                   empty_folder(p.drive_c / "windows" / "temp" / "Flows Target"), p.user_dir / "flows-target-check"),
     "ProtectedFolderError", "(C:\\windows\\Temp\\Flows Target) is or lies in the folder of the uninstaller's copies"),
    # What cannot be opened cannot be judged.
    ("through-a-link-loop", lambda p, l: a_link_loop(p, l) + (p.drive_c / "flows-target-check",),
     "InvalidPathError", "(C:\\Flows Loop\\Loop\\Rillvane) cannot be judged: error 1921"),
    # The setup's own folder name with nothing of the setup's in it.
    ("users-files-in-installertemp",
     lambda p, l: ("C:\\Work", empty_folder(p.drive_c / "Work"), p.drive_c / "Work" / "InstallerTemp"),
     "FolderNotEmptyError", "(C:\\Work) already holds files and is no install of this product"),
    # Dropping a path that cannot be used would install into another folder.
    ("path-of-279-characters", lambda p, l: too_long(p) + (p.drive_c / "flows-target-check",),
     "InvalidPathError", "install folder path too long"),
]


@pytest.mark.parametrize("case,place,error,reason", REFUSED_FOLDERS, ids=[c[0] for c in REFUSED_FOLDERS])
def test_a_folder_its_uninstall_could_not_delete_safely_is_refused(prefix, setup_exe, tmp_path, service, case, place,
                                                                    error, reason):
    links = []
    try:
        target_win, target, users = place(prefix, links)
        before = user_files(users)
        was_empty = not any(target.iterdir())
        default_folder = default_install_dir(prefix)
        default_before = tree_digests(default_folder)
        product = "Dazad Target " + case
        package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name=product)
        log_before = len(read_log(prefix))

        proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + target_win],
                                  env=service.env)

        assert proc.returncode == 1 and elapsed < RUN_BOUND_S
        log = read_log(prefix)[log_before:]
        assert "Install target refused: " in log and reason in log, log
        assert "OnBtnInstall(OnInstall)" not in log and "Do Install File" not in log
        assert prefix.reg_query(uninstall_key(product)) is None
        assert users.is_dir() and tree_digests(users) == before
        # Nothing of the product anywhere: not where the path leads, not in
        # the default folder instead.
        assert nothing_of_the_product(target)
        assert not was_empty or not any(target.iterdir())
        assert tree_digests(default_folder) == default_before
        results = result_reports(service)
        assert [r["install_status"] for r in results] == ["failed"], results
        assert results[0]["install_last_error"] == error
    finally:
        for path in links:
            path.unlink(missing_ok=True)


def test_an_earlier_install_and_the_main_products_folder_are_accepted(shared_prefix, setup_exe, tmp_path):
    prefix = shared_prefix
    # A reinstall over this product's own install: its entry names the folder.
    product = "Dazad Again"
    folder_win = "C:\\Flows\\Again\\Rillvane"
    package = pack_setup(setup_exe, tmp_path / "again-setup.exe", product_name=product)
    for _ in range(2):
        log_before = len(read_log(prefix))
        proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win])
        assert proc.returncode == 0
        log = read_log(prefix)[log_before:]
        assert "Install target refused" not in log and "Finish(AfterInstall)" in log, log
    assert tree_digests(prefix.unix_path(folder_win)) == tree_digests(DEMO_ADDON)
    assert prefix.reg_query(uninstall_key(product), "InstallLocation") == folder_win

    # The add-on's place in the main product's folder, which holds the main
    # product's own files.
    main_win = "C:\\Flows\\Main Product\\Rillvane"
    main = prefix.unix_path(main_win)
    main.mkdir(parents=True)
    (main / "Rillvane.exe").write_bytes(b"MZ main product")
    seed_main_product(prefix, main_win)
    try:
        log_before = len(read_log(prefix))
        proc, _ = run_setup(prefix, pack_setup(setup_exe, tmp_path / "setup.exe"), ["/install", "/very_silent"])
        assert proc.returncode == 0
        log = read_log(prefix)[log_before:]
        assert "Install target refused" not in log and "Finish(AfterInstall)" in log, log
    finally:
        for entry in MAIN_PRODUCT_ENTRIES:
            prefix.reg_delete(uninstall_key(entry))
    assert (main / "Rillvane.exe").read_bytes() == b"MZ main product"
    assert (main / "readme.txt").read_bytes() == (DEMO_ADDON / "readme.txt").read_bytes()


def test_a_new_folder_below_the_temporary_folder_is_accepted(shared_prefix, setup_exe, tmp_path):
    """Of the temporary folder only the folder the uninstall's relaunch
    copies itself into is the setup's own: a new folder beside it, whose
    name merely begins like it, takes the install."""
    prefix = shared_prefix
    product = "Dazad Below Temp"
    folder = prefix.temp / "Rillvane Dazad Beside" / "Rillvane"
    shutil.rmtree(folder.parent, ignore_errors=True)
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name=product)
    log_before = len(read_log(prefix))
    proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + prefix.to_win(folder)])
    assert proc.returncode == 0
    log = read_log(prefix)[log_before:]
    assert "Install target refused" not in log and "Finish(AfterInstall)" in log, log
    assert tree_digests(folder) == tree_digests(DEMO_ADDON)
    shutil.rmtree(folder.parent, ignore_errors=True)


def test_a_failed_install_is_taken_back_and_the_same_command_installs(shared_prefix, setup_exe, tmp_path):
    """The default folder, missing, then a package whose data is damaged:
    the failed run takes back what it wrote and the folder it made, so that
    the same command with a sound package makes it again and installs
    there."""
    prefix = shared_prefix
    product = "Dazad Retry"
    for entry in MAIN_PRODUCT_ENTRIES:
        prefix.reg_delete(uninstall_key(entry))
    folder = default_install_dir(prefix)
    shutil.rmtree(folder, ignore_errors=True)

    broken = pack_setup(setup_exe, tmp_path / "broken" / "setup.exe", broken="damaged-payload", product_name=product)
    log_before = len(read_log(prefix))
    proc, _ = run_setup(prefix, broken, ["/install", "/very_silent"])
    assert proc.returncode == 1
    log = read_log(prefix)[log_before:]
    assert "package error 10008 (UnzipFileError)" in log
    assert "Took back what the failed install wrote into" in log, log
    assert prefix.reg_query(uninstall_key(product)) is None
    assert not folder.exists(), sorted(p.name for p in folder.rglob("*"))
    assert folder.parent.parent.is_dir(), "Program Files is no folder of this run's"

    sound = pack_setup(setup_exe, tmp_path / "sound" / "setup.exe", product_name=product)
    log_before = len(read_log(prefix))
    proc, _ = run_setup(prefix, sound, ["/install", "/very_silent"])
    assert proc.returncode == 0
    log = read_log(prefix)[log_before:]
    assert "Install target refused" not in log and "Finish(AfterInstall)" in log, log
    assert tree_digests(folder) == tree_digests(DEMO_ADDON)
    assert prefix.reg_query(uninstall_key(product), "DisplayName") is not None
