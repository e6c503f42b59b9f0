"""Uninstall runs, black-box: what an installed uninstaller has beside it
(a copy of setup.exe named uninstall.exe and its header copy), a silent
uninstall through "/file", and what it must and must not delete: only a
folder whose header copy names an uninstall entry with that folder as its
install location goes; any other run deletes nothing, reports failure and
exits with 1."""

import re
import shutil
import uuid
from pathlib import Path

import pytest

from conftest import wait_for

from flows_support import (DEMO_ADDON, RUN_BOUND_S, SESSION_MANAGER, TEST_TOOLS, copy_stub, pack_setup,
                           place_uninstaller, read_log, restart_marks, run_setup, tree_digests, uninstall_key)
from stats_support import StatsService, report_object, trust_test_ca

HOLD_FILE = TEST_TOOLS / "hold_file.exe"
PENDING_RENAMES = "PendingFileRenameOperations"


def result_reports(service):
    """The result reports (every report but the start report) the service got."""
    return [report_object(r) for r in service.stats_requests("common_soft_install")
            if report_object(r).get("install_status") != "start"]


def assert_failed_report(service, error):
    results = result_reports(service)
    assert [r["install_status"] for r in results] == ["failed"], results
    assert results[0]["install_last_error"] == error


def user_folder(root):
    """A user's folder: a document and a folder of photos; returns the
    digests of what is in it."""
    root.mkdir(parents=True, exist_ok=True)
    (root / "document.txt").write_text("mine")
    (root / "photos").mkdir(exist_ok=True)
    (root / "photos" / "one.jpg").write_bytes(b"\xff\xd8 photo")
    return tree_digests(root)


def install(prefix, setup_exe, tmp_path, product, folder_win):
    package = pack_setup(setup_exe, tmp_path / "pkg" / "setup.exe", product_name=product,
                         header_copy=tmp_path / "pkg" / "uninstall.exe.bin")
    proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win])
    assert proc.returncode == 0
    folder = prefix.unix_path(folder_win)
    assert tree_digests(folder) == tree_digests(DEMO_ADDON)
    assert prefix.reg_query(uninstall_key(product), "DisplayName") is not None
    return folder, tmp_path / "pkg" / "uninstall.exe.bin"


def uninstall(prefix, setup_exe, tmp_path, uninstaller_win, extra=(), env=None, exit_code=0):
    """Runs the uninstall from a copy of setup.exe outside the install folder
    (as the relaunch runs it from the temporary folder); it ends with
    exit_code (0 removed, 1 failed or refused)."""
    runner = copy_stub(setup_exe, prefix.drive_c / "Flows" / "Runner" / tmp_path.name)
    log_before = len(read_log(prefix))
    proc, elapsed = run_setup(prefix, runner, ["/uninstall", "/very_silent", "/file" + uninstaller_win, *extra],
                              env=env)
    assert proc.returncode == exit_code
    assert elapsed < RUN_BOUND_S
    return read_log(prefix)[log_before:]


def test_silent_uninstall_removes_files_and_entry(shared_prefix, setup_exe, tmp_path):
    prefix = shared_prefix
    product = "Dazad Uninstall One"
    folder_win = "C:\\Flows\\Uninstall One\\Rillvane"
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    place_uninstaller(setup_exe, folder, header_copy)
    # A read-only file of the install goes too.
    (folder / "readme.txt").chmod(0o444)
    # Another product's entry and a sibling folder must survive.
    prefix.reg_add(uninstall_key("Someone Else"), "DisplayName", "Someone Else")
    sibling = prefix.drive_c / "Flows" / "Uninstall One" / "Sibling"
    sibling.mkdir(parents=True)
    (sibling / "keep.txt").write_text("keep")

    log = uninstall(prefix, setup_exe, tmp_path, folder_win + "\\uninstall.exe")

    assert not folder.exists()
    assert prefix.reg_query(uninstall_key(product)) is None
    assert prefix.reg_query(uninstall_key("Someone Else"), "DisplayName") == "Someone Else"
    assert (sibling / "keep.txt").read_text() == "keep"
    assert "Begin Uninstall Work. x64mode = false" in log
    assert f"End DeleteUninstallItem. szProgram({product})" in log
    assert "Uninstall work SUCCEE." in log
    # The configuration names no executable of the product: nothing is run.
    assert "Uninstall Param" not in log


