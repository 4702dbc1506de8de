#!/usr/bin/env python3
"""Prints the RMS level in dBFS of each window of a recording, windows given as START:END seconds from the
recording's start: one line per window, "window A:B rms R dBFS"."""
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


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: levels.py FILE.wav START:END ...")
    rate, samples = read(sys.argv[1])
    for window in sys.argv[2:]:
        start, end = (float(x) for x in window.split(":"))
        part = samples[int(start * rate):int(end * rate)]
        if len(part) < rate // 10:
            sys.exit(f"window {window} lies outside the {len(samples) / rate:.1f} s recording")
        rms = np.sqrt(np.mean(part ** 2))
        print(f"window {window} rms {20 * np.log10(max(rms, 1e-12)):.1f} dBFS")


if __name__ == "__main__":
    main()
