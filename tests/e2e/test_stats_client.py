"""The statistics client against the loopback service, driven by
stats_driver.exe the way the setup's flows drive it: the documents' members
by name and order, the form of the upload, the reply check, the zipped logs,
the user-profile lookup, verified TLS and bounded waits, and the route probe."""
import io
import json
import zipfile

import pytest

from conftest import RUN_BOUND_S
from stats_support import (ACCEPTED, PROFILE_HOST, REFUSED, STATS_HOST, STATS_URL, TOOLS_BIN, custom_b64decode,
                           custom_b64encode, install_fake_powershell)

APP_KEYS = ["language", "system_version", "id", "type", "version", "n_version", "client_id", "app_name",
            "app_from", "machine_id", "install_way", "start_mode"]
USER_INFO_KEYS = ["machine_id", "mail", "token_id"]
START_KEYS = ["data_version", "uuid", "option", "source", "system_type", "localtime", "install_status",
              "install_type", "has_tarnix_cookie", "has_rillvane_cookie"]
PROFILE = {"api_version": 2, "user_info": {"token_id": "tok-123", "new_token_id": "", "email": "u@tarnix.example"},
           "token_list": ["tok-123"]}


def drive(prefix, service, command, timeout=RUN_BOUND_S, env=None, **args):
    """Runs the driver; returns its name=value output as a dict."""
    args.setdefault("url", STATS_URL)
    argv = [TOOLS_BIN / "stats_driver.exe", command] + [f"{k}={v}" for k, v in args.items()]
    run_env = dict(service.env) if service else {}
    run_env.update(env or {})
    proc = prefix.run(argv, timeout=timeout, env=run_env)
    out = {}
    for line in proc.stdout.decode("utf-8", errors="replace").splitlines():
        name, sep, value = line.partition("=")
        if sep:
            out[name.strip()] = value.rstrip("\r")
    assert "accepted" in out or "result" in out, proc.stderr.decode(errors="replace")[-3000:]
    return out


def only_report(service, index="common_soft_install"):
    reports = service.stats_requests(index)
    assert len(reports) == 1, [r.json for r in service.stats_requests()]
    return reports[0]


# -- documents -------------------------------------------------------------------

def test_start_report_members_and_form(prefix, service):
    out = drive(prefix, service, "start", option="trial_plus", source="web", app_from="store_x", version="1072")
    assert out["accepted"] == "1"
    report = only_report(service)
    assert report.method == "POST" and report.host == STATS_HOST
    assert report.query == {"index": "common_soft_install"}
    assert set(report.fields) == {"index", "json_data"}
    assert report.fields["index"] == "common_soft_install"
    assert report.files == {}

    doc = report.json
    assert list(doc) == ["user_info", "app", "install"]
    assert list(doc["user_info"]) == USER_INFO_KEYS
    assert doc["user_info"]["token_id"] == ""
    app = doc["app"]
    assert list(app) == APP_KEYS
    assert app["id"] == "rillvane_dazad" and app["type"] == "x86" and app["app_name"] == "Rillvane Dazad"
    assert app["version"] == "1072" and app["n_version"] == 1072
    assert app["app_from"] == "store_x" and app["install_way"] == "offline" and app["start_mode"] == "offline"
    assert app["machine_id"] == doc["user_info"]["machine_id"]
    start = doc["install"]
    assert list(start) == START_KEYS
    assert start["data_version"] == 4006
    assert start["option"] == "trial_plus" and start["source"] == "web"
    assert start["install_status"] == "start" and start["install_type"] == "new"
    assert start["has_tarnix_cookie"] == "false" and start["has_rillvane_cookie"] == "false"


@pytest.mark.parametrize("version,number", [("1072", 1072), ("", 0), ("abc", 0), ("12ab", 12),
                                            ("99999999999", 0)])
def test_version_number(prefix, service, version, number):
    drive(prefix, service, "result", version=version)
    doc = only_report(service).json
    assert doc["app"]["version"] == version and doc["app"]["n_version"] == number
    assert doc["install"]["version"] == version and doc["install"]["n_version"] == number


