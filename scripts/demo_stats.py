"""The demo's statistics and profile service: the loopback service of the
end-to-end tests (tests/e2e/stats_support.py), run for scripts/demo.sh.

  demo_stats.py serve <state-dir>   serve until ended; writes <state-dir>/proxy
                                    (the proxy address), root.der (the root
                                    certificate the prefix must trust) and
                                    requests.json (what arrived so far)
  demo_stats.py show <state-dir> [kind]
                                    prints the reports received, one a line;
                                    kind "install" or "uninstall" limits them
"""
import json
import signal
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "tests" / "e2e"))

from stats_support import StatsService, trusted_ca  # noqa: E402

PROFILE = {"api_version": 2, "user_info": {"token_id": "demo-token", "new_token_id": "", "email": ""},
           "token_list": []}


def serve(state: Path):
    state.mkdir(parents=True, exist_ok=True)
    stop = []
    signal.signal(signal.SIGTERM, lambda *_: stop.append(True))
    with StatsService() as service:
        service.profile_reply = lambda req: {"cscode": 0, "data": PROFILE}
        (state / "root.der").write_bytes(trusted_ca().der)
        (state / "proxy").write_text(service.proxy_url)
        written = -1
        while not stop:
            requests = service.all_requests()
            if len(requests) != written:
                records = [{"time": time.time() - (time.monotonic() - r.time), "host": r.host, "path": r.path,
                            "index": r.index, "json": r.json, "files": sorted(r.files)} for r in requests]
                tmp = state / "requests.json.tmp"
                tmp.write_text(json.dumps(records))
                tmp.replace(state / "requests.json")
                written = len(requests)
            time.sleep(0.1)


def describe(record) -> str:
    doc = record["json"] or {}
    kind = "install" if "install" in doc else "uninstall" if "uninstall" in doc else "?"
    report = doc.get(kind) or {}
    status = report.get("install_status", "?")
    details = []
    if status == "start":
        if report.get("install_type"):
            details.append(f"type {report['install_type']}")
    else:
        if "install_second" in report:
            details.append(f"took {report['install_second']} s")
        if report.get("install_last_error"):
            details.append(f"error {report['install_last_error']}")
        if "full_uninstall" in report:
            details.append(f"full_uninstall {report['full_uninstall']}")
        details.append(f"silent {report.get('silent', '?')}")
    token = (doc.get("user_info") or {}).get("token_id")
    details.append(f"profile token {token!r}" if token else "no profile")
    if record["files"]:
        details.append("with " + ", ".join(record["files"]))
    stamp = time.strftime("%H:%M:%S", time.localtime(record["time"])) + f".{int(record['time'] * 10) % 10}"
    return f"{stamp}  {kind:<9}  {status:<7}  run {report.get('uuid', '?')[:8]}  " + ", ".join(details)


def show(state: Path, kind=None):
    path = state / "requests.json"
    records = json.loads(path.read_text()) if path.exists() else []
    reports = [r for r in records if r["path"].startswith("/api/common_json_post")]
    if kind:
        reports = [r for r in reports if kind in (r["json"] or {})]
    for record in reports:
        print("  " + describe(record))
    if not reports:
        print("  (none)")
    profiles = sum(1 for r in records if r["path"] == "/api/user/info")
    print(f"  ({profiles} profile request(s) in all)")


def main(argv):
    if len(argv) >= 3 and argv[1] == "serve":
        serve(Path(argv[2]))
    elif len(argv) >= 3 and argv[1] == "show":
        show(Path(argv[2]), argv[3] if len(argv) > 3 else None)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
