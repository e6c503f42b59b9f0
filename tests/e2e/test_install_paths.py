"""The install folder has one name, black-box: however "/install_path" spells
it, the install goes into the folder of the path's full form (the one
Windows gives it), its uninstall entry names that form, a failed install
takes back everything it made, and the uninstall the entry names removes
it all.  A path without a form of a folder, one outside the ANSI code page
and a package whose product name cannot name its entry are refused before
anything is made."""
import os
import shutil
import tempfile
from pathlib import Path

import pytest

from flows_support import (DEMO_ADDON, RUN_BOUND_S, UNINSTALL_ROOT, copy_stub, pack_setup, place_uninstaller, read_log, run_setup,
                           tree_digests, uninstall_key)
from foundation_support import run_probe
from stats_support import report_object

# (case, the folder named with "/install_path", its full form).  Each case
# has a first folder of its own below C:\, which no run finds there.
FORMS = [
    ("trailing-dots", "C:\\Form Dots\\A.\\B.", "C:\\Form Dots\\A\\B"),
    ("trailing-blank", "C:\\Form Blank\\A\\B ", "C:\\Form Blank\\A\\B"),
    ("forward-slashes", "C:/Form Slashes/A/B", "C:\\Form Slashes\\A\\B"),
    ("dot-name", "C:\\Form Dot\\.\\A\\B", "C:\\Form Dot\\A\\B"),
    ("dot-dot-name", "C:\\Form Up\\A\\..\\B\\C", "C:\\Form Up\\B\\C"),
    ("doubled-separators", "C:\\Form Double\\\\A\\\\B", "C:\\Form Double\\A\\B"),
    ("trailing-separator", "C:\\Form Separator\\A\\B\\", "C:\\Form Separator\\A\\B"),
    # A device path whose names are already in their full form stands for
    # the plain path of the same names.
    ("device-path", "\\\\?\\C:\\Form Device\\A\\B", "C:\\Form Device\\A\\B"),
]
FORM_IDS = [c[0] for c in FORMS]


def first_folder(prefix, form):
    """The case's folder directly below C:\\, gone before the case runs."""
    top = prefix.drive_c / form.split("\\")[1]
    shutil.rmtree(top, ignore_errors=True)
    return top


def strays(top, folder):
    """What lies below top that is neither the install folder, in it, nor on
    the way to it: a folder made under another name of the path."""
    on_the_way = {top, *folder.parents}
    return sorted(str(p.relative_to(top)) for p in top.rglob("*")
                  if p != folder and folder not in p.parents and p not in on_the_way)


def files_below(top):
    return sorted(str(p.relative_to(top)) for p in top.rglob("*") if not p.is_dir())


def uninstall_as_the_entry_says(prefix, setup_exe, tmp_path, product, env):
    """Runs the uninstaller the entry's "UninstallString" names, the way
    Windows' list of programs would (from a copy outside the folder, as the
    relaunch does); returns the run."""
    uninstaller = prefix.reg_query(uninstall_key(product), "UninstallString").strip('"')
    runner = copy_stub(setup_exe, prefix.drive_c / "Flows" / "Runner" / tmp_path.name)
    proc, elapsed = run_setup(prefix, runner, ["/uninstall", "/very_silent", "/file" + uninstaller], env=env)
    assert elapsed < RUN_BOUND_S
    return proc


@pytest.mark.parametrize("case,given,form", FORMS, ids=FORM_IDS)
def test_every_spelling_installs_and_uninstalls_the_one_folder(prefix, setup_exe, tmp_path, service, case, given,
                                                               form):
    top = first_folder(prefix, form)
    folder = prefix.unix_path(form)
    product = "Form " + case
    package = pack_setup(setup_exe, tmp_path / "pkg" / "setup.exe", product_name=product,
                         header_copy=tmp_path / "pkg" / "uninstall.exe.bin")

    proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + given],
                              env=service.env)

    assert proc.returncode == 0 and elapsed < RUN_BOUND_S
    assert tree_digests(folder) == tree_digests(DEMO_ADDON)
    assert strays(top, folder) == []
    assert prefix.reg_query(uninstall_key(product), "InstallLocation") == form
    assert prefix.reg_query(uninstall_key(product), "UninstallString") == f'"{form}\\uninstall.exe"'

    place_uninstaller(setup_exe, folder, tmp_path / "pkg" / "uninstall.exe.bin")
    proc = uninstall_as_the_entry_says(prefix, setup_exe, tmp_path, product, service.env)

    assert proc.returncode == 0
    assert not folder.exists()
    assert files_below(top) == [] and strays(top, folder) == []
    assert prefix.reg_query(uninstall_key(product)) is None
    shutil.rmtree(top, ignore_errors=True)