def test_successful_install_result(prefix, service):
    out = drive(prefix, service, "result", started=1, success=1, error_code=0, error_name="NoError",
                thankyou=1, silent=0, shellexe=42, run_app=1, path_changed=1)
    assert out["accepted"] == "1" and out["result_word"] == "success"
    report = only_report(service)
    assert report.files == {} and "upload_type" not in report.fields
    result = report.json["install"]
    assert list(result) == ["data_version", "uuid", "version", "n_version", "system_language", "system_type",
                            "localtime", "install_status", "use_cookies_token", "use_cookies_token_error",
                            "has_tarnix_cookie", "has_rillvane_cookie", "option", "source", "auto_install",
                            "run_app", "silent", "install_type", "shellexe_return", "auto_run_app",
                            "change_install_path", "add_plan", "create_desktop", "show_thankyou",
                            "install_second", "install_time_string", "install_last_error"]
    assert result["install_status"] == "success" and result["install_last_error"] == "NoError"
    assert result["run_app"] == "true" and result["silent"] == "false" and result["show_thankyou"] == "true"
    assert result["change_install_path"] == "true" and result["shellexe_return"] == 42
    # The profile service knew no token: the report says so with the cookie check's result.
    assert result["use_cookies_token"] == "true" and result["use_cookies_token_error"] == 0
    assert isinstance(result["install_second"], int) and 0 <= result["install_second"] < 60
    assert result["install_time_string"].startswith("00:00:")
    assert result["system_language"]


def test_cancelled_run_result(prefix, service):
    out = drive(prefix, service, "result", silent=1)
    assert out["result_word"] == "cancel"
    report = only_report(service)
    result = report.json["install"]
    assert result["install_status"] == "cancel" and result["install_last_error"] == ""
    for absent in ("install_second", "install_time_string", "detail_failure_reason", "shellexe_return",
                   "auto_run_app"):
        assert absent not in result
    assert report.files == {}


def test_unfinished_work_reports_failed_with_negative_duration(prefix, service, tmp_path):
    log = prefix.drive_c / "unfinished" / "install.log"
    log.parent.mkdir(exist_ok=True)
    log.write_text("line\n")
    drive(prefix, service, "result", started=1, log_path=prefix.to_win(log))
    report = only_report(service)
    result = report.json["install"]
    assert result["install_status"] == "failed"
    assert result["install_second"] < 0 and result["install_time_string"] == ""
    assert report.fields["upload_type"] == "failed"


def test_failed_install_sends_zipped_logs_and_deletes_the_zip(prefix, service):
    # The folder name holds ".log" too: only the file's extension is replaced.
    folder = prefix.drive_c / "logs.log"
    folder.mkdir(exist_ok=True)
    log = folder / "install.log"
    log.write_text("2024-01-01 00:00:00 : Install File FAILED\n")
    devcon = prefix.temp / "devcon.log"
    devcon.write_text("devcon output\n")
    try:
        out = drive(prefix, service, "result", started=1, success=0, error_code=10002,
                    error_name="DirWriteError", log_path=prefix.to_win(log))
    finally:
        devcon.unlink()
    assert out["accepted"] == "1" and out["result_word"] == "failed"
    report = only_report(service)
    assert report.fields["upload_type"] == "failed"
    name, data = report.files["upload_file"]
    assert name == "install.zip"
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        assert z.testzip() is None
        assert sorted(z.namelist()) == ["devcon.log", "install.log"]
        assert z.read("install.log").replace(b"\r\n", b"\n") == b"2024-01-01 00:00:00 : Install File FAILED\n"
        assert z.read("devcon.log").replace(b"\r\n", b"\n") == b"devcon output\n"
    result = report.json["install"]
    assert result["detail_failure_reason"] == "10002 - DirWriteError"
    assert result["install_last_error"] == "DirWriteError"
    assert not (folder / "install.zip").exists(), "the zip is deleted after the upload"
    assert log.read_text() == "2024-01-01 00:00:00 : Install File FAILED\n", "the log itself stays intact"
    assert not (prefix.drive_c / "logs.zip").exists()


def test_failed_install_without_devcon_log(prefix, service):
    folder = prefix.drive_c / "nodevcon"
    folder.mkdir(exist_ok=True)
    log = folder / "install.log"
    log.write_text("only the install log\n")
    drive(prefix, service, "result", started=1, success=0, error_code=10001, error_name="ExtractError",
          log_path=prefix.to_win(log))
    _, data = only_report(service).files["upload_file"]
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        assert z.namelist() == ["install.log"]


