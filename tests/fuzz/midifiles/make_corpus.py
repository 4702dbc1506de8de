"""Writes the small corpus of damaged machine MIDI files in this folder (run from it: python3 make_corpus.py).

"bad-*" files must be refused as a whole; the others are read up to where their damage begins.
"""
import struct


def header(tracks):
    return b"MThd" + struct.pack(">IHH", 6, 1, tracks) + b"\xe7\x28"


def chunk(events, length=None):
    return b"MTrk" + struct.pack(">I", len(events) if length is None else length) + events


NOTE = bytes.fromhex("00903c64")
END = bytes.fromhex("00ff2f00")

FILES = {
    "bad-empty.mid": b"",
    "bad-short.mid": header(1)[:16],
    "bad-not-midi.mid": b"RIFF" + b"\0" * 40,
    "bad-header-length.mid": b"MThd" + struct.pack(">I", 0x7FFFFFFF) + b"\0\1\0\1\xe7\x28" + b"\0" * 8,
    "bad-header-too-short.mid": b"MThd" + struct.pack(">I", 2) + b"\0\1\0\1\xe7\x28" + chunk(NOTE),
    "riff-wrapped.mid": b"RIFF" + b"\0" * 8 + header(1) + chunk(NOTE + END),
    "chunk-past-end.mid": header(1) + chunk(NOTE + bytes.fromhex("10803c40"), 0x00FFFFFF),
    "chunk-negative.mid": header(2) + chunk(NOTE, 0xFFFFFFF0) + chunk(NOTE),
    "sysex-without-end.mid": header(1) + chunk(NOTE + bytes.fromhex("00f0010203")),
    "number-at-end.mid": header(1) + chunk(NOTE + bytes.fromhex("8182")),
    "running-status-at-end.mid": header(1) + chunk(NOTE + bytes.fromhex("003e")),
    "running-status-first.mid": header(1) + chunk(bytes.fromhex("003c64") + NOTE),
    "meta-past-chunk.mid": header(1) + chunk(NOTE + bytes.fromhex("00ff017f41")),
    "many-tracks.mid": header(65) + b"".join(chunk(bytes([0, 0x90, i, 0x64]) + END) for i in range(65)),
    "huge-track-count.mid": header(0xFFFF) + chunk(NOTE + END),
    "truncated-extended-note.mid": header(1) + chunk(bytes.fromhex("00f03c642a01") + bytes(5)),
    "zero-tracks.mid": header(0) + b"\0\0\0",
    "restruck-notes.mid": header(1) + chunk(NOTE + bytes.fromhex("003c64") * 3000),
}

for name, data in FILES.items():
    with open(name, "wb") as f:
        f.write(data)
