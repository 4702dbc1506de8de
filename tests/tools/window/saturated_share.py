#!/usr/bin/env python3
"""Exits 0 when at most a fraction of a window picture (PNG or XWD) is of a strong colour (its channels more
than 60 apart): a grey box with white words, not one with a coloured picture over them. Prints the share.
Usage: saturated_share.py FILE MAX_FRACTION"""
import sys

from check_image import read_png, read_xwd


def main():
    path, limit = sys.argv[1], float(sys.argv[2])
    with open(path, "rb") as f:
        data = f.read()
    width, height, pixels = read_png(data) if data[:4] == b"\x89PNG" else read_xwd(data)
    strong = sum(1 for p in pixels if max(p[:3]) - min(p[:3]) > 60) / float(len(pixels))
    print(f"{path}: {width} x {height}, {strong:.1%} of a strong colour")
    return 0 if strong <= limit else 1


if __name__ == "__main__":
    sys.exit(main())
