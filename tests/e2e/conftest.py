"""Harness of the end-to-end tests: the real setup.exe under Wine.

The environment (WINEPREFIX, HOME, DISPLAY, https_proxy) comes from
scripts/wine-env.sh, which the test command sources before ctest.  Tests that
need a prefix of their own use the `fresh_prefix` fixture; the others share
the run's prefix and keep apart by their own folder names.
"""
import os
import shutil
import subprocess
import time
from pathlib import Path

import pytest

BUILD_DIR = Path(os.environ.get("SETUP_BUILD_DIR", Path(__file__).resolve().parents[2] / "build"))
SOURCE_DIR = Path(os.environ.get("SETUP_SOURCE_DIR", Path(__file__).resolve().parents[2]))
SETUP_EXE = BUILD_DIR / "setup.exe"
TOOLS_DIR = SOURCE_DIR / "tools"

# The one bound of every wait of these tests: a run that has nothing to wait
# for ends well within it (the close waits at most about a minute for the
# statistics service), so only a hang reaches it, however busy the machine.
RUN_BOUND_S = 150
# The bound of a run over 50,000 files (its package step, or the finish of
# one cut off): minutes of file work on a busy machine.
MANY_BOUND_S = 900


class WinePrefix:
    """One Wine prefix: runs programs in it and reads its files and registry."""

    def __init__(self, path: Path):
        self.path = Path(path)
        self.env = dict(os.environ)
        self.env["WINEPREFIX"] = str(self.path)
        self.env.pop("no_proxy", None)
        self.env.pop("NO_PROXY", None)

    # -- paths ---------------------------------------------------------------
    @property
    def drive_c(self) -> Path:
        return self.path / "drive_c"

    @property
    def user_dir(self) -> Path:
        users = self.drive_c / "users"
        for d in users.iterdir():
            if d.name not in ("Public", "public") and d.is_dir():
                return d
        raise RuntimeError("no user folder in the prefix")

    @property
    def documents(self) -> Path:
        return self.user_dir / "Documents"

    @property
    def temp(self) -> Path:
        legacy = self.user_dir / "Temp"
        return legacy if legacy.exists() else self.user_dir / "AppData" / "Local" / "Temp"

    def unix_path(self, win_path: str) -> Path:
        """C:\\a\\b -> <prefix>/drive_c/a/b (case as given)."""
        assert win_path[1:3] in (":\\", ":/"), win_path
        rest = win_path[3:].replace("\\", "/")
        return self.drive_c / rest

    @staticmethod
    def win_path(unix_path: Path, prefix_path: Path) -> str:
        rel = Path(unix_path).resolve().relative_to((Path(prefix_path) / "drive_c").resolve())
        return "C:\\" + str(rel).replace("/", "\\")

    def to_win(self, unix_path) -> str:
        return self.win_path(Path(unix_path), self.path)

    # -- running -------------------------------------------------------------
    def run(self, args, timeout=RUN_BOUND_S, env=None, check=False):
        """Runs `wine args...` and waits; returns the CompletedProcess."""
        e = dict(self.env)
        if env:
            e.update(env)
        proc = subprocess.run(["wine"] + [str(a) for a in args], env=e, timeout=timeout,
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.PIPE)
        if check and proc.returncode != 0:
            raise AssertionError(f"{args} exited {proc.returncode}: {proc.stderr.decode(errors='replace')}")
        return proc

    def start(self, args, env=None):
        e = dict(self.env)
        if env:
            e.update(env)
        return subprocess.Popen(["wine"] + [str(a) for a in args], env=e,
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE)

    def wait_idle(self, timeout=RUN_BOUND_S):
        """Waits until every program of the prefix has ended."""
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=timeout)

    def kill(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=RUN_BOUND_S)

    # -- registry ------------------------------------------------------------
    def reg_query(self, key, value=None, view=32):
        """Value text of key\\value in the given view, or None when absent.
        Without a value name: the dict of all values of the key, or None."""
        args = ["reg", "query", key]
        if value is not None:
            args += ["/v", value]
        args.append(f"/reg:{view}")
        proc = self.run(args)
        if proc.returncode != 0:
            return None
        values = {}
        for line in proc.stdout.decode("utf-8", errors="replace").splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[1].startswith("REG_"):
                values[parts[0]] = parts[2] if len(parts) > 2 else ""
        if value is not None:
            return values.get(value)
        return values

    def reg_add(self, key, value, data, kind="REG_SZ", view=32):
        self.run(["reg", "add", key, "/v", value, "/t", kind, "/d", data, "/f", f"/reg:{view}"],
                 check=True)

    def reg_delete(self, key, view=32):
        self.run(["reg", "delete", key, "/f", f"/reg:{view}"])


