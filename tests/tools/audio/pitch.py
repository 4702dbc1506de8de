#!/usr/bin/env python3
"""Measures the pitch of a held note in a recording: from START to END seconds after the sound begins, the
strongest spectral peak within a quarter tone of NEAR Hz (the note's fundamental: a pad's partials and
detuned voices can outweigh it elsewhere), placed between the bins of a finely padded spectrum.
Prints "pitch F Hz". Two recordings of one note and one sound give the same figure whatever their rate.
Usage: pitch.py FILE.wav START END NEAR"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import onset, read  # noqa: E402

PADDING = 16


def peak_frequency(samples, rate, near):
    windowed = samples * np.hanning(len(samples))
    size = PADDING * len(samples)
    magnitude = np.abs(np.fft.rfft(windowed, size))
    freqs = np.fft.rfftfreq(size, 1.0 / rate)
    quarter_tone = 2 ** (1 / 24)
    band = np.flatnonzero((freqs > near / quarter_tone) & (freqs < near * quarter_tone))
    k = band[np.argmax(magnitude[band])]
    a, b, c = np.log(magnitude[k - 1:k + 2] + 1e-30)
    shift = 0.5 * (a - c) / (a - 2 * b + c)
    return (k + shift) * rate / size


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__.splitlines()[-1])
    rate, samples = read(sys.argv[1])
    start = onset(samples, rate)
    if start is None:
        sys.exit("the recording is silent")
    begin = start + int(float(sys.argv[2]) * rate)
    end = start + int(float(sys.argv[3]) * rate)
    if end > len(samples):
        sys.exit(f"the recording ends {(end - len(samples)) / rate:.2f} s too early")
    print(f"pitch {peak_frequency(samples[begin:end], rate, float(sys.argv[4])):.4f} Hz")


if __name__ == "__main__":
    main()
