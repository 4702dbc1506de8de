"""Plays notes into a JACK MIDI input at set times, as a keyboard player would.

Usage: send_notes.py DESTINATION_PORT START TIME:CHANNEL:NOTE:VELOCITY:LENGTH ...
Times and lengths are seconds; times count from START, a wall-clock time in seconds since the epoch, or
"monotonic:SECONDS" on the monotonic clock (so the time this program takes to start does not shift them).
Prints when each note went out, in seconds after START, one line per note: "note N on at T". Ends after the
last note-off.
"""
import queue
import sys
import time

import jack

import start_time


def main(argv):
    destination = argv[1]
    started = start_time.wall_clock(argv[2])
    plan = []
    for item in argv[3:]:
        at, channel, note, velocity, length = item.split(":")
        channel, note = int(channel), int(note)
        plan.append((float(at), bytes([0x90 | (channel - 1), note, int(velocity)]), note, True))
        plan.append((float(at) + float(length), bytes([0x80 | (channel - 1), note, 0]), note, False))
    plan.sort(key=lambda event: event[0])

    client = jack.Client("ivs-test-keys")
    port = client.midi_outports.register("out")
    pending = queue.Queue()

    @client.set_process_callback
    def process(frames):
        port.clear_buffer()
        while not pending.empty():
            port.write_midi_event(0, pending.get_nowait())

    with client:
        client.connect(port, destination)
        for at, message, note, on in plan:
            delay = at - (time.time() - started)
            if delay > 0:
                time.sleep(delay)
            pending.put(message)
            if on:
                print(f"note {note} on at {time.time() - started:.3f}", flush=True)
        time.sleep(0.5)


if __name__ == "__main__":
    main(sys.argv)
