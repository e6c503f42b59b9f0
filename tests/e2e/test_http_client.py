"""The in-house HTTP client against the loopback HTTPS service, driven by
stats_driver.exe: form and JSON POSTs, GETs into memory and into a file,
verified TLS, the 2xx rule and the regional fallback."""
import base64
import itertools
import json
import shutil
import time

import pytest

from stats_support import TOOLS_BIN

FILES_URL = "https://files.tarnix.example/api/upload/"
REGION_HOSTS = {"ENU": "api-us.tarnix.example", "GER": "api-de.tarnix.example", "JPN": "api-jp.tarnix.example"}


@pytest.fixture
def work_dir(prefix, request):
    folder = prefix.drive_c / "http-client" / request.node.name.replace("[", "_").replace("]", "")
    shutil.rmtree(folder, ignore_errors=True)
    folder.mkdir(parents=True)
    return folder


def http(prefix, service, **args):
    argv = [TOOLS_BIN / "stats_driver.exe", "http"] + [f"{k}={v}" for k, v in args.items()]
    proc = prefix.run(argv, env=service.env)
    out = {}
    for line in proc.stdout.decode("utf-8", errors="replace").splitlines():
        name, sep, value = line.partition("=")
        if sep:
            out[name.strip()] = value.rstrip("\r")
    assert "ok" in out, proc.stderr.decode(errors="replace")[-3000:]
    return out


def test_form_post_sends_fields_and_file_and_keeps_the_reply(prefix, service, work_dir):
    upload = work_dir / "report.txt"
    upload.write_bytes(b"file body\x00\x01")
    service.stats_reply = lambda req: {"result": "stored"}
    out = http(prefix, service, kind="form", url=FILES_URL, fields="index:public_client_report,hash:1",
               file_field="attach:" + prefix.to_win(upload))
    assert out["ok"] == "1", out
    assert out["response"] == json.dumps({"result": "stored"}) + "\\0"
    (req,) = service.all_requests()
    assert req.host == "files.tarnix.example" and req.method == "POST"
    assert req.fields == {"index": "public_client_report", "hash": "1"}
    assert req.files["attach"] == ("report.txt", b"file body\x00\x01")
    assert req.headers["user-agent"] == "Tarnix"


@pytest.mark.parametrize("status, ok", [(200, "1"), (204, "1"), (404, "0"), (500, "0")])
def test_only_a_2xx_answer_is_success(prefix, service, status, ok):
    service.stats_reply = lambda req: (status, {"status": status})
    out = http(prefix, service, kind="json", url=FILES_URL, body='{"a":1}')
    assert out["ok"] == ok, out
    if ok == "0":
        assert out["error"] == f"http status code: {status}"
    (req,) = service.all_requests()
    assert req.json == {"a": 1} and req.headers["content-type"] == "application/json"


@pytest.mark.parametrize("mode", ["untrusted", "wrong-name"])
def test_an_unverified_server_receives_no_request(prefix, service, mode):
    service.modes["files.tarnix.example"] = mode
    for kind in ("form", "json", "get"):
        out = http(prefix, service, kind=kind, url=FILES_URL, body="{}")
        assert out["ok"] == "0" and out["error"], (kind, out)
    assert service.all_requests() == []


@pytest.mark.parametrize("kinds, kept", [("json,json", [1, 2]), ("form,json", [1, 2]), ("json,get", [2])])
def test_posts_keep_earlier_bodies_and_a_get_into_memory_starts_empty(prefix, service, kinds, kept):
    replies = iter([{"n": 1}, {"n": 2}])
    service.stats_reply = lambda req: next(replies)
    out = http(prefix, service, kind=kinds, url=FILES_URL, body="{}", fields="a:1")
    assert out["tries"] == "1,1"
    assert out["response"] == "".join(json.dumps({"n": n}) + "\\0" for n in kept)


def test_a_progress_callback_can_be_switched_off(prefix, service):
    # The callback aborts the first transfer; switched off, it stops no
    # later one.
    out = http(prefix, service, kind="json,json,json", url=FILES_URL, body="{}", progress="abort",
               progress_off_after=1)
    assert out["tries"] == "0,1,1", out


