#!/usr/bin/env python3
"""Checks that a transport linked to another starts and stops with it: a recording whose first channel is the
clicks of the one that was played and stopped, STARTS times, and whose second is the one that followed. The
leader's clicks fall into STARTS stretches; the follower must click within each (from half a beat before its
first click to half a beat after its last) and nowhere else, and its clicks must lie within TOLERANCE seconds
of the leader's (the median distance of a stretch, so that one block the server lost does not decide; a
period of the server, 512 frames at 44,100 Hz, unless given). With --lost-cycles (the server missed cycles
while it recorded, which moves whatever follows) one stretch so close is enough.
Prints the clicks and each stretch's distance; exits non-zero with the reason when they do not hold.
Usage: sync_starts.py FILE.wav INTERVAL STARTS [TOLERANCE] [--lost-cycles]"""
import os
import sys
import wave

import numpy as np

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "tools", "audio"))
from clicks import find_clicks  # noqa: E402

TOLERANCE = 512 / 44100


def channels(path):
    with wave.open(path, "rb") as w:
        rate, count, width = w.getframerate(), w.getnchannels(), w.getsampwidth()
        data = w.readframes(w.getnframes())
    kinds = {2: np.int16, 4: np.int32}
    if width not in kinds or count != 2:
        sys.exit(f"{path}: expected two channels of 16 or 32-bit samples")
    samples = np.frombuffer(data, dtype=kinds[width]).astype(np.float64) / float(2 ** (8 * width - 1))
    return rate, samples.reshape(-1, count)


def stretches(times, interval):
    """The clicks cut where more than one and a half beats pass without one."""
    runs = []
    for time in times:
        if runs and time - runs[-1][-1] <= 1.5 * interval:
            runs[-1].append(time)
        else:
            runs.append([time])
    return runs


def main():
    arguments = [a for a in sys.argv[1:] if a != "--lost-cycles"]
    lost_cycles = len(arguments) != len(sys.argv) - 1
    if len(arguments) not in (3, 4):
        sys.exit(__doc__.splitlines()[-1])
    interval, starts = float(arguments[1]), int(arguments[2])
    tolerance = float(arguments[3]) if len(arguments) == 4 else TOLERANCE
    rate, samples = channels(arguments[0])
    leader = [time for time, _ in find_clicks(samples[:, 0], rate)]
    follower = [time for time, _ in find_clicks(samples[:, 1], rate)]
    print("leader: " + " ".join(f"{time:.4f}" for time in leader))
    print("follower: " + " ".join(f"{time:.4f}" for time in follower))

    runs = stretches(leader, interval)
    if len(runs) != starts or any(len(run) < 2 for run in runs):
        sys.exit(f"the leader played {len(runs)} stretches of {[len(run) for run in runs]} clicks, "
                 f"expected {starts} of at least 2")
    claimed = set()
    close = 0
    for index, run in enumerate(runs):
        first, last = run[0] - interval / 2, run[-1] + interval / 2
        inside = [time for time in follower if first <= time <= last]
        claimed.update(inside)
        if len(inside) < 2:
            sys.exit(f"start {index + 1} ({run[0]:.4f} s to {run[-1]:.4f} s): the follower clicked "
                     f"{len(inside)} times with it")
        distance = float(np.median([time - min(run, key=lambda t: abs(t - time)) for time in inside]))
        print(f"start {index + 1}: the follower's clicks lie {distance * 1000:.1f} ms from the leader's")
        if abs(distance) <= tolerance:
            close += 1
        elif not lost_cycles:
            sys.exit(f"start {index + 1}: the follower's clicks lie {distance * 1000:.1f} ms from the leader's, "
                     f"more than {tolerance * 1000:.1f} ms")
    alone = [time for time in follower if time not in claimed]
    if alone:
        sys.exit("the follower clicked while the leader was stopped: " + " ".join(f"{t:.4f}" for t in alone))
    if close == 0:
        sys.exit(f"no start put the follower's clicks within {tolerance * 1000:.1f} ms of the leader's")


if __name__ == "__main__":
    main()
