"""The setup runs elevated from wherever it was downloaded, so it loads
Windows' DLLs from the system folder only: stand-ins planted beside it under
the names of DLLs that Windows would look for there first are never loaded,
even with Wine told to prefer a program's own copy of them, and the install
still completes."""
import shutil
import subprocess

import pytest

from flows_support import DEMO_ADDON, RUN_BOUND_S, TEST_TOOLS, assert_in_order, pack_setup, read_log, tree_digests

MARKER_DLL = TEST_TOOLS / "marker.dll"

# DLLs outside Windows' KnownDLLs list that the setup or the DLLs it uses
# load: the ones it imports (some at first use) or loads by name, and one
# that Wine's user32 loads as an import of its own.
PLANTED = ("dwmapi", "iphlpapi", "netapi32", "version", "bcrypt", "crypt32", "comctl32", "msimg32",
           "uxtheme")
NATIVE_FIRST = {"WINEDLLOVERRIDES": "winemenubuilder.exe=d;mscoree=d;mshtml=d;"
                                    + ",".join(PLANTED) + "=n,b"}


def plant(folder):
    for name in PLANTED:
        shutil.copy2(MARKER_DLL, folder / f"{name}.dll")


def marks(folder):
    """The stand-ins that were loaded: each leaves <its path>.loaded."""
    return sorted(p.name for p in folder.glob("*.loaded"))


@pytest.fixture
def download_folder(shared_prefix, setup_exe, request):
    """A packed setup file in a folder of the user's, with the stand-ins."""
    folder = shared_prefix.user_dir / "Downloads" / request.node.name
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    pack_setup(setup_exe, folder / "setup.exe")
    plant(folder)
    return folder


def test_a_planted_dll_leaves_its_mark_when_loaded(shared_prefix, download_folder):
    """The stand-ins work: a program that does load one by its path finds
    the mark afterwards."""
    shared_prefix.run(["regsvr32", "/s", shared_prefix.to_win(download_folder / "dwmapi.dll")], timeout=60,
                      env=NATIVE_FIRST)
    assert marks(download_folder) == ["dwmapi.dll.loaded"]


def test_install_beside_planted_dlls_loads_none_of_them(shared_prefix, download_folder):
    prefix = shared_prefix
    target = prefix.drive_c / "Planted" / "Target"
    log_before = len(read_log(prefix))

    try:
        returncode = prefix.run([download_folder / "setup.exe", "/install", "/very_silent",
                                 "/install_path" + prefix.to_win(target)], timeout=RUN_BOUND_S,
                                env=NATIVE_FIRST).returncode
    except subprocess.TimeoutExpired:
        # A loaded stand-in lacks the functions the setup calls: the run
        # may hang instead of ending; the marks tell which were loaded.
        prefix.kill()
        returncode = None

    assert marks(download_folder) == []
    assert returncode == 0
    assert tree_digests(target) == tree_digests(DEMO_ADDON)
    log = read_log(prefix)[log_before:]
    assert_in_order(log, ["Install File Result 0", "Finish(AfterInstall)"])
    assert "FAILED" not in log
