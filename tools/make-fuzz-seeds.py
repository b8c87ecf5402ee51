#!/usr/bin/env python3
"""Writes the fuzz seed corpus (fuzz/corpus/<target>/) from small, valid samples of every
variant each reader takes. Everything is generated here; run again after changing it:
    python3 tools/make-fuzz-seeds.py"""
import base64
import datetime
import gzip
import io
import os
import plistlib
import random
import shutil
import struct
import zipfile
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


# ----- network data: lpack and pb byte strings -----

def lpack(fmt, data):
    return bytes([len(fmt)]) + fmt + data


def varint(value):
    out = b""
    while value >= 0x80:
        out += bytes([(value & 0x7F) | 0x80])
        value >>= 7
    return out + bytes([value])


def pb_field(number, wire, body):
    return varint(number << 3 | wire) + body


def pb_message():
    inner = pb_field(1, 0, varint(150)) + pb_field(2, 2, varint(3) + b"abc")
    return (pb_field(1, 0, varint(300)) + pb_field(2, 0, varint((1 << 64) - 1)) +
            pb_field(3, 1, struct.pack("<d", 2.5)) + pb_field(4, 5, struct.pack("<f", -1.0)) +
            pb_field(5, 2, varint(len(inner)) + inner) + pb_field(6, 2, varint(5) + b"hello"))


TARGETS += ["lpack", "pb"]
_seeds_before_network = seeds


def seeds():
    yield from _seeds_before_network()
    yield "lpack", "numbers-le", lpack(b"bchHiIlL", struct.pack("<BbhHiIiI", 200, -3, -2, 65535, -7, 7, 1, 2))
    yield "lpack", "numbers-be", lpack(b">hHiIfd", struct.pack(">hHiIfd", -2, 2, -5, 5, 1.5, -2.25))
    yield "lpack", "strings", lpack(b"zpPaA3", b"name\x00" + b"\x03abc" + struct.pack("<H", 2) + b"hi" +
                                    struct.pack("<I", 4) + b"body" + b"xyz")
    yield "lpack", "order-switch", lpack(b"<i>i=n", struct.pack("<i", 1) + struct.pack(">i", 1) +
                                         struct.pack("<d", 3.0))
    yield "lpack", "counted", lpack(b"b4 H2, z2", bytes([1, 2, 3, 4]) + struct.pack("<HH", 9, 10) + b"a\x00b\x00")
    yield "lpack", "short-stream", lpack(b"P", struct.pack("<H", 100) + b"only a few bytes")
    yield "pb", "message", pb_message()
    yield "pb", "negative-varint", pb_field(1, 0, varint((1 << 64) - 1))
    yield "pb", "nested", pb_field(1, 2, varint(len(pb_message())) + pb_message())
    yield "pb", "empty", b""


# ----- network data: HTTP responses and WebSocket frames as a peer sends them -----

def http_response(status_line, headers, body=b""):
    return status_line + b"\r\n" + b"".join(h + b"\r\n" for h in headers) + b"\r\n" + body


def chunked(parts):
    return b"".join(b"%x\r\n" % len(p) + p + b"\r\n" for p in parts) + b"0\r\n\r\n"


def ws_frame(opcode, payload, final=True):
    head = bytes([(0x80 if final else 0) | opcode])
    if len(payload) < 126:
        head += bytes([len(payload)])
    elif len(payload) < 65536:
        head += bytes([126]) + struct.pack(">H", len(payload))
    else:
        head += bytes([127]) + struct.pack(">Q", len(payload))
    return head + payload


TARGETS += ["http", "websocket"]
_seeds_before_peers = seeds