def test_uninstall_without_header_copy_deletes_nothing(prefix, setup_exe, tmp_path, service):
    """A folder without a header copy is no install: neither it nor the
    Start-menu Programs folders nor the uninstall list lose anything, and the
    run reports failure."""
    folder = prefix.drive_c / "Flows" / "No Header"
    before = user_folder(folder)
    place_uninstaller(setup_exe, folder)
    before["uninstall.exe"] = tree_digests(folder)["uninstall.exe"]
    programs = prefix.user_dir / "AppData" / "Roaming" / "Microsoft" / "Windows" / "Start Menu" / "Programs"
    common_programs = prefix.drive_c / "ProgramData" / "Microsoft" / "Windows" / "Start Menu" / "Programs"
    markers = []
    for place in (programs, common_programs):
        place.mkdir(parents=True, exist_ok=True)
        marker = place / "flows-marker.txt"
        marker.write_text("keep")
        markers.append(marker)
    prefix.reg_add(uninstall_key("Someone Else"), "DisplayName", "Someone Else")

    log = uninstall(prefix, setup_exe, tmp_path, "C:\\Flows\\No Header\\uninstall.exe", env=service.env, exit_code=1)

    assert tree_digests(folder) == before
    for marker in markers:
        assert marker.read_text() == "keep"
    assert prefix.reg_query(uninstall_key("Someone Else"), "DisplayName") == "Someone Else"
    assert ("Refuse to uninstall: no header copy beside the uninstaller in (C:\\Flows\\No Header)." in log), log
    assert "Begin delete file." not in log and "Uninstall work FAILED." in log
    assert_failed_report(service, "HeaderCopyError")


def test_this_products_own_install_leaves_no_uninstaller(prefix, setup_exe, tmp_path, service):
    """This product's configuration writes no uninstall.exe: "/file" then
    names a missing file, the program's own folder stands in for the install
    folder, and nothing may be deleted there; the entry stays for a run that
    can uninstall."""
    product = "Dazad Own Config"
    folder_win = "C:\\Flows\\Own Config"
    folder, _ = install(prefix, setup_exe, tmp_path, product, folder_win)
    assert not (folder / "uninstall.exe").exists()
    runner_dir = prefix.drive_c / "Flows" / "Runner" / tmp_path.name

    log = uninstall(prefix, setup_exe, tmp_path, folder_win + "\\uninstall.exe", env=service.env, exit_code=1)

    assert "Refuse to uninstall: no uninstaller was named with /file." in log, log
    assert "Uninstall work FAILED." in log and "Uninstall work SUCCEE." not in log
    assert (runner_dir / "setup.exe").exists()
    assert tree_digests(folder) == tree_digests(DEMO_ADDON)
    assert prefix.reg_query(uninstall_key(product), "DisplayName") is not None
    assert_failed_report(service, "NoUninstallerError")


def test_header_copy_of_an_install_elsewhere_deletes_nothing(prefix, setup_exe, tmp_path, service):
    """A setup copy with the installed product's header copy in the Windows
    folder: the entry names another folder, so neither the Windows folder
    nor the install nor its entry lose anything."""
    product = "Dazad Elsewhere"
    folder_win = "C:\\Flows\\Elsewhere\\Rillvane"
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    windows = prefix.drive_c / "windows"
    marker = windows / "flows-elsewhere.txt"
    marker.write_text("keep")
    planted = copy_stub(setup_exe, windows, "flows-elsewhere.exe")
    shutil.copy2(header_copy, windows / "flows-elsewhere.exe.bin")
    try:
        log = uninstall(prefix, setup_exe, tmp_path, "C:\\windows\\flows-elsewhere.exe", env=service.env,
                        exit_code=1)
        assert marker.read_text() == "keep"
        assert planted.exists() and (windows / "flows-elsewhere.exe.bin").exists()
    finally:
        for path in (marker, planted, windows / "flows-elsewhere.exe.bin"):
            path.unlink(missing_ok=True)
    assert (f"Refuse to uninstall: (C:\\windows) is not the install location ({folder_win}) of the uninstall "
            f"entry ({product}).") in log, log
    assert "Uninstall work FAILED." in log and "End DeleteUninstallItem." not in log
    assert tree_digests(folder) == tree_digests(DEMO_ADDON)
    assert prefix.reg_query(uninstall_key(product), "DisplayName") is not None
    assert_failed_report(service, "NotInstallFolderError")


