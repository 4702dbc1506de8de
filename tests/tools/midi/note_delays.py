#!/usr/bin/env python3
"""Measures how late a program sounds the notes a JACK MIDI client plays into it.

Usage: note_delays.py MIDI_INPUT AUDIO_OUTPUT NOTE COUNT BOUND_FRAMES [RECORDING.npz]

One client plays COUNT notes (NOTE, velocity 100, held 0.15 s, every second) into MIDI_INPUT, each at another
frame of its cycle (spread over the whole period), after one that is not measured; another client records
AUDIO_OUTPUT (kept in RECORDING.npz when given, with the notes' frames). Both count frames
on the server's clock, so a note's delay is the frames from the one it was written at to the recording's
first sample above digital silence. The two are separate clients: one client both sending and hearing would
close a loop that the server breaks with a cycle of delay.

Prints "note K at offset O of PERIOD: delay D frames" for each, then the worst; exits non-zero when a note
was not heard, sounded while the one before still did, or the worst delay is BOUND_FRAMES or more."""
import sys
import threading
import time

import jack
import numpy as np

# Digital silence on the dummy driver: anything above this is sound.
THRESHOLD = 10 ** (-90 / 20)
EVERY = 1.0
HELD = 0.15


def main(argv):
    if len(argv) not in (6, 7):
        sys.exit(__doc__)
    midi_input, audio_output, note, count, bound = argv[1], argv[2], int(argv[3]), int(argv[4]), int(argv[5])

    keys = jack.Client("ivs-test-delay-keys", no_start_server=True)
    ear = jack.Client("ivs-test-delay-ear", no_start_server=True)
    out = keys.midi_outports.register("out")
    inport = ear.inports.register("in")
    rate, period = keys.samplerate, keys.blocksize
    # From the cycle's first frame to its last.
    offsets = [round(k * (period - 1) / max(1, count - 1)) for k in range(count)]

    seconds = 2.0 + (count + 1) * EVERY
    samples = np.zeros(int(seconds * rate) + 4 * period, dtype=np.float32)
    recorded = {"first": None, "at": 0}
    plan = {"pending": [], "sent": []}
    lock = threading.Lock()
    done = threading.Event()

    @keys.set_process_callback
    def send(frames):
        out.clear_buffer()
        with lock:
            pending, plan["pending"] = plan["pending"], []
        for offset, message in pending:
            out.write_midi_event(offset or 0, message)
            if message[0] & 0xF0 == 0x90 and offset is not None:
                plan["sent"].append((keys.last_frame_time + offset, offset))

    @ear.set_process_callback
    def hear(frames):
        # Placed by the server's frame count: a cycle this client missed leaves a gap, not a shift.
        if recorded["first"] is None:
            recorded["first"] = ear.last_frame_time
        at = (ear.last_frame_time - recorded["first"]) % (1 << 32)
        if at + frames > len(samples):
            done.set()
            return
        samples[at:at + frames] = inport.get_array()
        recorded["at"] = at + frames

    with keys, ear:
        keys.connect(out, midi_input)
        ear.connect(audio_output, inport)
        time.sleep(1.0)
        # A first note of a fresh program starts from the instrument's resting state, softer than the
        # rest: it is played but not measured.
        for offset in [None] + offsets:
            with lock:
                plan["pending"].append((offset, bytes([0x90, note, 100])))
            time.sleep(HELD)
            with lock:
                plan["pending"].append((0, bytes([0x80, note, 0])))
            time.sleep(EVERY - HELD)
        time.sleep(0.5)
        done.set()

    first, length = recorded["first"], recorded["at"]
    if len(argv) > 6:
        np.savez(argv[6], samples=samples[:length], sent=np.array(plan["sent"]), first=first)
    if first is None:
        sys.exit("nothing was recorded")
    level = np.abs(samples[:length])
    delays = []
    for k, (sent, offset) in enumerate(plan["sent"]):
        at = sent - first
        if at < 0 or at >= length:
            sys.exit(f"note {k} at frame {sent} lies outside the recording")
        before = level[max(0, at - rate // 50):at]
        if len(before) and before.max() > THRESHOLD:
            last = np.flatnonzero(level[:at] > THRESHOLD)[-1]
            sys.exit(f"note {k} came while the note before still sounded ({at - last} frames before it)")
        loud = np.flatnonzero(level[at:] > THRESHOLD)
        if len(loud) == 0:
            sys.exit(f"note {k} was never heard")
        delays.append(int(loud[0]))
        print(f"note {k} at offset {offset} of {period}: delay {loud[0]} frames")
    if len(delays) != count:
        sys.exit(f"only {len(delays)} of {count} notes went out")
    worst = max(delays)
    print(f"worst delay {worst} frames over {count} notes ({period}-frame periods at {rate} Hz); "
          f"{sum(d >= period for d in delays)} a period or more late")
    if worst >= bound:
        sys.exit(f"the worst note took {worst} frames, not under {bound}")


if __name__ == "__main__":
    main(sys.argv)
