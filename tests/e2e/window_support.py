"""Helpers of the main-window tests: the window as a person sees it.

window_probe.exe captures the window's client area from the screen (BMP),
reads pixels and posts clicks at client coordinates; this module turns the
captures into `Shot`s that tests probe pixel by pixel and keeps each one as a
PNG below <build>/screenshots/<test>/<page>.png (build artefacts to look at).

Colours are written as the painters use them, COLORREF 0x00BBGGRR, and
compared per channel with a tolerance.
"""
import contextlib
import functools
import os
import random
import re
import struct
import subprocess
import tempfile
import time
import zlib
from pathlib import Path
import sys

from conftest import BUILD_DIR, RUN_BOUND_S, wait_for
from entry_support import WINDOW_PROBE, WINDOW_TITLE, list_windows, probe, wait_exit

sys.path.insert(0, str(Path(__file__).resolve().parents[2] / "resources"))
import make_skin  # noqa: E402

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
    """What one place of a page must show: at `where`, a pixel (x, y) or
    any pixel of a rectangle (left, top, right, bottom), a colour within
    tolerance of the COLORREF (or of one of several, for a control whose
    colour follows the pointer); with unlike=True, no such colour there."""

    def __init__(self, what, where, colorref, tolerance=3, unlike=False):
        self.what, self.where, self.tolerance, self.unlike = what, where, tolerance, unlike
        self.colorrefs = colorref if isinstance(colorref, tuple) else (colorref,)

    @property
    def colorref(self):
        return self.colorrefs[0]

    def _matches(self, rgb):
        return any(near(rgb, c, self.tolerance) for c in self.colorrefs)

    @property
    def is_point(self):
        return len(self.where) == 2

    def _seen(self, shot):
        if self.is_point:
            x, y = self.where
            inside = 0 <= x < shot.width and 0 <= y < shot.height
            return inside and self._matches(shot.pixel(x, y))
        return any(self._matches(rgb) for _, _, rgb in shot.region(self.where))

    def holds(self, shot):
        return self._seen(shot) != self.unlike

    def describe(self, shot):
        colour = " or ".join("#%02x%02x%02x" % colorref_rgb(c) for c in self.colorrefs)
        if self.is_point:
            x, y = self.where
            seen = " (seen #%02x%02x%02x)" % shot.pixel(x, y) if 0 <= x < shot.width and 0 <= y < shot.height else ""
            where = f"at ({x}, {y}){seen}"
        else:
            where = f"in {self.where}"
        return f"{self.what}: {'no ' if self.unlike else ''}{colour} {where}"


def failed_probes(shot, probes):
    return [p.describe(shot) for p in probes if not p.holds(shot)]


def assert_probes(shot, probes, png=None):
    failures = failed_probes(shot, probes)
    assert not failures, f"{png or 'capture'}:\n  " + "\n  ".join(failures)


# -- window_probe.exe -----------------------------------------------------------

def _wine_path(path):
    return "Z:" + str(Path(path).resolve()).replace("/", "\\")


def _condition_args(until, wait_s):
    """The probe's arguments of a capture that waits for a point Probe."""
    assert until.is_point and not until.unlike and len(until.colorrefs) == 1, \
        "a capture waits for one pixel to show one colour"
    x, y = until.where
    return [int(wait_s * 1000), x, y, "%02x%02x%02x" % colorref_rgb(until.colorref), until.tolerance]


def capture(prefix, window, until=None, wait_s=0.0):
    """The client area of `window` as the screen shows it; with until = a
    Probe at one pixel, captures until it holds or wait_s is over.  Returns
    (Shot, whether the condition held)."""
    with tempfile.TemporaryDirectory() as tmp:
        bmp = Path(tmp) / "shot.bmp"
        args = ["capture", f"{window.hwnd:x}", _wine_path(bmp)]
        if until is not None:
            args += _condition_args(until, wait_s)
        code, out = probe(prefix, *args, timeout=wait_s + 60)
        assert code in (0, CAPTURE_CONDITION_UNMET) and bmp.exists(), f"capture failed ({code}): {out}"
        return Shot.from_bmp(bmp.read_bytes()), code == 0