def test_an_install_folder_that_cannot_be_opened_is_refused_with_why(prefix, setup_exe, tmp_path, service):
    """An entry whose install location is a link that leads to itself: the
    folder cannot be judged, so nothing is deleted, and the log says why
    rather than blaming the command line."""
    product = "Dazad Loop"
    base = prefix.drive_c / "Flows" / "Loop Guard"
    base.mkdir(parents=True, exist_ok=True)
    loop = base / "Rillvane"
    loop.unlink(missing_ok=True)
    loop.symlink_to(loop, target_is_directory=True)
    marker = base / "flows-loop.txt"
    marker.write_text("keep")
    prefix.reg_add(uninstall_key(product), "InstallLocation", "C:\\Flows\\Loop Guard\\Rillvane")
    try:
        log = uninstall(prefix, setup_exe, tmp_path, "C:\\Flows\\Loop Guard\\Rillvane\\uninstall.exe",
                        env=service.env, exit_code=1)
        assert loop.is_symlink() and marker.read_text() == "keep"
        assert prefix.reg_query(uninstall_key(product), "InstallLocation") is not None
    finally:
        loop.unlink(missing_ok=True)
        marker.unlink(missing_ok=True)
        prefix.reg_delete(uninstall_key(product))
    assert "Refuse to uninstall: (C:\\Flows\\Loop Guard\\Rillvane) cannot be judged: error 1921" in log, log
    assert "no uninstaller was named" not in log
    assert "Begin delete file." not in log and "Uninstall work FAILED." in log
    assert_failed_report(service, "NotInstallFolderError")


def test_started_without_a_mode_from_a_download_folder_deletes_nothing(prefix, setup_exe, service):
    """The package started without an install switch from a folder of the
    user's: the relaunched copy finds no install there, deletes nothing and
    reports failure."""
    downloads = prefix.user_dir / "Downloads"
    before = user_folder(downloads)
    package = copy_stub(setup_exe, downloads, "RillvaneDazadSetup.exe")
    before[package.name] = tree_digests(downloads)[package.name]
    log_before = len(read_log(prefix))

    proc, _ = run_setup(prefix, package, ["/very_silent"], env=service.env)
    assert proc.returncode == 0
    assert wait_for(lambda: result_reports(service), timeout=RUN_BOUND_S)
    prefix.wait_idle(timeout=RUN_BOUND_S)

    log = read_log(prefix)[log_before:]
    assert tree_digests(downloads) == before
    assert f"Refuse to uninstall: no header copy beside the uninstaller in ({prefix.to_win(downloads)})." in log, log
    assert "Begin delete file." not in log and "Uninstall work FAILED." in log
    assert_failed_report(service, "HeaderCopyError")