def seeds():
    yield from _seeds_before_peers()
    text = b"The quick brown fox jumps over the lazy dog\n" * 3
    yield "http", "length", http_response(b"HTTP/1.1 200 OK", [b"Content-Length: 5", b"Content-Type: text/plain"],
                                          b"hello")
    yield "http", "chunked", http_response(b"HTTP/1.1 200 OK", [b"Transfer-Encoding: chunked"],
                                           chunked([b"abc", b"defgh", text]))
    yield "http", "gzip", http_response(b"HTTP/1.1 200 OK", [b"Content-Encoding: gzip", b"Content-Length: %d" %
                                                             len(gzip.compress(text, mtime=0))],
                                        gzip.compress(text, mtime=0))
    yield "http", "deflate-chunked", http_response(b"HTTP/1.1 200 OK", [b"Content-Encoding: deflate",
                                                                        b"Transfer-Encoding: chunked"],
                                                   chunked([zlib.compress(text)]))
    yield "http", "cookies", http_response(b"HTTP/1.1 200 OK", [
        b"Set-Cookie: session=abc123; Path=/; HttpOnly",
        b"Set-Cookie: theme=dark; Domain=127.0.0.1; Max-Age=3600",
        b"Set-Cookie: gone=x; Expires=Thu, 01 Jan 1970 00:00:00 GMT", b"Content-Length: 0"])
    yield "http", "until-close", http_response(b"HTTP/1.0 200 OK", [b"Connection: close"], text)
    yield "http", "continue-then-ok", (http_response(b"HTTP/1.1 100 Continue", []) +
                                       http_response(b"HTTP/1.1 404 Not Found", [b"Content-Length: 2"], b"no"))
    yield "http", "redirect", http_response(b"HTTP/1.1 302 Found", [b"Location: file:///etc/passwd",
                                                                   b"Content-Length: 0"])
    yield "http", "no-content", http_response(b"HTTP/1.1 204 No Content", [b"X-Folded: one", b"  two"])
    yield "websocket", "text", ws_frame(1, b"hello")
    yield "websocket", "binary", ws_frame(2, bytes(range(256)))
    yield "websocket", "fragments", ws_frame(1, b"one ", False) + ws_frame(9, b"ping") + ws_frame(0, b"two ", False) + \
        ws_frame(0, b"three")
    yield "websocket", "medium", ws_frame(2, text * 10)
    yield "websocket", "over-ceiling", ws_frame(2, bytes(17000))
    yield "websocket", "long-length", bytes([0x82, 127]) + struct.pack(">Q", 1 << 62) + b"abc"
    yield "websocket", "masked", bytes([0x81, 0x85]) + b"\x01\x02\x03\x04" + bytes(c ^ k for c, k in
                                                                                zip(b"hello", b"\x01\x02\x03\x04\x01"))
    yield "websocket", "close", ws_frame(1, b"bye") + ws_frame(8, struct.pack(">H", 1000) + b"done")
    yield "websocket", "pong-and-empty", ws_frame(10, b"") + ws_frame(1, b"")


# ----- files read by name: TMX maps -----

def tmx(orientation=b"orthogonal", compression=None, tileset=None, extra=b""):
    tiles = struct.pack("<6I", 1, 2, 0, 3, 0x80000001, 4)
    if compression == b"zlib":
        tiles = zlib.compress(tiles)
    elif compression == b"gzip":
        tiles = gzip.compress(tiles, mtime=0)
    data_attrs = b'encoding="base64"' + (b' compression="' + compression + b'"' if compression else b"")
    if tileset is None:
        tileset = (b'<tileset firstgid="1" name="ground" tilewidth="8" tileheight="8" spacing="1" margin="2">'
                   b'<image source="ground.png" width="64" height="32"/>'
                   b'<tile id="1"><properties><property name="solid" value="true"/></properties></tile>'
                   b'</tileset>')
    return (b'<?xml version="1.0" encoding="UTF-8"?>\n<map version="1.0" orientation="' + orientation +
            b'" width="3" height="2" tilewidth="8" tileheight="8">'
            b'<properties><property name="level" value="1"/></properties>' + tileset +
            b'<layer name="floor" width="3" height="2" opacity="0.5" visible="1" x="1" y="2">'
            b'<properties><property name="z" value="2"/></properties>'
            b'<data ' + data_attrs + b'>' + base64.b64encode(tiles) + b'</data></layer>'
            b'<objectgroup name="things" x="1" y="1"><properties><property name="kind" value="spawn"/></properties>'
            b'<object name="start" type="spawn" x="8" y="16" width="8" height="8" gid="2"/>'
            b'<object name="wall" x="0" y="0"><polygon points="0,0 16,0 16,8"/></object>'
            b'<object name="path" x="4" y="4"><polyline points="0,0 8,8 -4,2"/></object>'
            b'</objectgroup>' + extra + b'</map>\n')


TARGETS += ["tmx"]
_seeds_before_maps = seeds


