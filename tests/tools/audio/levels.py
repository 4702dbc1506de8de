#!/usr/bin/env python3
"""Prints the RMS level in dBFS of each window of a recording, windows given as START:END seconds from the
recording's start: one line per window, "window A:B rms R dBFS". With --band LO:HI first, only what lies
between LO and HI Hz is measured, to tell two sources of one recording apart by their pitch."""
import sys
import wave

import numpy as np


def read(path):
    with wave.open(path, "rb") as w:
        rate, channels, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        data = w.readframes(w.getnframes())
    kinds = {2: np.int16, 4: np.int32}
    if width not in kinds:
        sys.exit(f"{path}: {8 * width}-bit samples are not read here")
    samples = np.frombuffer(data, dtype=kinds[width]).astype(np.float64) / float(2 ** (8 * width - 1))
    return rate, samples.reshape(-1, channels).mean(axis=1)


def band_rms(part, rate, low, high):
    # A Hann window keeps a loud source's leakage out of a quiet band; its mean power is made good after.
    window = np.hanning(len(part))
    spectrum = np.fft.rfft(part * window) / np.sqrt(np.mean(window ** 2))
    freqs = np.fft.rfftfreq(len(part), 1.0 / rate)
    power = np.abs(spectrum[(freqs >= low) & (freqs <= high)]) ** 2
    # Parseval, counting each bin of the one-sided spectrum twice.
    return np.sqrt(2 * np.sum(power)) / len(part)


def main():
    args = sys.argv[1:]
    band = None
    if args[:1] == ["--band"] and len(args) > 1:
        band = tuple(float(x) for x in args[1].split(":"))
        args = args[2:]
    if len(args) < 2:
        sys.exit("usage: levels.py [--band LO:HI] FILE.wav START:END ...")
    rate, samples = read(args[0])
    for window in args[1:]:
        start, end = (float(x) for x in window.split(":"))
        part = samples[int(start * rate):int(end * rate)]
        if len(part) < rate // 10:
            sys.exit(f"window {window} lies outside the {len(samples) / rate:.1f} s recording")
        rms = band_rms(part, rate, *band) if band else np.sqrt(np.mean(part ** 2))
        print(f"window {window} rms {20 * np.log10(max(rms, 1e-12)):.1f} dBFS")


if __name__ == "__main__":
    main()
