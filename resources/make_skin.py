#!/usr/bin/python3
"""Draws the skin bitmaps of setup.exe and the resource script that lists them.

    make_skin.py <output folder> <product configuration source>

Writes one BMP file per skin bitmap ("skin_<id>.bmp", 24 bits per pixel, 32
for the browse button) and "skin_bitmaps.rc" with a BITMAP line for each.
The artwork is flat shapes in the product's colours, drawn with signed
distance functions so that curved edges come out smooth.  The logos carry
the product's name (and, in 187 and 188, the 64-bit mark) as text: the name
is read from the product configuration (setup/ProductConfig.cpp, the one
place that holds it) and drawn with Debian's DejaVu fonts through the Python
imaging library (packages fonts-dejavu-core and python3-pil, which
scripts/setup-machine.sh installs).  Before writing anything the script
checks its drawings against what the pages draw over them (check below) and
fails the build when a text would not read.

What the window fixes and the drawings follow:
- the install pages draw their texts in the product's secondary colours,
  white: the countdown line over the welcome background 191 (3, 311 to
  619, 338), the version label over 191 and 185 (13, 39 to 413, 59) and the
  installing page's percentage over 185 around the reveal centre (261, 325
  to 361, 385).  So both backgrounds are a deep violet on which white reads
  (checked below, WCAG ratios); the painters lay the light bottom band
  (0xFDFBF7, from y 338) over them, where the install button and the
  finished page's start text sit in the window's own colours;
- pictures are copied as rectangles onto a background: the product picture
  190 at (184, 52) over 191, the logos at (0, 0) and the window buttons at
  (600, 0) and (580, 0) over 191 (138, 187, 140 to 147) or 185 (139, 188,
  148 to 151), the uninstall picture 154 at (140, 70) over 191.  Each is
  drawn on its own piece of that background, so no box shows around it;
- the start and ripple frames of the installing page copy 132 over white
  with grey rings, pure white being see-through: 132 is the product picture
  on pure white, its own white parts a near-white that is drawn;
- the finish frame fills the page with 0x42237E and copies 133 with that
  value see-through: 133 is the product picture on that colour.
"""
import math
import os
import re
import struct
import sys

try:
    from PIL import Image, ImageDraw, ImageFont
except ImportError:
    sys.exit("make_skin.py: the Python imaging library is missing (Debian package python3-pil; "
             "scripts/setup-machine.sh installs it)")

FONT_DIR = "/usr/share/fonts/truetype/dejavu"   # Debian's fonts-dejavu-core
NAME_FONT = os.path.join(FONT_DIR, "DejaVuSans-Bold.ttf")

# Colours as (r, g, b).
ORANGE = (0xF1, 0x8F, 0x04)          # the product's colour (COLORREF 0x048FF1)
ORANGE_LIGHT = (0xFF, 0xB0, 0x40)
ORANGE_DARK = (0xC8, 0x72, 0x00)
BLUE = (0x4A, 0x47, 0xB5)            # title band of the message boxes (0xB5474A)
BLUE_LIGHT = (0x6A, 0x67, 0xD0)
BLUE_DARK = (0x36, 0x33, 0x8F)
WHITE = (0xFF, 0xFF, 0xFF)
NEAR_WHITE = (0xFE, 0xFE, 0xFE)      # white that the ripple frames do not see through
PAGE = (0xFF, 0xFE, 0xFC)
BODY = (0xF2, 0xF3, 0xF5)            # body of the uninstall box (0xF5F3F2)
UNINSTALL_PAGE = (0xF7, 0xF8, 0xFA)  # uninstall page (0xFAF8F7)
BUTTON_BAND = (0xF7, 0xFB, 0xFD)     # button band of the message box (0xFDFBF7)
GREY_LINE = (0xE3, 0xE3, 0xE3)
GREY = (0x9A, 0x9A, 0x9A)
GREY_LIGHT = (0xD7, 0xD7, 0xD7)
# The install pages' backgrounds: a violet that darkens towards the top,
# around the finish frame's colour (0x42237E as a pixel value,
# blue 0x7E, green 0x23, red 0x42).
FINISH_KEY = (0x42, 0x23, 0x7E)
VIOLET_TOP = (0x26, 0x13, 0x54)
VIOLET_BOTTOM = (0x4C, 0x29, 0x8E)
GLOW = (0x7A, 0x4E, 0xC8)            # halo behind the product picture (191)
RIPPLE = (0x86, 0x5C, 0xD2)          # soft rings of the finished page (185)
LIGHT_INK = (0xD9, 0xD0, 0xF2)       # window buttons at rest, over the violet
FINISHED_INK = (0xF0, 0xEC, 0xFB)    # ... on the finished page, a shade lighter
PICTURE_DISC = (0xFD, 0xE7, 0xC9)    # disc behind the uninstall picture

