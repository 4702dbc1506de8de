#!/usr/bin/env python3
"""Measures how long a touch on the on-screen keyboard takes to sound, from a JACK recording laid against the
touch times the program prints ("touch down F at T us monotonic").

record SECONDS FILE.npz PORT...: a JACK client of its own records the given output ports (summed) for
SECONDS, keeping for every cycle its first frame's place in the recording and the cycle's start in
microseconds of the monotonic clock that the program's touch lines count.

analyse FILE.npz LOG BOUND_FRAMES: for each touch in LOG, finds the note's first sample after the touch (the
first one above a threshold over the quiet before it) and prints "touch F latency N frames (M ms)", then the
mean and the worst; exits non-zero when a touch was not heard or the worst is above BOUND_FRAMES."""
import re
import sys
import threading
import time

import numpy as np

# Digital silence on the dummy driver: anything above this is sound.
THRESHOLD = 10 ** (-90 / 20)


def record(seconds, path, ports):
    import jack

    client = jack.Client("ivs-touch-latency", no_start_server=True)
    inport = client.inports.register("in")
    rate, block = client.samplerate, client.blocksize
    samples = np.zeros(int(seconds * rate) + 2 * block, dtype=np.float32)
    cycles = []  # (place in the recording, cycle start in microseconds)
    state = {"at": 0}
    done = threading.Event()

    @client.set_process_callback
    def process(frames):
        at = state["at"]
        if at + frames > len(samples):
            done.set()
            return
        # The cycle's start on the monotonic clock: now, less the frames JACK counts since it began.
        now = time.clock_gettime_ns(time.CLOCK_MONOTONIC) // 1000
        cycles.append((at, now - client.frames_since_cycle_start * 1000000 // rate))
        samples[at:at + frames] = inport.get_array()
        state["at"] = at + frames

    with client:
        for port in ports:
            client.connect(port, inport)
        done.wait(seconds + 30)
    np.savez(path, samples=samples[:state["at"]], cycles=np.array(cycles, dtype=np.int64), rate=rate,
             block=block)


def touches(log):
    pattern = re.compile(r"touch down (\d+) at (\d+) us monotonic")
    with open(log) as f:
        return [(int(m.group(1)), int(m.group(2))) for m in map(pattern.search, f) if m]


def analyse(path, log, bound):
    data = np.load(path)
    samples, cycles, rate = np.abs(data["samples"]), data["cycles"], int(data["rate"])
    # The microsecond time of every recorded sample: its cycle's start plus its place in the cycle.
    times = np.empty(len(samples))
    for i, (at, start) in enumerate(cycles):
        end = cycles[i + 1][0] if i + 1 < len(cycles) else len(samples)
        times[at:end] = start + (np.arange(end - at) * 1e6 / rate)
    latencies = []
    for finger, touched in touches(log):
        first = int(np.searchsorted(times, touched))
        if first >= len(samples):
            sys.exit(f"touch {finger} at {touched} us came after the recording ended")
        before = samples[max(0, first - rate // 50):first]
        if len(before) and before.max() > THRESHOLD:
            sys.exit(f"touch {finger} at {touched} us came while the note before still sounded")
        loud = np.flatnonzero(samples[first:] > THRESHOLD)
        if len(loud) == 0:
            sys.exit(f"touch {finger} at {touched} us was never heard")
        frames = (times[first + loud[0]] - touched) * rate / 1e6
        latencies.append(frames)
        print(f"touch {finger} latency {frames:.0f} frames ({1000 * frames / rate:.2f} ms)")
    if not latencies:
        sys.exit("no touches in the log")
    mean, worst = float(np.mean(latencies)), float(np.max(latencies))
    print(f"touch to first sample: mean {mean:.0f} frames, worst {worst:.0f} frames over {len(latencies)} "
          f"touches (block {int(data['block'])} frames at {rate} Hz)")
    if worst > bound:
        sys.exit(f"the worst touch took {worst:.0f} frames, more than {bound}")


def main():
    if len(sys.argv) >= 4 and sys.argv[1] == "record":
        record(float(sys.argv[2]), sys.argv[3], sys.argv[4:])
    elif len(sys.argv) == 5 and sys.argv[1] == "analyse":
        analyse(sys.argv[2], sys.argv[3], float(sys.argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