def seeds():
    yield from _seeds_before_maps()
    yield "tmx", "plain", tmx()
    yield "tmx", "zlib", tmx(compression=b"zlib")
    yield "tmx", "gzip-isometric", tmx(b"isometric", b"gzip")
    yield "tmx", "hexagonal", tmx(b"hexagonal")
    yield "tmx", "external-tileset", tmx(tileset=b'<tileset firstgid="1" source="tiles.tsx"/>')
    yield "tmx", "tileset-file", (b'<?xml version="1.0"?><tileset name="t" tilewidth="4" tileheight="4">'
                                  b'<image source="t.png" width="16" height="16"/></tileset>')
    yield "tmx", "csv", tmx().replace(b'encoding="base64"', b'encoding="csv"')


# ----- files read by name: armature data, XML and JSON -----

def armature_character():
    """The sample character's data files, written by the repo's own generator (run by luajit)."""
    import subprocess
    import tempfile
    tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "armature_character",
                        "make_armature_character.lua")
    with tempfile.TemporaryDirectory() as folder:
        subprocess.run(["luajit", tool, folder + "/"], check=True, stdout=subprocess.DEVNULL)
        with open(os.path.join(folder, "hero.xml"), "rb") as f:
            xml = f.read()
        with open(os.path.join(folder, "hero.ExportJson"), "rb") as f:
            json = f.read()
    return xml, json


TARGETS += ["armature"]
_seeds_before_armatures = seeds


def seeds():
    yield from _seeds_before_armatures()
    xml, json = armature_character()
    yield "armature", "hero-xml", xml
    yield "armature", "hero-json", json
    yield "armature", "small-xml", (
        b'<?xml version="1.0" encoding="UTF-8"?><skeleton name="s" version="2.0" frameRate="24">'
        b'<armatures><armature name="s"><b name="root" x="1" y="2" z="0" kX="10" kY="-10" cX="1" cY="1">'
        b'<d name="a.png" isArmature="0"/></b><b name="arm" parent="root" x="4" y="0" z="1">'
        b'<d name="b.png" isArmature="0"/></b></armature></armatures>'
        b'<animations><animation name="s"><mov name="walk" dr="10" to="2" drTW="10" lp="1" twE="0">'
        b'<b name="root" sc="1" dl="0"><f x="0" y="0" dr="5" dI="0" twE="0" evt="step" sd="" sdE="">'
        b'<colorTransform a="255" r="255" g="0" b="0" aM="0" rM="0" gM="0" bM="0"/></f>'
        b'<f x="3" y="1" dr="5" dI="0"/></b></mov></animation></animations>'
        b'<TextureAtlas name="s"><SubTexture name="a.png" width="8" height="8" pX="0.5" pY="0.5">'
        b'<con><con_vt x="0" y="0"/><con_vt x="8" y="8"/></con></SubTexture></TextureAtlas></skeleton>')


# ----- the updater's package: zip archives as the worker unpacks them -----

def zip_package(entries, compression=zipfile.ZIP_DEFLATED):
    """entries: (name, bytes, unix mode or None)."""
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", compression) as archive:
        for name, data, mode in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = compression
            if mode is not None:
                info.create_system = 3
                info.external_attr = mode << 16
            archive.writestr(info, data)
    return out.getvalue()


TARGETS += ["updater"]
_seeds_before_packages = seeds


def seeds():
    yield from _seeds_before_packages()
    text = b"The quick brown fox jumps over the lazy dog\n" * 3
    yield "updater", "files-and-folders", zip_package([("res/", b"", 0o40755), ("res/a.txt", text, 0o100644),
                                                       ("res/deep/b.lua", b"return 1\n", None),
                                                       ("top.png", bytes(range(64)), None)])
    yield "updater", "stored", zip_package([("a.txt", text, None), ("b/c.txt", b"c", None)], zipfile.ZIP_STORED)
    yield "updater", "escaping-name", zip_package([("../outside.txt", b"x", None)])
    yield "updater", "absolute-name", zip_package([("/etc/x", b"x", None)])
    yield "updater", "symbolic-link", zip_package([("link", b"/etc/passwd", 0o120777)])
    yield "updater", "empty-archive", zip_package([])


# ----- files read by name: particle property lists -----

