#!/usr/bin/env python3
"""Random property lists written by Python's plistlib, and the leaves the engine must read back.

    python3 plistlib_round_trip.py <folder> <seed> <count>

List i is written as <i>.xml.plist and <i>.binary.plist (odd lists, which hold UIDs and strings
with U+0000 that only the binary form writes, as <i>.binary.plist alone), with <i>.leaves: one
line for each container and each value the engine keeps, tab-separated:

    <path> D <entries>      a dictionary     <path> A <items>      an array
    <path> s <hex UTF-8>    a string         <path> i <decimal>    an integer
    <path> r <float.hex()>  a real           <path> b 1|0          a boolean

A path is "" for the top, then "/<hex UTF-8 of a key>" or "/<index>" for each step down. Dates,
data and UIDs are left out (an array's later items move down), and so are entries whose key is
empty, which the engine's dictionaries refuse.
"""
import datetime
import os
import plistlib
import random
import sys

EDGE_INTEGERS = [0, 1, 200, 255, 256, 40000, 65535, 65536, 2**31, 3000000000, 2**32 - 1, 2**32,
                 2**63 - 1, 2**63, 2**64 - 1, -1, -200, -2**31, -2**63]
EDGE_REALS = [0.0, -0.0, 0.1, 2.5, 50.0, -3.75, 1e15, 1e16, 1e-300, 5e-324, 1.7976931348623157e308,
              float("inf"), float("-inf"), float("nan")]
EDGE_DATES = [
    datetime.datetime(2000, 2, 29, 12, 0, 0),
    datetime.datetime(1969, 12, 31, 23, 59, 59),
    datetime.datetime(1900, 3, 1),
    datetime.datetime(2024, 2, 29, 23, 59, 59),
    datetime.datetime(1, 1, 1),
    datetime.datetime(9999, 12, 31, 23, 59, 59),
]
# Characters the XML form writes, then those only the binary form does.
XML_CHARACTERS = list("abcXYZ09 _-.") + ["\n", "\t", "<", "&", ">", "]]>", "é", "ß", "中", "€", "😀", "\u2028"]
BINARY_CHARACTERS = ["\u0000", "\r", "\u0001"]


def random_text(rng, binary, longest):
    pool = XML_CHARACTERS + (BINARY_CHARACTERS if binary else [])
    return "".join(rng.choice(pool) for _ in range(rng.randint(0, longest)))


def random_integer(rng):
    roll = rng.random()
    if roll < 0.4:
        return rng.choice(EDGE_INTEGERS)
    bits = rng.choice([8, 16, 32, 63, 64])
    value = rng.getrandbits(bits)
    return -value if bits < 64 and rng.random() < 0.3 else value


def random_real(rng):
    if rng.random() < 0.5:
        return rng.choice(EDGE_REALS)
    return rng.uniform(-1e6, 1e6) * 10 ** rng.randint(-20, 20)


def random_date(rng):
    if rng.random() < 0.5:
        return rng.choice(EDGE_DATES)
    start = datetime.datetime(1, 1, 1)
    return start + datetime.timedelta(seconds=rng.randrange(0, 315537897599))


def random_scalar(rng, binary):
    kind = rng.randrange(9 if binary else 8)
    if kind == 0:
        return random_text(rng, binary, 12)
    if kind == 1:
        return random_integer(rng)
    if kind == 2:
        return random_real(rng)
    if kind == 3:
        return rng.random() < 0.5
    if kind == 4:
        return random_date(rng)
    if kind == 5:
        return bytes(rng.getrandbits(8) for _ in range(rng.randint(0, 8)))
    if kind in (6, 7):
        return rng.choice(["", "frame", "0.5", random_text(rng, binary, 40)])
    return plistlib.UID(rng.choice([0, 3, 2**32, 2**64 - 1, rng.getrandbits(40)]))


def random_value(rng, depth, binary, shared):
    """A value; containers already made are sometimes used again, which the binary form shares."""
    if depth > 0 and shared and rng.random() < 0.1:
        return rng.choice(shared)
    if depth >= 5 or (depth > 0 and rng.random() < 0.55):
        return random_scalar(rng, binary)
    if rng.random() < 0.5:
        value = [random_value(rng, depth + 1, binary, shared) for _ in range(rng.randint(0, 8))]
    else:
        value = {}
        for _ in range(rng.randint(0, 8)):
            key = rng.choice(["", "frame", "offset", random_text(rng, False, 8)])
            value[key] = random_value(rng, depth + 1, binary, shared)
    shared.append(value)
    return value


def is_kept(value):
    return not isinstance(value, (datetime.datetime, bytes, plistlib.UID))


def leaves(value, path, out):
    if isinstance(value, dict):
        kept = [(key, item) for key, item in value.items() if key != "" and is_kept(item)]
        out.append(f"{path}\tD\t{len(kept)}")
        for key, item in kept:
            leaves(item, f"{path}/{key.encode('utf-8').hex()}", out)
    elif isinstance(value, list):
        kept = [item for item in value if is_kept(item)]
        out.append(f"{path}\tA\t{len(kept)}")
        for index, item in enumerate(kept):
            leaves(item, f"{path}/{index}", out)
    elif isinstance(value, bool):
        out.append(f"{path}\tb\t{1 if value else 0}")
    elif isinstance(value, int):
        out.append(f"{path}\ti\t{value}")
    elif isinstance(value, float):
        out.append(f"{path}\tr\t{value.hex()}")
    else:
        out.append(f"{path}\ts\t{value.encode('utf-8').hex()}")


def main():
    folder, seed, count = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    for index in range(count):
        rng = random.Random(seed * 100003 + index)
        binary_only = index % 2 == 1
        top = random_value(rng, 0, binary_only, [])
        base = os.path.join(folder, str(index))
        forms = [("binary", plistlib.FMT_BINARY)] + ([] if binary_only else [("xml", plistlib.FMT_XML)])
        for name, form in forms:
            with open(f"{base}.{name}.plist", "wb") as out:
                plistlib.dump(top, out, fmt=form, sort_keys=rng.random() < 0.5)
        lines = []
        leaves(top, "", lines)
        with open(f"{base}.leaves", "w", encoding="ascii") as out:
            out.write("\n".join(lines) + "\n")


if __name__ == "__main__":
    main()
