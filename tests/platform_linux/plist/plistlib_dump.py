#!/usr/bin/env python3
"""Prints what Python's plistlib reads in property-list files, one canonical line a file.

    python3 plistlib_dump.py <file>...

A line is the form ("xml" or "binary"), a space, then the value:

    {<hex UTF-8 key>:<value>,...}  keys sorted     [<value>,...]
    s<hex UTF-8>   i<decimal>   r<float.hex()>   b1 | b0   n (null)
    d<ISO 8601 date, microseconds when there are any>   x<hex bytes>   u<UID>

or "error <reason>" when plistlib refuses the file. Tests compare the lines of a file before and
after the engine saved it, or with the line of the values they set.
"""
import datetime
import plistlib
import sys


def dump(value):
    if isinstance(value, dict):
        entries = sorted((key.encode("utf-8").hex(), dump(item)) for key, item in value.items())
        return "{" + ",".join(f"{key}:{item}" for key, item in entries) + "}"
    if isinstance(value, list):
        return "[" + ",".join(dump(item) for item in value) + "]"
    if isinstance(value, bool):
        return "b1" if value else "b0"
    if isinstance(value, int):
        return f"i{value}"
    if isinstance(value, float):
        return f"r{value.hex()}"
    if isinstance(value, str):
        return "s" + value.encode("utf-8", "surrogatepass").hex()
    if isinstance(value, bytes):
        return "x" + value.hex()
    if isinstance(value, datetime.datetime):
        return "d" + value.isoformat()
    if isinstance(value, plistlib.UID):
        return f"u{value.data}"
    if value is None:
        return "n"
    return "?" + type(value).__name__


def main():
    for path in sys.argv[1:]:
        with open(path, "rb") as source:
            data = source.read()
        form = "binary" if data.startswith(b"bplist00") else "xml"
        try:
            print(form, dump(plistlib.loads(data)))
        except Exception as error:  # plistlib raises several kinds: each is a refusal
            print("error", type(error).__name__, str(error).replace("\n", " "))


if __name__ == "__main__":
    main()