def test_start_report_waits_for_the_cookie_check(prefix, service):
    # The check ends 3 s after the report began; the report carries its
    # outcome, so it can only have gone once the check had ended.
    out = drive(prefix, service, "start", cookie_check="late")
    assert out["accepted"] == "1"
    assert out["cookie_check_done"] == "1", "the report went before the cookie check ended"
    start = only_report(service).json["install"]
    assert list(start) == START_KEYS


def test_start_report_goes_when_the_cookie_check_never_ends(prefix, service):
    """The check never ends: after its 30 s of waiting the report still goes,
    with both cookie members as the flags stand."""
    out = drive(prefix, service, "start", cookie_check=0)
    assert out["accepted"] == "1" and out["cookie_check_done"] == "0"
    start = only_report(service).json["install"]
    assert list(start) == START_KEYS
    assert start["install_status"] == "start"
    assert start["has_tarnix_cookie"] == "false" and start["has_rillvane_cookie"] == "false"


@pytest.mark.parametrize("state, word", [
    ({"started": 1, "success": 1, "error_name": "NoError"}, "success"),
    ({}, "cancel"),
    ({"started": 1, "success": 0, "error_code": 10002, "error_name": "DirWriteError"}, "failed"),
])
def test_debug_flag_sends_the_logs_with_every_result_and_keeps_the_zip(prefix, service, state, word):
    folder = prefix.drive_c / "debug-logs" / word
    folder.mkdir(parents=True, exist_ok=True)
    log = folder / "install.log"
    log.write_text("a debug run\n")
    zip_path = folder / "install.zip"
    zip_path.unlink(missing_ok=True)
    ini = prefix.documents / "OrvoDebugConfig.ini"
    ini.write_text("[root]\r\ntest_token_from_cookies=1\r\n")
    try:
        out = drive(prefix, service, "result", log_path=prefix.to_win(log), **state)
    finally:
        ini.unlink()
    assert out["accepted"] == "1" and out["result_word"] == word
    report = only_report(service)
    assert report.fields["upload_type"] == word
    name, data = report.files["upload_file"]
    assert name == "install.zip"
    with zipfile.ZipFile(io.BytesIO(data)) as z:
        assert z.read("install.log").replace(b"\r\n", b"\n") == b"a debug run\n"
    assert zip_path.read_bytes() == data, "the debug run keeps the zip"
    assert log.read_text() == "a debug run\n"


def test_uninstall_result(prefix, service):
    drive(prefix, service, "result", mode="uninstall", started=1, success=1, error_name="", keep_config=0,
          silent=0, reason="It is too slow", detail="crashes on start")
    doc = only_report(service).json
    assert "install" not in doc
    result = doc["uninstall"]
    assert list(result) == ["data_version", "uuid", "version", "n_version", "system_language", "system_type",
                            "localtime", "install_status", "use_cookies_token", "use_cookies_token_error",
                            "silent", "full_uninstall", "uninstall_reason", "uninstall_detail_reason",
                            "install_second", "install_time_string", "install_last_error"]
    assert result["full_uninstall"] == "true" and result["silent"] == "false"
    assert result["uninstall_reason"] == "It is too slow" and result["uninstall_detail_reason"] == "crashes on start"
    assert result["install_last_error"] == ""


@pytest.mark.parametrize("args,present,absent", [
    ({"silent": 1}, {"silent": "true", "full_uninstall": "false"},
     ["uninstall_reason", "uninstall_detail_reason", "shellexe_return"]),
    ({"silent": 0, "reason": "Other", "shellexe": 33}, {"uninstall_reason": "Other", "shellexe_return": 33},
     ["uninstall_detail_reason"]),
])
def test_uninstall_result_variants(prefix, service, args, present, absent):
    drive(prefix, service, "result", mode="uninstall", started=1, success=1, **args)
    result = only_report(service).json["uninstall"]
    for key, value in present.items():
        assert result[key] == value
    for key in absent:
        assert key not in result


def test_profile_members_lead_the_documents(prefix, service):
    service.profile_reply = lambda req: {"cscode": 0, "data": PROFILE}
    out = drive(prefix, service, "result", started=1, success=1, error_name="NoError")
    assert out["token"] == "tok-123"
    doc = only_report(service).json
    assert list(doc)[:4] == ["api_version", "user_info", "token_list", "update_time"]
    assert list(doc)[4:] == ["app", "install"]
    assert doc["user_info"] == PROFILE["user_info"], "the profile's user_info is kept as it is"
    result = doc["install"]
    assert result["use_cookies_token"] == "false" and "use_cookies_token_error" not in result

    profile = service.profile_requests()[0]
    assert profile.host == PROFILE_HOST and profile.method == "POST"
    assert profile.headers["user-agent"] == "OrvoApp/3.0"
    assert profile.headers["content-type"] == "application/json"
    assert list(profile.json) == ["machine_id", "email", "domain", "app_id", "app_platform", "app_version"]
    assert profile.json["app_id"] == "rillvane_dazad" and profile.json["app_version"] == "1"


