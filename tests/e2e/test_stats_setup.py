"""The real setup.exe against the loopback statistics service: what a
successful, a failed and an uninstall run report, how often a refused report
is tried, and that a service that is down or hangs never keeps a run from
ending."""
import io
import zipfile

import pytest

from flows_support import (DEMO_ADDON, RUN_BOUND_S, copy_stub, log_path, log_seconds, pack_setup, place_uninstaller,
                           read_log, run_setup, run_setup_noting, tree_digests, uninstall_key)
from stats_support import PROFILE_HOST, REFUSED, report_object

PRODUCT = "Rillvane Dazad"
# The close of a run waits at most this long for its reports.
CLOSE_DEADLINE_S = 60
PROFILE = {"api_version": 2, "user_info": {"token_id": "tok-setup", "new_token_id": "", "email": ""},
           "token_list": []}


@pytest.fixture(scope="module")
def demo_setup(setup_exe, tmp_path_factory):
    return pack_setup(setup_exe, tmp_path_factory.mktemp("pkg") / "rillvane-dazad-setup.exe",
                      version="1.0.7.2", product_name=PRODUCT)


@pytest.fixture
def service(service):
    """The conftest's service, answering the profile lookup with PROFILE."""
    service.profile_reply = lambda req: {"cscode": 0, "data": PROFILE}
    return service


def silent_install(prefix, package, folder_win, service, exit_code=0):
    proc, elapsed = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win],
                              env=service.env)
    assert proc.returncode == exit_code
    assert elapsed < RUN_BOUND_S
    return elapsed


def reports(service, status=None):
    found = [r for r in service.stats_requests("common_soft_install")]
    return [r for r in found if status is None or report_object(r).get("install_status") == status]


def test_successful_install_sends_start_and_one_success(prefix, demo_setup, service):
    folder_win = "C:\\Stats\\Success"
    silent_install(prefix, demo_setup, folder_win, service)
    assert tree_digests(prefix.unix_path(folder_win)) == tree_digests(DEMO_ADDON)

    starts = reports(service, "start")
    results = [r for r in reports(service) if report_object(r).get("install_status") != "start"]
    assert len(starts) == 1
    assert len(results) == 1, [report_object(r) for r in results]
    statuses = [report_object(r).get("install_status") for r in reports(service)]
    assert statuses == ["start", "success"], "the start report goes out before the result"
    start, result = starts[0].json, results[0].json
    assert result["install"]["install_status"] == "success"
    assert result["install"]["install_last_error"] == "NoError"
    assert result["install"]["silent"] == "true"
    assert "detail_failure_reason" not in result["install"]
    assert results[0].files == {} and "upload_type" not in results[0].fields
    assert start["install"]["uuid"] == result["install"]["uuid"]
    assert start["install"]["install_type"] in ("new", "reinstall", "overwrite")
    for doc in (start, result):
        assert doc["user_info"]["token_id"] == "tok-setup", "the profile leads the documents"
        app = doc["app"]
        assert app["id"] == "rillvane_dazad" and app["app_name"] == PRODUCT
        assert app["version"] == "1072" and app["n_version"] == 1072
        assert app["install_way"] == "offline" and app["start_mode"] == "offline"
    # The add-on sends no start-info report.
    assert service.stats_requests("orvo_start_info_rillvane") == []


@pytest.mark.parametrize("with_devcon", [True, False])
def test_failed_install_sends_the_zipped_logs(prefix, setup_exe, tmp_path, service, with_devcon):
    package = pack_setup(setup_exe, tmp_path / "broken-setup.exe", broken="damaged-payload",
                         product_name="Stats Broken")
    devcon = prefix.temp / "devcon.log"
    if with_devcon:
        devcon.write_text("devcon: driver state\n")
    try:
        silent_install(prefix, package, "C:\\Stats\\Broken", service, exit_code=1)
    finally:
        if devcon.exists():
            devcon.unlink()

    failed = reports(service, "failed")
    assert len(failed) == 1
    report = failed[0]
    assert report.fields["upload_type"] == "failed"
    assert report_object(report)["detail_failure_reason"] == "10008 - UnzipFileError"
    name, data = report.files["upload_file"]
    assert name == "install.zip"
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        assert z.testzip() is None
        expected = ["devcon.log", "install.log"] if with_devcon else ["install.log"]
        assert sorted(z.namelist()) == expected
        assert b"Install File FAILED" in z.read("install.log")
        if with_devcon:
            assert z.read("devcon.log").replace(b"\r\n", b"\n") == b"devcon: driver state\n"
    log = log_path(prefix)
    assert log.exists(), "the log stays"
    assert not log.with_suffix(".zip").exists(), "the zip is deleted after the upload"


def test_refused_result_report_is_tried_ten_times(prefix, demo_setup, service):
    service.stats_reply = lambda req: REFUSED
    log_before = len(read_log(prefix))
    silent_install(prefix, demo_setup, "C:\\Stats\\Refused", service)
    results = [r for r in reports(service) if report_object(r).get("install_status") != "start"]
    # Ten tries, unless the close's deadline ended them first: then the run
    # ended no earlier than CLOSE_DEADLINE_S after its worker's last line,
    # which comes just before the close starts (by the log's clock, to the
    # second).
    closed_in = log_seconds(read_log(prefix)[log_before:], "Finish(AfterInstall)", "Exit code 0.")
    assert closed_in is not None
    if closed_in < CLOSE_DEADLINE_S:
        assert len(results) == 10, closed_in
    else:
        assert 1 <= len(results) <= 10, closed_in
    assert {report_object(r)["install_status"] for r in results} == {"success"}
    assert 1 <= len(reports(service, "start")) <= 10