@pytest.mark.parametrize("case,given,form", FORMS, ids=FORM_IDS)
def test_a_failed_install_by_any_spelling_takes_back_all_it_made(prefix, setup_exe, tmp_path, service, case, given,
                                                                 form):
    top = first_folder(prefix, form)
    product = "Form Broken " + case
    package = pack_setup(setup_exe, tmp_path / "setup.exe", broken="damaged-payload", product_name=product)
    log_before = len(read_log(prefix))

    proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + given],
                              env=service.env)

    assert proc.returncode == 1 and elapsed < RUN_BOUND_S
    log = read_log(prefix)[log_before:]
    assert "package error 10008 (UnzipFileError)" in log, log
    assert f"Took back what the failed install wrote into ({form})." in log, log
    assert "A folder the failed install made stays" not in log, log
    assert not top.exists(), sorted(str(p.relative_to(top)) for p in top.rglob("*"))
    assert prefix.reg_query(uninstall_key(product)) is None


def result_reports(service):
    return [report_object(r) for r in service.stats_requests("common_soft_install")
            if report_object(r).get("install_status") not in (None, "start")]


def refused_up_front(prefix, service, package, folder_win):
    """Runs a silent install into the folder, which must be refused before
    the install starts; returns this run's log."""
    log_before = len(read_log(prefix))
    proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win],
                              env=service.env)
    assert proc.returncode == 1 and elapsed < RUN_BOUND_S
    log = read_log(prefix)[log_before:]
    assert "OnBtnInstall(OnInstall)" not in log and "Do Install File" not in log, log
    return log


# (case, the folder named with "/install_path", the log's reason).  Nothing
# that the path names may be made: the refusal comes first.
REFUSED = [
    # The package step and the entry work in the ANSI code page (1252 here):
    # not even the nearest letter ("A" for "\u0100") names the folder.  The
    # log, in that code page too, shows what is left of the path.
    ("outside-the-ansi-code-page", "C:\\Form Han\\\u4e2d\u6587",
     "(C:\\Form Han\\??) holds characters outside the ANSI code page"),
    ("nearest-letter-only", "C:\\Form Macron\\\u0100pps",
     "(C:\\Form Macron\\Apps) holds characters outside the ANSI code page"),
    # The device prefix takes the names as they stand: a folder "A." that
    # no plain path names.
    ("device-path-to-a-name-windows-trims", "\\\\?\\C:\\Form Device Dot\\A.",
     "(\\\\?\\C:\\Form Device Dot\\A.) is a device path whose names Windows would take otherwise"),
    # "A " is made as "A" on the way, and "B" below a folder "A " cannot be:
    # the folders made on the way go again.
    ("blank-ending-an-inner-name", "C:\\Form Inner Blank\\A \\B ", "install folder cannot be created"),
]


@pytest.mark.parametrize("case,folder_win,reason", REFUSED, ids=[c[0] for c in REFUSED])
def test_a_path_without_a_usable_form_is_refused_before_any_folder_is_made(prefix, setup_exe, tmp_path, service,
                                                                          case, folder_win, reason):
    top = prefix.drive_c / folder_win.replace("\\\\?\\", "").split("\\")[1]
    shutil.rmtree(top, ignore_errors=True)
    product = "Form Refused " + case
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name=product)

    log = refused_up_front(prefix, service, package, folder_win)

    assert f"Install target refused: {reason}" in log, log
    assert not top.exists(), sorted(str(p.relative_to(top)) for p in top.rglob("*"))
    assert prefix.reg_query(uninstall_key(product)) is None
    results = result_reports(service)
    assert [(r["install_status"], r["install_last_error"]) for r in results] == [("failed", "InvalidPathError")]


