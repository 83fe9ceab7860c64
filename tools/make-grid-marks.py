#!/usr/bin/env python3
"""Draws the 15 x 15 marks of the section grids into resources/images/marks/.

    tools/make-grid-marks.py [output folder]

0, 1  sort marks: three bars shaded light to dark (0) and dark to light (1)
2, 3  filter mark: a grey downward chevron, lighter while pressed
4, 5  photo mark: a grey camera, a black one in the selected row
The sort and filter marks have a white background, the cameras a
transparent one. Only the standard library is used.
"""
import os
import struct
import sys
import zlib

SIZE = 15
WHITE = (255, 255, 255, 255)
CLEAR = (0, 0, 0, 0)


def png(pixels):
    """The PNG file of a SIZE x SIZE list of RGBA rows."""
    raw = b"".join(b"\x00" + b"".join(bytes(p) for p in row) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


def canvas(background):
    return [[background] * SIZE for _ in range(SIZE)]


def grey(level):
    return (level, level, level, 255)


def bars(levels):
    img = canvas(WHITE)
    for i, level in enumerate(levels):
        top = 3 + 4 * i
        for y in (top, top + 1):
            for x in range(2, 13):
                img[y][x] = grey(level)
    return img


def chevron(level):
    img = canvas(WHITE)
    # A "V" two pixels thick, from (3, 5) down to the point (7, 9) and up to (11, 5).
    for i in range(5):
        for y in (5 + i, 6 + i):
            img[y][3 + i] = grey(level)
            img[y][11 - i] = grey(level)
    return img


def camera(body, lens):
    img = canvas(CLEAR)
    for y in range(4, 13):        # body
        for x in range(1, 14):
            img[y][x] = body
    for y in range(2, 4):         # the top with the shutter
        for x in range(5, 10):
            img[y][x] = body
    img[5][11] = img[5][12] = lens  # the window of the flash
    for y in range(6, 12):        # the lens: a ring inside the body
        for x in range(4, 11):
            d = (x - 7) ** 2 + (y - 8.5) ** 2
            if 2.2 ** 2 <= d <= 3.4 ** 2:
                img[y][x] = lens
    return img


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "resources", "images", "marks")
    os.makedirs(out, exist_ok=True)
    marks = [
        bars([200, 140, 64]),
        bars([64, 140, 200]),
        chevron(112),
        chevron(176),
        camera(grey(128), grey(224)),
        camera(grey(0), grey(160)),
    ]
    for index, pixels in enumerate(marks):
        with open(os.path.join(out, "mark%d.png" % index), "wb") as f:
            f.write(png(pixels))


if __name__ == "__main__":
    main()