@pytest.mark.parametrize("mode", ["down", "hang"])
def test_unreachable_service_never_keeps_the_install_from_ending(prefix, demo_setup, service, mode):
    service.default_mode = mode
    folder_win = f"C:\\Stats\\Service {mode}"
    log_before = len(read_log(prefix))
    silent_install(prefix, demo_setup, folder_win, service)
    assert tree_digests(prefix.unix_path(folder_win)) == tree_digests(DEMO_ADDON)
    assert prefix.reg_query(uninstall_key(PRODUCT), "DisplayName") is not None
    log = read_log(prefix)[log_before:]
    assert "Finish(AfterInstall)" in log
    assert service.tunnels, "the run did try to reach the service"
    if mode == "hang":
        assert service.all_requests(), "the hanging service took requests and never answered"


def installed_uninstaller(prefix, setup_exe, tmp_path, product, folder_win):
    """Installs the product (without the service) and places its uninstaller;
    returns the runner (a copy of setup.exe outside the folder) and the
    arguments of a very silent uninstall."""
    package = pack_setup(setup_exe, tmp_path / "pkg" / "setup.exe", product_name=product,
                         header_copy=tmp_path / "pkg" / "uninstall.exe.bin")
    proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_path" + folder_win])
    assert proc.returncode == 0
    folder = prefix.unix_path(folder_win)
    place_uninstaller(setup_exe, folder, tmp_path / "pkg" / "uninstall.exe.bin")
    runner = copy_stub(setup_exe, prefix.drive_c / "Stats" / "Runner")
    return runner, ["/uninstall", "/very_silent", "/file" + folder_win + "\\uninstall.exe"]


def test_uninstall_sends_its_uninstall_object(prefix, setup_exe, tmp_path, service):
    folder_win = "C:\\Stats\\Uninstall\\Rillvane"
    runner, args = installed_uninstaller(prefix, setup_exe, tmp_path, "Stats Uninstall", folder_win)

    proc, elapsed = run_setup(prefix, runner, args, env=service.env)
    assert proc.returncode == 0 and elapsed < RUN_BOUND_S
    assert not prefix.unix_path(folder_win).exists()

    docs = [r.json for r in reports(service)]
    assert docs and all("uninstall" in d and "install" not in d for d in docs)
    start = [d["uninstall"] for d in docs if d["uninstall"]["install_status"] == "start"]
    result = [d["uninstall"] for d in docs if d["uninstall"]["install_status"] != "start"]
    assert len(start) == 1 and len(result) == 1
    assert list(start[0]) == ["data_version", "uuid", "option", "source", "system_type", "localtime",
                              "install_status"]
    assert result[0]["install_status"] == "success"
    assert result[0]["silent"] == "true" and "uninstall_reason" not in result[0]
    # A very silent run keeps the configuration (the box starts ticked).
    assert result[0]["full_uninstall"] == "false"
    assert result[0]["install_last_error"] == ""
    assert isinstance(result[0]["install_second"], int) and result[0]["install_second"] >= 0


@pytest.mark.parametrize("mode", ["install", "uninstall"])
def test_hanging_profile_service_costs_no_report(prefix, setup_exe, demo_setup, tmp_path, service, mode):
    """The profile host takes the request and never answers, the statistics
    host answers at once: both reports still reach the service, the result
    well within the close's deadline, without the profile."""
    service.modes[PROFILE_HOST] = "hang"
    folder_win = f"C:\\Stats\\Profile hangs {mode}"
    if mode == "install":
        exe, args = demo_setup, ["/install", "/very_silent", "/install_path" + folder_win]
    else:
        exe, args = installed_uninstaller(prefix, setup_exe, tmp_path, "Stats Profile Hangs", folder_win)
    log_before = len(read_log(prefix))
    # The close starts after the worker's last line.
    last_line = "Finish(AfterInstall)" if mode == "install" else "Uninstall work SUCCEE."
    proc, elapsed, close_started = run_setup_noting(prefix, exe, args, last_line, env=service.env)
    assert proc.returncode == 0 and elapsed < RUN_BOUND_S
    assert close_started is not None, read_log(prefix)[log_before:][-3000:]

    assert service.profile_requests(), "the run did ask the profile host"
    statuses = [report_object(r).get("install_status") for r in reports(service)]
    assert statuses == ["start", "success"]
    result = reports(service, "success")[0]
    assert result.time - close_started < CLOSE_DEADLINE_S
    assert result.json["user_info"]["token_id"] == "", "no profile: the report's own user_info"
    assert "Final report not finished before the close deadline." not in read_log(prefix)[log_before:]


def test_result_report_cut_off_at_the_deadline_leaves_no_zip(prefix, setup_exe, tmp_path, service):
    """A failed install's result report carries the zipped logs; a service
    that never answers holds its uploads until the close's deadline, and the
    zip still goes with the run."""
    service.default_mode = "hang"
    package = pack_setup(setup_exe, tmp_path / "broken-setup.exe", broken="damaged-payload",
                         product_name="Stats Cut Off")
    log_before = len(read_log(prefix))
    silent_install(prefix, package, "C:\\Stats\\Cut Off", service, exit_code=1)

    failed = reports(service, "failed")
    assert failed and all(r.files["upload_file"][0] == "install.zip" for r in failed)
    assert not log_path(prefix).with_suffix(".zip").exists()
    assert "Final report not finished before the close deadline." not in read_log(prefix)[log_before:]
