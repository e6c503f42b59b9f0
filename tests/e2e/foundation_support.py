"""The foundation probe (tests/foundation/probe) inside a test prefix: a
small console program that calls one foundation service and prints what it
got."""
import shutil

from conftest import BUILD_DIR, RUN_BOUND_S

PROBE = BUILD_DIR / "tests" / "foundation" / "foundation_probe.exe"


def install_probe(prefix) -> str:
    """Copies the probe into the prefix; returns its Windows path."""
    assert PROBE.exists(), f"{PROBE} is not built"
    target = prefix.drive_c / "probe" / "foundation_probe.exe"
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copy2(PROBE, target)
    return "C:\\probe\\foundation_probe.exe"


def run_probe(prefix, *args, timeout=RUN_BOUND_S):
    """Runs the probe; returns (exit code, stdout lines)."""
    proc = prefix.run([install_probe(prefix)] + list(args), timeout=timeout)
    lines = proc.stdout.decode("utf-8", errors="replace").replace("\r", "").splitlines()
    return proc.returncode, [line for line in lines if line.strip()]