def test_file_held_open_fails_the_uninstall_and_keeps_its_entry(shared_prefix, setup_exe, tmp_path):
    """Another program holds an installed file open without share-delete:
    the run names the file, reports failure and keeps the entry; once the
    file is free, the uninstall run again removes everything."""
    prefix = shared_prefix
    trust_test_ca(prefix)
    product = "Dazad Held Open"
    folder_win = "C:\\Flows\\Held Open\\Rillvane"
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    place_uninstaller(setup_exe, folder, header_copy)
    held = folder / "plugins" / "dazad" / "dazad.dat"
    markers = prefix.drive_c / "Flows" / "Held Open Markers"
    markers.mkdir(parents=True, exist_ok=True)
    ready, release = markers / "ready", markers / "release"

    with StatsService() as service:
        holder = prefix.start([HOLD_FILE, prefix.to_win(held), prefix.to_win(ready), prefix.to_win(release), "600"])
        try:
            assert wait_for(ready.exists, timeout=60), "the holder opened the file"
            log = uninstall(prefix, setup_exe, tmp_path, folder_win + "\\uninstall.exe", env=service.env,
                            exit_code=1)
        finally:
            release.write_text("")
            holder.wait(timeout=60)
        results = result_reports(service)

    assert held.exists()
    assert (folder / "uninstall.exe").exists() and (folder / "uninstall.exe.bin").exists(), \
        "the entry's uninstaller stays for the next try"
    assert not (folder / "readme.txt").exists(), "what could go, went"
    assert "Could not delete the install folder" in log and "dazad.dat" in log
    assert "Uninstall work FAILED." in log and "Uninstall work SUCCEE." not in log
    assert prefix.reg_query(uninstall_key(product), "DisplayName") is not None
    assert [r["install_status"] for r in results] == ["failed"]
    assert results[0]["install_last_error"] == "DeleteFileError"

    log = uninstall(prefix, setup_exe, tmp_path, folder_win + "\\uninstall.exe")
    assert "Uninstall work SUCCEE." in log
    assert not folder.exists()
    assert prefix.reg_query(uninstall_key(product)) is None


def test_install_folder_that_is_a_current_folder_goes_at_the_next_restart(prefix, setup_exe, tmp_path, service):
    """Another program has the install folder as its current folder: every
    file goes, the empty folder is left to the next restart, and the entry
    goes with a successful uninstall (it would name no uninstaller)."""
    product = "Dazad Current Folder"
    folder_win = "C:\\Flows\\Current Folder\\Rillvane"
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    place_uninstaller(setup_exe, folder, header_copy)
    sibling = folder.parent / "keep.txt"
    sibling.write_text("keep")
    markers = prefix.drive_c / "Flows" / "Current Folder Markers"
    markers.mkdir(parents=True, exist_ok=True)
    ready, release = markers / "ready", markers / "release"

    holder = prefix.start([HOLD_FILE, folder_win, prefix.to_win(ready), prefix.to_win(release), "600"])
    try:
        assert wait_for(ready.exists, timeout=60), "the holder entered the folder"
        log = uninstall(prefix, setup_exe, tmp_path, folder_win + "\\uninstall.exe", env=service.env)
        pending = prefix.reg_query(SESSION_MANAGER, PENDING_RENAMES) or ""
    finally:
        release.write_text("")
        holder.wait(timeout=60)
        prefix.run(["reg", "delete", SESSION_MANAGER, "/v", PENDING_RENAMES, "/f"], timeout=60)

    assert folder.exists() and list(folder.iterdir()) == [], "only the empty folder waits"
    assert folder_win.lower() in pending.lower(), pending
    assert sibling.read_text() == "keep"
    assert f"The install folder ({folder_win}) is in use: it is removed at the next restart." in log, log
    assert "Uninstall work SUCCEE." in log
    assert prefix.reg_query(uninstall_key(product)) is None
    assert [r["install_status"] for r in result_reports(service)] == ["success"]


def test_install_folder_right_below_a_drive_root_goes_at_once(prefix, setup_exe, tmp_path, service):
    """An install folder directly below the drive's root (whose parent is
    the root itself) goes with its files at once, like any other folder:
    nothing holds it, so nothing waits for the next restart."""
    product = "Dazad Below Root"
    folder_win = "C:\\lk_below_root"
    shutil.rmtree(prefix.unix_path(folder_win), ignore_errors=True)
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    place_uninstaller(setup_exe, folder, header_copy)

    log = uninstall(prefix, setup_exe, tmp_path, folder_win + "\\uninstall.exe", env=service.env)

    assert not folder.exists(), sorted(p.name for p in folder.rglob("*"))
    assert "is removed at the next restart" not in log, log
    pending = prefix.reg_query(SESSION_MANAGER, PENDING_RENAMES) or ""
    assert "lk_below_root" not in pending.lower(), pending
    assert "Uninstall work SUCCEE." in log
    assert prefix.reg_query(uninstall_key(product)) is None
    assert [r["install_status"] for r in result_reports(service)] == ["success"]


