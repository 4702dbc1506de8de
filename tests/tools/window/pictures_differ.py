#!/usr/bin/env python3
"""Exits 0 when two window pictures (PNG or XWD, the same size) differ in more than a fraction of their
pixels: a screen that replaced another, not the same one with a detail changed.
Usage: pictures_differ.py FIRST SECOND FRACTION"""
import sys

from check_image import read_png, read_xwd


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    return read_png(data) if data[:4] == b"\x89PNG" else read_xwd(data)


def main():
    first, second, fraction = sys.argv[1], sys.argv[2], float(sys.argv[3])
    w1, h1, a = read(first)
    w2, h2, b = read(second)
    if (w1, h1) != (w2, h2):
        print(f"the pictures differ in size: {w1}x{h1} and {w2}x{h2}", file=sys.stderr)
        return 1
    changed = sum(1 for p, q in zip(a, b) if p[:3] != q[:3]) / float(len(a))
    print(f"{changed:.0%} of the pixels differ")
    return 0 if changed > fraction else 1


if __name__ == "__main__":
    sys.exit(main())
