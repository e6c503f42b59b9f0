"""A cancel confirmed while the package step runs: the extraction stops at
the engine's next report, every file it leaves is whole, nothing after the
package step runs (no uninstall entry), and the result report says the work
failed."""
import os
import time

import pytest

from conftest import wait_for
from entry_support import close_install_window, find_window
from flows_support import RUN_BOUND_S, post_command, read_log, seed_main_product, tree_digests, uninstall_key
from package_support import pack
from stats_support import StatsService, report_object, trust_test_ca

PRODUCT = "Rillvane Dazad"
FILES = 400
FILE_SIZE = 256 * 1024


@pytest.fixture(scope="module")
def slow_package(setup_exe, tmp_path_factory):
    """Many incompressible files behind a slow codec: the extraction takes
    long enough to be cancelled while it runs."""
    base = tmp_path_factory.mktemp("cancel")
    source = base / "addon"
    (source / "data").mkdir(parents=True)
    for i in range(FILES):
        (source / "data" / f"part{i:03}.bin").write_bytes(os.urandom(FILE_SIZE))
    package = pack(setup_exe, base / "setup.exe", source=source,
                   extra=["--7z-option=-m0=PPMd", "--product-name", PRODUCT, "--version", "1.0.7.2"])
    return package, source


def test_cancel_during_the_package_step(shared_prefix, slow_package):
    prefix = shared_prefix
    trust_test_ca(prefix)
    package, source = slow_package
    folder_win = "C:\\Cancel\\Main"
    folder = prefix.unix_path(folder_win)
    folder.mkdir(parents=True, exist_ok=True)
    seed_main_product(prefix, folder_win, entry="Rillvane")
    log_before = len(read_log(prefix))
    try:
        with StatsService() as service:
            proc = prefix.start([package, "/install"], env=service.env)
            assert post_command(prefix, 1614) == 0
            # Cancel once the first files are written.
            data = folder / "data"
            assert wait_for(lambda: data.exists() and any(data.iterdir()), timeout=120), read_log(prefix)[-3000:]
            window = find_window(prefix, visible=True)
            assert window, "no setup window"
            cancelled_at = time.monotonic()
            close_install_window(prefix, window)
            proc.wait(timeout=RUN_BOUND_S)
            ended_after = time.monotonic() - cancelled_at
            reports = [report_object(r) for r in service.stats_requests("common_soft_install")]
    finally:
        prefix.reg_delete(uninstall_key("Rillvane"))

    log = read_log(prefix)[log_before:]
    assert "Install cancelled by the close request." in log
    assert "Install cancelled: the package step stopped, nothing after it runs." in log
    # No "Install Failed!" box held the stopped step, and the close did not
    # wait for its deadline.
    assert ended_after < 60, ended_after

    # The extraction stopped early, and what it wrote is whole.
    written = tree_digests(folder)
    expected = tree_digests(source)
    assert 0 < len(written) < len(expected), (len(written), len(expected))
    for name, digest in written.items():
        assert expected.get(name) == digest, f"{name} is not a whole file of the package"

    # Nothing after the package step ran.
    assert prefix.reg_query(uninstall_key(PRODUCT)) is None
    assert "New : " not in log and "Finish(AfterInstall)" not in log

    results = [r for r in reports if r.get("install_status") != "start"]
    assert [r["install_status"] for r in results] == ["failed"], reports