def test_link_in_the_install_folder_is_not_followed(shared_prefix, setup_exe, tmp_path):
    """A folder link planted in the install folder points at someone else's
    read-only file: the uninstall neither deletes it nor makes it writable,
    and fails, as the link keeps the uninstaller there."""
    prefix = shared_prefix
    product = "Dazad Planted Link"
    folder_win = "C:\\Flows\\Planted Link\\Rillvane"
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    place_uninstaller(setup_exe, folder, header_copy)
    outside = prefix.drive_c / "Flows" / "Planted Link Target"
    outside.mkdir(parents=True, exist_ok=True)
    precious = outside / "precious.txt"
    precious.write_text("precious")
    precious.chmod(0o444)
    (folder / "link").symlink_to(outside, target_is_directory=True)
    try:
        uninstall(prefix, setup_exe, tmp_path, folder_win + "\\uninstall.exe", exit_code=1)
        assert precious.read_text() == "precious"
        assert not precious.stat().st_mode & 0o200, "still read-only"
        assert not (folder / "readme.txt").exists()
    finally:
        if (folder / "link").is_symlink():
            (folder / "link").unlink()
        precious.chmod(0o644)


def by_another_drive(prefix, folder):
    r"""Z:\... : Wine's drive for the Unix root names every folder a second
    time, as a subst or mapped drive does on Windows."""
    return "Z:" + str(folder.resolve()).replace("/", "\\")


def by_device_path(prefix, folder):
    return "\\\\?\\" + prefix.to_win(folder)


GUARDED = [
    # (name, folder as a function of the prefix, the name the entry and
    # "/file" give it)
    ("documents", lambda p: p.documents, None),
    ("desktop", lambda p: p.user_dir / "Desktop", None),
    ("appdata", lambda p: p.user_dir / "AppData" / "Roaming", None),
    ("profile", lambda p: p.user_dir, None),
    ("program-files", lambda p: p.drive_c / "Program Files", None),
    ("drive-root", lambda p: p.drive_c, None),
    ("windows", lambda p: p.drive_c / "windows", None),
    ("saved-games", lambda p: p.user_dir / "Saved Games", None),
    ("public-documents-by-another-drive", lambda p: p.drive_c / "users" / "Public" / "Documents", by_another_drive),
    ("music-by-a-device-path", lambda p: p.user_dir / "Music", by_device_path),
]


@pytest.fixture(scope="module")
def guard_header_copy(setup_exe, tmp_path_factory):
    """The header copy of a package whose product is "Dazad Guard"."""
    out = tmp_path_factory.mktemp("guard")
    pack_setup(setup_exe, out / "setup.exe", product_name="Dazad Guard", header_copy=out / "uninstall.exe.bin")
    return out / "uninstall.exe.bin"


@pytest.mark.parametrize("name,place,naming", GUARDED, ids=[g[0] for g in GUARDED])
def test_uninstaller_in_a_protected_folder_deletes_nothing(shared_prefix, setup_exe, tmp_path, guard_header_copy,
                                                           name, place, naming):
    """Even an entry that names a system or user folder as its install
    location, by any name of it, does not get that folder deleted."""
    prefix = shared_prefix
    folder = place(prefix)
    folder.mkdir(parents=True, exist_ok=True)
    marker = folder / f"flows-guard-{name}.txt"
    marker.write_text("keep")
    uninstaller = place_uninstaller(setup_exe, folder, guard_header_copy)
    folder_win = naming(prefix, folder) if naming else prefix.to_win(folder)
    uninstaller_win = folder_win + "\\uninstall.exe" if naming else prefix.to_win(uninstaller)
    prefix.reg_add(uninstall_key("Dazad Guard"), "InstallLocation", folder_win)
    try:
        log = uninstall(prefix, setup_exe, tmp_path, uninstaller_win, exit_code=1)
        assert marker.read_text() == "keep"
        assert uninstaller.exists()
        assert "Refuse to uninstall: protected folder" in log, log
        assert prefix.reg_query(uninstall_key("Dazad Guard"), "InstallLocation") is not None
    finally:
        marker.unlink(missing_ok=True)
        uninstaller.unlink(missing_ok=True)
        (folder / "uninstall.exe.bin").unlink(missing_ok=True)
        prefix.reg_delete(uninstall_key("Dazad Guard"))