W, H = 622, 405                      # the install window
SPRITE = (184, 52)                   # top-left of the product picture
REVEAL_CENTRE = (311, 355)           # centre of the reveal circle
CLOSE_AT, MINIMIZE_AT = (600, 0), (580, 0)
UNINSTALL_PICTURE_AT = (140, 70)

# Where the pages draw texts over the backgrounds (left, top, right,
# bottom), in which colour, and the WCAG contrast ratio they must reach
# against every pixel there: the white texts of the secondary colours, and
# the small uninstall page's question (0x8CA623), which is painted on 191.
COUNTDOWN_LINE = (3, 311, 619, 338)
VERSION_LABEL = (13, 39, 413, 59)
PERCENTAGE = (261, 325, 361, 385)
QUESTION = (20, 38, 582, 70)
QUESTION_TEXT = (0x23, 0xA6, 0x8C)
CONTRAST_RULES = [
    (191, "countdown line", COUNTDOWN_LINE, WHITE, 4.5),
    (191, "version label", VERSION_LABEL, WHITE, 4.5),
    (185, "version label", VERSION_LABEL, WHITE, 4.5),
    (185, "percentage", PERCENTAGE, WHITE, 3.0),
    (191, "uninstall question", QUESTION, QUESTION_TEXT, 4.5),
]


class Canvas:
    def __init__(self, width, height, background, bits=24):
        self.width, self.height, self.bits = width, height, bits
        self.pixels = [list(background) for _ in range(width * height)]

    def pixel(self, x, y):
        return tuple(max(0, min(255, int(round(v)))) for v in self.pixels[y * self.width + x])

    def crop(self, x0, y0, width, height, bits=24):
        """A new canvas holding this one's pixels from (x0, y0)."""
        c = Canvas(width, height, WHITE, bits)
        for y in range(height):
            for x in range(width):
                c.pixels[y * width + x] = list(self.pixels[(y0 + y) * self.width + x0 + x])
        return c

    def paint(self, sdf, colour, box=None, alpha=1.0):
        """Blends colour where the signed distance sdf(x, y) is negative,
        with a one-pixel soft edge; box limits the pixels visited."""
        x0, y0, x1, y1 = box or (0, 0, self.width, self.height)
        x0, y0 = max(0, int(x0) - 1), max(0, int(y0) - 1)
        x1, y1 = min(self.width, int(math.ceil(x1)) + 1), min(self.height, int(math.ceil(y1)) + 1)
        for y in range(y0, y1):
            row = y * self.width
            for x in range(x0, x1):
                cover = 0.5 - sdf(x + 0.5, y + 0.5)
                if cover <= 0:
                    continue
                a = alpha * (1.0 if cover >= 1 else cover)
                p = self.pixels[row + x]
                for i in range(3):
                    p[i] = p[i] * (1 - a) + colour[i] * a

    def text(self, x, top, text, font, colour):
        """Draws text whose ink starts at x and whose tallest ink starts at
        row top (anti-aliased by the imaging library)."""
        left, ink_top, _, _ = font.getbbox(text)
        mask = Image.new("L", (self.width, self.height), 0)
        ImageDraw.Draw(mask).text((x - left, top - ink_top), text, font=font, fill=255)
        for i, a in enumerate(mask.getdata()):
            if a:
                p = self.pixels[i]
                for k in range(3):
                    p[k] = p[k] * (1 - a / 255) + colour[k] * a / 255

    def bmp(self):
        bpp = self.bits // 8
        stride = (self.width * bpp + 3) & ~3
        rows = []
        for y in range(self.height - 1, -1, -1):   # bottom-up
            row = bytearray()
            for x in range(self.width):
                r, g, b = (max(0, min(255, int(round(v)))) for v in self.pixels[y * self.width + x])
                row += bytes((b, g, r)) + (b"\xff" if bpp == 4 else b"")
            row += b"\0" * (stride - len(row))
            rows.append(bytes(row))
        data = b"".join(rows)
        info = struct.pack("<IiiHHIIiiII", 40, self.width, self.height, 1, self.bits, 0,
                           len(data), 2835, 2835, 0, 0)
        header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
        return header + info + data