def particle_list(**changes):
    values = {"maxParticles": 20, "angle": 90, "angleVariance": 10, "duration": -1,
              "blendFuncSource": 770, "blendFuncDestination": 1,
              "startColorRed": 1, "startColorGreen": 0.5, "startColorBlue": 0.2, "startColorAlpha": 1,
              "startColorVarianceRed": 0.1, "startColorVarianceGreen": 0, "startColorVarianceBlue": 0,
              "startColorVarianceAlpha": 0, "finishColorRed": 0, "finishColorGreen": 0, "finishColorBlue": 0,
              "finishColorAlpha": 0, "finishColorVarianceRed": 0, "finishColorVarianceGreen": 0,
              "finishColorVarianceBlue": 0, "finishColorVarianceAlpha": 0,
              "startParticleSize": 8, "startParticleSizeVariance": 2, "finishParticleSize": -1,
              "finishParticleSizeVariance": 0, "sourcePositionx": 10, "sourcePositiony": 20,
              "sourcePositionVariancex": 3, "sourcePositionVariancey": 3, "rotationStart": 0,
              "rotationStartVariance": 0, "rotationEnd": 90, "rotationEndVariance": 0, "emitterType": 0,
              "gravityx": 0, "gravityy": -50, "speed": 60, "speedVariance": 5, "radialAcceleration": 0,
              "radialAccelVariance": 0, "tangentialAcceleration": 0, "tangentialAccelVariance": 0,
              "rotationIsDir": "true", "particleLifespan": 1.5, "particleLifespanVariance": 0.5,
              "textureFileName": "fire.png"}
    values.update(changes)
    return plistlib.dumps(values, fmt=plistlib.FMT_XML)


TARGETS += ["particle"]
_seeds_before_particles = seeds


def seeds():
    yield from _seeds_before_particles()
    image = png(4, 4, 6)
    yield "particle", "gravity-embedded-gzip", particle_list(
        textureImageData=base64.b64encode(gzip.compress(image, mtime=0)).decode())
    yield "particle", "radius-embedded-zlib", particle_list(
        emitterType=1, maxRadius=40, maxRadiusVariance=5, minRadius=0, rotatePerSecond=90,
        rotatePerSecondVariance=10, textureFileName="", textureImageData=base64.b64encode(zlib.compress(image)).decode())
    yield "particle", "missing-texture", particle_list()
    yield "particle", "no-life-span", particle_list(particleLifespan=0, textureImageData=base64.b64encode(
        gzip.compress(image, mtime=0)).decode())
    yield "particle", "binary", plistlib.dumps({"maxParticles": 5, "emitterType": 0, "particleLifespan": 1,
                                               "textureImageData": base64.b64encode(zlib.compress(image)).decode()},
                                              fmt=plistlib.FMT_BINARY)


# Recipes of the bplist target (fuzz/targets/bplist.cpp says how it reads them): binary property
# lists built object by object, with counts, references, offsets and a trailer as the recipe says.
BPLIST_KINDS = ["null", "false", "true", "fill", "integer", "real", "date", "data", "ascii", "utf16",
                "utf8", "uid", "array", "orderedset", "set", "dict", "bogus"]
BPLIST_REFS = ["forward", "absolute", "backward", "self", "past-the-end", "top"]
# A count written the shortest way, or always as a following integer of 1, 2, 4, 8 or 16 bytes.
COUNT_SHORTEST, COUNT_WIDTH = 0, {1: 1, 2: 2, 4: 3, 8: 4, 16: 5}
# Offset-table entries replaced: into the header, into the trailer, past the end.
PATCH_HEADER, PATCH_TRAILER, PATCH_PAST_THE_END = 0, 1, 2


def small(value, wider):
    """A number that is a byte, or 255 and the wider little-endian field."""
    return bytes([value]) if value < 255 else b"\xff" + struct.pack(wider, value)


REPEATED = 0xE0


def ref(how="forward", value=0, repeat=1):
    out = bytes([BPLIST_REFS.index(how) | (REPEATED if repeat != 1 else 0)])
    if repeat != 1:
        out += struct.pack("<H", repeat)
    if how in ("absolute", "forward", "backward", "past-the-end"):
        out += small(value, "<I")
    return out