def test_profile_request_values_are_escaped(prefix, service):
    domain = 'tar"nix\\ex ample'
    drive(prefix, service, "profile", domain=domain)
    body = service.profile_requests()[0].body.decode()
    assert json.loads(body)["domain"] == domain


@pytest.mark.parametrize("reply", [
    {"cscode": 1, "data": PROFILE},
    {"cscode": 0},
    {"cscode": 0, "data": {"user_info": {"token_id": "x"}}},
    "not json",
])
def test_unusable_profile_replies_leave_no_token(prefix, service, reply):
    service.profile_reply = lambda req: reply
    out = drive(prefix, service, "profile")
    assert out["token"] == "" and out["profile"] == ""


# -- the online client's uploads --------------------------------------------------------

CRASH_URL = "https://crash.tarnix.example/api/crash_report/"
ONLINE_UPLOADS = [
    # report, outcome of the run, status sent, attached upload type (None: no file)
    ("start", "cancel", "start", None),
    ("result", "cancel", "cancel", None),
    ("result", "success", "success", None),
    ("result", "install_cancel", "install_cancel", None),
    ("result", "uac_cancel", "uac_cancel", None),
    ("result", "donwload_cancel", "donwload_cancel", "donwload_cancel"),
    ("result", "downLoad_fail", "downLoad_fail", "downLoad_fail"),
    ("result", "install_fail", "install_fail", "install_fail"),
    ("range", "cancel", "download_curl_range_error", "download_curl_range_error"),
    ("crash", "cancel", "crash", "crash"),
]


@pytest.mark.parametrize("report, run, status, attached", ONLINE_UPLOADS,
                         ids=[f"{r[0]}-{r[1]}" for r in ONLINE_UPLOADS])
def test_online_client_uploads(prefix, service, report, run, status, attached):
    folder = prefix.drive_c / "online" / f"{report}-{run}"
    folder.mkdir(parents=True, exist_ok=True)
    log = folder / "install.log"
    log.write_text("online run\n")
    dump = folder / "setup.dmp"
    dump.write_bytes(b"MDMP\x00\x01dump")
    encoded = report == "start"
    if encoded:
        service.stats_reply = lambda req: custom_b64encode(json.dumps(ACCEPTED).encode())
    out = drive(prefix, service, "online", report=report, run=run, log_path=prefix.to_win(log),
                crash_url=CRASH_URL, dump=prefix.to_win(dump), run_id="RUN42")
    assert out["accepted"] == "1"

    (req,) = [r for r in service.all_requests() if r.path != "/api/user/info"]
    if report == "crash":
        assert (req.host, req.path) == ("crash.tarnix.example", "/api/crash_report/")
    else:
        assert (req.host, req.path) == (STATS_HOST, "/api/common_json_post/")
    assert req.query == {"index": "common_soft_install"}
    assert req.fields["index"] == "common_soft_install"
    assert req.fields.get("hash") == ("2" if encoded else None), "mode 2 for the start report only"
    assert req.json["install"]["install_status"] == status
    if attached is None:
        assert req.files == {} and "upload_type" not in req.fields
    else:
        assert req.fields["upload_type"] == attached
        name, data = req.files["upload_file"]
        if report == "crash":
            assert (name, data) == ("setup.dmp", b"MDMP\x00\x01dump")
        else:
            assert name == "install.zip"
            with zipfile.ZipFile(io.BytesIO(data)) as z:
                assert z.read("install.log").replace(b"\r\n", b"\n") == b"online run\n"
    assert not (folder / "install.zip").exists(), "no zip is left behind"
    assert dump.exists() and log.exists()


# -- upload and reply check ----------------------------------------------------------