def capture_at_progress(prefix, window, mapping, position, wait_s=RUN_BOUND_S, until=None):
    """The client area at the moment the progress that the setup writes into
    the file mapping (its "/output_progress" option) reaches position, and
    with until = a Probe at one pixel, from then on as soon as it holds;
    returns (Shot, the position read just after the capture: the picture
    shows no later progress)."""
    with tempfile.TemporaryDirectory() as tmp:
        bmp = Path(tmp) / "shot.bmp"
        args = ["capture-at", f"{window.hwnd:x}", _wine_path(bmp), mapping, position, int(wait_s * 1000)]
        if until is not None:
            args += _condition_args(until, wait_s)[1:]
        code, out = probe(prefix, *args, timeout=wait_s + 60)
        m = re.search(r"pos=(-?\d+)", out)
        assert code == 0 and m and bmp.exists(), f"no capture at progress {position} ({code}): {out}"
        return Shot.from_bmp(bmp.read_bytes()), int(m.group(1))


@contextlib.contextmanager
def capture_when_shown(prefix, window, until, wait_s):
    """A capture that waits for a point Probe to hold (as capture does),
    armed when the block starts: for a page that the block's own step
    brings and that may not last, so that no start-up of the probe falls
    between the step and the page.  Yields a function that waits for the
    capture and returns (Shot, whether the condition held)."""
    with tempfile.TemporaryDirectory() as tmp, tempfile.TemporaryFile() as out:
        bmp = Path(tmp) / "shot.bmp"
        # Output through a file, as probe() does: no pipe for Wine's desktop
        # process to hold.
        proc = subprocess.Popen(["wine", str(WINDOW_PROBE), "capture", f"{window.hwnd:x}", _wine_path(bmp)]
                                + [str(a) for a in _condition_args(until, wait_s)], env=prefix.env,
                                stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)

        def output():
            return os.pread(out.fileno(), 4096, 0).decode(errors="replace")

        def taken():
            code = proc.wait(timeout=wait_s + 60)
            assert code in (0, CAPTURE_CONDITION_UNMET) and bmp.exists(), f"capture failed ({code}): {output()}"
            return Shot.from_bmp(bmp.read_bytes()), code == 0

        try:
            assert wait_for(lambda: output().startswith("ready") or proc.poll() is not None, timeout=RUN_BOUND_S)
            assert output().startswith("ready"), f"the capture was not armed ({proc.poll()}): {output()}"
            yield taken
        finally:
            if proc.poll() is None:
                proc.kill()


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


def press_at(prefix, window, x, y):
    """A click with the mouse itself at client (x, y): hardware input, which
    the system gives only to a window that takes input there (unlike
    click_at's posted messages)."""
    code, _ = probe(prefix, "press", f"{window.hwnd:x}", x, y)
    assert code == 0, f"press at ({x}, {y}) not made"


def move_window(prefix, window, x, y):
    code, _ = probe(prefix, "move", f"{window.hwnd:x}", x, y)
    assert code == 0, f"{window} not moved"


def tree_selection(prefix, window):
    """The names from the root down to the item selected in the window's
    tree view (a folder dialog's folders); None when it cannot be read."""
    code, out = probe(prefix, "tree-selection", f"{window.hwnd:x}")
    return out.splitlines() if code == 0 else None


def type_into(prefix, window, text):
    """A user's typing into the window's first edit box: all of it selected,
    then the text typed over it."""
    code, _ = probe(prefix, "type", f"{window.hwnd:x}", text)
    assert code == 0, f"typing {text!r} not posted"


