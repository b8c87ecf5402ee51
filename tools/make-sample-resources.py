#!/usr/bin/env python3
"""Draws the sample game's images into a resource folder (PNG, 8-bit RGBA).

Usage: make-sample-resources.py OUTPUT_RES_DIR

Every image is described here and drawn pixel by pixel, so the sample ships no binary file.
"""
import math
import os
import struct
import sys
import zlib


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a) with y = 0 the top row."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # filter: none
        for x in range(width):
            rows.extend(bytes(pixel(x, y)))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b"")
    temporary = path + ".tmp"
    with open(temporary, "wb") as out:
        out.write(png)
    os.replace(temporary, path)


def four_colours(x, y):
    """4x4: red top left, green top right, blue bottom left, yellow bottom right."""
    quadrants = [[(255, 0, 0, 255), (0, 255, 0, 255)], [(0, 0, 255, 255), (255, 255, 0, 255)]]
    return quadrants[y // 2][x // 2]


def disc(size, colour, rim):
    centre = (size - 1) / 2.0
    radius = size / 2.0 - 1

    def pixel(x, y):
        d = math.hypot(x - centre, y - centre)
        if d > radius:
            return (0, 0, 0, 0)
        if d > radius - 2:
            return rim
        shade = 1.0 - 0.35 * (d / radius)
        return tuple(int(c * shade) for c in colour[:3]) + (255,)

    return pixel


def star(size):
    centre = (size - 1) / 2.0

    def pixel(x, y):
        dx, dy = x - centre, y - centre
        angle = math.atan2(dy, dx)
        reach = (size / 2.0 - 1) * (0.55 + 0.45 * math.cos(5 * angle))
        if math.hypot(dx, dy) <= max(reach, size * 0.18):
            return (255, 220, 60, 255)
        return (0, 0, 0, 0)

    return pixel


def sky(width, height):
    def pixel(x, y):
        t = y / float(height - 1)
        return (int(20 + 30 * t), int(24 + 60 * t), int(60 + 110 * t), 255)

    return pixel


IMAGES = [
    ("four-colours.png", 4, 4, four_colours),
    ("basket.png", 48, 48, disc(48, (90, 200, 120), (30, 90, 50, 255))),
    ("star.png", 24, 24, star(24)),
    ("sky.png", 8, 64, sky(8, 64)),
]


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    for name, width, height, pixel in IMAGES:
        write_png(os.path.join(out_dir, name), width, height, pixel)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
