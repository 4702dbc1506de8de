#!/usr/bin/env python3
"""Checks that a recording of a playing loop sounds its steps, and only them, at their times: a step starts
where the sound rises above -40 dBFS after at least 100 ms below -60 dBFS. The loop's expected onset times
(seconds from its first step) repeat every LOOP seconds; the recording may start anywhere in the loop, so the
onset that starts a pass is the one later onsets agree with best (fewest out of place, then most in place).
From there every onset must lie within 3 ms of an expected one, and every expected onset of PASSES whole
passes and the next pass's first step be heard. A server that missed cycles while recording (LOST of them,
of PERIOD frames each) moves every later onset a whole period early for each: an onset may stand that many
periods early, never fewer than the one before it.
Prints the onsets, one a line, "onset T s (expected E s)"; answers 1 when they do not hold.
Usage: step_onsets.py FILE.wav LOOP PASSES PERIOD LOST EXPECTED..."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "audio"))
from measure import read  # noqa: E402

TOLERANCE = 0.003
LOUD = 10 ** (-40 / 20)
QUIET = 10 ** (-60 / 20)
QUIET_BEFORE = 0.1


def onsets(samples, rate):
    found = []
    loud = np.flatnonzero(np.abs(samples) > LOUD)
    quiet_run = int(QUIET_BEFORE * rate)
    last_loud = -quiet_run - 1
    for i in loud:
        start = max(0, i - quiet_run)
        if i - last_loud > quiet_run and np.abs(samples[start:i]).max(initial=0.0) < LOUD:
            # Back from the crossing to where the sound left the quiet.
            j = i
            while j > start and abs(samples[j - 1]) >= QUIET:
                j -= 1
            found.append(j / rate)
        last_loud = i
    return found


def place(heard, start, expected, span, period, lost):
    """Each onset from the start on within the span: (time from the start, expected time or None)."""
    placed = []
    shift = 0
    for t in heard:
        if not 0 <= t - start < span:
            continue
        near = None
        for s in range(shift, lost + 1):
            rel = t - start + s * period
            e = min(expected, key=lambda e: abs(e - rel))
            if abs(e - rel) <= TOLERANCE:
                near, shift = e, s
                break
        placed.append((t - start + shift * period, near))
    return placed


def main():
    if len(sys.argv) < 7:
        sys.exit(__doc__)
    rate, samples = read(sys.argv[1])
    loop, passes = float(sys.argv[2]), int(sys.argv[3])
    period, lost = int(sys.argv[4]) / rate, int(sys.argv[5])
    pattern = [float(v) for v in sys.argv[6:]]
    heard = onsets(samples, rate)
    if not heard:
        print("no onset at all")
        return 1
    expected = [p * loop + t for p in range(passes + 1) for t in pattern]
    span = (passes + 1) * loop

    def agreement(start):
        placed = place(heard, start, expected, span, period, lost)
        return sum(1 for _, e in placed if e is not None) - 10 * sum(1 for _, e in placed if e is None)

    first = max((t for t in heard if t - heard[0] < loop), key=agreement)
    ok = True
    matched = set()
    for rel, near in place(heard, first, expected, span, period, lost):
        if near is None:
            ok = False
            print(f"onset {rel:.4f} s  <- out of place")
        else:
            matched.add(near)
            print(f"onset {rel:.4f} s (expected {near:.4f} s)")
    for e in expected[:passes * len(pattern) + 1]:
        if e not in matched:
            print(f"nothing at {e:.4f} s")
            ok = False
    return 0 if ok else 1


if __name__ == "__main__":
    sys.exit(main())
