"""The elevated setup logs below its user's Documents folder, which that user
owns: a folder there turned into a link (a junction on Windows, which needs no
privilege; a Unix symbolic link under Wine) must not send the log, the zip of
a failure report or that zip's deletion into the link's target. The run goes
on without a log file and the install still lands."""
import os
import shutil

import pytest

from flows_support import DEMO_ADDON, log_path, pack_setup, run_setup, tree_digests, uninstall_key
from stats_support import report_object

PRODUCT = "Rillvane Dazad"
# What a system folder holds that the setup's user can neither change nor
# delete.
SYSTEM_FILES = {"install.log": b"a system file named like the log\r\n",
                "install.zip": b"a system file named like the log's zip",
                "kernel.dll": b"MZ a system library"}


@pytest.fixture(scope="module")
def demo_setup(setup_exe, tmp_path_factory):
    return pack_setup(setup_exe, tmp_path_factory.mktemp("pkg") / "link-setup.exe", version="1.0.7.2",
                      product_name=PRODUCT)


@pytest.fixture(scope="module")
def broken_setup(setup_exe, tmp_path_factory):
    return pack_setup(setup_exe, tmp_path_factory.mktemp("pkg") / "link-broken-setup.exe",
                      broken="damaged-payload", product_name=PRODUCT)


@pytest.fixture
def system_folder(prefix):
    """A stand-in for C:\\Windows\\System32 with files of its own."""
    folder = prefix.drive_c / "LinkTarget" / "system32"
    shutil.rmtree(folder.parent, ignore_errors=True)
    folder.mkdir(parents=True)
    for name, data in SYSTEM_FILES.items():
        (folder / name).write_bytes(data)
    yield folder
    shutil.rmtree(folder.parent, ignore_errors=True)


@pytest.fixture(params=["Log", "Rillvane"])
def planted_link(request, prefix, system_folder):
    """The Log folder, or the product folder above it, replaced by a link to
    the system folder."""
    log_folder = log_path(prefix).parent
    link = log_folder if request.param == "Log" else log_folder.parent
    company = prefix.documents / "Tarnix"
    shutil.rmtree(company, ignore_errors=True)
    link.parent.mkdir(parents=True, exist_ok=True)
    os.symlink(system_folder, link, target_is_directory=True)
    yield link
    os.unlink(link)
    shutil.rmtree(company, ignore_errors=True)


def system_folder_contents(folder):
    return {p.name: p.read_bytes() if p.is_file() else "a folder" for p in folder.iterdir()}


def silent_install(prefix, package, folder_win, env=None, exit_code=0):
    proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win], env=env)
    assert proc.returncode == exit_code


def test_an_install_through_a_linked_log_folder_writes_nothing_there_and_lands(prefix, demo_setup, system_folder,
                                                                                planted_link):
    folder_win = "C:\\Links\\Installed"
    silent_install(prefix, demo_setup, folder_win)

    assert system_folder_contents(system_folder) == SYSTEM_FILES
    assert planted_link.is_symlink(), "the link itself is left alone"
    assert tree_digests(prefix.unix_path(folder_win)) == tree_digests(DEMO_ADDON)
    assert prefix.reg_query(uninstall_key(PRODUCT))["InstallLocation"] == folder_win


def test_a_failure_report_through_a_linked_log_folder_zips_and_deletes_nothing_there(prefix, broken_setup,
                                                                                     system_folder, planted_link,
                                                                                     service):
    silent_install(prefix, broken_setup, "C:\\Links\\Broken", env=service.env, exit_code=1)

    failed = [r for r in service.stats_requests("common_soft_install")
              if report_object(r).get("install_status") == "failed"]
    assert len(failed) == 1, "the failure is still reported"
    assert report_object(failed[0])["detail_failure_reason"] == "10008 - UnzipFileError"
    # No archive could be made where the log should be: the system file named
    # like it was neither replaced nor deleted, and nothing is sent.
    assert system_folder_contents(system_folder) == SYSTEM_FILES
    assert failed[0].files == {}
