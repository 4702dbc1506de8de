#!/usr/bin/env python3
"""Checks the note-ons of a machine MIDI file (read by read_machine_midi.py) against notes played at a fixed
spacing: the same notes in the same order, all moved by one whole number of octaves (a panel's keyboard may
sit elsewhere), each its spacing in ticks times its place after the first, within 40 ticks (the hand-over
from the MIDI thread and the engine's block). Prints the note-ons found, "tick T note N", and on success the
octave shift in semitones, "shift S". Answers 1 otherwise.
Usage: recorded_note_times.py EVENTS_TEXT SPACING_TICKS NOTE..."""
import sys

TOLERANCE = 40


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    spacing = float(sys.argv[2])
    wanted = [int(n) for n in sys.argv[3:]]
    ons = []
    with open(sys.argv[1]) as events:
        for line in events:
            fields = line.split()
            if len(fields) != 2 or fields[0] == "track" or fields[0] == "tracks":
                continue
            raw = bytes.fromhex(fields[1])
            if len(raw) == 3 and raw[0] & 0xF0 == 0x90 and raw[2] > 0:
                ons.append((int(fields[0]), raw[1]))
    for tick, note in ons:
        print(f"tick {tick} note {note}")
    if len(ons) != len(wanted):
        print(f"{len(ons)} note-ons, not the {len(wanted)} played")
        return 1
    ons.sort()
    shift = ons[0][1] - wanted[0]
    if shift % 12 != 0:
        print(f"the first note {ons[0][1]} is not {wanted[0]} in any octave")
        return 1
    for place, ((tick, note), want) in enumerate(zip(ons, wanted)):
        if note - want != shift:
            print(f"note {place + 1} is {note}, not {want + shift}")
            return 1
        off = tick - ons[0][0] - place * spacing
        if abs(off) > TOLERANCE:
            print(f"note {place + 1} lies {off:+.0f} ticks from its time")
            return 1
    print(f"shift {shift}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
