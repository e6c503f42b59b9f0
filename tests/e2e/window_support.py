"""Helpers of the main-window tests: the window as a person sees it.

window_probe.exe captures the window's client area from the screen (BMP),
reads pixels and posts clicks at client coordinates; this module turns the
captures into `Shot`s that tests probe pixel by pixel and keeps each one as a
PNG below <build>/screenshots/<test>/<page>.png (build artefacts to look at).

Colours are written as the painters use them, COLORREF 0x00BBGGRR, and
compared per channel with a tolerance.
"""
import random
import re
import struct
import tempfile
import zlib
from pathlib import Path

from conftest import BUILD_DIR, wait_for
from entry_support import WINDOW_TITLE, list_windows, probe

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
# of resources/make_skin.py.

ORANGE = 0x048FF1          # the product's colour: pictures, logo, install button
WHITE = 0xFFFFFF
PAGE = 0xFCFEFF            # the pages' own white, rgb(255, 254, 252)
BAND = 0xFDFBF7            # bottom band of the install pages
BUTTON_FACE = 0xC7EDFF     # the install button's background
START_TEXT = 0xBF5300      # the finished page's start button text
START_TEXT_HOVER = 0x9300DF  # ... under the pointer (where the install click left it)
GREY_X = 0x9A9A9A          # the close button's cross (welcome page)
DARK_X = 0x5A5A5A          # the close button's cross (finished page)
QUESTION = 0x8CA623        # question of the uninstall page
KEEP_LABEL = 0xBAD93C      # label of the keep-configuration box
BAR_EMPTY = 0xE3E3E3       # the uninstall progress bar before it fills
PICTURE_DISC = 0xC9E7FD    # the disc behind the uninstall picture
OPTIONS_AREA = 0xFFFEFC      # the opened options panel


def gradient_colorref(top_rgb, y, bottom_rgb=(0xFF, 0xFE, 0xFC), rows=60):
    """Row y of the backgrounds' top gradient (rows 0 to 59) as a COLORREF."""
    t = min(y, rows - 1) / (rows - 1)
    r, g, b = (int(round(a + (z - a) * t)) for a, z in zip(top_rgb, bottom_rgb))
    return r | g << 8 | b << 16


def welcome_top(y):
    return gradient_colorref((0xFF, 0xF1, 0xDE), y)


def finished_top(y):
    return gradient_colorref((0xFD, 0xE7, 0xC9), y)


INSTALL_BUTTON = (191, 354, 431, 394)
INSTALL_BUTTON_INSIDE = (194, 357, 428, 391)   # inside its 2-pixel border
START_BUTTON = (91, 354, 531, 394)             # the same button on the finished page
# The status line's text is white over the page's own white (255, 254, 252):
# there, pure white pixels are its text and nothing else.
STATUS_LINE_TEXT = (3, 311, 619, 338)
PERCENT_TEXT = (261, 325, 361, 385)
UNINSTALL_BUTTON_FACE = (404, 360)
FINISH_BUTTON_FACE = (514, 360)

# The first probe of each list is the one a capture waits for.
WELCOME = [
    Probe("product picture", (311, 100), ORANGE),
    Probe("mark on the product picture", (317, 179), WHITE),
    Probe("install button border", (192, 374), ORANGE),
    Probe("install button face", (196, 358), BUTTON_FACE),
    Probe("install button text", INSTALL_BUTTON_INSIDE, ORANGE, tolerance=8),
    Probe("bottom band", (20, 400), BAND),
    Probe("welcome background", (450, 20), welcome_top(20)),
    Probe("logo", (22, 10), ORANGE),
    Probe("close button", (608, 10), GREY_X),
]
# Just after the start: the white product picture on white, the picture's
# mark not yet inside the circle that reveals the finished background.
INSTALLING_START = [
    Probe("corner of the white product picture", (190, 58), ORANGE),
    Probe("mark of the picture, not yet revealed", (307, 179), ORANGE),
    Probe("install button hidden", (192, 374), ORANGE, unlike=True),
    Probe("logo hidden", (22, 10), ORANGE, unlike=True),
]
# Half way: the reveal circle has passed (311, 130) but not yet the
# picture's corner; the percentage shows in white over the revealed page.
INSTALLING_HALF = [
    Probe("reveal circle past the middle", (311, 130), PAGE, tolerance=1),
    Probe("corner of the product picture", (190, 58), ORANGE),
    Probe("percentage", PERCENT_TEXT, WHITE, tolerance=0),
]
# At the end: the circle has grown to 441 pixels (progress 935 of 1000 or
# more), near the top-left corner, and the picture is gone.
INSTALLING_FULL = [
    Probe("reveal circle near the corner", (11, 33), finished_top(33), tolerance=2),
    Probe("product picture gone", (190, 58), ORANGE, unlike=True),
    Probe("percentage", PERCENT_TEXT, WHITE, tolerance=0),
    Probe("no bottom band yet", (20, 400), PAGE, tolerance=1),
]
FINISHED = [
    Probe("finished page's close button", (608, 10), DARK_X),
    Probe("finished background", (450, 20), finished_top(20)),
    Probe("finished logo", (22, 10), ORANGE),
    Probe("bottom band", (20, 400), BAND),
    Probe("product picture hidden", (311, 100), ORANGE, unlike=True),
    Probe("start button text", START_BUTTON, (START_TEXT, START_TEXT_HOVER), tolerance=10),
]
FINISHED_FAILED = FINISHED[:-1] + [Probe("no start button", START_BUTTON, (START_TEXT, START_TEXT_HOVER),
                                         tolerance=40, unlike=True)]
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
UNINSTALL_RUNNING = [
    Probe("progress bar", (100, 383), BAR_EMPTY),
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
