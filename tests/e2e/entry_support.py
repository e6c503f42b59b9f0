"""Helpers of the start-up tests: scratch copies of setup.exe inside a prefix,
the log of a run, and the windows of the prefix as window_probe.exe sees them."""
import os
import re
import shutil
import subprocess
import tempfile
import time
from dataclasses import dataclass
from pathlib import Path

from conftest import BUILD_DIR, RUN_BOUND_S, wait_for

WINDOW_PROBE = BUILD_DIR / "test-tools" / "window_probe.exe"
PRODUCT_NAME = "Rillvane Dazad"
WINDOW_TITLE = PRODUCT_NAME + " Installer"
SETUP_VERSION = "1.0.7.2"
WM_CLOSE = 0x0010
WM_QUERYENDSESSION = 0x0011
WM_COMMAND = 0x0111
BOX_FIRST_BUTTON = 1629
BOX_SECOND_BUTTON = 1630

_LINE = re.compile(r'hwnd=(\S+) pid=(\d+) class="(.*)" title="(.*)" visible=(\d) '
                   r'rect=(-?\d+),(-?\d+),(-?\d+),(-?\d+) style=([0-9a-f]+) exstyle=([0-9a-f]+) owner=(\S+)$')


@dataclass
class Window:
    hwnd: int
    pid: int
    cls: str
    title: str
    visible: bool
    rect: tuple
    style: int
    exstyle: int
    owner: int

    @property
    def size(self):
        return self.rect[2] - self.rect[0], self.rect[3] - self.rect[1]


def _hex(text):
    return int(text, 16) if text not in ("(nil)", "00000000") else 0


def probe(prefix, *args, timeout=RUN_BOUND_S):
    """Runs window_probe.exe; returns (exit code, output).  The output goes
    through a file: the first window of a prefix starts Wine's desktop
    process, which would keep a pipe open long after the probe ended."""
    with tempfile.TemporaryFile() as out:
        proc = subprocess.run(["wine", str(WINDOW_PROBE)] + [str(a) for a in args], env=prefix.env,
                              stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL, timeout=timeout)
        out.seek(0)
        return proc.returncode, out.read().decode("utf-8", errors="replace")