# (case, the header's product name).  Such a package writes its entry
# nowhere, or one key further down below an empty "Rill": nothing could
# remove what it installs.
BAD_NAMES = [
    ("empty-product-name", ""),
    ("product-name-with-a-backslash", "Rill\\vane Dazad"),
]


@pytest.mark.parametrize("case,name", BAD_NAMES, ids=[c[0] for c in BAD_NAMES])
def test_a_package_whose_product_name_cannot_name_its_entry_is_broken(prefix, setup_exe, tmp_path, service, case,
                                                                      name):
    folder_win = f"C:\\Form Header {case}\\Rillvane"
    top = prefix.unix_path(folder_win).parent
    shutil.rmtree(top, ignore_errors=True)
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name=name)

    log = refused_up_front(prefix, service, package, folder_win)

    assert f"Broken package: its product name ({name}) cannot name an uninstall entry." in log, log
    assert "Install failed: package error 10001 (SetupFileError)." in log, log
    assert not top.exists(), sorted(str(p.relative_to(top)) for p in top.rglob("*"))
    entries = prefix.run(["reg", "query", UNINSTALL_ROOT, "/s", "/reg:32"]).stdout.decode(errors="replace")
    assert "Form Header" not in entries and "Rill\\vane" not in entries, entries
    assert prefix.reg_query(uninstall_key("Rill")) is None
    results = result_reports(service)
    assert [(r["install_status"], r["detail_failure_reason"], r["install_last_error"]) for r in results] == [
        ("failed", "10001 - SetupFileError", "SetupFileError")]


# The item the long-item package adds to the add-on: 64 characters.
LONG_ITEM = "plugins\\dazad\\resources\\localization\\en-US\\strings_extra_01.json"


def folder_of_length(top_win, length):
    """top_win followed by names of at most 30 characters, length characters
    in all, never ending in a separator."""
    text = top_win
    while len(text) < length:
        left = length - len(text) - 1
        size = left if left <= 30 else (29 if left == 31 else 30)
        text += "\\" + "d" * size
    assert len(text) == length, text
    return text


@pytest.fixture(scope="module")
def long_item_source(tmp_path_factory):
    """The add-on with one more item, LONG_ITEM."""
    source = tmp_path_factory.mktemp("long-item") / "addon"
    shutil.copytree(DEMO_ADDON, source)
    item = source / LONG_ITEM.replace("\\", "/")
    item.parent.mkdir(parents=True, exist_ok=True)
    item.write_text('{"extra": true}')
    assert len(LONG_ITEM) == 64
    return source


# The name of the only item of the only-item package: 64 characters.
ONLY_ITEM = "o" * 60 + ".txt"


@pytest.fixture(scope="module")
def only_item_source(tmp_path_factory):
    """A package source of one file, ONLY_ITEM: the archive's first item is
    its longest."""
    source = tmp_path_factory.mktemp("only-item") / "addon"
    source.mkdir()
    (source / ONLY_ITEM).write_text("the only item")
    return source


# (case, the install folder's length, the package's source: "demo" or
# "long-item").  Every path the install writes fits: it installs, installs
# again over itself and uninstalls, whatever the folder's length.
FITTING = [
    ("folder-of-199", 199, "demo"),
    ("folder-of-200", 200, "demo"),
    ("folder-of-212", 212, "demo"),
    ("item-path-of-259", 259 - 1 - len(LONG_ITEM), "long-item"),
]


