#!/usr/bin/env python3
"""Finds the metronome's clicks in a recording and checks their beat: each click is a sound that starts after
at least a tenth of a second of silence (a click already sounding when the recording starts is left out).
Prints "click T s peak P" for each, then checks that consecutive clicks lie INTERVAL seconds apart (within a
few milliseconds), that every click is either a bar's (peak above HIGH) or a beat's (peak between LOW and
HIGH), and that the bar's clicks come every BEATS clicks. TOLERANCE (seconds) is how far an interval may
stray, a few milliseconds unless given. Exits non-zero with the reason when not.
Usage: clicks.py FILE.wav INTERVAL BEATS LOW HIGH MIN_CLICKS [TOLERANCE]"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import read  # noqa: E402

THRESHOLD = 10 ** (-60 / 20)
TOLERANCE = 0.003


def find_clicks(samples, rate):
    loud = np.flatnonzero(np.abs(samples) > THRESHOLD)
    clicks = []
    quiet_since = 0
    gap = rate // 10
    for i in loud:
        if i - quiet_since >= gap:
            clicks.append((i / rate, float(np.max(np.abs(samples[i:i + rate // 10])))))
        quiet_since = i + 1
    return clicks


def main():
    if len(sys.argv) not in (7, 8):
        sys.exit(__doc__.splitlines()[-1])
    tolerance = float(sys.argv[7]) if len(sys.argv) == 8 else TOLERANCE
    path = sys.argv[1]
    interval, low, high = float(sys.argv[2]), float(sys.argv[4]), float(sys.argv[5])
    beats, least = int(sys.argv[3]), int(sys.argv[6])
    rate, samples = read(path)
    clicks = find_clicks(samples, rate)
    for time, peak in clicks:
        print(f"click {time:.4f} s peak {peak:.3f}")
    if len(clicks) < least:
        sys.exit(f"{len(clicks)} clicks, expected at least {least}")
    for (a, _), (b, _) in zip(clicks, clicks[1:]):
        if abs(b - a - interval) > tolerance:
            sys.exit(f"clicks at {a:.4f} s and {b:.4f} s are not {interval} s apart (within {tolerance} s)")
    bars = [i for i, (_, peak) in enumerate(clicks) if peak > high]
    for time, peak in clicks:
        if not (peak > high or low < peak < high):
            sys.exit(f"the click at {time:.4f} s is neither a bar's nor a beat's (peak {peak:.3f})")
    if not bars:
        sys.exit("no bar's click")
    if bars != list(range(bars[0] % beats, len(clicks), beats)):
        sys.exit(f"the bar's clicks are not every {beats} clicks: {bars}")


if __name__ == "__main__":
    main()