def final_text(path):
    """A path's final form (every link followed), lower-cased, for comparing
    as Windows compares names."""
    return str(Path(path).resolve()).lower()


def lies_in(path, folder):
    return final_text(path) == final_text(folder) or final_text(path).startswith(final_text(folder) + "/")


def test_uninstaller_started_without_a_mode_uninstalls_through_its_copy(shared_prefix, setup_exe, tmp_path):
    """As Windows starts it from the entry: the installed uninstall.exe copies
    itself into a new folder of the system's temporary folder, the copy
    uninstalls the folder (the original uninstaller included) and removes
    the entry.  The copy and its folder go at the next restart, which the
    system carries out before anyone signs in: nothing marked for it lies
    below the user's profile, where the user could rename or replace it
    meanwhile."""
    prefix = shared_prefix
    product = "Dazad Relaunched"
    folder_win = "C:\\Flows\\Relaunched\\Rillvane"
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    uninstaller = place_uninstaller(setup_exe, folder, header_copy)
    beside = prefix.temp / "relaunch-notes.txt"
    beside.write_text("mine")
    markers = prefix.drive_c / "Flows" / "Relaunched Markers"
    markers.mkdir(parents=True, exist_ok=True)
    ready, release = markers / "ready", markers / "release"
    release.unlink(missing_ok=True)
    log_before = len(read_log(prefix))

    # Another program keeps the prefix up until the marks are read: Wine
    # restarts whenever its server starts anew, and carries them out then.
    holder = prefix.start([HOLD_FILE, prefix.to_win(markers), prefix.to_win(ready), prefix.to_win(release), "600"])
    try:
        assert wait_for(ready.exists, timeout=60), "the holder entered its folder"
        proc, _ = run_setup(prefix, uninstaller, ["/very_silent"])
        assert proc.returncode == 0
        assert wait_for(lambda: not folder.exists(), timeout=RUN_BOUND_S)
        assert wait_for(lambda: prefix.reg_query(uninstall_key(product)) is None, timeout=RUN_BOUND_S)
        marks = restart_marks(prefix)
    finally:
        release.write_text("")
        holder.wait(timeout=60)
    prefix.wait_idle(timeout=RUN_BOUND_S)

    scheduled = re.search(r"The uninstaller copy \((.+)\) is removed at the next restart\.",
                          read_log(prefix)[log_before:])
    assert scheduled, read_log(prefix)[log_before:]
    copy = prefix.unix_path(scheduled[1])
    marked = [final_text(prefix.unix_path(path)) for path, _ in marks]
    assert final_text(copy) in marked and final_text(copy.parent) in marked, marks
    profile_win = prefix.to_win(prefix.user_dir).lower()
    below_profile = [path for path, _ in marks
                     if path.lower().startswith(profile_win + "\\") or lies_in(prefix.unix_path(path), prefix.user_dir)]
    assert below_profile == [], marks
    assert final_text(copy.parent.parent) == final_text(prefix.drive_c / "windows" / "temp"), scheduled[1]

    # The copy could not delete its own running file: it and its folder go
    # at the next restart, and nothing else of the temporary folders does.
    prefix.run(["wineboot", "-r"], timeout=RUN_BOUND_S, check=True)
    prefix.wait_idle(timeout=RUN_BOUND_S)
    assert not copy.exists() and not copy.parent.exists()
    assert beside.read_text() == "mine"


PLANTED = [
    # (name, where a copy of setup.exe named uninstall.exe lies, as a
    # function of the prefix and a GUID text; the user's folder that a link
    # leads to, if any)
    ("download-folder", lambda p, guid: p.user_dir / "Downloads" / "Planted", None),
    ("relaunch-like-folder", lambda p, guid: p.temp / "Rillvane Dazad" / guid, None),
    ("relaunch-like-folder-that-is-a-link", lambda p, guid: p.temp / "Rillvane Dazad" / guid, "UserDocs"),
]