@contextlib.contextmanager
def click_when_shown(prefix, window, until, wait_s):
    """A click at a point Probe's place the moment it turns to hold (the
    probe polls every 2 ms): a user who presses a button as soon as it
    appears.  Armed when the block starts; yields a function that waits for
    the click and says whether it was made."""
    wait_ms, x, y, colour, tolerance = _condition_args(until, wait_s)
    with tempfile.TemporaryFile() as out:
        # Output through a file, as probe() does: no pipe for Wine's desktop
        # process to hold.
        proc = subprocess.Popen(["wine", str(WINDOW_PROBE), "click-when", f"{window.hwnd:x}", str(x), str(y), colour,
                                 str(tolerance), str(wait_ms)], env=prefix.env, stdin=subprocess.DEVNULL, stdout=out,
                                stderr=subprocess.DEVNULL)
        try:
            assert wait_for(lambda: os.pread(out.fileno(), 5, 0) == b"ready" or proc.poll() is not None,
                            timeout=RUN_BOUND_S)
            assert proc.poll() is None, "the click probe ended before it was armed"
            yield lambda: proc.wait(timeout=wait_s + 60) == 0
        finally:
            if proc.poll() is None:
                proc.kill()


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

    def at_progress(self, prefix, window, page, mapping, position, probes, wait_s=RUN_BOUND_S, until=None):
        """Captures the window when the reported progress reaches position
        (and until holds, when given; see capture_at_progress), keeps the
        picture and checks every probe; returns (Shot, progress)."""
        shot, seen = capture_at_progress(prefix, window, mapping, position, wait_s, until)
        path = self.keep(shot, page)
        assert_probes(shot, probes, path)
        return shot, seen

    def contrast(self, shot, page, checks):
        """Measures the texts of checks on the shot kept as <page>.png,
        keeps the ratios beside it (<page>.contrast.txt) and checks that
        each text reads; returns {what: ratio}."""
        ratios = {c.what: c.measure(shot)[0] for c in checks}
        (self.folder / f"{page}.contrast.txt").write_text(
            "".join(f"{what}: {ratio:.2f} : 1\n" for what, ratio in ratios.items()))
        failures = contrast_failures(shot, checks)
        assert not failures, f"{self.folder / page}.png:\n  " + "\n  ".join(failures)
        return ratios

    def page(self, prefix, window, page, probes, wait_s=RUN_BOUND_S):
        """Waits until the page shows (its first probe holds, then every
        probe, or wait_s is over), keeps the picture and checks every probe;
        returns the Shot.  The first probe alone can hold on the page before
        (the uninstall page's Cancel button stands where its Finish button
        will), so a capture that fails a probe is taken again while time
        is left."""
        deadline = time.monotonic() + wait_s
        while True:
            shot, _ = capture(prefix, window, probes[0], max(0.0, deadline - time.monotonic()))
            if not failed_probes(shot, probes) or time.monotonic() >= deadline:
                break
            time.sleep(0.2)
        path = self.keep(shot, page)
        assert_probes(shot, probes, path)
        return shot

    @contextlib.contextmanager
    def page_when_shown(self, prefix, window, page, probes, wait_s=RUN_BOUND_S):
        """As page, for a page that the block's own step brings and that may
        last only a moment: the first capture is armed before the block runs
        (see capture_when_shown); should it catch the page before all of it
        is painted, it is taken again as page does.  Yields a function that
        waits for the page, keeps it, checks every probe and returns the
        Shot."""
        deadline = time.monotonic() + wait_s
        with capture_when_shown(prefix, window, probes[0], wait_s) as shown:
            def taken():
                shot, _ = shown()
                if failed_probes(shot, probes):
                    return self.page(prefix, window, page, probes, max(0.0, deadline - time.monotonic()))
                path = self.keep(shot, page)
                assert_probes(shot, probes, path)
                return shot
            yield taken


# -- finding the window and following the run --------------------------------

def main_window(prefix, pid=None, timeout=RUN_BOUND_S):
    """setup's visible main window (the dialog titled "<product> Installer"),
    of the Windows process pid when given."""
    def find():
        for w in list_windows(prefix):
            if w.cls == DIALOG_CLASS and w.title == WINDOW_TITLE and w.visible and (pid is None or w.pid == pid):
                return w
        return None
    return wait_for(find, timeout=timeout, step=0.3)


def window_gone(prefix, window, timeout=RUN_BOUND_S):
    return wait_for(lambda: all(w.hwnd != window.hwnd for w in list_windows(prefix)), timeout=timeout, step=0.5)


def click_to_end(prefix, window, proc, x, y, exit_code=0):
    """A click at client (x, y) that ends the run: the window goes and the
    process exits with exit_code (0 succeeded, 1 failed, 2 cancelled)."""
    click_at(prefix, window, x, y)
    assert window_gone(prefix, window, timeout=RUN_BOUND_S)
    assert wait_exit(proc, timeout=RUN_BOUND_S) == exit_code


