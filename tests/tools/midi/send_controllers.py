"""Plays controller messages into a JACK MIDI input at set times, as a hardware knob would.

Usage: send_controllers.py DESTINATION_PORT START TIME:CHANNEL:NUMBER:VALUE ...
Times are seconds after START, a wall-clock time in seconds since the epoch, or "monotonic:SECONDS" on the
monotonic clock (so the time this program takes to start does not shift them). Ends after the last message. Each message sent is printed with its time
on the monotonic clock.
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
        at, channel, number, value = item.split(":")
        plan.append((float(at), int(channel), int(number), int(value)))
    plan.sort()

    client = jack.Client("ivs-test-knob")
    port = client.midi_outports.register("out")
    pending = queue.Queue()

    @client.set_process_callback
    def process(frames):
        port.clear_buffer()
        while not pending.empty():
            port.write_midi_event(0, pending.get_nowait())

    with client:
        client.connect(port, destination)
        for at, channel, number, value in plan:
            delay = at - (time.time() - started)
            if delay > 0:
                time.sleep(delay)
            pending.put(bytes([0xB0 | (channel - 1), number, value]))
            # The monotonic time is the clock of the program's touch lines.
            print(f"sent controller {number} = {value} on channel {channel} at {time.time() - started:.2f} s, "
                  f"{time.monotonic():.3f} monotonic", flush=True)
        time.sleep(0.5)


if __name__ == "__main__":
    main(sys.argv)