def test_a_stalled_get_gives_up_and_leaves_no_partial_file(prefix, service, work_dir):
    service.modes["files.tarnix.example"] = "stall"
    service.stats_reply = lambda req: {"payload": "x" * 1000}
    target = work_dir / "download.json"
    out = http(prefix, service, kind="get", url=FILES_URL, out=prefix.to_win(target), stall=1)
    assert out["ok"] == "0" and out["error"] == "Timeout was reached", out
    assert list(work_dir.iterdir()) == []


@pytest.mark.parametrize("timeout, ok", [(None, "1"), (1, "0")], ids=["no-whole-bound", "owner-bound"])
def test_a_slow_but_steady_get_is_bounded_only_by_its_owner(prefix, service, work_dir, timeout, ok):
    """The answer trickles in for about 10 s, twice the stall time, in
    pieces a quarter of a second apart (far from a stall even on a busy
    machine): it runs to its end unless the owner bounds the whole
    transfer."""
    service.modes["files.tarnix.example"] = "trickle"
    service.trickle_pieces = 40
    service.stats_reply = lambda req: {"payload": "x" * 100}
    target = work_dir / "download.json"
    args = {"timeout": timeout} if timeout else {}
    out = http(prefix, service, kind="get", url=FILES_URL, out=prefix.to_win(target), stall=5, **args)
    assert out["ok"] == ok, out
    if ok == "1":
        assert json.loads(target.read_text()) == {"payload": "x" * 100}
    else:
        assert out["error"] == "Timeout was reached"
        assert list(work_dir.iterdir()) == []


@pytest.mark.parametrize("timeout", [None, 4294967295], ids=["no-whole-bound", "owner-bound-beyond-libcurl"])
def test_a_get_longer_than_20_s_runs_to_its_end_unless_its_owner_bounds_it(prefix, service, work_dir, timeout):
    """The answer trickles in for about 24 s, longer than the 20 s whole
    bound that the shared curl set-up gives every request: a download runs
    to its end without a bound of its owner's, and with one beyond what
    libcurl takes in seconds (about 24.8 days), which is cut to the largest
    it takes instead of being refused and leaving the 20 s in place."""
    service.modes["files.tarnix.example"] = "trickle"
    service.trickle_step_s = 2.0
    service.stats_reply = lambda req: {"payload": "x" * 100}
    target = work_dir / "download.json"
    args = {"timeout": timeout} if timeout else {}
    started = time.monotonic()
    out = http(prefix, service, kind="get", url=FILES_URL, out=prefix.to_win(target), **args)
    assert out["ok"] == "1", out
    assert time.monotonic() - started > 22
    assert json.loads(target.read_text()) == {"payload": "x" * 100}


def test_fallback_moves_on_after_transfer_and_status_failures(prefix, service):
    # The preferred region's tunnel is refused and the next answers 500: the
    # third region takes the report, with the index in its address.
    service.modes[REGION_HOSTS["JPN"]] = "down"
    service.stats_reply = lambda req: (500, {}) if req.host == REGION_HOSTS["ENU"] else {"ok": True}
    out = http(prefix, service, kind="form", api="common_json_post", region="JPN", index="public_client_report",
               fields="hash:1")
    assert out["ok"] == "1", out
    assert service.tunnels == [REGION_HOSTS["JPN"], REGION_HOSTS["ENU"], REGION_HOSTS["GER"]]
    last = service.all_requests()[-1]
    assert last.host == REGION_HOSTS["GER"]
    assert last.path == "/api/common_json_post/" and last.query == {"index": "public_client_report"}
    assert out["response"] == json.dumps({"ok": True}) + "\\0"


