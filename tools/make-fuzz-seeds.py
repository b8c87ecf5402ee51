#!/usr/bin/env python3
"""Writes the fuzz seed corpus (fuzz/corpus/<target>/) from small, valid samples of every
variant each reader takes. Everything is generated here; run again after changing it:
    python3 tools/make-fuzz-seeds.py"""
import base64
import gzip
import os
import plistlib
import random
import shutil
import struct
import zlib

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "fuzz", "corpus")
TARGETS = ["base64", "xxtea", "inflate", "tga", "image", "plist", "sax"]


def png(width, height, colour_type, bit_depth=8):
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour_type]
    row_bytes = (width * channels * bit_depth + 7) // 8
    raw = b"".join(b"\x00" + bytes((x * 37 + y * 11) & 0xFF for x in range(row_bytes))
                   for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body))

    out = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, bit_depth,
                                                               colour_type, 0, 0, 0))
    if colour_type == 3:
        out += chunk(b"PLTE", bytes(range(48)))
        out += chunk(b"tRNS", b"\x80\x40")
    out += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
    return out


def tiff(width, height):
    pixels = bytes((i * 7) & 0xFF for i in range(width * height * 3))
    entries = [(256, 3, 1, width), (257, 3, 1, height), (258, 3, 1, 8), (259, 3, 1, 1),
               (262, 3, 1, 2), (273, 4, 1, 8), (277, 3, 1, 3), (278, 3, 1, height),
               (279, 4, 1, len(pixels))]
    ifd_offset = 8 + len(pixels)
    out = b"II*\x00" + struct.pack("<I", ifd_offset) + pixels
    out += struct.pack("<H", len(entries))
    for tag, kind, count, value in entries:
        out += struct.pack("<HHII", tag, kind, count, value)
    return out + struct.pack("<I", 0)


def tga(kind, depth, width=3, height=2, top_down=False):
    bpp = depth // 8
    header = struct.pack("<BBBHHBHHHHBB", 0, 0, kind, 0, 0, 0, 0, 0, width, height, depth,
                         0x20 if top_down else 0)
    pixels = bytes((i * 29) & 0xFF for i in range(width * height * bpp))
    if kind != 10:
        return header + pixels
    body = b""
    body += bytes([0x80 | 2]) + pixels[:bpp]            # a run of three
    body += bytes([2]) + pixels[:3 * bpp]                # three raw pixels
    return header + body


