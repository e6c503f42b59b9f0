#!/usr/bin/env python3
"""Draws the application icon of setup.exe (setup.ico): a rounded orange
square with a white downward arrow, at 16, 32 and 48 pixels, 32-bit colour
with alpha.  Run it again after changing the drawing:

    python3 resources/make_icon.py resources/setup.ico
"""
import math
import struct
import sys

ORANGE = (0xF1, 0x8F, 0x04)   # the skin's accent colour
WHITE = (0xFF, 0xFF, 0xFF)


def coverage(inside, x, y, samples=4):
    """Share of the pixel (x, y) that inside() covers, by supersampling."""
    hits = 0
    for i in range(samples):
        for j in range(samples):
            if inside(x + (i + 0.5) / samples, y + (j + 0.5) / samples):
                hits += 1
    return hits / (samples * samples)


def rounded_square(size):
    r = size * 0.22

    def inside(px, py):
        cx = min(max(px, r), size - r)
        cy = min(max(py, r), size - r)
        return math.hypot(px - cx, py - cy) <= r
    return inside


def arrow(size):
    """A downward arrow: a shaft and a triangular head above a bar."""
    u = size / 16.0

    def inside(px, py):
        x, y = px / u, py / u
        shaft = 6.5 <= x <= 9.5 and 2.5 <= y <= 8.0
        head = 7.0 <= y <= 11.0 and abs(x - 8.0) <= (11.0 - y) * 1.1
        bar = 3.0 <= x <= 13.0 and 12.0 <= y <= 13.5
        return shaft or head or bar
    return inside


def draw(size):
    """Rows of (b, g, r, a) from the top."""
    square, mark = rounded_square(size), arrow(size)
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            a = coverage(square, x, y)
            m = coverage(mark, x, y)
            rgb = [round(o * (1 - m) + w * m) for o, w in zip(ORANGE, WHITE)]
            row.append((rgb[2], rgb[1], rgb[0], round(255 * a)))
        rows.append(row)
    return rows


def icon_image(size):
    """One icon image: BITMAPINFOHEADER, bottom-up BGRA pixels, AND mask."""
    rows = draw(size)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = b"".join(bytes(p for px in row for p in px) for row in reversed(rows))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        bits = bytearray(mask_stride)
        for x, px in enumerate(row):
            if px[3] == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    return header + pixels + bytes(mask)


def main(path):
    sizes = [16, 32, 48]
    images = [icon_image(s) for s in sizes]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip(sizes, images):
        out += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open(path, "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "setup.ico")
