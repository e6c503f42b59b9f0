"""Helpers of the main-window tests: the window as a person sees it.

window_probe.exe captures the window's client area from the screen (BMP),
reads pixels and posts clicks at client coordinates; this module turns the
captures into `Shot`s that tests probe pixel by pixel and keeps each one as a
PNG below <build>/screenshots/<test>/<page>.png (build artefacts to look at).

Colours are written as the painters use them, COLORREF 0x00BBGGRR, and
compared per channel with a tolerance.
"""
import os
import re
import signal
import struct
import subprocess
import tempfile
import time
import zlib
from pathlib import Path

from conftest import BUILD_DIR, wait_for
from entry_support import WINDOW_PROBE, WINDOW_TITLE, list_windows, probe

SCREENSHOT_DIR = BUILD_DIR / "screenshots"
PLAIN_WINDOW = BUILD_DIR / "test-tools" / "plain_window.exe"
DIALOG_CLASS = "#32770"
CAPTURE_CONDITION_UNMET = 3


def colorref_rgb(colorref):
    """(r, g, b) of a COLORREF."""
    return colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF


class Shot:
    """One capture of a client area: width, height and 24-bit pixels."""

    def __init__(self, width, height, rows):
        self.width, self.height = width, height
        self._rows = rows  # top-down rows of (r, g, b) bytes

    @classmethod
    def from_bmp(cls, data):
        if data[:2] != b"BM":
            raise ValueError("not a BMP file")
        offset = struct.unpack_from("<I", data, 10)[0]
        width, height, _, bits = struct.unpack_from("<iiHH", data, 18)
        if bits != 24:
            raise ValueError(f"{bits}-bit BMP, expected 24")
        stride = (width * 3 + 3) & ~3
        rows = []
        for y in range(abs(height)):
            source = y if height < 0 else abs(height) - 1 - y
            row = data[offset + source * stride:offset + source * stride + width * 3]
            rgb = bytearray(width * 3)
            rgb[0::3], rgb[1::3], rgb[2::3] = row[2::3], row[1::3], row[0::3]
            rows.append(bytes(rgb))
        return cls(width, abs(height), rows)

    @classmethod
    def filled(cls, width, height, rgb=(0, 0, 0)):
        return cls(width, height, [bytes(rgb) * width] * height)

    def pixel(self, x, y):
        row = self._rows[y]
        return row[3 * x], row[3 * x + 1], row[3 * x + 2]

    def region(self, rect):
        """Every (x, y, rgb) of a left, top, right, bottom rectangle."""
        left, top, right, bottom = rect
        for y in range(max(0, top), min(self.height, bottom)):
            for x in range(max(0, left), min(self.width, right)):
                yield x, y, self.pixel(x, y)

    def png(self):
        """The picture as PNG bytes (8-bit RGB, no filter)."""
        def chunk(kind, body):
            return (struct.pack(">I", len(body)) + kind + body
                    + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
        raw = b"".join(b"\0" + row for row in self._rows)
        return (b"\x89PNG\r\n\x1a\n"
                + chunk(b"IHDR", struct.pack(">IIBBBBB", self.width, self.height, 8, 2, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b""))


def near(rgb, colorref, tolerance=3):
    want = colorref_rgb(colorref)
    return all(abs(a - b) <= tolerance for a, b in zip(rgb, want))


class Probe:
    """What one place of a page must show: the pixel at (x, y) within
    tolerance of a COLORREF, or (any=True) at least one pixel of the
    rectangle (x, y, right, bottom) that close to it."""

    def __init__(self, what, x, y, colorref, tolerance=3, rect=None):
        self.what, self.x, self.y, self.colorref, self.tolerance, self.rect = what, x, y, colorref, tolerance, rect

    def holds(self, shot):
        if self.rect:
            return any(near(rgb, self.colorref, self.tolerance) for _, _, rgb in shot.region(self.rect))
        if not (0 <= self.x < shot.width and 0 <= self.y < shot.height):
            return False
        return near(shot.pixel(self.x, self.y), self.colorref, self.tolerance)

    def describe(self, shot):
        where = f"somewhere in {self.rect}" if self.rect else f"at ({self.x}, {self.y})"
        seen = ""
        if not self.rect and 0 <= self.x < shot.width and 0 <= self.y < shot.height:
            seen = " seen #%02x%02x%02x" % shot.pixel(self.x, self.y)
        return f"{self.what}: #%02x%02x%02x {where}{seen}" % colorref_rgb(self.colorref)


def failed_probes(shot, probes):
    return [p.describe(shot) for p in probes if not p.holds(shot)]


def assert_probes(shot, probes, png=None):
    failures = failed_probes(shot, probes)
    assert not failures, f"{png or 'capture'}:\n  " + "\n  ".join(failures)


# -- window_probe.exe -----------------------------------------------------------

def _wine_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def capture(prefix, window, until=None, wait_s=0.0):
    """The client area of `window` as the screen shows it; with until = a
    Probe at one pixel, captures until it holds or wait_s is over.  Returns
    (Shot, whether the condition held)."""
    with tempfile.TemporaryDirectory() as tmp:
        bmp = Path(tmp) / "shot.bmp"
        args = ["capture", f"{window.hwnd:x}", _wine_path(bmp)]
        if until is not None:
            args += [int(wait_s * 1000), until.x, until.y, "%02x%02x%02x" % colorref_rgb(until.colorref),
                     until.tolerance]
        code, out = probe(prefix, *args, timeout=wait_s + 60)
        assert code in (0, CAPTURE_CONDITION_UNMET) and bmp.exists(), f"capture failed ({code}): {out}"
        return Shot.from_bmp(bmp.read_bytes()), code == 0


def read_pixel(prefix, window, x, y):
    code, out = probe(prefix, "pixel", f"{window.hwnd:x}", x, y)
    m = re.search(r"rgb=([0-9a-f]{6})", out)
    assert code == 0 and m, f"pixel ({x}, {y}) unreadable: {out}"
    value = int(m.group(1), 16)
    return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF


def click_at(prefix, window, x, y, release_at=None):
    """A user's click at client (x, y): move, button down, button up (at
    release_at when given)."""
    args = ["click", f"{window.hwnd:x}", x, y]
    if release_at:
        args += list(release_at)
    code, _ = probe(prefix, *args)
    assert code == 0, f"click at ({x}, {y}) not posted"


def start_capture(prefix, window, bmp, until, wait_s):
    """A capture that waits for its condition in the background (started
    before the action that should bring the picture); finish it with
    finish_capture."""
    args = ["capture", f"{window.hwnd:x}", _wine_path(bmp), int(wait_s * 1000), until.x, until.y,
            "%02x%02x%02x" % colorref_rgb(until.colorref), until.tolerance]
    return subprocess.Popen(["wine", str(WINDOW_PROBE)] + [str(a) for a in args], env=prefix.env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def finish_capture(proc, bmp, wait_s):
    code = proc.wait(timeout=wait_s + 60)
    assert code in (0, CAPTURE_CONDITION_UNMET) and Path(bmp).exists(), f"capture failed ({code})"
    return Shot.from_bmp(Path(bmp).read_bytes()), code == 0


# -- screenshots ----------------------------------------------------------------

class Screenshots:
    """PNG files of one test below <build>/screenshots/<test>/."""

    def __init__(self, test_name):
        self.folder = SCREENSHOT_DIR / re.sub(r"[^A-Za-z0-9_.-]+", "_", test_name)
        self.folder.mkdir(parents=True, exist_ok=True)

    def keep(self, shot, page):
        path = self.folder / f"{page}.png"
        path.write_bytes(shot.png())
        return path

    def take(self, prefix, window, page, until=None, wait_s=0.0):
        """Captures the window (see capture), keeps it as <page>.png and
        returns (Shot, path)."""
        shot, _ = capture(prefix, window, until, wait_s)
        return shot, self.keep(shot, page)

    def page(self, prefix, window, page, probes, wait_s=30.0):
        """Waits until the page shows (its first probe holds), keeps the
        picture and checks every probe; returns the Shot."""
        shot, _ = capture(prefix, window, probes[0], wait_s)
        path = self.keep(shot, page)
        assert_probes(shot, probes, path)
        return shot


# -- finding the window and following the run --------------------------------

def main_window(prefix, pid=None, timeout=60.0):
    """setup's visible main window (the dialog titled "<product> Installer"),
    of the Windows process pid when given."""
    def find():
        for w in list_windows(prefix):
            if w.cls == DIALOG_CLASS and w.title == WINDOW_TITLE and w.visible and (pid is None or w.pid == pid):
                return w
        return None
    return wait_for(find, timeout=timeout, step=0.3)


def window_gone(prefix, window, timeout=60.0):
    return wait_for(lambda: all(w.hwnd != window.hwnd for w in list_windows(prefix)), timeout=timeout, step=0.5)


def wait_for_log(read_log, prefix, line, since=0, timeout=60.0):
    """Waits until the log (read_log(prefix), from offset since) holds line."""
    return wait_for(lambda: line in read_log(prefix)[since:], timeout=timeout, step=0.2)


def unix_pids(prefix, name):
    """Linux pids of the Wine processes of this prefix whose command line
    names the program `name` (case-insensitive)."""
    pids = []
    for entry in Path("/proc").iterdir():
        if not entry.name.isdigit():
            continue
        try:
            cmdline = (entry / "cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
            environ = (entry / "environ").read_bytes().split(b"\0")
        except OSError:
            continue
        if name.lower() in cmdline.lower() and f"WINEPREFIX={prefix.path}".encode() in environ:
            pids.append(int(entry.name))
    return pids


class Frozen:
    """Stops the Wine processes of a program while a picture is taken (the
    screen keeps the last painted frame), and lets them go on afterwards."""

    def __init__(self, pids):
        self.pids = pids

    def __enter__(self):
        for pid in self.pids:
            os.kill(pid, signal.SIGSTOP)
        time.sleep(0.05)
        return self

    def __exit__(self, *exc):
        for pid in self.pids:
            try:
                os.kill(pid, signal.SIGCONT)
            except ProcessLookupError:
                pass