class BinaryRecipe:
    def __init__(self, xml=False, byte_order_mark=False, offset_width=0, ref_width=0):
        self.form = (1 if xml else 0) | (2 if byte_order_mark else 0)
        self.widths = bytes([offset_width, ref_width])
        self.specs = []

    def add(self, kind, fields=b"", repeat=1):
        head = bytes([BPLIST_KINDS.index(kind) | (REPEATED if repeat != 1 else 0)])
        self.specs.append(head + (struct.pack("<I", repeat) if repeat != 1 else b"") + fields)
        return self

    def scalar(self, kind, value=b""):
        return self.add(kind, value)

    def integer(self, value, width):
        nibble = {1: 0, 2: 1, 4: 2, 8: 3, 16: 4}[width]
        return self.add("integer", bytes([nibble]) + (value % (1 << (8 * width))).to_bytes(width, "big"))

    def real(self, value):
        return self.add("real", b"\x03" + struct.pack(">d", value))

    def date(self, seconds):
        return self.add("date", struct.pack(">d", seconds))

    def uid(self, value, width):
        return self.add("uid", bytes([width - 1]) + value.to_bytes(width, "big"))

    def text(self, kind, content, count=COUNT_SHORTEST, length=None, unit=None):
        """ascii, utf8 or data from bytes, utf16 from a str; or `length` copies of one unit."""
        if unit is None:
            content = content.encode("utf-16-be", "surrogatepass") if kind == "utf16" else content
            length = len(content) // (2 if kind == "utf16" else 1)
            body = b"\x00" + content
        else:
            body = b"\x01" + unit
        return self.add(kind, small(length, "<I") + bytes([count]) + body)

    def container(self, kind, entries, refs, count=COUNT_SHORTEST, repeat=1):
        return self.add(kind, small(entries, "<H") + bytes([count]) + b"".join(refs), repeat)

    def recipe(self, patches=()):
        out = bytes([self.form]) + self.widths + struct.pack("<H", len(self.specs)) + b"".join(self.specs)
        out += b"\x00" + bytes([len(patches)])  # the trailer as written, then the patches
        for index, where, value in patches:
            out += struct.pack("<IBQ", index, where, value)
        return out


def one_entry(key, add_value, **options):
    """A dictionary of one entry: the dictionary, its key, then what add_value adds."""
    recipe = BinaryRecipe(**options).container("dict", 1, [ref("forward", 0), ref("forward", 1)])
    recipe.text("ascii", key)
    add_value(recipe)
    return recipe


def sheet_recipe(**options):
    # {"frames": {"a.png": [true, 1.5, -7, 200, 2^40, date, data]}, "name": "s", "id": uid}
    recipe = BinaryRecipe(**options)
    recipe.container("dict", 3, [ref("absolute", 1), ref("absolute", 2), ref("absolute", 3),
                                 ref("absolute", 4), ref("absolute", 5), ref("absolute", 6)])
    recipe.text("ascii", b"frames").text("ascii", b"name").text("utf16", "id\u00e9")
    recipe.container("dict", 1, [ref("absolute", 7), ref("absolute", 8)])
    recipe.text("ascii", b"s").uid(7, 1)
    recipe.text("ascii", b"a.png")
    recipe.container("array", 7, [ref("forward", 0), ref("forward", 1), ref("forward", 2), ref("forward", 3),
                                  ref("forward", 4), ref("forward", 5), ref("forward", 6)])
    recipe.scalar("true").real(1.5).integer(-7, 8).integer(200, 1).integer(1 << 40, 8).date(86400.5)
    return recipe.text("data", b"\x00\x01\x02")


TARGETS += ["bplist"]
_seeds_before_binary_recipes = seeds