def xxtea_encrypt(data, key):
    def words(b):
        b = b + b"\x00" * (-len(b) % 4)
        return list(struct.unpack("<%dI" % (len(b) // 4), b))

    v = xxtea_encipher_words(words(data) + [len(data)], (words(key) + [0, 0, 0, 0])[:4])
    return struct.pack("<%dI" % len(v), *v)


def xxtea_encipher_words(v, k):
    v = list(v)
    n = len(v)
    delta, total, z = 0x9E3779B9, 0, v[-1]
    for _ in range(6 + 52 // n):
        total = (total + delta) & 0xFFFFFFFF
        e = (total >> 2) & 3
        for p in range(n):
            y = v[(p + 1) % n]
            mx = (((z >> 5) ^ (y << 2)) + ((y >> 3) ^ (z << 4))) ^ ((total ^ y) + (k[(p & 3) ^ e] ^ z))
            v[p] = (v[p] + mx) & 0xFFFFFFFF
            z = v[p]
    return v


def seeds():
    text = b"The quick brown fox jumps over the lazy dog\n" * 3
    yield "base64", "plain", base64.b64encode(text)
    yield "base64", "padded", base64.b64encode(b"ab")
    yield "base64", "tiles", base64.b64encode(struct.pack("<8I", *range(1, 9)))
    yield "base64", "lines", base64.encodebytes(text)
    for i, plain in enumerate([b"", b"x", b"print('hello')", text]):
        yield "xxtea", "message%d" % i, xxtea_encrypt(plain, b"fuzz-test-key")
    yield "inflate", "zlib", zlib.compress(text)
    yield "inflate", "zlib-stored", zlib.compress(text, 0)
    yield "inflate", "gzip", gzip.compress(text, mtime=0)
    yield "inflate", "empty", zlib.compress(b"")
    yield "tga", "raw24", tga(2, 24)
    yield "tga", "raw32-top-down", tga(2, 32, top_down=True)
    yield "tga", "grey", tga(3, 8)
    yield "tga", "rle24", tga(10, 24)
    yield "tga", "rle32", tga(10, 32)
    for colour_type in (0, 2, 3, 4, 6):
        yield "image", "png-type%d" % colour_type, png(4, 3, colour_type)
    yield "image", "png-grey16", png(2, 2, 0, 16)
    yield "image", "png-grey1", png(9, 2, 0, 1)
    yield "image", "tiff-rgb", tiff(3, 2)
    sample = {"frames": {"a.png": {"frame": "{{0,0},{8,8}}", "rotated": False}},
              "metadata": {"format": 2, "textureFileName": "a.png", "size": "{16,16}"},
              "count": 3, "scale": 0.5, "items": ["one", "two", {"n": 1}]}
    yield "plist", "xml", plistlib.dumps(sample, fmt=plistlib.FMT_XML)
    yield "plist", "binary", plistlib.dumps(sample, fmt=plistlib.FMT_BINARY)
    yield "plist", "empty-dict", plistlib.dumps({}, fmt=plistlib.FMT_XML)
    yield "sax", "map", (b'<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.0" width="2" '
                         b'height="2"><layer name="a"><data encoding="base64">AQAAAA==</data>'
                         b'</layer><!-- note --></map>\n')
    yield "sax", "defaults", (b'<?xml version="1.0" encoding="UTF-8"?><userDefaultRoot><score>12'
                              b'</score><name>a &amp; b</name><empty/></userDefaultRoot>')
    yield "sax", "cdata", b"<a x='1' y=\"2\"><![CDATA[<raw>]]>text&#65;&#x42;</a>"


# Readers that open their input by name; their targets serve it from the in-memory file source.
TARGETS += ["config", "ccz", "zip", "userdefault", "fnt", "charmap", "spritesheet", "animation", "pvr", "chunks"]
_seeds_before_named_files = seeds


def seeds():
    yield from _seeds_before_named_files()
    config = {"metadata": {"format": 1},
              "data": {"fennec.fps": 30, "fennec.display_fps": True, "fennec.gl.projection": "2d",
                       "game.name": "fuzz", "game.levels": ["one", "two"]}}
    yield "config", "config", plistlib.dumps(config, fmt=plistlib.FMT_XML)
    yield "config", "config-binary", plistlib.dumps(config, fmt=plistlib.FMT_BINARY)
    lookup = {"metadata": {"version": 1}, "filenames": {"sprite.png": "config.plist", "b.png": "c.png"}}
    yield "config", "lookup", plistlib.dumps(lookup, fmt=plistlib.FMT_XML)
    yield from ccz_seeds()
    yield from zip_seeds()
    yield from user_default_seeds()
    yield from font_seeds()
    yield from sheet_seeds()
    yield from pvr_seeds()
    yield from chunk_seeds()


# The key the ccz target sets; a test key, never a game's.
CCZ_TEST_KEY = [0x5eed0001, 0x5eed0002, 0x5eed0003, 0x5eed0004]


def ccz(payload, version=2, enciphered=False):
    body = zlib.compress(payload)
    out = bytearray((b"CCZp" if enciphered else b"CCZ!") + struct.pack(">HHII", 0, version, 0, len(payload))
                    + body)
    if not enciphered:
        return bytes(out)
    # Little-endian words from offset 12: the first 512 all enciphered, then one in 64.
    out += b"\x00" * (-len(out) % 4)
    count = (len(out) - 12) // 4
    plain = list(struct.unpack_from("<%dI" % count, out, 12))
    checksum = 0
    for word in plain[:128]:
        checksum ^= word
    stream = xxtea_encipher_words([0] * 1024, CCZ_TEST_KEY)
    indices = list(range(min(count, 512))) + list(range(512, count, 64))
    for position, index in enumerate(indices):
        plain[index] ^= stream[position % 1024]
    struct.pack_into("<%dI" % count, out, 12, *plain)
    struct.pack_into(">I", out, 8, checksum)
    return bytes(out)


def ccz_seeds():
    text = b"The quick brown fox jumps over the lazy dog\n" * 3
    yield "ccz", "plain", ccz(text)
    yield "ccz", "plain-v0", ccz(b"x", version=0)
    yield "ccz", "empty", ccz(b"")
    yield "ccz", "enciphered", ccz(text, version=0, enciphered=True)
    # Longer than the fully enciphered 512 words, so the one-in-64 part is reached.
    noise = random.Random(42).randbytes(3000)
    yield "ccz", "enciphered-long", ccz(noise, version=0, enciphered=True)
    yield "ccz", "gzip", gzip.compress(text, mtime=0)


def zip_seeds():
    import io
    import warnings
    import zipfile

    def archive(entries, compression=zipfile.ZIP_DEFLATED, force_zip64=False):
        buffer = io.BytesIO()
        warnings.simplefilter("ignore", UserWarning)  # a name twice is the point of one seed
        with zipfile.ZipFile(buffer, "w", compression) as z:
            for name, data in entries:
                info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
                info.compress_type = compression
                with z.open(info, "w", force_zip64=force_zip64) as f:
                    f.write(data)
        return buffer.getvalue()

    chunk = b"local M = {}\nfunction M.f() return 1 end\nreturn M\n"
    yield "zip", "deflated", archive([("main", chunk), ("game.scene", chunk * 3)])
    yield "zip", "stored", archive([("a", b"abc"), ("dir/", b""), ("dir/b", b"")], zipfile.ZIP_STORED)
    yield "zip", "same-name-twice", archive([("m", b"one"), ("m", b"two")], zipfile.ZIP_STORED)
    yield "zip", "zip64", archive([("big", chunk)], force_zip64=True)



def user_default_seeds():
    head = b'<?xml version="1.0" encoding="UTF-8"?>\n'
    yield "userdefault", "every-type", (head + b"<userDefaultRoot><sound>true</sound><score>1200</score>"
                                        b"<volume>0.75</volume><time>12.5e3</time><name>Ann &amp; Bo</name>"
                                        b"</userDefaultRoot>\n")
    yield "userdefault", "empty-root", head + b"<userDefaultRoot/>\n"
    yield "userdefault", "empty-values", head + b"<userDefaultRoot><score/><name></name><level>9</level></userDefaultRoot>"
    yield "userdefault", "nested", head + b"<userDefaultRoot><name><b>x</b>y</name><score>-7</score></userDefaultRoot>"



def font_seeds():
    lines = ['info face="Fuzz" size=16 bold=0 italic=0 charset="" unicode=1 stretchH=100 smooth=1 aa=1 '
             'padding=1,2,3,4 spacing=1,1',
             'common lineHeight=18 base=14 scaleW=64 scaleH=64 pages=1 packed=0',
             'page id=0 file="font.png"',
             'chars count=3']
    for i, char in enumerate((32, 65, 86)):
        lines.append("char id=%d   x=%d    y=0     width=8     height=12    xoffset=0     yoffset=2     "
                     "xadvance=9     page=0  chnl=15" % (char, i * 9))
    plain = lines + ["kernings count=2", "kerning first=65  second=86  amount=-2",
                     "kerning first=86  second=65  amount=-1"]
    yield "fnt", "kerning", ("\n".join(plain) + "\n").encode()
    yield "fnt", "crlf", ("\r\n".join(plain) + "\r\n").encode()
    yield "fnt", "no-kerning", ("\n".join(lines)).encode()
    yield "fnt", "unicode", ("\n".join(lines[:4] + ["char id=20320 x=0 y=0 width=16 height=16 xoffset=0 "
                                                    "yoffset=0 xadvance=16 page=0 chnl=15"]) + "\n").encode()
    charmap = {"version": 1, "textureFilename": "atlas.png", "itemWidth": 8, "itemHeight": 8, "firstChar": 48}
    yield "charmap", "digits", plistlib.dumps(charmap, fmt=plistlib.FMT_XML)
    yield "charmap", "digits-binary", plistlib.dumps(charmap, fmt=plistlib.FMT_BINARY)
    yield "charmap", "letters", plistlib.dumps(dict(charmap, firstChar=65, itemWidth=16, itemHeight=16),
                                               fmt=plistlib.FMT_XML)


def sheet_seeds():
    def sheet(format, frames, texture="sheet.png"):
        return plistlib.dumps({"frames": frames, "metadata": {"format": format, "textureFileName": texture,
                                                               "size": "{64,64}"}}, fmt=plistlib.FMT_XML)

    yield "spritesheet", "format0", sheet(0, {
        "a.png": {"x": 0, "y": 0, "width": 16, "height": 16, "offsetX": 0, "offsetY": 0,
                  "originalWidth": 16, "originalHeight": 16},
        "b.png": {"x": 16, "y": 0, "width": 8, "height": 16, "offsetX": 1.5, "offsetY": -1,
                  "originalWidth": -10, "originalHeight": 0}})
    yield "spritesheet", "format1", sheet(1, {
        "a.png": {"frame": "{{0,0},{16,16}}", "offset": "{0,0}", "sourceSize": "{16,16}"},
        "b.png": {"frame": "{{16,0},{16,16}}", "offset": "{1,-1}", "sourceSize": "{18,18}"}})
    yield "spritesheet", "format2", sheet(2, {
        "a.png": {"frame": "{{0,0},{16,16}}", "offset": "{0,0}", "rotated": False, "sourceSize": "{16,16}"},
        "c.png": {"frame": "{{32,0},{8,16}}", "offset": "{0,0}", "rotated": True, "sourceSize": "{16,8}"}})
    yield "spritesheet", "format3-aliases", sheet(3, {
        "a.png": {"aliases": ["alias_a"], "spriteOffset": "{0,0}", "spriteSize": "{16,16}",
                  "spriteSourceSize": "{16,16}", "textureRect": "{{0,0},{16,16}}", "textureRotated": False},
        "d.png": {"aliases": ["alias_b", "alias_a"], "spriteOffset": "{1,1}", "spriteSize": "{8,8}",
                  "spriteSourceSize": "{10,10}", "textureRect": "{{48,0},{8,8}}", "textureRotated": True}})
    yield "spritesheet", "format2-binary", plistlib.dumps(
        {"frames": {"a.png": {"frame": "{{0,0},{16,16}}", "offset": "{0,0}", "rotated": True,
                              "sourceSize": "{16,16}"}}, "metadata": {"format": 2}}, fmt=plistlib.FMT_BINARY)

    version1 = {"animations": {"walk": {"frames": ["a.png", "b.png", "c.png"], "delay": 0.1},
                               "jump": {"frames": ["d.png", "missing.png"], "delay": 0.2}}}
    yield "animation", "version1", plistlib.dumps(version1, fmt=plistlib.FMT_XML)
    version2 = {"animations": {
        "walk": {"frames": [{"spriteframe": "a.png", "delayUnits": 1},
                            {"spriteframe": "b.png", "delayUnits": 2, "notification": {"step": "left"}},
                            {"spriteframe": "c.png", "delayUnits": 1}],
                 "delayPerUnit": 0.1, "loops": 3, "restoreOriginalFrame": True},
        "idle": {"frames": [{"spriteframe": "d.png", "delayUnits": 4}], "delayPerUnit": 0.25}},
        "properties": {"format": 2, "spritesheets": ["frames.plist", "more.plist"]}}
    yield "animation", "version2", plistlib.dumps(version2, fmt=plistlib.FMT_XML)
    yield "animation", "version2-binary", plistlib.dumps(version2, fmt=plistlib.FMT_BINARY)


def pvr_seeds():
    def levels(bytes_per_pixel, w, h, count):
        out = b""
        for level in range(count):
            out += bytes((level * 16 + i) & 0xFF for i in range(w * h * bytes_per_pixel))
            w, h = max(w // 2, 1), max(h // 2, 1)
        return out

    def v2(flags, w, h, data, bits=32):
        return struct.pack("<13I", 52, h, w, 0, flags, len(data), bits, 0, 0, 0, 0, 0, 0)[:44] + b"PVR!" + \
            struct.pack("<I", 1) + data

    def v3(pixel_format, w, h, mipmaps, data, metadata=b""):
        return struct.pack("<IIQIIIIIIIII", 0x03525650, 0, pixel_format, 0, 0, h, w, 1, 1, 1, mipmaps,
                           len(metadata)) + metadata + data

    def channels(letters, bits):
        value = 0
        for i, letter in enumerate(letters):
            value |= ord(letter) << (8 * i) | bits[i] << (32 + 8 * i)
        return value

    rgba8888 = channels("rgba", [8, 8, 8, 8])
    yield "pvr", "v2-rgba8888-mipmaps", v2(0x12, 4, 4, levels(4, 4, 4, 3))
    yield "pvr", "v2-rgb565", v2(0x13, 4, 2, levels(2, 4, 2, 1), 16)
    yield "pvr", "v2-a8-flipped", v2(0x1B | 0x10000, 2, 2, levels(1, 2, 2, 1), 8)
    yield "pvr", "v2-pvrtc4", v2(0x19, 8, 8, bytes(32 * 4), 4)
    yield "pvr", "v2-bgra8888", v2(0x1A, 2, 2, levels(4, 2, 2, 1))
    yield "pvr", "v3-rgba8888-mipmaps", v3(rgba8888, 4, 4, 3, levels(4, 4, 4, 3))
    yield "pvr", "v3-metadata", v3(channels("la", [8, 8, 0, 0]), 2, 2, 1, levels(2, 2, 2, 1),
                                   struct.pack("<III", 0x03525650, 3, 4) + b"\x00\x00\x00\x00")
    yield "pvr", "v3-rgb888", v3(channels("rgb", [8, 8, 8, 0]), 3, 1, 1, levels(3, 3, 1, 1))
    yield "pvr", "v3-pvrtc4", v3(3, 8, 8, 1, bytes(32))
    yield "pvr", "v3-bgra8888", v3(channels("bgra", [8, 8, 8, 8]), 2, 2, 1, levels(4, 2, 2, 1))
    inner = v3(rgba8888, 4, 4, 3, levels(4, 4, 4, 3))
    yield "pvr", "ccz-wrapped", ccz(inner)
    yield "pvr", "ccz-enciphered", ccz(inner, version=0, enciphered=True)
    yield "pvr", "gzip-wrapped", gzip.compress(v2(0x12, 2, 2, levels(4, 2, 2, 1)), mtime=0)


# The sign and key the chunks target sets; a test key, never a game's.
CHUNK_SIGN = b"XXTEA"
CHUNK_KEY = b"fuzz-test-key"


def chunk_seeds():
    import io
    import zipfile

    source = b"local M = {}\nfunction M.greet(name)\n  return 'hello ' .. tostring(name)\nend\nreturn M\n"
    yield "chunks", "source", source
    yield "chunks", "enciphered", CHUNK_SIGN + xxtea_encrypt(source, CHUNK_KEY)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as z:
        for name, data in (("game.main", source), ("game.levels", b"return { 1, 2, 3 }\n"),
                           ("broken", b"return {")):
            z.writestr(zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0)), data, zipfile.ZIP_DEFLATED)
    archive = buffer.getvalue()
    yield "chunks", "archive", archive
    yield "chunks", "archive-enciphered", CHUNK_SIGN + xxtea_encrypt(archive, CHUNK_KEY)


def main():
    for target in TARGETS:
        folder = os.path.join(ROOT, target)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
    count = 0
    for target, name, data in seeds():
        with open(os.path.join(ROOT, target, name), "wb") as f:
            f.write(data)
        count += 1
    print("make-fuzz-seeds: %d seeds in %s" % (count, os.path.normpath(ROOT)))


if __name__ == "__main__":
    main()