def make_slow_tree(root, files=6000):
    """Thousands of small files (1,500 random bytes each): a package of them
    takes its package step seconds under Wine, so that the installing and
    uninstalling pages can be caught while they run."""
    root = Path(root)
    rng = random.Random(20261212)
    for i in range(files):
        folder = root / f"data{i % 60:02d}"
        folder.mkdir(parents=True, exist_ok=True)
        (folder / f"item{i:04d}.dat").write_bytes(rng.randbytes(1500))
    return root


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


# -- the pages of this product ---------------------------------------------------
# Client coordinates of the 622 x 405 window; the skin's pictures are those
# of resources/make_skin.py, drawn into <build>/skin.

SKIN_DIR = BUILD_DIR / "skin"


@functools.lru_cache(maxsize=None)
def skin_bitmap(bitmap_id):
    return Shot.from_bmp((SKIN_DIR / f"skin_{bitmap_id}.bmp").read_bytes())


def skin_colorref(bitmap_id, x, y):
    """The COLORREF of pixel (x, y) of a skin bitmap as the build drew it:
    what a page shows where that bitmap lies and nothing covers it."""
    r, g, b = skin_bitmap(bitmap_id).pixel(x, y)
    return r | g << 8 | b << 16


ORANGE = 0x048FF1          # the product's colour: pictures, logo, install button
WHITE = 0xFFFFFF           # the secondary colours' texts; the product's mark
NEAR_WHITE = 0xFEFEFE      # the mark of the installing page's picture: drawn, not see-through
BAND = 0xFDFBF7            # bottom band of the install pages
BUTTON_FACE = 0xC7EDFF     # the install button's background
START_TEXT = 0xBF5300      # the finished page's start button text
START_TEXT_HOVER = 0x9300DF  # ... under the pointer (where the install click left it)
WELCOME_X = 0xF2D0D9       # the close button's cross (welcome page), rgb(217, 208, 242)
FINISHED_X = 0xFBECF0      # the close button's cross (finished page), rgb(240, 236, 251)
# The installing page around the product picture: white in the start frame,
# then the grey rings spreading from the reveal centre; within 20 of
# 0xEBEBEB is either (0xD7 to 0xFF).
WHITE_OR_RINGS = 0xEBEBEB
WHITE_OR_RINGS_TOLERANCE = 20
# The rings where they cover the product picture's top left corner (320
# pixels from the reveal centre): greys of 0xE6 to 0xF4 at any frame pace
# (setup/Ripple.cpp's model), within 10 of 0xECECEC.  Pure white, what a
# square of the picture's see-through white would show, is 19 away.
RINGS_AT_CORNER = 0xECECEC
RINGS_AT_CORNER_TOLERANCE = 10
QUESTION = 0x8CA623        # question of the uninstall page
KEEP_LABEL = 0x6A7C22      # label of the keep-configuration box
BAR_EMPTY = 0xE3E3E3       # the uninstall progress bar before it fills
PICTURE_DISC = 0xC9E7FD    # the disc behind the uninstall picture
OPTIONS_AREA = 0xFFFEFC      # the opened options panel

INSTALL_BUTTON = (191, 354, 431, 394)
INSTALL_BUTTON_INSIDE = (194, 357, 428, 391)   # inside its 2-pixel border
START_BUTTON = (91, 354, 531, 394)             # the same button on the finished page
# The status line's text is white over the welcome background, which has no
# white there: pure white pixels are its text and nothing else.
STATUS_LINE_TEXT = (3, 311, 619, 338)
VERSION_LABEL = (13, 39, 413, 59)              # hidden for this product; white when shown
PERCENT_TEXT = (261, 325, 361, 385)
UNINSTALL_BUTTON_FACE = (404, 360)
FINISH_BUTTON_FACE = (514, 360)
# Corners of the product picture's 255 x 255 bitmap at (184, 52): where a
# picture drawn on its own square would show that square.
PICTURE_CORNERS = ((190, 58), (434, 302))
# Corners of the logo (168 x 44 at 0, 0) and of the close button (17 x 21
# at 600, 0), away from their drawings: the page's background there too.
LOGO_CORNER, CLOSE_CORNER = (166, 42), (601, 1)
# The logo's text: the product's name in white right of its mark and, for a
# 64-bit package (bitmaps 187 and 188), the orange 64-bit mark below it.
LOGO_NAME = (44, 4, 168, 40)
LOGO_64_MARK = (47, 30)


