#!/usr/bin/python3
"""Draws the skin bitmaps of setup.exe and the resource script that lists them.

    make_skin.py <output folder>

Writes one BMP file per skin bitmap ("skin_<id>.bmp", 24 bits per pixel, 32
for the browse button) and "skin_bitmaps.rc" with a BITMAP line for each.
The artwork is flat shapes in the product's colours, drawn with signed
distance functions so that curved edges come out smooth.
"""
import math
import os
import struct
import sys

# Colours as (r, g, b).
ORANGE = (0xF1, 0x8F, 0x04)          # the product's colour (COLORREF 0x048FF1)
ORANGE_LIGHT = (0xFF, 0xB0, 0x40)
ORANGE_DARK = (0xC8, 0x72, 0x00)
BLUE = (0x4A, 0x47, 0xB5)            # title band of the message boxes (0xB5474A)
BLUE_LIGHT = (0x6A, 0x67, 0xD0)
BLUE_DARK = (0x36, 0x33, 0x8F)
WHITE = (0xFF, 0xFF, 0xFF)
PAGE = (0xFF, 0xFE, 0xFC)
BODY = (0xF2, 0xF3, 0xF5)            # body of the uninstall box (0xF5F3F2)
UNINSTALL_PAGE = (0xF7, 0xF8, 0xFA)  # uninstall page (0xFAF8F7)
BUTTON_BAND = (0xF7, 0xFB, 0xFD)     # button band of the message box (0xFDFBF7)
GREY_LINE = (0xE3, 0xE3, 0xE3)
GREY = (0x9A, 0x9A, 0x9A)
GREY_DARK = (0x5A, 0x5A, 0x5A)
GREY_LIGHT = (0xD7, 0xD7, 0xD7)
INK = (0x37, 0x37, 0x37)


class Canvas:
    def __init__(self, width, height, background, bits=24):
        self.width, self.height, self.bits = width, height, bits
        self.pixels = [list(background) for _ in range(width * height)]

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

    def rect(self, x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                self.pixels[y * self.width + x] = list(colour)

    def vgradient(self, top, bottom, y0=0, y1=None):
        y1 = self.height if y1 is None else y1
        for y in range(y0, y1):
            t = (y - y0) / max(1, y1 - y0 - 1)
            c = [top[i] + (bottom[i] - top[i]) * t for i in range(3)]
            for x in range(self.width):
                self.pixels[y * self.width + x] = list(c)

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


# The product mark: a disc with a play triangle.
def product_mark(c, cx, cy, r, disc, mark, ring_only=False):
    if ring_only:
        c.paint(ring(cx, cy, r - r * 0.06, r * 0.12), disc, (cx - r, cy - r, cx + r, cy + r))
    else:
        c.paint(circle(cx, cy, r), disc, (cx - r, cy - r, cx + r, cy + r))
    tri = [(cx - r * 0.28, cy - r * 0.42), (cx + r * 0.46, cy), (cx - r * 0.28, cy + r * 0.42)]
    c.paint(polygon(tri), mark, bounds(tri))


def product(size, disc, mark, background=WHITE, ring_only=False):
    c = Canvas(size, size, background)
    product_mark(c, size / 2, size / 2, size / 2 - 8, disc, mark, ring_only)
    return c


def logo(badge):
    c = Canvas(168, 44, WHITE)
    product_mark(c, 22, 22, 16, ORANGE, WHITE)
    c.paint(rounded_box(46, 12, 130, 21, 3), INK, (46, 12, 130, 21))
    c.paint(rounded_box(46, 26, 104, 32, 3), GREY, (46, 26, 104, 32))
    if badge:
        c.paint(rounded_box(136, 12, 162, 30, 4), ORANGE, (136, 12, 162, 30))
        c.paint(rounded_box(141, 19, 157, 23, 2), WHITE, (141, 19, 157, 23))
    return c


def window_button(kind, background, ink):
    c = Canvas(17, 21, background)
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
    c = Canvas(342, 228, BODY)
    c.paint(circle(171, 110, 92), (0xFD, 0xE7, 0xC9), (79, 18, 263, 202))
    lid = (126, 62, 216, 74)
    c.paint(rounded_box(*lid, 4), ORANGE_DARK, lid)
    c.paint(rounded_box(157, 50, 185, 66, 5), ORANGE_DARK, (157, 50, 185, 66))
    body = [(134, 80), (208, 80), (200, 168), (142, 168)]
    c.paint(polygon(body), ORANGE, bounds(body))
    for x in (156, 171, 186):
        c.paint(segment(x, 94, x, 154, 5), WHITE, (x - 4, 90, x + 4, 158))
    return c


def background(band_top, band_bottom):
    c = Canvas(622, 405, PAGE)
    c.vgradient(band_top, band_bottom, 0, 60)
    c.rect(0, 404, 622, 405, GREY_LINE)
    return c


def line():
    return Canvas(622, 1, GREY_LINE)


def dot():
    c = Canvas(9, 9, WHITE)
    c.paint(circle(4.5, 4.5, 4), ORANGE, (0, 0, 9, 9))
    return c


# id: drawing.  Ids that the skin does not have are absent on purpose.
SKIN = {
    132: lambda: product(255, WHITE, ORANGE, background=ORANGE),
    133: lambda: product(255, ORANGE_LIGHT, WHITE),
    135: line,
    138: lambda: logo(False),
    139: lambda: logo(False),
    140: lambda: window_button("close", WHITE, GREY),
    142: lambda: window_button("close", GREY_LIGHT, INK),
    143: lambda: window_button("close", WHITE, ORANGE),
    144: lambda: window_button("minimize", WHITE, GREY),
    146: lambda: window_button("minimize", GREY_LIGHT, INK),
    147: lambda: window_button("minimize", WHITE, ORANGE),
    148: lambda: window_button("close", PAGE, GREY_DARK),
    149: lambda: window_button("minimize", PAGE, GREY_DARK),
    150: lambda: window_button("minimize", GREY_LIGHT, INK),
    151: lambda: window_button("minimize", PAGE, ORANGE),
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
    178: lambda: window_button("close", BLUE_LIGHT, WHITE),
    179: lambda: window_button("close", BLUE, WHITE),
    180: lambda: window_button("close", BLUE_DARK, WHITE),
    182: lambda: product(255, GREY_LIGHT, WHITE),
    183: lambda: product(255, ORANGE, ORANGE, ring_only=True),
    184: dot,
    185: lambda: background((0xFD, 0xE7, 0xC9), PAGE),
    187: lambda: logo(True),
    188: lambda: logo(True),
    190: lambda: product(255, ORANGE, WHITE),
    191: lambda: background((0xFF, 0xF1, 0xDE), PAGE),
    192: lambda: info_icon(52),
}


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    lines = ["// Skin bitmaps, written by resources/make_skin.py.\n"]
    for rid in sorted(SKIN):
        name = f"skin_{rid}.bmp"
        data = SKIN[rid]().bmp()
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