@pytest.mark.parametrize("second, kept", [("moves-on", [1, 2]), ("fails", [1])])
def test_a_fallback_post_keeps_the_bodies_of_earlier_posts(prefix, service, second, kept):
    """Two fallback POSTs on one client, the second refused by the preferred
    region: what that region sent is cut off again, and the first POST's
    body stays in the buffer, whether another region takes the second POST
    or none does."""
    replies = itertools.count(1)

    def reply(req):
        n = next(replies)
        if n == 1:
            return {"n": 1}
        if second == "fails" or req.host == REGION_HOSTS["JPN"]:
            return 500, {"refused": n}
        return {"n": 2}
    service.stats_reply = reply
    out = http(prefix, service, kind="json,json", api="common_json_post", region="JPN", body="{}")
    assert out["tries"] == ("1,1" if second == "moves-on" else "1,0"), out
    assert out["response"] == "".join(json.dumps({"n": n}) + "\\0" for n in kept)
    assert service.tunnels[:2] == [REGION_HOSTS["JPN"]] * 2


def test_fallback_order_and_exhaustion(prefix, service):
    # A region in lower case names no entry: the regions go in name order,
    # and once all failed the post fails.
    service.stats_reply = lambda req: (503, {})
    out = http(prefix, service, kind="json", api="common_json_post", region="jpn", body="{}")
    assert out["ok"] == "0"
    assert service.tunnels == [REGION_HOSTS["ENU"], REGION_HOSTS["GER"], REGION_HOSTS["JPN"]]
    assert all(r.query == {} for r in service.all_requests())


def test_get_into_memory_and_into_a_file(prefix, service, work_dir):
    service.stats_reply = lambda req: {"payload": "x" * 1000}
    out = http(prefix, service, kind="get", url=FILES_URL)
    assert out["ok"] == "1" and out["response"] == json.dumps({"payload": "x" * 1000}) + "\\0"
    assert service.all_requests()[0].method == "GET"

    target = work_dir / "download.json"
    out = http(prefix, service, kind="get", url=FILES_URL, out=prefix.to_win(target))
    assert out["ok"] == "1" and out["response"] == ""
    assert json.loads(target.read_text()) == {"payload": "x" * 1000}
    assert sorted(p.name for p in work_dir.iterdir()) == ["download.json"]


@pytest.mark.parametrize("mode, status", [("ok", 500), ("down", 200)])
def test_a_failed_get_leaves_the_earlier_file_and_no_partial_one(prefix, service, work_dir, mode, status):
    target = work_dir / "download.json"
    target.write_text("earlier")
    service.modes["files.tarnix.example"] = mode
    service.stats_reply = lambda req: (status, {"partial": True})
    out = http(prefix, service, kind="get", url=FILES_URL, out=prefix.to_win(target))
    assert out["ok"] == "0"
    assert target.read_text() == "earlier"
    assert sorted(p.name for p in work_dir.iterdir()) == ["download.json"]


# -- the user-profile client's token upload over this client ---------------------

def token_upload(prefix, service, **args):
    argv = [TOOLS_BIN / "stats_driver.exe", "token-upload"] + [f"{k}={v}" for k, v in args.items()]
    proc = prefix.run(argv, env=service.env)
    for line in proc.stdout.decode("utf-8", errors="replace").splitlines():
        if line.startswith("result="):
            return int(line.split("=", 1)[1])
    raise AssertionError(proc.stderr.decode(errors="replace")[-3000:])


def test_token_upload_posts_the_document_to_the_language_region(prefix, service):
    tokens = {"web_token": [{"item": "t1"}, {"item": "t2"}]}
    assert token_upload(prefix, service, tokens=json.dumps(tokens, separators=(",", ":")), language="GER") == 0
    (req,) = service.all_requests()
    assert req.host == REGION_HOSTS["GER"] and req.query == {"index": "public_client_report"}
    assert list(req.fields) == ["index", "hash", "json_data"]
    assert req.fields["index"] == "public_client_report" and req.fields["hash"] == "1"
    doc = json.loads(base64.b64decode(req.fields["json_data"]), object_pairs_hook=lambda pairs: pairs)
    assert [k for k, _ in doc] == ["email", "machine_id", "app_id", "app_platform", "version", "web_token",
                                   "upload_type"]
    assert dict(doc)["upload_type"] == "client" and dict(doc)["version"] == "1"


def test_token_upload_fails_with_7_when_no_region_takes_it(prefix, service):
    service.stats_reply = lambda req: (500, {})
    assert token_upload(prefix, service, tokens='{"web_token":[]}') == 7
    assert len(service.all_requests()) == 3