# Signed distance functions (negative inside).
def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def ring(cx, cy, r, w):
    return lambda x, y: abs(math.hypot(x - cx, y - cy) - r) - w / 2


def rounded_box(x0, y0, x1, y1, r):
    cx, cy, hx, hy = (x0 + x1) / 2, (y0 + y1) / 2, (x1 - x0) / 2 - r, (y1 - y0) / 2 - r

    def sdf(x, y):
        dx, dy = abs(x - cx) - hx, abs(y - cy) - hy
        return math.hypot(max(dx, 0), max(dy, 0)) + min(max(dx, dy), 0) - r
    return sdf


def segment(ax, ay, bx, by, w):
    def sdf(x, y):
        px, py, vx, vy = x - ax, y - ay, bx - ax, by - ay
        t = max(0.0, min(1.0, (px * vx + py * vy) / (vx * vx + vy * vy)))
        return math.hypot(px - vx * t, py - vy * t) - w / 2
    return sdf


def polygon(points):
    """Convex polygon, points in clockwise order on screen."""
    edges = []
    for (ax, ay), (bx, by) in zip(points, points[1:] + points[:1]):
        nx, ny = by - ay, ax - bx
        n = math.hypot(nx, ny)
        edges.append((ax, ay, nx / n, ny / n))
    return lambda x, y: max((x - ax) * nx + (y - ay) * ny for ax, ay, nx, ny in edges)


def bounds(points):
    xs, ys = [p[0] for p in points], [p[1] for p in points]
    return (min(xs), min(ys), max(xs), max(ys))


def mix(a, b, t):
    return [a[i] + (b[i] - a[i]) * t for i in range(3)]


def smoothstep(edge0, edge1, x):
    t = max(0.0, min(1.0, (x - edge0) / (edge1 - edge0)))
    return t * t * (3 - 2 * t)


# -- the install pages' backgrounds ---------------------------------------------

def violet_page(decorate):
    """W x H of the violet that darkens towards the top, each pixel passed
    through decorate(x, y, colour)."""
    c = Canvas(W, H, VIOLET_TOP)
    for y in range(H):
        base = mix(VIOLET_TOP, VIOLET_BOTTOM, y / (H - 1))
        for x in range(W):
            c.pixels[y * W + x] = decorate(x, y, base)
    return c


def welcome_background():
    """191: the violet with a soft halo behind the product picture, rising
    from below: the top stays dark, under the version label and under the
    uninstall page's question (0x8CA623, at 20, 38 to 582, 70)."""
    cx, cy = SPRITE[0] + 127.5, SPRITE[1] + 127.5

    def decorate(x, y, base):
        d = math.hypot(x + 0.5 - cx, y + 0.5 - cy)
        return mix(base, GLOW, 0.55 * (1 - smoothstep(0, 250, d)) * smoothstep(30, 160, y))
    return violet_page(decorate)


def finished_background():
    """185: the violet with soft rings around the reveal centre, as if the
    installing page's ripples had come to rest; calm under the percentage
    and away from the top corners, where the buttons of 191 also sit."""
    cx, cy = REVEAL_CENTRE

    def decorate(x, y, base):
        d = math.hypot(x - cx, y - cy)
        wave = 0.5 - 0.5 * math.cos(2 * math.pi * d / 64)
        return mix(base, RIPPLE, 0.14 * wave * smoothstep(70, 140, d) * (1 - smoothstep(260, 400, d)))
    return violet_page(decorate)


_PAGES = {}


def page_background(rid):
    """The background 191 or 185, drawn once."""
    if rid not in _PAGES:
        _PAGES[rid] = welcome_background() if rid == 191 else finished_background()
    return _PAGES[rid]


# -- pictures ---------------------------------------------------------------------

# The product mark: a disc with a play triangle.
def product_mark(c, cx, cy, r, disc, mark, ring_only=False):
    if ring_only:
        c.paint(ring(cx, cy, r - r * 0.06, r * 0.12), disc, (cx - r, cy - r, cx + r, cy + r))
    else:
        c.paint(circle(cx, cy, r), disc, (cx - r, cy - r, cx + r, cy + r))
    tri = [(cx - r * 0.28, cy - r * 0.42), (cx + r * 0.46, cy), (cx - r * 0.28, cy + r * 0.42)]
    c.paint(polygon(tri), mark, bounds(tri))


