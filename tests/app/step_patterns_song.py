#!/usr/bin/env python3
"""Writes a song for the step-pattern window test into a session folder made from the default template: the
synthesizer wired through the Step Patterns machine's input, its output to the master; the song's loop two
bars at the tempo and shuffle given; the machine's patterns half a bar long, pattern 0 empty (the test sets
its steps by touch) and pattern 1 holding the steps given; its loop strikes trigger note 60 (pattern 0) over
the first bar and 61 (pattern 1) over the second.
Usage: step_patterns_song.py FOLDER TEMPO SHUFFLE TRACK:COLUMN..."""
import plistlib
import struct
import sys

POSITION = 20
CLASS = "EditPatternMachineController"
LOOPS = 64
BAR = 1920
TRIGGER = 60


def number(value):
    """A MIDI variable-length number."""
    out = [value & 0x7F]
    value >>= 7
    while value:
        out.insert(0, (value & 0x7F) | 0x80)
        value >>= 7
    return bytes(out)


def track(events):
    """A track chunk of (tick, bytes) events in order, ended."""
    data = b""
    now = 0
    for tick, message in events:
        data += number(tick - now) + message
        now = tick
    data += b"\x00\xff\x2f\x00"
    return b"MTrk" + struct.pack(">I", len(data)) + data


def machine_file(first_loop):
    tracks = [track(first_loop)] + [track([]) for _ in range(LOOPS - 1)]
    return b"MThd" + struct.pack(">IHH", 6, 1, LOOPS) + b"\xe7\x28" + b"".join(tracks)


def main():
    if len(sys.argv) < 4:
        sys.exit(__doc__)
    folder, tempo, shuffle = sys.argv[1], float(sys.argv[2]), float(sys.argv[3])
    masks = [0] * 16
    for step in sys.argv[4:]:
        t, c = (int(v) for v in step.split(":"))
        masks[t] |= 1 << c
    with open(f"{folder}/session.plist", "rb") as f:
        session = plistlib.load(f)
    for machine in session["machines"]:
        if machine["machineType"] == "TransportViewController":
            machine["machineSettings"].update(
                {"tempo": tempo, "shuffle": shuffle, "sequenceLengths": [2 * BAR], "looping": True})
    session["machines"].append({
        "machineType": CLASS,
        "surface_position": POSITION,
        "machineSettings": {
            "stepPatterns": [[0] * 16, masks] + [[0] * 16 for _ in range(14)],
            "patternInterval": 2,
            "currentPattern": 0,
        },
    })
    synth = next(m["surface_position"] for m in session["machines"] if m["machineType"] == "VorthelVSController")
    master = next(m["surface_position"] for m in session["machines"] if m["machineType"] == "MasterOutputController")
    route = {"source_port_number": 0, "dest_port_number": 0}
    session["routes"] = [dict(route, source_surface_position=synth, dest_surface_position=POSITION),
                         dict(route, source_surface_position=POSITION, dest_surface_position=master)]
    with open(f"{folder}/session.plist", "wb") as f:
        plistlib.dump(session, f)
    triggers = [(0, bytes([0x90, TRIGGER, 127])), (BAR, bytes([0x80, TRIGGER, 0])),
                (BAR, bytes([0x90, TRIGGER + 1, 127])), (2 * BAR, bytes([0x80, TRIGGER + 1, 0]))]
    with open(f"{folder}/{CLASS}_{POSITION}.mid", "wb") as f:
        f.write(machine_file(triggers))
    with open(f"{folder}/{CLASS}_{POSITION}_initial.mid", "wb") as f:
        f.write(machine_file([]))


if __name__ == "__main__":
    main()