def no_box_probes(background_id, *places):
    return [Probe(f"no box: bitmap {background_id} shows at {place}", place,
                  skin_colorref(background_id, *place), tolerance=1) for place in places]


# The first probe of each list is the one a capture waits for.
WELCOME = [
    Probe("product picture", (311, 100), ORANGE),
    Probe("mark on the product picture", (317, 179), WHITE),
    Probe("install button border", (192, 374), ORANGE),
    Probe("install button face", (196, 358), BUTTON_FACE),
    Probe("install button text", INSTALL_BUTTON_INSIDE, ORANGE, tolerance=8),
    Probe("bottom band", (20, 400), BAND),
    Probe("welcome background", (450, 20), skin_colorref(191, 450, 20), tolerance=1),
    Probe("logo", (22, 10), ORANGE),
    Probe("the product's name in the logo", LOGO_NAME, WHITE, tolerance=0),
    Probe("no 64-bit mark in the logo of a 32-bit package", LOGO_64_MARK, ORANGE, unlike=True),
    Probe("close button", (608, 10), WELCOME_X),
] + no_box_probes(191, *PICTURE_CORNERS, LOGO_CORNER, CLOSE_CORNER)
WELCOME_64 = [p for p in WELCOME if p.where != LOGO_64_MARK] + [
    Probe("64-bit mark in the logo", LOGO_64_MARK, ORANGE)]
# Just after the start: the product picture on white, its mark drawn in
# near-white (a see-through mark would show the page behind it: pure white
# in the start frame, grey rings later).  The start frame is white by
# design (the first picture is drawn on white; the rings reach the top left
# corner only after about 1.8 s), and the picture's see-through white is
# pure white too: its corners show white whether they are seen through or
# not, so these probes cannot see a square.  They tell the installing page
# (its white, or the rings once they spread) from the welcome page behind;
# the half-way page is the one checked for a square.
INSTALLING_START = [
    Probe("corner of the product picture: the installing page's white or rings", PICTURE_CORNERS[0],
          WHITE_OR_RINGS, tolerance=WHITE_OR_RINGS_TOLERANCE),
    Probe("disc of the product picture", (311, 100), ORANGE),
    Probe("mark of the picture, drawn", (307, 179), NEAR_WHITE, tolerance=0),
    Probe("other corner of the product picture: the installing page's white or rings", PICTURE_CORNERS[1],
          WHITE_OR_RINGS, tolerance=WHITE_OR_RINGS_TOLERANCE),
    Probe("install button hidden", (192, 374), ORANGE, unlike=True),
    Probe("logo hidden", (22, 10), ORANGE, unlike=True),
]
# Half way and at the end (caught by the progress the setup reports): the
# percentage shows in white over the revealed page, the logo and the buttons
# are hidden; half way the top of the picture is still there, on the rings.
# The half-way capture waits, from half way on, until the rings cover the
# picture's top left corner (about 1.8 s after they start spreading): a
# square of its see-through white would show pure white there, and fails.
# An install that is half done sooner is caught when the rings get there:
# the circle grows by at most a pixel a frame, and the frames come at most
# every 10 ms, so it is still far from the top of the picture (255 pixels).
RINGS_OVER_CORNER = Probe("corner of the product picture: the rings, no square", PICTURE_CORNERS[0],
                          RINGS_AT_CORNER, tolerance=RINGS_AT_CORNER_TOLERANCE)
INSTALLING_HALF = [
    Probe("percentage", PERCENT_TEXT, WHITE, tolerance=0),
    Probe("top of the product picture, not yet revealed", (311, 100), ORANGE),
    RINGS_OVER_CORNER,
    Probe("logo hidden", (22, 10), ORANGE, unlike=True),
]
INSTALLING_FULL = [
    Probe("percentage", PERCENT_TEXT, WHITE, tolerance=0),
    Probe("no bottom band yet", (20, 400), BAND, unlike=True),
    Probe("logo hidden", (22, 10), ORANGE, unlike=True),
    Probe("install button hidden", (192, 374), ORANGE, unlike=True),
]
REVEAL_CENTRE = (311, 355)