@pytest.mark.parametrize("reply,accepted", [
    (ACCEPTED, "1"),
    (REFUSED, "0"),
    ({"result": {"res": "true"}}, "0"),
    ({"result": {}}, "0"),
    ({"res": True}, "0"),
    ("<html><body>502 Bad Gateway</body></html>", "0"),
    ((500, {"result": {"res": True}}), "1"),   # the status code is not looked at
])
def test_reply_check(prefix, service, reply, accepted):
    service.stats_reply = lambda req: reply
    out = drive(prefix, service, "upload", json='{"a":1}', cookie_check=0)
    assert out["accepted"] == accepted
    report = only_report(service)
    assert report.fields == {"index": "common_soft_install", "json_data": '{"a":1}'}


def test_missing_attachment_is_no_failure(prefix, service):
    out = drive(prefix, service, "upload", file="C:\\no\\such.zip", upload_type="failed", cookie_check=0)
    assert out["accepted"] == "1"
    assert set(only_report(service).fields) == {"index", "json_data"}


def test_encoded_upload(prefix, service):
    text = '{"op_code":"Tracing","error_code":0}'
    service.stats_reply = lambda req: custom_b64encode(json.dumps(ACCEPTED).encode())
    out = drive(prefix, service, "upload", index="orvo_start_info_rillvane", json=text, upload_mode=2,
                cookie_check=0)
    assert out["accepted"] == "1"
    report = only_report(service, "orvo_start_info_rillvane")
    assert list(report.fields) == ["index", "hash", "json_data"]
    assert report.fields["hash"] == "2"
    assert report.fields["json_data"] != text
    assert custom_b64decode(report.fields["json_data"]).decode() == text

    # A plain reply is not in the alphabet: not accepted.
    service.stats_reply = lambda req: ACCEPTED
    out = drive(prefix, service, "upload", index="orvo_start_info_rillvane", json=text, upload_mode=2,
                cookie_check=0)
    assert out["accepted"] == "0"


def test_refused_report_gets_every_try(prefix, service):
    service.stats_reply = lambda req: REFUSED
    out = drive(prefix, service, "result", tries=10, started=1, success=1, error_name="NoError")
    assert out["accepted"] == "0"
    reports = service.stats_requests()
    assert len(reports) == 10
    assert len({r.json["install"]["uuid"] for r in reports}) == 1


def test_start_info_report(prefix, service):
    # This add-on sends none.
    out = drive(prefix, service, "start-info")
    assert out["accepted"] == "1" and service.stats_requests() == []

    # The main product sends its route report encoded; the firewall command
    # fails here, so nothing is traced and the code says why.
    record = install_fake_powershell(prefix)
    service.stats_reply = lambda req: custom_b64encode(json.dumps(ACCEPTED).encode())
    out = drive(prefix, service, "start-info", product_code="rillvane",
                env={"FAKE_PS_LOG": prefix.to_win(record), "FAKE_PS_EXIT": "1"})
    assert out["accepted"] == "1"
    report = only_report(service, "orvo_start_info_rillvane")
    assert report.fields["hash"] == "2"
    doc = report.json
    assert list(doc) == ["user_info", "app", "op_code", "error_code"]
    assert doc["op_code"] == "" and doc["error_code"] == 101
    assert "New-NetFirewallRule" in record.read_text()

    # With the rule in place the route is traced, here to loopback.
    service.requests.clear()
    out = drive(prefix, service, "start-info", product_code="rillvane", env={"FAKE_PS_LOG": prefix.to_win(record)},
                timeout=200)
    assert out["accepted"] == "1"
    doc = only_report(service, "orvo_start_info_rillvane").json
    assert doc["op_code"].startswith("Tracing route to 127.0.0.1, sending 3 packets of size 32"), doc["op_code"]
    assert doc["error_code"] in (0, 3), "traced, or no raw ICMP sockets on this machine"


# -- TLS and bounded waits -------------------------------------------------------------

@pytest.mark.parametrize("mode", ["untrusted", "wrong-name"])
def test_unverified_server_receives_nothing(prefix, service, mode):
    service.modes[STATS_HOST] = mode
    service.modes[PROFILE_HOST] = mode
    out = drive(prefix, service, "start")
    assert out["accepted"] == "0"
    assert STATS_HOST in service.tunnels, "the client did try"
    assert service.all_requests() == [], "no request reached a server the client could not verify"


def test_down_and_hanging_services_end_in_bounded_time(prefix, service):
    service.modes[PROFILE_HOST] = "down"
    service.modes[STATS_HOST] = "hang"
    out = drive(prefix, service, "start", timeout=120)
    assert out["accepted"] == "0"
    assert service.tunnels.count(PROFILE_HOST) == 3, "three tries of the profile request"
    assert len(service.stats_requests()) == 1, "the hanging service got the report and never answered"


