#!/usr/bin/env python3
"""Writes the bunnymark's images into GAME/res: bunny2.png and bunny32.png, an opaque square
with a darker border, drawn here so the benchmark carries no binary files."""
import os
import struct
import sys
import zlib


def png(size):
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # no filter
        for x in range(size):
            edge = x in (0, size - 1) or y in (0, size - 1)
            rows += bytes((120, 80, 40, 255) if edge and size > 2 else (240, 200, 160, 255))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b"")


def main():
    game = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "game")
    res = os.path.join(game, "res")
    os.makedirs(res, exist_ok=True)
    for size in (2, 32):
        with open(os.path.join(res, "bunny%d.png" % size), "wb") as out:
            out.write(png(size))


if __name__ == "__main__":
    main()
