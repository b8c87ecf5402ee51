#!/usr/bin/env python3
"""Writes the fuzz seed corpus (fuzz/corpus/<target>/) from small, valid samples of every
variant each reader takes. Everything is generated here; run again after changing it:
    python3 tools/make-fuzz-seeds.py"""
import base64
import gzip
import io
import os
import plistlib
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

    v = words(data) + [len(data)]
    k = (words(key) + [0, 0, 0, 0])[:4]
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
    return struct.pack("<%dI" % n, *v)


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
TARGETS += ["config"]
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