def make_prefix(path: Path) -> "WinePrefix":
    """A new Windows 10 prefix at path, made from the run's template as every
    prefix of the tests is (scripts/wine-prefix.sh)."""
    path = Path(path)
    subprocess.run(["bash", "-c", 'source "$0" && setup_wine_fresh_prefix "$1"',
                    str(SOURCE_DIR / "scripts" / "wine-prefix.sh"), str(path)], check=True)
    return WinePrefix(path)


@pytest.fixture(scope="session")
def setup_exe() -> Path:
    assert SETUP_EXE.exists(), f"{SETUP_EXE} is not built"
    return SETUP_EXE


@pytest.fixture(scope="session")
def shared_prefix() -> WinePrefix:
    """The prefix of this test file (made from the template on first use),
    shared by its tests, which keep apart by their own folder names."""
    path = Path(os.environ.get("SETUP_E2E_PREFIX") or os.environ["WINEPREFIX"])
    # Every run of a test file starts from a clean prefix.
    prefix = make_prefix(path)
    prefix.run(["cmd", "/c", "exit"])
    yield prefix
    prefix.kill()


class OwnDisplay:
    """An Xvfb display of its own (Xvfb picks a free number itself), for
    tests that read the screen: on the run's display the windows of test
    files running side by side lie on top of each other."""

    def __enter__(self):
        read_end, write_end = os.pipe()
        self.proc = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x1024x24",
                                      "-nolisten", "tcp"], pass_fds=(write_end,), stdin=subprocess.DEVNULL,
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        os.close(write_end)
        with os.fdopen(read_end) as ready:
            number = ready.readline().strip()
        if not number:
            self.proc.kill()
            raise RuntimeError("Xvfb did not start")
        self.display = ":" + number
        return self

    def __exit__(self, *exc):
        self.proc.terminate()
        self.proc.wait(timeout=30)


@pytest.fixture(scope="session")
def screen_prefix() -> WinePrefix:
    """The prefix of this test file, as shared_prefix, on a display of its
    own: what a test reads from the screen is its own window."""
    path = Path(os.environ.get("SETUP_E2E_PREFIX") or os.environ["WINEPREFIX"])
    with OwnDisplay() as display:
        prefix = make_prefix(path)
        prefix.env["DISPLAY"] = display.display
        prefix.run(["cmd", "/c", "exit"])
        yield prefix
        prefix.kill()


@pytest.fixture
def shots(request):
    """The screenshots of this test: PNG files below <build>/screenshots/<test>/."""
    from window_support import Screenshots
    return Screenshots(request.node.name)


@pytest.fixture(scope="module")
def prefix(shared_prefix):
    """The shared prefix, trusting the tests' root CA (for the files that talk
    to the loopback service; a file with a prefix of its own overrides it)."""
    from stats_support import trust_test_ca
    trust_test_ca(shared_prefix)
    return shared_prefix


@pytest.fixture
def service():
    """A loopback statistics and profile service for one test."""
    from stats_support import StatsService
    with StatsService() as s:
        yield s


@pytest.fixture
def fresh_prefix(tmp_path_factory) -> WinePrefix:
    """A new Windows 10 prefix of this test's own, removed afterwards."""
    base = tmp_path_factory.mktemp("wine")
    prefix = make_prefix(base / "prefix")
    prefix.run(["cmd", "/c", "exit"])
    yield prefix
    prefix.kill()
    shutil.rmtree(base, ignore_errors=True)


@pytest.fixture
def scratch_dir(tmp_path) -> Path:
    return tmp_path


def wait_for(predicate, timeout=RUN_BOUND_S, step=0.2):
    """Polls predicate until it is true or the time is up; returns its last value."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value or time.monotonic() > deadline:
            return value
        time.sleep(step)
