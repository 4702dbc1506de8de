#!/usr/bin/env python3
"""Exits 0 when at most a fraction of a window picture (PNG or XWD) is of a kind of colour, and prints the
share: "black" (a screen drawn into a corner of the window leaves black beside it) or "strong" (channels more
than 60 apart: a coloured picture over a grey box's words).
Usage: colour_share.py FILE black|strong MAX_FRACTION"""
import sys

from check_image import read_png, read_xwd

KINDS = {
    "black": lambda p: max(p[:3]) < 4,
    "strong": lambda p: max(p[:3]) - min(p[:3]) > 60,
}


def main():
    if len(sys.argv) != 4 or sys.argv[2] not in KINDS:
        sys.exit("usage: colour_share.py FILE black|strong MAX_FRACTION")
    path, kind, limit = sys.argv[1], sys.argv[2], float(sys.argv[3])
    with open(path, "rb") as f:
        data = f.read()
    width, height, pixels = read_png(data) if data[:4] == b"\x89PNG" else read_xwd(data)
    share = sum(1 for p in pixels if KINDS[kind](p)) / float(len(pixels))
    print(f"{path}: {width} x {height}, {share:.1%} {kind}")
    return 0 if share <= limit else 1


if __name__ == "__main__":
    sys.exit(main())
