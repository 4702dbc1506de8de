#!/usr/bin/env python3
"""Writes the corpus of damaged AIFF and AIFC files.

Files named bad-* must be refused by the reader; the others must open and read within the file. Every
file must be read without a crash. Run from this folder: python3 make_corpus.py
"""
import os
import struct

RATE_44100 = bytes.fromhex("400EAC44000000000000")


def be16(v):
    return struct.pack(">H", v & 0xFFFF)


def be32(v):
    return struct.pack(">I", v & 0xFFFFFFFF)


def chunk(tag, body, length=None):
    """A chunk as the reader walks them: no pad byte after an odd body."""
    return tag.encode() + be32(len(body) if length is None else length) + body


def form(form_type, chunks, size=None):
    body = form_type.encode() + b"".join(chunks)
    return b"FORM" + be32(len(body) if size is None else size) + body


def comm(channels=2, frames=4, bits=16, rate=RATE_44100, compression=None):
    body = be16(channels) + be32(frames) + be16(bits) + rate
    if compression is not None:
        body += compression + b"\x00\x00"
    return chunk("COMM", body)


def ssnd(samples, offset=0, length=None):
    body = be32(offset) + be32(0) + samples
    return chunk("SSND", body, length)


def fver(version=0xA2805140):
    return chunk("FVER", be32(version))


def marker(ident, position, text):
    counted = len(text) + 1
    data = be16(ident) + be32(position) + bytes([counted]) + text + b"\x00"
    return data + (b"\x00" if counted % 2 == 0 else b"")


SAMPLES = bytes(range(16))  # four 16-bit stereo frames
GOOD = [comm(), ssnd(SAMPLES)]

CORPUS = {
    "good-plain.aif": form("AIFF", GOOD + [chunk("MARK", be16(2) + marker(1, 0, b"in") + marker(2, 3, b"out"))]),
    "good-aifc-sowt.aifc": form("AIFC", [fver(), comm(compression=b"sowt"), ssnd(SAMPLES)]),
    "bad-empty.aif": b"",
    "bad-form-only.aif": b"FORM\x00",
    "bad-not-form.aif": b"RIFF" + be32(4) + b"WAVE",
    "bad-not-aiff.aif": b"FORM" + be32(4) + b"WAVE",
    "bad-no-comm.aif": form("AIFF", [ssnd(SAMPLES)]),
    "bad-comm-zero-channels.aif": form("AIFF", [comm(channels=0), ssnd(SAMPLES)]),
    "bad-comm-zero-rate.aif": form("AIFF", [comm(rate=bytes(10)), ssnd(SAMPLES)]),
    "bad-comm-rate-too-high.aif": form("AIFF", [comm(rate=bytes.fromhex("401D8000000000000000")), ssnd(SAMPLES)]),
    "bad-comm-rate-below-two.aif": form("AIFF", [comm(rate=bytes.fromhex("3FFF8000000000000000")), ssnd(SAMPLES)]),
    "bad-comm-zero-bits.aif": form("AIFF", [comm(bits=0), ssnd(SAMPLES)]),
    "bad-comm-twelve-bits.aif": form("AIFF", [comm(bits=12), ssnd(SAMPLES)]),
    "bad-comm-truncated.aif": form("AIFF", [chunk("COMM", be16(2) + be32(4), 18)]),
    "bad-frame-too-wide.aif": form("AIFF", [comm(channels=1441, bits=32, frames=1), ssnd(bytes(5764))]),
    "bad-aifc-unknown-compression.aifc": form("AIFC", [fver(), comm(compression=b"ulaw"), ssnd(SAMPLES)]),
    "bad-aifc-float.aifc": form("AIFC", [fver(), comm(bits=32, compression=b"fl32"), ssnd(SAMPLES)]),
    "bad-fver-unknown-version.aifc": form("AIFC", [fver(0x12345678), comm(), ssnd(SAMPLES)]),
    # Every size little-endian, as a tool that swaps the whole file writes it.
    "bad-little-endian-header.aifc": b"FORM" + struct.pack("<I", 60) + b"AIFCFVER" + struct.pack("<I", 4)
    + struct.pack("<I", 0xA2805140) + b"COMM" + struct.pack("<I", 18) + struct.pack("<hIh", 2, 4, 16) + RATE_44100,
    "odd-ssnd-length-past-end.aif": form("AIFF", [comm(frames=0xFFFFFFFF), ssnd(SAMPLES, length=0xFFFFFFF0)]),
    "odd-ssnd-offset-past-end.aif": form("AIFF", [comm(), ssnd(SAMPLES, offset=0xFFFFFF00)]),
    "odd-ssnd-before-comm.aif": form("AIFF", [ssnd(SAMPLES), comm()]),
    "odd-truncated-samples.aif": form("AIFF", [comm(frames=100), ssnd(SAMPLES, length=8 + 400)]),
    "odd-form-size-past-end.aif": form("AIFF", GOOD, size=0xFFFFFFFF),
    "odd-form-size-short.aif": form("AIFF", GOOD, size=4 + 26),
    "odd-mark-count-past-chunk.aif": form("AIFF", GOOD + [chunk("MARK", be16(50) + marker(1, 0, b"a")
                                                                 + marker(2, 1, b"bb"))]),
    "odd-mark-text-past-chunk.aif": form("AIFF", GOOD + [chunk("MARK", be16(1) + be16(1) + be32(0) + b"\xc8abc")]),
    "odd-mark-empty.aif": form("AIFF", GOOD + [chunk("MARK", b"")]),
    "odd-comt-count-past-chunk.aif": form("AIFF", GOOD + [chunk("COMT", be16(9) + be32(1) + be16(1) + be16(2)
                                                                 + b"hi")]),
    "odd-comt-length-past-chunk.aif": form("AIFF", GOOD + [chunk("COMT", be16(1) + be32(1) + be16(1) + be16(0xFFFF)
                                                                  + b"hi")]),
    "odd-inst-short.aif": form("AIFF", GOOD + [chunk("INST", b"\x3c\x00\x10")]),
    "odd-basc-short.aif": form("AIFF", GOOD + [chunk("basc", be32(1) + be32(8))]),
    "odd-trns-length-past-end.aif": form("AIFF", GOOD + [chunk("trns", bytes(76) + be32(1) + be32(7),
                                                                length=0xFFFFFFFF)]),
    "odd-trns-partial-entry.aif": form("AIFF", GOOD + [chunk("trns", bytes(76) + be32(0x10000) + be16(9))]),
    "odd-zero-length-chunks.aif": form("AIFF", [chunk("ABCD", b"")] * 200 + GOOD + [chunk("NAME", b"")] * 50),
    "odd-unknown-chunk-past-end.aif": form("AIFF", GOOD + [chunk("APPL", b"xy", length=0x7FFFFFFF)]),
    "odd-fllr-past-end.aif": form("AIFF", GOOD + [chunk("FLLR", b"", length=0xFFFFFFFF)]),
    "odd-chunk-header-cut.aif": form("AIFF", GOOD + [b"MAR"]),
    "odd-non-utf8-label.aif": form("AIFF", GOOD + [chunk("MARK", be16(1) + marker(1, 2, b"caf\xe9"))]),
}


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    for name, data in CORPUS.items():
        with open(os.path.join(here, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