# -- route probe ---------------------------------------------------------------------

def probe_calls(record):
    return record.read_text().splitlines() if record.exists() else []


OWN_RULE = "TarnixRouteProbe-ICMPv4-In"


def test_route_probe_firewall_rule_of_its_own(prefix):
    record = install_fake_powershell(prefix)
    env = {"FAKE_PS_LOG": prefix.to_win(record)}
    out = drive(prefix, None, "traceroute", ip="localhost", env=env)
    assert out["result"] == "2"
    calls = probe_calls(record)
    assert len(calls) == 3
    assert f'Remove-NetFirewallRule -Name \\"{OWN_RULE}\\"' in calls[0], "a leftover goes first"
    assert f'New-NetFirewallRule -Name \\"{OWN_RULE}\\"' in calls[1]
    assert "-Protocol ICMPv4 -Direction Inbound -Action Allow" in calls[1]
    assert f'Remove-NetFirewallRule -Name \\"{OWN_RULE}\\"' in calls[2]
    assert "Allow ICMPv4-In" not in record.read_text(), "a rule of the user's is never named"

    # When the rule cannot be added, nothing is traced and nothing is removed
    # after the add.
    record.unlink()
    out = drive(prefix, None, "traceroute", ip="127.0.0.1", env=dict(env, FAKE_PS_EXIT="5"))
    assert out["result"] == "105"
    calls = probe_calls(record)
    assert len(calls) == 2 and "New-NetFirewallRule" in calls[1]


def test_route_probe_clears_its_own_leftover_rule_and_keeps_the_users(prefix):
    """A run ended mid-trace left the probe's rule: the next run removes it,
    adds its own and removes that again; the user's rule stays."""
    record = install_fake_powershell(prefix)
    rules = prefix.drive_c / "firewall-rules.txt"
    rules.write_text(f"Allow ICMPv4-In\n{OWN_RULE}\n")
    env = {"FAKE_PS_LOG": prefix.to_win(record), "FAKE_PS_RULES": prefix.to_win(rules)}
    out = drive(prefix, None, "traceroute", ip="localhost", env=env)
    assert out["result"] == "2", "the add succeeds: nothing but the address stops the probe"
    assert rules.read_text().splitlines() == ["Allow ICMPv4-In"]
    assert [c.split("-Command ")[1].split(" -")[0].strip('"') for c in probe_calls(record)] == [
        "Remove-NetFirewallRule", "New-NetFirewallRule", "Remove-NetFirewallRule"]


def test_route_probe_removes_a_rule_its_hanging_powershell_may_have_added(prefix):
    """PowerShell outlives its 30 s wait while adding the rule (it added it,
    then hung): it is ended, nothing is traced, and the rule is removed."""
    record = install_fake_powershell(prefix)
    rules = prefix.drive_c / "firewall-rules.txt"
    rules.write_text("Allow ICMPv4-In\n")
    env = {"FAKE_PS_LOG": prefix.to_win(record), "FAKE_PS_HANG": "New-NetFirewallRule",
           "FAKE_PS_RULES": prefix.to_win(rules)}
    out = drive(prefix, None, "traceroute", ip="127.0.0.1", env=env, timeout=120)
    assert out["result"] == str(100 + 258), "WAIT_TIMEOUT + 100"
    calls = probe_calls(record)
    assert len(calls) == 3
    assert "New-NetFirewallRule" in calls[1]
    assert f'Remove-NetFirewallRule -Name \\"{OWN_RULE}\\"' in calls[2]
    assert rules.read_text().splitlines() == ["Allow ICMPv4-In"]


def test_route_probe_loopback_trace(prefix):
    record = install_fake_powershell(prefix)
    out = drive(prefix, None, "traceroute", ip="127.0.0.1", env={"FAKE_PS_LOG": prefix.to_win(record)},
                timeout=200)
    if out["result"] == "3":
        pytest.skip("no raw ICMP sockets on this machine")
    assert out["result"] == "0"
    report = out["report"]
    header = "Tracing route to 127.0.0.1, sending 3 packets of size 32 to each router with maximum of 5 hops"
    assert report.startswith(header + "\\n\\n  1.")
    assert "\\t127.0.0.1" in report
    assert "  2." not in report, "loopback answers at the first hop"
    assert len(probe_calls(record)) == 3