@pytest.mark.parametrize("name,place,linked", PLANTED, ids=[p[0] for p in PLANTED])
def test_uninstaller_run_directly_marks_nothing_for_removal(shared_prefix, setup_exe, tmp_path, name, place,
                                                          linked):
    """An uninstaller run with /uninstall by whoever starts it, not as the
    relaunch's copy, is nobody's copy: wherever it lies, under whatever
    name, nothing of it or of a folder it is reached through goes at the
    next restart, whatever its uninstall did."""
    prefix = shared_prefix
    product = f"Dazad Planted {name}"
    folder_win = f"C:\\Flows\\Planted {name}\\Rillvane"
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    place_uninstaller(setup_exe, folder, header_copy)
    guid = uuid.uuid4().hex.upper()
    planted_folder = place(prefix, guid)
    user_docs = prefix.drive_c / linked if linked else None
    if user_docs:
        before = user_folder(user_docs)
        planted_folder.parent.mkdir(parents=True, exist_ok=True)
        planted_folder.symlink_to(user_docs, target_is_directory=True)
    runner = copy_stub(setup_exe, planted_folder, "uninstall.exe")
    runner_bytes = runner.read_bytes()
    log_before = len(read_log(prefix))
    try:
        proc, _ = run_setup(prefix, runner, ["/uninstall", "/very_silent", "/file" + folder_win + "\\uninstall.exe"])
        prefix.wait_idle(timeout=RUN_BOUND_S)
        log = read_log(prefix)[log_before:]
        assert proc.returncode == 0, log
        assert "Uninstall work SUCCEE." in log and not folder.exists()

        # (Wine restarts whenever its server starts anew, as after the
        # run's end: what was marked is gone by now, and the list with it.)
        prefix.run(["wineboot", "-r"], timeout=RUN_BOUND_S, check=True)
        prefix.wait_idle(timeout=RUN_BOUND_S)
        if user_docs:
            assert (user_docs / "uninstall.exe").exists(), "the user's file is kept"
            assert {k: v for k, v in tree_digests(user_docs).items() if k != "uninstall.exe"} == before
        assert runner.exists() and runner.read_bytes() == runner_bytes, "the uninstaller is kept"
        assert "The uninstaller copy (" not in log, log
    finally:
        if user_docs:
            planted_folder.unlink()
            shutil.rmtree(user_docs)
        else:
            shutil.rmtree(planted_folder, ignore_errors=True)


def test_quiet_uninstall_string_removes_the_product_unattended(prefix, setup_exe, tmp_path, service):
    """The entry's quiet uninstall string run as written, as a management
    tool runs it with nobody at the screen: the product and its entry go,
    and every process ends by itself (the close waits at most its deadline,
    well within the bound)."""
    product = "Dazad Quiet String"
    folder_win = "C:\\Flows\\Quiet String\\Rillvane"
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    place_uninstaller(setup_exe, folder, header_copy)
    beside = folder.parent / "notes.txt"
    beside.write_text("mine")
    quiet = prefix.reg_query(uninstall_key(product), "QuietUninstallString")
    written = re.fullmatch(r'"([^"]+)" (/SILENT)', quiet or "")
    assert written and written[1] == folder_win + "\\uninstall.exe", quiet

    proc, _ = run_setup(prefix, written[1], [written[2]], env=service.env)
    assert proc.returncode == 0
    prefix.wait_idle(timeout=RUN_BOUND_S)

    assert not folder.exists()
    assert prefix.reg_query(uninstall_key(product)) is None
    assert beside.read_text() == "mine"
    assert [r["install_status"] for r in result_reports(service)] == ["success"]


def install_with_user_folder(prefix, setup_exe, tmp_path, topic):
    """An install of its own (C:\\Flows\\<topic> <test>\\Rillvane, with its
    uninstaller and header copy, as the product's install leaves them) and a
    user's folder beside it with documents, photos and a backup of that
    uninstaller with its header copy.  Returns the product, the install
    folder as Windows names it and as a path, and the user's folder."""
    product = f"Dazad {topic} {tmp_path.name}"
    folder_win = f"C:\\Flows\\{topic} {tmp_path.name}\\Rillvane"
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    place_uninstaller(setup_exe, folder, header_copy)
    user = prefix.drive_c / "Flows" / f"UserStuff-{tmp_path.name}"
    user_folder(user)
    place_uninstaller(setup_exe, user, header_copy)
    return product, folder_win, folder, user


