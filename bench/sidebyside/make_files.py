#!/usr/bin/env python3
"""Writes the generated files of a side-by-side workload into FOLDER/res, so the benchmark
carries no binary files:
    make_files.py particles FOLDER   res/dot.png, a 16-pixel round dot with a soft edge
    make_files.py tilemap FOLDER     res/tiles.png (eight 32-pixel tiles in a row) and
                                     res/map.tmx (200x200 tiles, zlib-compressed base64)
The map's tile at column x, row y is tile_at(x, y); tilemap/peer/main.lua lays out the same."""
import base64
import math
import os
import struct
import sys
import zlib

MAP_SIDE = 200
TILE = 32
TILE_KINDS = 8


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)  # no filter
        for x in range(width):
            rows += bytes(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(rows))) + chunk(b"IEND", b"")


def dot(x, y):
    distance = math.hypot(x + 0.5 - 8, y + 0.5 - 8)
    alpha = max(0.0, min(1.0, 8 - distance))
    return (255, 255, 255, int(round(255 * alpha)))


def tile_pixel(x, y):
    # Tile k is a flat colour of its own with a one-pixel darker edge.
    kind, tx = divmod(x, TILE)
    base = (40 + 25 * kind, 200 - 20 * kind, 90 + 17 * kind)
    edge = tx in (0, TILE - 1) or y in (0, TILE - 1)
    return tuple(c // 2 for c in base) + (255,) if edge else base + (255,)


def tile_at(x, y):
    return (x * 7 + y * 13) % TILE_KINDS + 1


def tmx():
    gids = b"".join(struct.pack("<I", tile_at(x, y)) for y in range(MAP_SIDE) for x in range(MAP_SIDE))
    data = base64.b64encode(zlib.compress(gids)).decode("ascii")
    return (
        '<?xml version="1.0" encoding="UTF-8"?>\n'
        f'<map version="1.0" orientation="orthogonal" width="{MAP_SIDE}" height="{MAP_SIDE}" '
        f'tilewidth="{TILE}" tileheight="{TILE}">\n'
        f' <tileset firstgid="1" name="tiles" tilewidth="{TILE}" tileheight="{TILE}">\n'
        f'  <image source="tiles.png" width="{TILE * TILE_KINDS}" height="{TILE}"/>\n'
        ' </tileset>\n'
        f' <layer name="ground" width="{MAP_SIDE}" height="{MAP_SIDE}">\n'
        f'  <data encoding="base64" compression="zlib">{data}</data>\n'
        ' </layer>\n'
        '</map>\n'
    )


def main():
    if len(sys.argv) != 3 or sys.argv[1] not in ("particles", "tilemap"):
        sys.exit("usage: make_files.py particles|tilemap FOLDER")
    res = os.path.join(sys.argv[2], "res")
    os.makedirs(res, exist_ok=True)
    if sys.argv[1] == "particles":
        with open(os.path.join(res, "dot.png"), "wb") as out:
            out.write(png(16, 16, dot))
    else:
        with open(os.path.join(res, "tiles.png"), "wb") as out:
            out.write(png(TILE * TILE_KINDS, TILE, tile_pixel))
        with open(os.path.join(res, "map.tmx"), "w") as out:
            out.write(tmx())


if __name__ == "__main__":
    main()
