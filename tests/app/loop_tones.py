#!/usr/bin/env python3
"""Prints how strongly each given tone sounds in a recording of a loop: over the whole file, the strongest
spectral peak within a quarter tone of each frequency, in dB against a full-scale sine, one line per tone:
"tone F level L dB". Notes a loop plays at different times all show; a note that never sounds sits at the
floor of its neighbours' leakage.
Usage: loop_tones.py FILE.wav F..."""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "audio"))
from measure import read  # noqa: E402


def tone_levels(samples, rate, tones):
    window = np.hanning(len(samples))
    magnitude = np.abs(np.fft.rfft(samples * window))
    freqs = np.fft.rfftfreq(len(samples), 1.0 / rate)
    full_scale = window.sum() / 2.0  # a sine of amplitude 1 peaks here
    quarter_tone = 2 ** (1 / 24)
    levels = []
    for tone in tones:
        band = (freqs > tone / quarter_tone) & (freqs < tone * quarter_tone)
        levels.append(20 * np.log10(magnitude[band].max() / full_scale + 1e-12))
    return levels


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    rate, samples = read(sys.argv[1])
    if len(samples) < rate:
        sys.exit(f"{sys.argv[1]}: less than a second of sound")
    tones = [float(f) for f in sys.argv[2:]]
    for tone, level in zip(tones, tone_levels(samples, rate, tones)):
        print(f"tone {tone:g} level {level:.1f} dB")


if __name__ == "__main__":
    main()
