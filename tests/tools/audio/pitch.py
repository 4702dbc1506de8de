#!/usr/bin/env python3
"""Measures the pitch of a held note in a recording: from START to END seconds after the sound begins, the
strongest spectral peak within a quarter tone of NEAR Hz (the note's fundamental: a pad's partials and
detuned voices can outweigh it elsewhere), placed between the bins of a finely padded spectrum.
Prints "pitch F Hz". Two recordings of one note and one sound give the same figure whatever their rate.
With --against REFERENCE.wav, both recordings are measured in quarter-second stretches and compared stretch by
stretch: prints "cents C", the median of the stretches' differences from the reference. A sound whose pitch
moves compares as it is, and the few stretches that hold a cycle the server lost (a jump in the tone's
phase) cannot move the figure.
Usage: pitch.py [--against REFERENCE.wav] FILE.wav START END NEAR"""
import os
import sys

import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from measure import onset, read  # noqa: E402

PADDING = 16
STRETCH = 0.25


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


def span(path, start, end):
    """The recording's samples from START to END seconds after its onset, and its rate."""
    rate, samples = read(path)
    first = onset(samples, rate)
    if first is None:
        sys.exit(f"{path}: the recording is silent")
    begin = first + int(start * rate)
    stop = first + int(end * rate)
    if stop > len(samples):
        sys.exit(f"{path}: the recording ends {(stop - len(samples)) / rate:.2f} s too early")
    return samples[begin:stop], rate


def stretch_frequencies(samples, rate, near):
    size = int(STRETCH * rate)
    return [peak_frequency(samples[k * size:(k + 1) * size], rate, near) for k in range(len(samples) // size)]


def cents_against(reference, played, near):
    """The median over stretches of the played recording's pitch against the reference's, in cents."""
    a = stretch_frequencies(*reference, near)
    b = stretch_frequencies(*played, near)
    if min(len(a), len(b)) < 3:
        sys.exit("the span holds fewer than 3 stretches: too few for a median")
    differences = [1200 * np.log2(y / x) for x, y in zip(a, b)]
    print("stretches " + " ".join(f"{x:.4f}/{y:.4f}" for x, y in zip(a, b)) + " Hz", file=sys.stderr)
    return float(np.median(differences))


def main():
    args = sys.argv[1:]
    reference = None
    if args[:1] == ["--against"] and len(args) > 1:
        reference = args[1]
        args = args[2:]
    if len(args) != 4:
        sys.exit(__doc__.splitlines()[-1])
    start, end, near = float(args[1]), float(args[2]), float(args[3])
    played = span(args[0], start, end)
    if reference is None:
        print(f"pitch {peak_frequency(*played, near):.4f} Hz")
    else:
        print(f"cents {cents_against(span(reference, start, end), played, near):.4f}")


if __name__ == "__main__":
    main()