@pytest.mark.parametrize("case,length,source", FITTING, ids=[c[0] for c in FITTING])
def test_an_install_whose_paths_fit_installs_again_and_uninstalls(prefix, setup_exe, tmp_path, service,
                                                                 long_item_source, case, length, source):
    top_win = "C:\\Fit " + case
    folder_win = folder_of_length(top_win, length)
    top = prefix.unix_path(top_win)
    shutil.rmtree(top, ignore_errors=True)
    folder = prefix.unix_path(folder_win)
    content = long_item_source if source == "long-item" else DEMO_ADDON
    product = "Fit " + case
    package = pack_setup(setup_exe, tmp_path / "pkg" / "setup.exe", source=content, product_name=product,
                         header_copy=tmp_path / "pkg" / "uninstall.exe.bin")

    for run in ("install", "install again"):
        proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win],
                                  env=service.env)
        assert proc.returncode == 0 and elapsed < RUN_BOUND_S, run
        assert tree_digests(folder) == tree_digests(content), run
        assert prefix.reg_query(uninstall_key(product), "InstallLocation") == folder_win, run

    place_uninstaller(setup_exe, folder, tmp_path / "pkg" / "uninstall.exe.bin")
    proc = uninstall_as_the_entry_says(prefix, setup_exe, tmp_path, product, service.env)

    assert proc.returncode == 0
    assert files_below(top) == [] and not folder.exists()
    assert prefix.reg_query(uninstall_key(product)) is None
    shutil.rmtree(top, ignore_errors=True)


# (case, the install folder's length, the package's source, its broken kind
# or None, what the log names as not fitting).  A path the install would
# write does not fit: the folder is refused before anything is made, so
# nothing is written that its uninstall or take-back could not remove.
NO_ROOM = [
    ("long-item-below-199", 199, "long-item", None, "the package's item " + LONG_ITEM),
    ("damaged-long-item-below-199", 199, "long-item", "damaged-payload", "the package's item " + LONG_ITEM),
    # The start header zeroed: the engine finds the archive's list at its end
    # all the same, and so does the check.
    ("zeroed-start-header-long-item-below-199", 199, "long-item", "zeroed-start-header",
     "the package's item " + LONG_ITEM),
    ("only-item-below-199", 199, "only-item", None, "the package's item " + ONLY_ITEM),
    ("folder-of-240", 240, "demo", None, "the setup's folder for files in use"),
    ("folder-of-259", 259, "demo", None, "the setup's folder for files in use"),
]


@pytest.mark.parametrize("case,length,source,broken,what", NO_ROOM, ids=[c[0] for c in NO_ROOM])
def test_a_folder_without_room_for_the_install_is_refused_before_anything_is_made(prefix, setup_exe, tmp_path,
                                                                                   service, long_item_source,
                                                                                   only_item_source, case, length,
                                                                                   source, broken, what):
    top_win = "C:\\No Room " + case
    folder_win = folder_of_length(top_win, length)
    top = prefix.unix_path(top_win)
    shutil.rmtree(top, ignore_errors=True)
    product = "No Room " + case
    sources = {"long-item": long_item_source, "only-item": only_item_source, "demo": DEMO_ADDON}
    package = pack_setup(setup_exe, tmp_path / "setup.exe", broken=broken, product_name=product,
                         source=sources[source])

    log = refused_up_front(prefix, service, package, folder_win)

    assert f"Install target refused: ({folder_win}) leaves no room for {what}: its path would take " in log, log
    assert not top.exists(), sorted(str(p.relative_to(top)) for p in top.rglob("*"))
    assert prefix.reg_query(uninstall_key(product)) is None
    results = result_reports(service)
    assert [(r["install_status"], r["install_last_error"]) for r in results] == [("failed", "InvalidPathError")]


def windows_to_unix(prefix, win_path):
    r"""C:\... below the prefix's drive C, Z:\... from the Unix root."""
    if win_path[:3].upper() == "Z:\\":
        return Path("/" + win_path[3:].replace("\\", "/"))
    return prefix.unix_path(win_path)


def folder_link(link, target):
    """A folder link the user made (a junction or symbolic link on Windows)."""
    if link.is_symlink():
        link.unlink()
    shutil.rmtree(link, ignore_errors=True)
    link.parent.mkdir(parents=True, exist_ok=True)
    link.symlink_to(target, target_is_directory=True)