def reveal_target(progress):
    """The radius the reveal circle grows towards at a progress of 0 to 1000."""
    return (471 - 15) * progress // 1000 + 15


def reveal_radius(shot):
    """The reveal circle's radius on an installing page: along the row of
    its centre, the first pixel from the left that is no grey (the white and
    the rings around the circle are greys, equal in every channel; the
    revealed finished page is violet)."""
    cx, cy = REVEAL_CENTRE
    for x in range(cx + 1):
        rgb = shot.pixel(x, cy)
        if max(rgb) - min(rgb) > 2:
            return cx - x + 1
    return 0


# -- contrast of the texts ----------------------------------------------------------

def contrast_ratio(a, b):
    """WCAG 2 contrast ratio of two (r, g, b) colours, 1 to 21: the same
    measure the skin script checks its drawings with."""
    return make_skin.contrast(a, b)


def text_contrast(shot, rect, colorref, margin=2):
    """How a text of the colour reads in rect: (the lowest contrast ratio
    between the colour and any pixel behind the text, the number of pixels
    of exactly the text's colour).  The page behind is told from the text
    as a person's eye would: the rect's median colour stands for the page;
    pixels nearer to the text's colour than to it are the text, and pixels
    that blend the page's colour with the text's are its anti-aliased
    edges (a thin stroke of a small text may be all edge); they and the
    pixels within margin of them are left out; every other pixel of rect is
    the page behind the text.  Where no text is drawn (a hidden label) the
    ratio is what the text would read at there."""
    text_rgb = colorref_rgb(colorref)
    pixels = list(shot.region(rect))
    page = tuple(sorted(rgb[i] for _, _, rgb in pixels)[len(pixels) // 2] for i in range(3))

    def distance(a, b):
        return sum((p - q) ** 2 for p, q in zip(a, b))
    step = [t - p for t, p in zip(text_rgb, page)]
    step_length = distance(text_rgb, page)

    def blend(rgb):
        """Within 8 of the line from the page's colour to the text's, at
        least a third of the way to the text: lighter or darker shades of the
        page itself stay behind the text."""
        if not step_length:
            return False
        share = sum((c - p) * s for c, p, s in zip(rgb, page, step)) / step_length
        return share >= 1 / 3 and distance(rgb, [p + share * s for p, s in zip(page, step)]) <= 8 ** 2
    ink = {(x, y) for x, y, rgb in pixels if distance(rgb, text_rgb) < distance(rgb, page) or blend(rgb)}
    covered = {(x + dx, y + dy) for x, y in ink for dx in range(-margin, margin + 1)
               for dy in range(-margin, margin + 1)}
    behind = [rgb for x, y, rgb in pixels if (x, y) not in covered]
    assert behind, f"nothing behind the text in {rect}"
    seen = sum(1 for _, _, rgb in pixels if rgb == text_rgb)
    return min(contrast_ratio(text_rgb, rgb) for rgb in behind), seen


class ContrastCheck:
    """A text of the secondary colours that must read in rect: at least
    `least` : 1 against everything behind it (WCAG 2: 4.5 for text, 3 for
    large text); with drawn=True its text must be on the page."""

    def __init__(self, what, rect, colorref, least, drawn=True):
        self.what, self.rect, self.colorref, self.least, self.drawn = what, rect, colorref, least, drawn

    def measure(self, shot):
        return text_contrast(shot, self.rect, self.colorref)

    def failure(self, shot):
        ratio, seen = self.measure(shot)
        if self.drawn and not seen:
            return f"{self.what}: no text of #%02x%02x%02x in {self.rect}" % colorref_rgb(self.colorref)
        if ratio < self.least:
            return f"{self.what}: reads at {ratio:.2f} : 1 in {self.rect}, below {self.least} : 1"
        return None


def contrast_failures(shot, checks):
    return [f for f in (c.failure(shot) for c in checks) if f]


# The white texts of the install pages (the product's secondary colours) over
# the skin's backgrounds: the countdown line (14 px) and the version label
# (12 px, hidden for this product) at 4.5 : 1, the percentage (22 pt) at 3 : 1.
COUNTDOWN_CONTRAST = [
    ContrastCheck("countdown line", STATUS_LINE_TEXT, WHITE, 4.5),
    ContrastCheck("version label over the welcome background", VERSION_LABEL, WHITE, 4.5, drawn=False),
]
PERCENT_CONTRAST = [ContrastCheck("percentage", PERCENT_TEXT, WHITE, 3.0)]
# The small uninstall page's option, which decides whether the user's
# settings are deleted, on the bottom band: 11 pt, so 4.5 : 1.
UNINSTALL_CONTRAST = [ContrastCheck("keep-configuration label", (34, 360, 392, 380), KEEP_LABEL, 4.5)]
FINISHED_CONTRAST = [
    ContrastCheck("version label over the finished background", VERSION_LABEL, WHITE, 4.5, drawn=False),
]


FINISHED = [
    Probe("finished page's close button", (608, 10), FINISHED_X),
    Probe("finished background", (450, 20), skin_colorref(185, 450, 20), tolerance=1),
    Probe("finished logo", (22, 10), ORANGE),
    Probe("the product's name in the finished logo", LOGO_NAME, WHITE, tolerance=0),
    Probe("bottom band", (20, 400), BAND),
    Probe("product picture hidden", (311, 100), ORANGE, unlike=True),
    Probe("start button text", START_BUTTON, (START_TEXT, START_TEXT_HOVER), tolerance=10),
] + no_box_probes(185, LOGO_CORNER, CLOSE_CORNER)
FINISHED_FAILED = [p for p in FINISHED if p.what != "start button text"] + [
    Probe("no start button", START_BUTTON, (START_TEXT, START_TEXT_HOVER), tolerance=40, unlike=True)]
# The options panel open (175 pixels taller): its area, the browse button.
OPTIONS_OPEN = [
    Probe("options area", (600, 500), OPTIONS_AREA, tolerance=1),
    Probe("browse button", (552, 460), ORANGE),
    Probe("product picture", (311, 100), ORANGE),
    Probe("no countdown line", STATUS_LINE_TEXT, WHITE, tolerance=0, unlike=True),
]
UNINSTALL_START = [
    Probe("uninstall picture", (311, 100), PICTURE_DISC),
    Probe("bin of the picture", (305, 200), ORANGE),
    Probe("uninstall button", UNINSTALL_BUTTON_FACE, ORANGE),
    Probe("cancel button", FINISH_BUTTON_FACE, ORANGE),
    Probe("keep-configuration box, checked", (14, 366), ORANGE),
    Probe("keep-configuration label", (34, 360, 392, 380), KEEP_LABEL, tolerance=10),
    Probe("question", (20, 38, 582, 70), QUESTION, tolerance=10),
]
# The bar's track is its 219-pixel bitmap from x = 10: its right end shows
# the empty colour until the bar fills at the end of the work.
UNINSTALL_RUNNING = [
    Probe("progress bar", (225, 383), BAR_EMPTY),
    Probe("uninstall button hidden", UNINSTALL_BUTTON_FACE, ORANGE, unlike=True),
    Probe("cancel button hidden", FINISH_BUTTON_FACE, ORANGE, unlike=True),
    Probe("status text", (10, 348, 392, 378), KEEP_LABEL, tolerance=10),
    Probe("uninstall picture", (311, 100), PICTURE_DISC),
]
UNINSTALL_DONE = [
    Probe("finish button", FINISH_BUTTON_FACE, ORANGE),
    Probe("progress bar hidden", (100, 383), BAND),
    Probe("uninstall button hidden", UNINSTALL_BUTTON_FACE, BAND),
    Probe("closing words", (20, 38, 582, 70), QUESTION, tolerance=10),
]
PAGES = {
    "welcome": WELCOME, "installing-start": INSTALLING_START, "installing-half": INSTALLING_HALF,
    "installing-full": INSTALLING_FULL, "finished": FINISHED, "finished-failed": FINISHED_FAILED,
    "options-open": OPTIONS_OPEN, "uninstall-start": UNINSTALL_START, "uninstall-running": UNINSTALL_RUNNING,
    "uninstall-done": UNINSTALL_DONE,
}
