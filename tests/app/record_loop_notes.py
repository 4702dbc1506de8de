#!/usr/bin/env python3
"""Lists the notes struck in the synthesizer's loops of a session folder (its machine MIDI files), one line
per loop that has any: "FILE loop N: notes...". Answers 0 when NOTE is among them, 1 when not.
Usage: record_loop_notes.py SESSION_FOLDER NOTE"""
import glob
import os
import sys


def variable_length(track, at):
    value = 0
    while True:
        byte = track[at]
        at += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, at


def struck_notes(path):
    """The note numbers of the note-ons of each track."""
    data = open(path, "rb").read()
    at = 14
    loops = []
    while at + 8 <= len(data):
        if data[at:at + 4] != b"MTrk":
            raise ValueError(f"{path}: no track at {at}")
        size = int.from_bytes(data[at + 4:at + 8], "big")
        track = data[at + 8:at + 8 + size]
        at += 8 + size
        notes, i, running = [], 0, 0
        while i < len(track):
            _, i = variable_length(track, i)
            status = track[i]
            if status == 0xFF:
                length, i = variable_length(track, i + 2)
                i += length
                continue
            if status in (0xF0, 0xF7):
                length, i = variable_length(track, i + 1)
                i += length
                continue
            if status & 0x80:
                running = status
                i += 1
            kind = running & 0xF0
            size = 1 if kind in (0xC0, 0xD0) else 2
            body = track[i:i + size]
            i += size
            if kind == 0x90 and body[1] > 0:
                notes.append(body[0])
        loops.append(notes)
    return loops


def main():
    folder, wanted = sys.argv[1], int(sys.argv[2])
    found = False
    for path in sorted(glob.glob(os.path.join(folder, "VorthelVSController_*.mid"))):
        if path.endswith("_initial.mid"):
            continue
        for index, notes in enumerate(struck_notes(path)):
            if notes:
                print(f"{os.path.basename(path)} loop {index}: {' '.join(map(str, notes))}")
            found = found or wanted in notes
    return 0 if found else 1


if __name__ == "__main__":
    sys.exit(main())
