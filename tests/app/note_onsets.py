#!/usr/bin/env python3
"""Checks that a recording of a playing loop sounds the given notes one after another at a fixed spacing: some
pass of the loop must start each note its spacing times its place after the first, within 40 ms (a block of
the device and the engine's 32-frame note resolution). A note starts where its fundamental rises from below a
tenth of its strongest level to a quarter of it, read in 10 ms steps. A preset may sound a note's pitch while
another note plays (a second oscillator a fifth up or an octave less a semitone down), so one note's pitch
rises at other times as well; the pass is the one where every note rises in its place. Prints one line per
note of that pass, "note N starts at T s (expected E s)", or every rise of every note when no pass holds them;
answers 1 then.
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


def rises(levels):
    """Every step where the level rises to a quarter of its strongest from below a tenth within 50 ms."""
    loud = levels.max() / 4
    quiet = levels.max() / 10
    found = []
    for i in range(1, len(levels)):
        if levels[i] >= loud and levels[i - 1] < loud and levels[max(0, i - 5):i].min() < quiet:
            found.append(i * STEP)
    return found


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    rate, samples = read(sys.argv[1])
    spacing = float(sys.argv[2])
    notes = [int(n) for n in sys.argv[3:]]
    starts = [rises(note_envelope(samples, rate, n)) for n in notes]
    for first in starts[0]:
        placed = []
        for place, found in enumerate(starts):
            expected = first + place * spacing
            near = [t for t in found if abs(t - expected) <= TOLERANCE + 1e-9]
            if not near:
                break
            placed.append((min(near, key=lambda t: abs(t - expected)), expected))
        if len(placed) == len(notes):
            for note, (start, expected) in zip(notes, placed):
                print(f"note {note} starts at {start:.2f} s (expected {expected:.2f} s)")
            return 0
    for note, found in zip(notes, starts):
        print(f"note {note} rises at " + (", ".join(f"{t:.2f}" for t in found) or "no time") + " s")
    print(f"no pass sounds the notes {spacing} s apart")
    return 1


if __name__ == "__main__":
    sys.exit(main())