def start(prefix, args, env=None):
    """Starts a program in the prefix without pipes (nothing it leaves
    running can hold them), with env's variables added, and returns the
    Popen."""
    return subprocess.Popen(["wine"] + [str(a) for a in args], env={**prefix.env, **(env or {})},
                            stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def run(prefix, args, timeout=RUN_BOUND_S):
    """Runs a program in the prefix to its end, without pipes (a program it
    starts would hold them open); returns the exit code."""
    return subprocess.run(["wine"] + [str(a) for a in args], env=prefix.env, stdin=subprocess.DEVNULL,
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=timeout).returncode


def list_windows(prefix):
    return _parse_windows(probe(prefix, "list")[1])


def child_windows(prefix, window):
    """The window's own child windows (its controls)."""
    return _parse_windows(probe(prefix, "children", f"{window.hwnd:x}")[1])


def _parse_windows(text):
    windows = []
    for line in text.splitlines():
        m = _LINE.match(line.strip())
        if m:
            g = m.groups()
            windows.append(Window(_hex(g[0]), int(g[1]), g[2], g[3], g[4] == "1",
                                  tuple(int(v) for v in g[5:9]), int(g[9], 16), int(g[10], 16), _hex(g[11])))
    return windows


def screen_size(prefix):
    out = probe(prefix, "screen")[1].split()
    return int(out[0]), int(out[1])


def post(prefix, window, message, wparam=0, lparam=0):
    code, _ = probe(prefix, "post", f"{window.hwnd:x}", message, wparam, lparam)
    assert code == 0, f"posting {message} to {window} failed"


def send(prefix, window, message, wparam=0, lparam=0, wait_ms=30000):
    """Sends a message to the window and returns its answer, or None when
    the window did not answer within wait_ms."""
    code, out = probe(prefix, "send", f"{window.hwnd:x}", message, wparam, lparam, wait_ms)
    m = re.search(r"result=(-?\d+)", out)
    return int(m.group(1)) if code == 0 and m else None


@dataclass
class WatchedClose:
    """What close_watched saw: milliseconds from the close request to the
    hidden window (None when it was never seen hidden), what at_hidden
    returned then, and the WM_NULL messages sent until the window was gone:
    how many, the longest answer in ms and how many went unanswered."""
    hidden_ms: float
    at_hidden: object
    pings: int
    longest_ms: float
    unanswered: int


def close_watched(prefix, window, answer_ms, at_hidden):
    """Posts WM_CLOSE to the window and keeps sending it WM_NULL, each with
    answer_ms to answer, until the window is gone; at_hidden() is called as
    soon as the window is seen hidden."""
    with tempfile.TemporaryFile() as out:
        # Output through a file, as probe() does: no pipe for Wine's desktop
        # process to hold.
        proc = subprocess.Popen(["wine", str(WINDOW_PROBE), "close-watch", f"{window.hwnd:x}", str(answer_ms)],
                                env=prefix.env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)

        def output():
            return os.pread(out.fileno(), 4096, 0).decode(errors="replace")

        try:
            wait_for(lambda: "hidden=" in output() or proc.poll() is not None, timeout=RUN_BOUND_S, step=0.005)
            hidden = re.search(r"hidden=([\d.]+)", output())
            seen = at_hidden() if hidden else None
            code = proc.wait(timeout=RUN_BOUND_S)
        finally:
            if proc.poll() is None:
                proc.kill()
        end = re.search(r"pings=(\d+) longest=([\d.]+) unanswered=(\d+)", output())
        assert code == 0 and end, f"the close was not watched ({code}): {output()}"
        return WatchedClose(float(hidden.group(1)) if hidden else None, seen, int(end.group(1)),
                            float(end.group(2)), int(end.group(3)))


def find_window(prefix, title=WINDOW_TITLE, cls="#32770", visible=None, timeout=RUN_BOUND_S):
    """The first top-level window with that title and class (and visibility)."""
    def probe():
        for w in list_windows(prefix):
            if w.title == title and w.cls == cls and (visible is None or w.visible == visible):
                return w
        return None
    return wait_for(probe, timeout=timeout, step=0.5)


def owned_windows(prefix, owner, cls=None):
    return [w for w in list_windows(prefix) if w.owner == owner.hwnd and (cls is None or w.cls == cls)]


def scratch_copy(prefix, setup_exe, folder, name="setup.exe"):
    """setup.exe copied to C:\\<folder>\\<name> inside the prefix: runs that
    delete the folder of their setup file only ever touch the prefix."""
    target = prefix.drive_c / folder / name
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(setup_exe, target)
    return target


def log_file(prefix):
    return prefix.documents / "Tarnix" / "Rillvane" / "Log" / "install.log"


def read_log(prefix):
    path = log_file(prefix)
    return path.read_bytes().decode("latin-1") if path.exists() else ""


def clear_log(prefix):
    path = log_file(prefix)
    if path.exists():
        path.unlink()


def log_messages(prefix):
    """The messages of the log without their time prefixes (run separators
    and the init line are kept as they are)."""
    out = []
    for line in read_log(prefix).replace("\r\n", "\n").split("\n"):
        m = re.match(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d : (.*)$", line)
        out.append(m.group(1) if m else line)
    return out


def assert_in_order(lines, expected):
    """Each expected line occurs after the one before it."""
    pos = 0
    for want in expected:
        for i in range(pos, len(lines)):
            if lines[i] == want:
                pos = i + 1
                break
        else:
            raise AssertionError(f"{want!r} missing after line {pos} of:\n" + "\n".join(lines))


def wait_exit(proc, timeout=RUN_BOUND_S):
    """Exit code of a started process, waiting at most timeout seconds."""
    deadline = time.monotonic() + timeout
    while proc.poll() is None and time.monotonic() < deadline:
        time.sleep(0.2)
    if proc.poll() is None:
        proc.kill()
        raise AssertionError("the process did not end")
    return proc.returncode


def close_install_window(prefix, window):
    """Closes an interactive install window as a user would: the close
    request, then the first button of the confirmation box."""
    post(prefix, window, WM_CLOSE)
    box = wait_for(lambda: owned_windows(prefix, window, "#32770"), timeout=RUN_BOUND_S, step=0.5)
    assert box, "no confirmation box after the close request"
    post(prefix, box[0], WM_COMMAND, BOX_FIRST_BUTTON)


def copies_folder(prefix):
    """The system's temporary folder, where the relaunch makes its copies'
    folders."""
    return prefix.drive_c / "windows" / "temp"


def temp_copies(prefix):
    """Every uninstaller copy in a folder of the system's temporary folder."""
    base = copies_folder(prefix)
    return sorted(base.glob("*/uninstall.exe")) if base.is_dir() else []


def pe_resources(path):
    """{(type, name): {language: bytes}} of a PE file's resources with
    numeric ids (enough for the ids setup.exe uses)."""
    import struct
    data = Path(path).read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    sections = struct.unpack_from("<H", data, pe + 6)[0]
    opt_size = struct.unpack_from("<H", data, pe + 20)[0]
    opt = pe + 24
    rsrc_rva = struct.unpack_from("<I", data, opt + 96 + 2 * 8)[0]   # data directory 2 of a PE32
    table = opt + opt_size

    def offset(rva):
        for i in range(sections):
            s = table + 40 * i
            vsize, vaddr, rsize, raddr = struct.unpack_from("<IIII", data, s + 8)
            if vaddr <= rva < vaddr + max(vsize, rsize):
                return rva - vaddr + raddr
        raise ValueError(f"RVA {rva:#x} outside the sections")

    base = offset(rsrc_rva)

    def entries(dir_off):
        named, ids = struct.unpack_from("<HH", data, base + dir_off + 12)
        for i in range(named + ids):
            name, target = struct.unpack_from("<II", data, base + dir_off + 16 + 8 * i)
            yield name, target

    out = {}
    for rtype, t in entries(0):
        for name, n in entries(t & 0x7FFFFFFF):
            for lang, leaf in entries(n & 0x7FFFFFFF):
                rva, size = struct.unpack_from("<II", data, base + leaf)
                if not (rtype & 0x80000000 or name & 0x80000000):
                    out.setdefault((rtype, name), {})[lang] = data[offset(rva):offset(rva) + size]
    return out


def resource_string(resources, string_id):
    """The text of a string resource (any language), or None."""
    import struct
    block = resources.get((6, string_id // 16 + 1))
    if not block:
        return None
    data = next(iter(block.values()))
    pos = 0
    for i in range(16):
        length = struct.unpack_from("<H", data, pos)[0]
        text = data[pos + 2:pos + 2 + 2 * length].decode("utf-16-le")
        if i == string_id % 16:
            return text
        pos += 2 + 2 * length
    return None
