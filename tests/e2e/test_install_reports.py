"""What a silent install tells the statistics service at its end, and that
the end comes whatever the service does."""

from flows_support import RUN_BOUND_S, log_seconds, pack_setup, read_log, run_setup, uninstall_key
from stats_support import PROFILE_HOST, STATS_HOST, StatsService, trust_test_ca


def result_reports(service):
    return [r for r in service.stats_requests("common_soft_install")
            if r.json and r.json.get("install", {}).get("install_status") not in (None, "start")]


def test_broken_package_reports_failure(shared_prefix, setup_exe, tmp_path):
    prefix = shared_prefix
    trust_test_ca(prefix)
    package = pack_setup(setup_exe, tmp_path / "setup.exe", broken="truncated-payload",
                         product_name="Reported Broken")
    with StatsService() as service:
        proc, elapsed = run_setup(prefix, package,
                                  ["/install", "/very_silent", "/install_pathC:\\Flows\\Reported Broken"],
                                  env=service.env)
        reports = result_reports(service)
    assert proc.returncode == 1 and elapsed < RUN_BOUND_S
    assert len(reports) == 1, [r.json for r in service.stats_requests()]
    install = reports[0].json["install"]
    assert install["install_status"] == "failed"
    assert install["detail_failure_reason"] == "10007 - ReadFileError"
    assert install["install_last_error"] == "ReadFileError"
    assert prefix.reg_query(uninstall_key("Reported Broken")) is None


def test_successful_install_reports_success(shared_prefix, setup_exe, tmp_path):
    prefix = shared_prefix
    trust_test_ca(prefix)
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name="Reported Fine")
    with StatsService() as service:
        proc, elapsed = run_setup(prefix, package,
                                  ["/install", "/very_silent", "/install_pathC:\\Flows\\Reported Fine"],
                                  env=service.env)
        reports = result_reports(service)
    assert proc.returncode == 0 and elapsed < RUN_BOUND_S
    assert len(reports) == 1
    install = reports[0].json["install"]
    assert install["install_status"] == "success"
    assert install["silent"] == "true"
    assert install["install_last_error"] == "NoError"


# The close waits at most a minute (and its own 2 s of grace) for the
# service; without that deadline every one of its tries of every report
# would wait for a hanging service until the upload's own bound.
CLOSE_ENDS_WITHIN_S = 100


def test_a_service_that_never_answers_does_not_keep_the_process(shared_prefix, setup_exe, tmp_path):
    """Every report hangs: the close still ends at its deadline (about a
    minute) and the process exits."""
    prefix = shared_prefix
    trust_test_ca(prefix)
    package = pack_setup(setup_exe, tmp_path / "setup.exe", product_name="Hanging Service")
    with StatsService() as service:
        for host in (STATS_HOST, PROFILE_HOST):
            service.modes[host] = "hang"
        log_before = len(read_log(prefix))
        proc, _ = run_setup(prefix, package, ["/install", "/very_silent", "/install_pathC:\\Flows\\Hanging"],
                            env=service.env, timeout=RUN_BOUND_S + 60)
    assert proc.returncode == 0
    log = read_log(prefix)[log_before:]
    assert "Finish(AfterInstall)" in log
    # From the worker's last line, after which the silent run closes, to the
    # run's last, by the log's own clock.
    closed_in = log_seconds(log, "Finish(AfterInstall)", "Exit code 0.")
    assert closed_in is not None and closed_in < CLOSE_ENDS_WITHIN_S, (closed_in, log[-3000:])
    assert prefix.reg_query(uninstall_key("Hanging Service"), "DisplayName") is not None
