#!/usr/bin/env python3
"""Measures a recording of the instrument played by a touch script: finds where the sound starts and
prints, for each window given as START:END seconds after that onset, the RMS level in dBFS and the spectral
centroid in Hz, one line per window: "window A:B rms R dBFS centroid C Hz"."""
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


def onset(samples, rate, threshold=10 ** (-50 / 20)):
    block = rate // 100
    for start in range(0, len(samples) - block, block):
        if np.sqrt(np.mean(samples[start:start + block] ** 2)) > threshold:
            return start
    return None


def measure(samples, rate):
    rms = np.sqrt(np.mean(samples ** 2))
    spectrum = np.abs(np.fft.rfft(samples * np.hanning(len(samples))))
    freqs = np.fft.rfftfreq(len(samples), 1.0 / rate)
    centroid = float(np.sum(freqs * spectrum) / max(np.sum(spectrum), 1e-12))
    return 20 * np.log10(max(rms, 1e-12)), centroid


def main():
    if len(sys.argv) < 3:
        sys.exit("usage: measure.py FILE.wav START:END ...")
    rate, samples = read(sys.argv[1])
    start = onset(samples, rate)
    if start is None:
        sys.exit("no sound in the recording")
    print(f"onset {start / rate:.3f} s")
    for window in sys.argv[2:]:
        a, b = (float(x) for x in window.split(":"))
        part = samples[start + int(a * rate):start + int(b * rate)]
        if len(part) < rate // 10:
            sys.exit(f"window {window} lies past the end of the recording")
        level, centroid = measure(part, rate)
        print(f"window {window} rms {level:.1f} dBFS centroid {centroid:.0f} Hz")


if __name__ == "__main__":
    main()
