#!/usr/bin/env python3
"""Checks that a recording of a playing loop sounds the given notes one after another at a fixed spacing:
from the first time the first note sounds, each later note must start its spacing times its place later,
within 40 ms (a block of the device and the engine's 32-frame note resolution). A note starts where its
fundamental rises to half its strongest level, read in 10 ms steps. Prints one line per note:
"note N starts at T s (expected E s)"; answers 1 when a note is missing or off its time.
Usage: note_onsets.py FILE.wav SPACING NOTE..."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "audio"))
from measure import read  # noqa: E402

TOLERANCE = 0.04
STEP = 0.01
WINDOW = 0.04


def note_envelope(samples, rate, note):
    """The level of the note's fundamental in each 10 ms step."""
    frequency = 440.0 * 2 ** ((note - 69) / 12)
    size = int(WINDOW * rate)
    hop = int(STEP * rate)
    window = np.hanning(size)
    freqs = np.fft.rfftfreq(size, 1.0 / rate)
    band = (freqs > frequency / 2 ** (1 / 24)) & (freqs < frequency * 2 ** (1 / 24))
    if not band.any():
        band[np.argmin(np.abs(freqs - frequency))] = True
    levels = []
    for start in range(0, len(samples) - size, hop):
        levels.append(np.abs(np.fft.rfft(samples[start:start + size] * window))[band].max())
    return np.array(levels)


def first_rise(levels, after):
    """The first step after AFTER where the level rises to half its strongest from below a quarter."""
    threshold = levels.max() / 2
    quiet = False
    for i in range(after, len(levels)):
        if levels[i] < threshold / 2:
            quiet = True
        elif quiet and levels[i] >= threshold:
            return i
    return None


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    rate, samples = read(sys.argv[1])
    spacing = float(sys.argv[2])
    notes = [int(n) for n in sys.argv[3:]]
    envelopes = [note_envelope(samples, rate, n) for n in notes]
    first = first_rise(envelopes[0], 0)
    if first is None:
        print(f"note {notes[0]} never starts")
        return 1
    good = True
    for place, (note, levels) in enumerate(zip(notes, envelopes)):
        expected = first * STEP + place * spacing
        start = first_rise(levels, max(0, int(round((expected - 0.2) / STEP))))
        if start is None:
            print(f"note {note} never starts after {expected - 0.2:.2f} s")
            good = False
            continue
        print(f"note {note} starts at {start * STEP:.2f} s (expected {expected:.2f} s)")
        good = good and abs(start * STEP - expected) <= TOLERANCE
    return 0 if good else 1


if __name__ == "__main__":
    sys.exit(main())
