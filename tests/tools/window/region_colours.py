#!/usr/bin/env python3
"""Exits 0 when a rectangle of a window picture (PNG or XWD) holds at least MIN distinct colours: words or a
picture drawn there, not an empty page. Prints the count.
Usage: region_colours.py FILE X Y WIDTH HEIGHT MIN"""
import sys

from check_image import read_png, read_xwd


def main():
    path = sys.argv[1]
    x, y, w, h, least = (int(v) for v in sys.argv[2:7])
    with open(path, "rb") as f:
        data = f.read()
    width, height, pixels = read_png(data) if data[:4] == b"\x89PNG" else read_xwd(data)
    x0, y0 = max(0, x), max(0, y)
    x1, y1 = min(width, x + w), min(height, y + h)
    colours = {bytes(pixels[row * width + col]) for row in range(y0, y1) for col in range(x0, x1)}
    print(f"{path}: {len(colours)} colours in {x1 - x0} x {y1 - y0} at {x0},{y0}")
    return 0 if len(colours) >= least else 1


if __name__ == "__main__":
    sys.exit(main())
