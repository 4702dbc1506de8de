#!/usr/bin/env python3
"""Exits 0 when at most a fraction of a window picture (PNG or XWD) is black: a screen that fills the window,
not one drawn into a corner of it. Prints the share found.
Usage: black_share.py FILE MAX_FRACTION"""
import sys

from check_image import read_png, read_xwd


def main():
    path, limit = sys.argv[1], float(sys.argv[2])
    with open(path, "rb") as f:
        data = f.read()
    width, height, pixels = read_png(data) if data[:4] == b"\x89PNG" else read_xwd(data)
    black = sum(1 for p in pixels if max(p[:3]) < 4) / float(len(pixels))
    print(f"{path}: {width} x {height}, {black:.0%} black")
    return 0 if black <= limit else 1


if __name__ == "__main__":
    sys.exit(main())