@pytest.mark.parametrize("install_first", [True, False], ids=["install-first", "user-folder-first"])
def test_file_values_that_name_different_files_delete_nothing(shared_prefix, setup_exe, tmp_path, install_first):
    """Two "/file" values, the install's uninstaller and a backup of it in a
    user's folder: which folder was meant cannot be told, so neither loses
    anything, the entry stays, and the run fails."""
    prefix = shared_prefix
    product, folder_win, folder, user = install_with_user_folder(prefix, setup_exe, tmp_path, "Two Files")
    user_before, install_before = tree_digests(user), tree_digests(folder)
    files = [folder_win + "\\uninstall.exe", prefix.to_win(user / "uninstall.exe")]
    if not install_first:
        files.reverse()

    log = uninstall(prefix, setup_exe, tmp_path, files[0], extra=["/file" + files[1]], exit_code=1)

    assert tree_digests(user) == user_before
    assert tree_digests(folder) == install_before
    assert prefix.reg_query(uninstall_key(product), "DisplayName") is not None
    assert f"Refuse to uninstall: /file names different files ({files[0]}, {files[1]})." in log, log
    assert "Begin delete file." not in log and "Uninstall work FAILED." in log


def test_uninstaller_started_without_a_mode_uninstalls_its_own_folder_whatever_file_is_added(
        shared_prefix, setup_exe, tmp_path):
    """The installed uninstaller started as the entry starts it, with a
    caller's "/file" naming a backup of it in a user's folder: its copy
    uninstalls the folder it was started from, and the user's folder keeps
    everything."""
    prefix = shared_prefix
    product, _, folder, user = install_with_user_folder(prefix, setup_exe, tmp_path, "Added File")
    user_before = tree_digests(user)
    log_before = len(read_log(prefix))

    proc, _ = run_setup(prefix, folder / "uninstall.exe", ["/very_silent", "/file" + prefix.to_win(user / "uninstall.exe")])
    assert proc.returncode == 0
    # The copy runs on after the started program has ended.
    assert wait_for(lambda: re.search(r"Uninstall work (SUCCEE|FAILED)", read_log(prefix)[log_before:]),
                    timeout=RUN_BOUND_S)
    prefix.wait_idle(timeout=RUN_BOUND_S)

    log = read_log(prefix)[log_before:]
    assert tree_digests(user) == user_before
    assert "Uninstall work SUCCEE." in log, log
    assert not folder.exists()
    assert prefix.reg_query(uninstall_key(product)) is None


def test_file_value_padded_with_parent_steps_uninstalls_completely(shared_prefix, setup_exe, tmp_path):
    """The uninstaller named by a path of 257 characters that steps out of
    the install folder and back in again and again: it is the same file,
    and the uninstall removes all of the install, header copy included."""
    prefix = shared_prefix
    product = f"Dazad Padded {tmp_path.name}"
    folder_win = f"C:\\Flows\\Padded {tmp_path.name}\\Rillvane"
    folder, header_copy = install(prefix, setup_exe, tmp_path, product, folder_win)
    place_uninstaller(setup_exe, folder, header_copy)
    padded = folder_win
    while len(padded) + len("\\..\\Rillvane\\uninstall.exe") <= 257:
        padded += "\\..\\Rillvane"
    while len(padded) + len("\\.\\uninstall.exe") <= 257:
        padded += "\\."
    value = padded + "\\" * (257 - len(padded) - len("uninstall.exe")) + "uninstall.exe"
    assert len(value) == 257 and value.count("\\\\") <= 1, value

    log = uninstall(prefix, setup_exe, tmp_path, value)

    assert "Uninstall work SUCCEE." in log
    assert not folder.exists(), list(folder.iterdir())
    assert prefix.reg_query(uninstall_key(product)) is None
