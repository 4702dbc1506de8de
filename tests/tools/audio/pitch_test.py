"""pitch.py comparing recordings of one held note made for the test at 44,100 Hz and at other rates: a pitch
that moves over the note, as a pad's does, and cycles a loaded server cut out of either recording (the
tone's phase jumps there) must still compare within a small part of the in-tune test's cent."""

import os
import subprocess
import sys
import tempfile
import unittest
import wave

import numpy as np

PITCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "pitch.py")
REFERENCE_RATE = 44100
PERIOD = 512


def note(rate, seconds=5.0):
    """A3 drifting by a few cents over the note, with a few partials, after half a second of silence."""
    t = np.arange(int(rate * seconds)) / rate
    frequency = 219.0 + 0.4 * np.sin(2 * np.pi * t / 3.0)
    phase = 2 * np.pi * np.cumsum(frequency) / rate
    sound = sum((0.4 / k) * np.sin(k * phase + k) for k in range(1, 6)) * np.exp(-t / 4)
    return np.concatenate([np.zeros(rate // 2), sound])


def lose_cycles(samples, rate, seconds):
    for second in sorted(seconds, reverse=True):
        at = int((0.5 + second) * rate)
        samples = np.concatenate([samples[:at], samples[at + PERIOD:]])
    return samples


def write(path, rate, samples):
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes((np.clip(samples, -1, 1) * 32767).astype(np.int16).tobytes())


def cents(reference, played):
    out = subprocess.run([sys.executable, PITCH, "--against", reference, played, "0.5", "3.5", "220"],
                         capture_output=True, text=True, check=True).stdout
    return float(out.split()[1])


class LostCycles(unittest.TestCase):
    def test_recordings_missing_cycles_compare_as_whole_ones(self):
        with tempfile.TemporaryDirectory() as work:
            whole_reference = os.path.join(work, "reference.wav")
            write(whole_reference, REFERENCE_RATE, note(REFERENCE_RATE))
            cut_reference = os.path.join(work, "reference-cut.wav")
            write(cut_reference, REFERENCE_RATE, lose_cycles(note(REFERENCE_RATE), REFERENCE_RATE, [2.2]))
            for rate in (48000, 96000):
                for lost in ([], [1.6], [0.9, 2.9]):
                    played = os.path.join(work, f"played-{rate}.wav")
                    write(played, rate, lose_cycles(note(rate), rate, lost))
                    for reference in (whole_reference, cut_reference):
                        with self.subTest(rate=rate, lost=lost, reference=os.path.basename(reference)):
                            self.assertLess(abs(cents(reference, played)), 0.1)


if __name__ == "__main__":
    unittest.main()