def same_drive(prefix, name):
    target = prefix.drive_c / f"Link Target {name}"
    shutil.rmtree(target, ignore_errors=True)
    target.mkdir(parents=True)
    return target


def other_file_system(prefix, name):
    """A folder of a file system other than the prefix's (the one a link to
    another disk leads to), or a skip."""
    if not Path("/dev/shm").is_dir() or os.stat("/dev/shm").st_dev == os.stat(prefix.drive_c).st_dev:
        pytest.skip("no second file system to link to")
    return Path(tempfile.mkdtemp(prefix=f"link-target-{name}-", dir="/dev/shm"))


def users_file_beside(folder):
    """A user's file beside the install folder, which no uninstall may take."""
    (folder / "notes.txt").write_text("mine")
    return folder / "notes.txt"


# (case, (prefix, name) -> the folder that the link "C:\Link <name>" leads to)
LINK_TARGETS = [
    ("same-drive", same_drive),
    ("another-file-system", other_file_system),
]


@pytest.mark.parametrize("case,make_target", LINK_TARGETS, ids=[c[0] for c in LINK_TARGETS])
def test_an_install_through_a_folder_link_goes_where_it_leads_and_uninstalls(prefix, setup_exe, tmp_path, service,
                                                                             case, make_target):
    target = make_target(prefix, case)
    link = prefix.drive_c / f"Link {case}"
    try:
        folder_link(link, target)
        notes = users_file_beside(target)
        product = "Link Install " + case
        package = pack_setup(setup_exe, tmp_path / "pkg" / "setup.exe", product_name=product,
                             header_copy=tmp_path / "pkg" / "uninstall.exe.bin")

        given = f"C:\\{link.name}\\Rillvane"
        proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + given],
                                  env=service.env)

        assert proc.returncode == 0 and elapsed < RUN_BOUND_S, read_log(prefix)[-3000:]
        folder = target / "Rillvane"
        assert tree_digests(folder) == tree_digests(DEMO_ADDON)
        # The entry names the folder itself, not the way the link made to it.
        location = prefix.reg_query(uninstall_key(product), "InstallLocation")
        assert windows_to_unix(prefix, location).resolve() == folder.resolve(), location
        assert link.name.lower() not in location.lower(), location
        # The folder given is the one installed into: no change of folder.
        assert [r["change_install_path"] for r in result_reports(service)] == ["false"]

        place_uninstaller(setup_exe, folder, tmp_path / "pkg" / "uninstall.exe.bin")
        proc = uninstall_as_the_entry_says(prefix, setup_exe, tmp_path, product, service.env)

        assert proc.returncode == 0, read_log(prefix)[-3000:]
        assert not folder.exists()
        assert link.is_symlink() and link.resolve() == target.resolve()
        assert notes.read_text() == "mine"
        assert prefix.reg_query(uninstall_key(product)) is None
    finally:
        if link.is_symlink():
            link.unlink()
        shutil.rmtree(target, ignore_errors=True)


def test_an_install_whose_parent_moved_behind_a_link_uninstalls(prefix, setup_exe, tmp_path, service):
    """The user moves the folder that holds the install to another disk and
    puts a link in its place, as one frees a drive: the entry's uninstaller,
    named through that link, still removes the product and only it."""
    product = "Link Moved Parent"
    parent = prefix.drive_c / "Link Moved Apps"
    shutil.rmtree(parent, ignore_errors=True)
    folder_win = "C:\\Link Moved Apps\\Rillvane"
    package = pack_setup(setup_exe, tmp_path / "pkg" / "setup.exe", product_name=product,
                         header_copy=tmp_path / "pkg" / "uninstall.exe.bin")
    proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win], env=service.env)
    assert proc.returncode == 0
    assert prefix.reg_query(uninstall_key(product), "InstallLocation") == folder_win
    place_uninstaller(setup_exe, parent / "Rillvane", tmp_path / "pkg" / "uninstall.exe.bin")
    # Read through the link once the folder has moved.
    users_file_beside(parent)
    moved = other_file_system(prefix, "moved") / "Apps"
    try:
        shutil.move(str(parent), str(moved))
        folder_link(parent, moved)

        proc = uninstall_as_the_entry_says(prefix, setup_exe, tmp_path, product, service.env)

        assert proc.returncode == 0, read_log(prefix)[-3000:]
        assert not (moved / "Rillvane").exists()
        assert parent.is_symlink() and (parent / "notes.txt").read_text() == "mine"
        assert prefix.reg_query(uninstall_key(product)) is None
    finally:
        if parent.is_symlink():
            parent.unlink()
        shutil.rmtree(moved.parent, ignore_errors=True)