def seeds():
    yield from _seeds_before_binary_recipes()
    yield "bplist", "sheet", sheet_recipe().recipe()
    yield "bplist", "sheet-xml", sheet_recipe(xml=True).recipe()
    yield "bplist", "sheet-xml-byte-order-mark", sheet_recipe(xml=True, byte_order_mark=True).recipe()
    yield "bplist", "sheet-wide-offsets-and-references", sheet_recipe(offset_width=16, ref_width=16).recipe()
    # Deep nesting, every count written as a 16-byte integer.
    yield "bplist", "arrays-nested-100000", (
        BinaryRecipe().container("array", 1, [ref()], COUNT_WIDTH[16], repeat=100000)
        .container("array", 0, [], COUNT_WIDTH[16]).recipe())
    # Each level an array holding the next one twice: 2^22 leaves from 23 objects.
    yield "bplist", "arrays-doubled-22", (
        BinaryRecipe().container("array", 2, [ref(repeat=2)], COUNT_WIDTH[16], repeat=22)
        .container("array", 0, []).recipe())
    yield "bplist", "fps-two-to-the-64-plus-30", one_entry(b"fennec.fps", lambda r: r.integer((1 << 64) + 30, 16)).recipe()
    yield "bplist", "key-with-zero", one_entry(b"a\x00b", lambda r: r.text("ascii", b"value")).recipe()
    # Shared objects that cost far more than the file: one long string referenced 4,000 times,
    # 13 levels of three references to the level below, 19 levels of two.
    yield "bplist", "string-shared-4000", (
        BinaryRecipe().container("array", 4000, [ref("absolute", 1, repeat=4000)])
        .text("ascii", b"", length=100000, unit=b"x").recipe())
    yield "bplist", "levels-13-of-3", (
        BinaryRecipe().container("array", 3, [ref(repeat=3)], repeat=13)
        .text("ascii", b"", length=500, unit=b"y").recipe())
    yield "bplist", "levels-19-of-2", (
        BinaryRecipe().container("array", 2, [ref(repeat=2)], repeat=19)
        .text("ascii", b"", length=2000, unit=b"z").recipe())
    yield "bplist", "offset-into-header", one_entry(b"k", lambda r: r.text("ascii", b"v")).recipe(
        patches=[(2, PATCH_HEADER, 0)])
    yield "bplist", "offset-into-trailer", one_entry(b"k", lambda r: r.text("ascii", b"v")).recipe(
        patches=[(2, PATCH_TRAILER, 8)])
    yield "bplist", "offset-past-the-end", one_entry(b"k", lambda r: r.text("ascii", b"v")).recipe(
        patches=[(1, PATCH_PAST_THE_END, 0)])
    yield "bplist", "utf16-empty", one_entry(b"k", lambda r: r.text("utf16", "")).recipe()
    yield "bplist", "utf16-lone-surrogate-and-zero", one_entry(b"k", lambda r: r.text("utf16", "a\x00b\ud800c")).recipe()
    yield "bplist", "null", one_entry(b"k", lambda r: r.scalar("null")).recipe()
    yield "bplist", "uid-8-bytes", one_entry(b"k", lambda r: r.uid(1 << 32, 8)).recipe()
    yield "bplist", "set", one_entry(b"k", lambda r: r.container("set", 2, [ref("forward", 0), ref("forward", 1)])
                                     .integer(1, 1).integer(2, 1)).recipe()
    # In the XML form: a key without a value (null writes nothing), a key inside an array (utf8).
    yield "bplist", "xml-key-without-value", one_entry(b"k", lambda r: r.scalar("null"), xml=True).recipe()
    yield "bplist", "xml-key-in-array", (
        BinaryRecipe(xml=True).container("array", 1, [ref()]).text("utf8", b"k").recipe())


TARGETS += ["defaultsstore"]
_seeds_before_defaults_store = seeds


def seeds():
    yield from _seeds_before_defaults_store()
    yield from defaults_store_seeds()


def defaults_store_seeds():
    """The user-defaults store's own file: both forms, every kind of entry it keeps."""
    store = {"score": 1234, "name": "Ann\x01\uffff", "volume": 0.5, "music": True,
             "when": datetime.datetime(2024, 2, 29, 12, 30, 15, 123456), "blob": bytes(range(16)),
             "levels": [1, "two", {"three": 3.5, "four": []}], "huge": 2**64 - 1, "least": -2**63,
             "uid": plistlib.UID(7)}
    yield "defaultsstore", "every-kind-binary", plistlib.dumps(store, fmt=plistlib.FMT_BINARY)
    xml_store = dict(store, name="Ann \u00e9\r\n", when=datetime.datetime(1999, 12, 31, 23, 59, 59))
    del xml_store["uid"]
    yield "defaultsstore", "every-kind-xml", plistlib.dumps(xml_store, fmt=plistlib.FMT_XML)
    yield "defaultsstore", "integer-past-128-bits", plistlib.dumps(
        {"score": 5, "galaxy": 7}, fmt=plistlib.FMT_XML).replace(b">7<", b">%d<" % 2**200)
    yield "defaultsstore", "array-at-the-top", plistlib.dumps([{"score": 1}], fmt=plistlib.FMT_XML)
    yield "defaultsstore", "empty", plistlib.dumps({}, fmt=plistlib.FMT_BINARY)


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