def draw_product(c, disc, mark, ring_only=False):
    size = c.width
    product_mark(c, size / 2, size / 2, size / 2 - 8, disc, mark, ring_only)
    return c


def product(disc, mark, background):
    """255 x 255 product picture on a plain colour."""
    return draw_product(Canvas(255, 255, background), disc, mark)


def product_on_welcome(disc, mark, ring_only=False):
    """255 x 255 product picture on its piece of the welcome background."""
    return draw_product(page_background(191).crop(*SPRITE, 255, 255), disc, mark, ring_only)


def fitted_font(path, text, largest, smallest, width):
    """The largest size from largest down to smallest at which text fits in
    width pixels; the build fails when it fits at none (a name cut off
    would not tell what is being installed)."""
    for size in range(largest, smallest - 1, -1):
        font = ImageFont.truetype(path, size)
        left, _, right, _ = font.getbbox(text)
        if right - left <= width:
            return font
    sys.exit(f"make_skin.py: \"{text}\" does not fit the logo's {width} pixels even at {smallest} px")


def logo(page, name, badge):
    """168 x 44 at the window's top-left over background page (191 or 185):
    the product mark and the product's name; with badge, its 64-bit mark
    below the name.  The text stays above the version label (row 39)."""
    c = page_background(page).crop(0, 0, 168, 44)
    product_mark(c, 22, 22, 16, ORANGE, WHITE)
    x = 45
    font = fitted_font(NAME_FONT, name, 15, 11, c.width - x - 3)
    _, top, _, bottom = font.getbbox(name)
    if not badge:
        c.text(x, 22 - (bottom - top) // 2, name, font, WHITE)
        return c
    c.text(x, 6, name, font, WHITE)
    mark = "64-bit"
    small = ImageFont.truetype(NAME_FONT, 10)
    left, top, right, bottom = small.getbbox(mark)
    box = (x, 23, x + (right - left) + 10, 37)
    c.paint(rounded_box(*box, 4), ORANGE, box)
    c.text(x + 5, 30 - (bottom - top) // 2, mark, small, VIOLET_TOP)
    return c


def window_button(kind, page, ink):
    """17 x 21 close or minimize button on its place of background page."""
    at = CLOSE_AT if kind == "close" else MINIMIZE_AT
    c = page_background(page).crop(*at, 17, 21)
    if kind == "close":
        c.paint(segment(4.5, 6.5, 12.5, 14.5, 1.6), ink, (3, 5, 14, 16))
        c.paint(segment(12.5, 6.5, 4.5, 14.5, 1.6), ink, (3, 5, 14, 16))
    else:
        c.paint(segment(4.5, 11, 12.5, 11, 1.6), ink, (3, 9, 14, 13))
    return c


def push_button(face, edge, background):
    c = Canvas(100, 32, background)
    c.paint(rounded_box(0, 0, 100, 32, 4), edge, (0, 0, 100, 32))
    c.paint(rounded_box(1, 1, 99, 31, 3), face, (1, 1, 99, 31))
    return c


def check_box(checked, edge, face):
    c = Canvas(14, 14, BODY)
    c.paint(rounded_box(0, 0, 14, 14, 2), edge, (0, 0, 14, 14))
    c.paint(rounded_box(1, 1, 13, 13, 1.5), face, (1, 1, 13, 13))
    if checked:
        c.paint(segment(3.5, 7, 6, 9.8, 1.6), WHITE, (2, 5, 8, 12))
        c.paint(segment(6, 9.8, 10.8, 4.2, 1.6), WHITE, (4, 3, 12, 12))
    return c


def arrow(up, ink):
    c = Canvas(13, 7, PAGE)
    pts = [(1.5, 6), (6.5, 1), (11.5, 6)] if up else [(1.5, 1), (6.5, 6), (11.5, 1)]
    c.paint(segment(*pts[0], *pts[1], 1.6), ink, (0, 0, 13, 7))
    c.paint(segment(*pts[1], *pts[2], 1.6), ink, (0, 0, 13, 7))
    return c


def browse_button(face):
    c = Canvas(26, 26, WHITE, bits=32)
    c.paint(rounded_box(0, 0, 26, 26, 4), face, (0, 0, 26, 26))
    c.paint(rounded_box(6, 8, 20, 19, 1.5), WHITE, (6, 8, 20, 19))
    c.paint(rounded_box(6, 6.5, 12, 10, 1.2), WHITE, (6, 6, 12, 10))
    return c


def bar(colour):
    c = Canvas(219, 10, WHITE)
    c.paint(rounded_box(0, 0, 219, 10, 5), colour, (0, 0, 219, 10))
    return c


def info_icon(size):
    c = Canvas(size, size, WHITE)
    r = size / 2 - 1
    c.paint(circle(size / 2, size / 2, r), BLUE, (0, 0, size, size))
    c.paint(circle(size / 2, size * 0.29, size * 0.075), WHITE, (0, 0, size, size))
    c.paint(rounded_box(size * 0.43, size * 0.41, size * 0.57, size * 0.77, size * 0.05), WHITE, (0, 0, size, size))
    return c


def uninstall_picture():
    """342 x 228 at (140, 70) of the small uninstall page, which is painted
    on the welcome background."""
    c = page_background(191).crop(*UNINSTALL_PICTURE_AT, 342, 228)
    c.paint(circle(171, 110, 92), PICTURE_DISC, (79, 18, 263, 202))
    lid = (126, 62, 216, 74)
    c.paint(rounded_box(*lid, 4), ORANGE_DARK, lid)
    c.paint(rounded_box(157, 50, 185, 66, 5), ORANGE_DARK, (157, 50, 185, 66))
    body = [(134, 80), (208, 80), (200, 168), (142, 168)]
    c.paint(polygon(body), ORANGE, bounds(body))
    for x in (156, 171, 186):
        c.paint(segment(x, 94, x, 154, 5), WHITE, (x - 4, 90, x + 4, 158))
    return c


def line():
    return Canvas(622, 1, GREY_LINE)


def dot():
    c = Canvas(9, 9, WHITE)
    c.paint(circle(4.5, 4.5, 4), ORANGE, (0, 0, 9, 9))
    return c


def skin(name):
    """id: drawing, for the product called name.  Ids that the skin does not
    have are absent on purpose."""
    return {
        132: lambda: product(ORANGE, NEAR_WHITE, WHITE),
        133: lambda: product(ORANGE, WHITE, FINISH_KEY),
        135: line,
        138: lambda: logo(191, name, False),
        139: lambda: logo(185, name, False),
        140: lambda: window_button("close", 191, LIGHT_INK),
        142: lambda: window_button("close", 191, WHITE),
        143: lambda: window_button("close", 191, ORANGE_LIGHT),
        144: lambda: window_button("minimize", 191, LIGHT_INK),
        146: lambda: window_button("minimize", 191, WHITE),
        147: lambda: window_button("minimize", 191, ORANGE_LIGHT),
        148: lambda: window_button("close", 185, FINISHED_INK),
        149: lambda: window_button("minimize", 185, FINISHED_INK),
        150: lambda: window_button("minimize", 185, WHITE),
        151: lambda: window_button("minimize", 185, ORANGE_LIGHT),
        153: line,
        154: uninstall_picture,
        155: lambda: bar(ORANGE),
        156: lambda: bar(GREY_LINE),
        157: lambda: check_box(False, GREY, WHITE),
        158: lambda: check_box(False, ORANGE, WHITE),
        159: lambda: check_box(True, ORANGE, ORANGE),
        160: lambda: check_box(True, ORANGE_DARK, ORANGE_LIGHT),
        161: lambda: push_button(ORANGE, ORANGE_DARK, UNINSTALL_PAGE),
        162: lambda: push_button(ORANGE_LIGHT, ORANGE, UNINSTALL_PAGE),
        163: lambda: push_button(ORANGE_DARK, ORANGE_DARK, UNINSTALL_PAGE),
        165: lambda: arrow(False, GREY),
        166: lambda: arrow(False, ORANGE),
        167: lambda: arrow(True, GREY),
        168: lambda: arrow(True, ORANGE),
        169: lambda: browse_button(ORANGE_DARK),
        170: lambda: browse_button(ORANGE_LIGHT),
        171: lambda: browse_button(ORANGE),
        174: lambda: push_button(BLUE_LIGHT, BLUE, BUTTON_BAND),
        175: lambda: info_icon(30),
        176: lambda: push_button(BLUE, BLUE_DARK, BUTTON_BAND),
        177: lambda: push_button(BLUE_DARK, BLUE_DARK, BUTTON_BAND),
        178: lambda: window_button_on(BLUE_LIGHT, WHITE),
        179: lambda: window_button_on(BLUE, WHITE),
        180: lambda: window_button_on(BLUE_DARK, WHITE),
        # The failure page (which no flow shows) paints its picture on white.
        182: lambda: product(GREY_LIGHT, WHITE, WHITE),
        183: lambda: product_on_welcome(ORANGE, ORANGE, ring_only=True),
        184: dot,
        185: lambda: page_background(185),
        187: lambda: logo(191, name, True),
        188: lambda: logo(185, name, True),
        190: lambda: product_on_welcome(ORANGE, WHITE),
        191: lambda: page_background(191),
        192: lambda: info_icon(52),
    }


def window_button_on(background, ink):
    """17 x 21 close button of the message boxes, on their blue title band."""
    c = Canvas(17, 21, background)
    c.paint(segment(4.5, 6.5, 12.5, 14.5, 1.6), ink, (3, 5, 14, 16))
    c.paint(segment(12.5, 6.5, 4.5, 14.5, 1.6), ink, (3, 5, 14, 16))
    return c


# -- the product's name ------------------------------------------------------------

def product_name(config_source):
    """The string literal that the product configuration's GetProductName
    returns: the one definition of it that returns a literal (the base
    classes leave it abstract)."""
    with open(config_source, encoding="utf-8") as f:
        text = f.read()
    names = re.findall(r'\b\w+::GetProductName\(\)\s*const\s*\{\s*return\s*"([^"\\]*)"\s*;\s*\}', text)
    if len(names) != 1 or not names[0]:
        sys.exit(f"make_skin.py: found {len(names)} GetProductName definitions returning a string "
                 f"literal in {config_source}, expected one")
    return names[0]


# -- checks of the drawings against what the pages draw over them -----------------

def luminance(rgb):
    """WCAG relative luminance of an sRGB colour."""
    def channel(v):
        v /= 255
        return v / 12.92 if v <= 0.04045 else ((v + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(v) for v in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def check(drawings):
    """Fails the build when a drawing breaks what the pages need of it."""
    problems = []
    for rid, what, (left, top, right, bottom), colour, least in CONTRAST_RULES:
        c = drawings[rid]
        worst = min(contrast(colour, c.pixel(x, y)) for y in range(top, bottom) for x in range(left, right))
        if worst < least:
            problems.append(f"{rid}: the {what} reads at {worst:.2f} : 1, below {least} : 1")
    # The buttons of 191 (140 to 147) also show over 185 on the finished page.
    for x0, _ in (CLOSE_AT, MINIMIZE_AT):
        for y in range(21):
            for x in range(x0, x0 + 17):
                if drawings[191].pixel(x, y) != drawings[185].pixel(x, y):
                    problems.append(f"191 and 185 differ at ({x}, {y}), under the window buttons")
                    break
    white = drawings[132]
    if white.pixel(0, 0) != WHITE or white.pixel(254, 254) != WHITE:
        problems.append("132: the corners are not see-through white")
    if any(white.pixel(x, y) == WHITE for y in range(255) for x in range(255)
           if math.hypot(x + 0.5 - 127.5, y + 0.5 - 127.5) < 119.5 - 1):
        problems.append("132: the disc has see-through white pixels")
    if drawings[133].pixel(0, 0) != FINISH_KEY:
        problems.append("133: the corners are not the finish frame's colour")
    if problems:
        sys.exit("make_skin.py:\n  " + "\n  ".join(problems))


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    out, config_source = sys.argv[1], sys.argv[2]
    if not os.path.exists(NAME_FONT):
        sys.exit(f"make_skin.py: {NAME_FONT} is missing (Debian package fonts-dejavu-core; "
                 "scripts/setup-machine.sh installs it)")
    drawings = {rid: draw() for rid, draw in skin(product_name(config_source)).items()}
    check(drawings)
    os.makedirs(out, exist_ok=True)
    lines = ["// Skin bitmaps, written by resources/make_skin.py.\n"]
    for rid in sorted(drawings):
        name = f"skin_{rid}.bmp"
        data = drawings[rid].bmp()
        path = os.path.join(out, name)
        # Unchanged files keep their time, so the resources are not rebuilt.
        if not os.path.exists(path) or open(path, "rb").read() != data:
            with open(path, "wb") as f:
                f.write(data)
        lines.append(f'{rid} BITMAP "{name}"\n')
    with open(os.path.join(out, "skin_bitmaps.rc"), "w") as f:
        f.writelines(lines)


if __name__ == "__main__":
    main()
