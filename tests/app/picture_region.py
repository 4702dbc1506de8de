#!/usr/bin/env python3
"""Reads a rectangle of window pictures (PNG or XWD, window pixels, corners included, clipped to the picture)
and prints a fraction:
    picture_region.py differ FIRST SECOND X0 Y0 X1 Y1   of its pixels that differ between the two pictures
    picture_region.py share PICTURE X0 Y0 X1 Y1 SX SY    of its pixels of the colour at (SX, SY)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "window"))
from check_image import read_png, read_xwd  # noqa: E402


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    return read_png(data) if data[:4] == b"\x89PNG" else read_xwd(data)


def region(width, height, corners):
    x0, y0, x1, y1 = (int(float(v)) for v in corners)
    xs = range(max(0, min(x0, x1)), min(width, max(x0, x1) + 1))
    ys = range(max(0, min(y0, y1)), min(height, max(y0, y1) + 1))
    return [(x, y) for y in ys for x in xs]


def main():
    mode = sys.argv[1]
    if mode == "differ":
        w, h, a = read(sys.argv[2])
        w2, h2, b = read(sys.argv[3])
        if (w, h) != (w2, h2):
            print(f"the pictures differ in size: {w}x{h} and {w2}x{h2}", file=sys.stderr)
            return 1
        points = region(w, h, sys.argv[4:8])
        hits = sum(1 for x, y in points if a[y * w + x] != b[y * w + x])
    elif mode == "share":
        w, h, a = read(sys.argv[2])
        points = region(w, h, sys.argv[3:7])
        sx, sy = int(float(sys.argv[7])), int(float(sys.argv[8]))
        colour = a[sy * w + sx]
        hits = sum(1 for x, y in points if a[y * w + x] == colour)
    else:
        print(__doc__, file=sys.stderr)
        return 2
    if not points:
        print("the region lies outside the picture", file=sys.stderr)
        return 1
    print(f"{hits / len(points):.3f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