def short_name(prefix, win_path):
    """The short (8.3) form Windows gives an existing path."""
    code, lines = run_probe(prefix, "shortpath", win_path)
    assert code == 0 and lines, (code, lines)
    return lines[0]


def uninstall_by_file_value(prefix, setup_exe, tmp_path, uninstaller, env):
    """A copy of setup.exe outside the folder, told the uninstaller by "/file"."""
    runner = copy_stub(setup_exe, prefix.drive_c / "Flows" / "Runner" / tmp_path.name)
    proc, _ = run_setup(prefix, runner, ["/uninstall", "/very_silent", "/file" + uninstaller], env=env)
    return proc


def start_the_uninstaller_itself(prefix, setup_exe, tmp_path, uninstaller, env):
    """The uninstaller started by that name with "/file" naming it too: its
    relaunched copy gets both its own path and the given one."""
    proc, _ = run_setup(prefix, uninstaller, ["/very_silent", "/file" + uninstaller], env=env)
    prefix.wait_idle(timeout=RUN_BOUND_S)
    return proc


SHORT_NAMED_UNINSTALLS = [
    ("file-value", uninstall_by_file_value),
    ("started-by-its-short-name", start_the_uninstaller_itself),
]


@pytest.mark.parametrize("case,uninstall", SHORT_NAMED_UNINSTALLS, ids=[c[0] for c in SHORT_NAMED_UNINSTALLS])
def test_an_install_and_its_uninstall_named_by_short_names(prefix, setup_exe, tmp_path, service, case, uninstall):
    """Scripts name folders by their short (8.3) names: an install into a
    folder named by its parent's short name goes into that folder, and its
    uninstaller named by its short name removes it."""
    product = "Short Names " + case
    parent = prefix.drive_c / f"Short Named Programs {case}"
    shutil.rmtree(parent, ignore_errors=True)
    parent.mkdir()
    notes = users_file_beside(parent)
    short_parent = short_name(prefix, prefix.to_win(parent))
    assert "~" in short_parent, short_parent
    package = pack_setup(setup_exe, tmp_path / "pkg" / "setup.exe", product_name=product,
                         header_copy=tmp_path / "pkg" / "uninstall.exe.bin")
    try:
        proc, _ = run_setup(prefix, package, ["/install", "/very_silent",
                                              "/install_path" + short_parent + "\\Tarnix\\Rillvane"],
                            env=service.env)
        assert proc.returncode == 0, read_log(prefix)[-3000:]
        folder = parent / "Tarnix" / "Rillvane"
        assert tree_digests(folder) == tree_digests(DEMO_ADDON)
        folder_win = prefix.to_win(folder)
        assert prefix.reg_query(uninstall_key(product), "InstallLocation") == folder_win
        place_uninstaller(setup_exe, folder, tmp_path / "pkg" / "uninstall.exe.bin")
        short_uninstaller = short_name(prefix, folder_win + "\\uninstall.exe")
        assert "~" in short_uninstaller, short_uninstaller
        log_before = len(read_log(prefix))

        proc = uninstall(prefix, setup_exe, tmp_path, short_uninstaller, service.env)

        assert proc.returncode == 0
        log = read_log(prefix)[log_before:]
        assert "Uninstall work SUCCEE." in log, log
        assert not folder.exists()
        assert notes.read_text() == "mine"
        assert prefix.reg_query(uninstall_key(product)) is None
    finally:
        shutil.rmtree(parent, ignore_errors=True)
