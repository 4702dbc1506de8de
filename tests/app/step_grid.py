#!/usr/bin/env python3
"""Reads the Step Patterns grid from window pictures taken while the song plays: for each picture, which of
two patterns it shows (each given by its steps) and which column is lit, read along an empty track. The grid
is placed by the window points of two cell centres, track 0 column 0 and track 15 column 15. Prints one line
a picture, "PICTURE pattern P column C" (P is "?" when neither pattern's steps are shown alone, C "none" or
"several" when not exactly one column is lit); answers 1 unless every picture shows one of the patterns and
exactly one lit column, both patterns show, and the lit column stands in at least three places.
Usage: step_grid.py X00 Y00 X1515 Y1515 EMPTY_TRACK STEPS0 STEPS1 PICTURE...
(STEPS: TRACK:COLUMN,TRACK:COLUMN,...)"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "window"))
from check_image import read_png, read_xwd  # noqa: E402


def read(path):
    with open(path, "rb") as f:
        data = f.read()
    return read_png(data) if data[:4] == b"\x89PNG" else read_xwd(data)


def main():
    if len(sys.argv) < 9:
        sys.exit(__doc__)
    x0, y0, x1, y1 = (float(v) for v in sys.argv[1:5])
    empty = int(sys.argv[5])
    steps = [[tuple(int(v) for v in s.split(":")) for s in arg.split(",")] for arg in sys.argv[6:8]]

    def centre(track, column):
        return (round(x0 + (x1 - x0) * column / 15), round(y0 + (y1 - y0) * track / 15))

    shown, lit_columns, ok = set(), set(), True
    for path in sys.argv[8:]:
        width, _, pixels = read(path)

        def colour(track, column):
            x, y = centre(track, column)
            return tuple(pixels[y * width + x][:3])

        # A step that is on is drawn in a warm light colour; an empty cell is a dark grey, a lit one a lighter
        # grey (read by the brightest channel, whatever order the picture keeps them in).
        def is_on(c):
            return max(c) > 200

        def is_lit(c):
            return 85 <= max(c) <= 125
        patterns = [p for p in (0, 1)
                    if all(is_on(colour(*s)) for s in steps[p]) and not any(is_on(colour(*s)) for s in steps[1 - p])]
        lit = [c for c in range(16) if is_lit(colour(empty, c))]
        pattern = str(patterns[0]) if len(patterns) == 1 else "?"
        column = str(lit[0]) if len(lit) == 1 else ("none" if not lit else "several")
        print(f"{os.path.basename(path)} pattern {pattern} column {column}")
        ok = ok and pattern != "?" and len(lit) == 1
        shown.update(patterns)
        lit_columns.update(lit)
    if shown != {0, 1}:
        print(f"patterns shown: {sorted(shown)}")
        ok = False
    if len(lit_columns) < 3:
        print(f"the lit column stood only at {sorted(lit_columns)}")
        ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
