#!/usr/bin/env python3
"""Writes the corpus of damaged WAV files for the WAV reader.

Files named bad-* must be refused; every other file must open and read within its bounds, never crash.
Run from this folder: python3 make_corpus.py
"""
import os
import struct


def chunk(cid, body, pad=True, length=None):
    if length is None:
        length = len(body)
    data = cid.encode() + struct.pack("<I", length) + body
    if pad and len(body) % 2:
        data += b"\0"
    return data


def fmt(tag=1, channels=2, rate=44100, bits=16, frame=None, per_second=None):
    if frame is None:
        frame = channels * bits // 8
    if per_second is None:
        per_second = (rate * frame) & 0xFFFFFFFF
    return chunk("fmt ", struct.pack("<HHIIHH", tag, channels, rate, per_second, frame & 0xFFFF, bits))


def extensible(guid, length=40, channels=2, bits=16):
    body = struct.pack("<HHIIHH", 0xFFFE, channels, 44100, 44100 * channels * bits // 8, channels * bits // 8, bits)
    body += struct.pack("<HHI", 22, bits, 3) + guid
    return chunk("fmt ", body[:length])


def riff(*chunks, size=None):
    body = b"WAVE" + b"".join(chunks)
    return b"RIFF" + struct.pack("<I", len(body) if size is None else size) + body


def rf64(ds64_body, *chunks):
    return b"RF64" + b"\xff\xff\xff\xff" + b"WAVE" + chunk("ds64", ds64_body) + b"".join(chunks)


PCM = struct.pack("<IHH", 1, 0, 0x10) + bytes([0x80, 0, 0, 0xAA, 0, 0x38, 0x9B, 0x71])
SAMPLES = bytes(range(256)) * 4
DATA = chunk("data", SAMPLES)


def data_header(length):
    return b"data" + struct.pack("<I", length)


def strc(count, entries=b""):
    return chunk("strc", struct.pack("<7I", 28, count, 25, 10, 1, 0, 2) + entries)


FILES = {
    # Refused: no format we can read.
    "bad-empty.wav": b"",
    "bad-riff-only.wav": b"RIFF",
    "bad-not-wave.wav": b"RIFF" + struct.pack("<I", 100) + b"WAVX" + fmt() + DATA,
    "bad-no-format.wav": riff(DATA),
    "bad-format-cut-short.wav": riff()[:12] + b"fmt " + struct.pack("<I", 16) + b"\x01\x00\x02",
    "bad-rate-zero.wav": riff(fmt(rate=0), DATA),
    "bad-channels-zero.wav": riff(fmt(channels=0), DATA),
    "bad-rate-zero-wide-depth.wav": riff(fmt(rate=0, bits=80, frame=20, per_second=882000), DATA),
    "bad-channels-zero-wide-depth.wav": riff(fmt(channels=0, bits=80, frame=20, per_second=882000), DATA),
    "bad-frame-wider-than-a-piece.wav": riff(fmt(channels=1441, bits=32), DATA),
    "bad-12-bit.wav": riff(fmt(bits=12), DATA),
    "bad-float-16.wav": riff(fmt(tag=3, bits=16), DATA),
    "bad-unknown-tag.wav": riff(fmt(tag=0x55), DATA),
    "bad-extensible-short.wav": riff(extensible(PCM, length=38), DATA),
    "bad-extensible-unknown-guid.wav": riff(extensible(b"\x07" * 16), DATA),
    "bad-rf64-short-ds64.wav": rf64(b"\0" * 20, fmt(), DATA),
    "bad-wide-depth-odd-frame.wav": riff(fmt(bits=200, frame=5, per_second=44100 * 5), DATA),
    # Read within bounds.
    "truncated-data.wav": riff(fmt(), data_header(4096) + SAMPLES[:100], size=4096 + 36),
    "data-length-past-end.wav": riff(fmt(), data_header(0x7FFFFFF0) + SAMPLES),
    "chunk-length-past-end.wav": riff(fmt(), b"bext" + struct.pack("<I", 0xFFFFFF00) + b"abc", DATA),
    "bext-beyond-what-is-left.wav": riff(fmt(), DATA, b"bext" + struct.pack("<I", 900) + b"x" * 300),
    "odd-chunk-without-pad.wav": riff(fmt(), chunk("abcd", b"xyz", pad=False), DATA),
    "odd-data-without-pad.wav": riff(fmt(channels=1, bits=8), chunk("data", b"\x80" * 7, pad=False), chunk("Trkn", b"t")),
    "zero-length-unknown-chunk.wav": riff(fmt(), chunk("zero", b""), DATA),
    "format-after-data.wav": riff(DATA, fmt()),
    "two-formats.wav": riff(fmt(channels=1), fmt(channels=2, bits=24), DATA),
    "list-sub-chunk-past-end.wav": riff(fmt(), chunk("LIST", b"adtl" + b"labl" + struct.pack("<II", 0x7FFFFFFF, 1) + b"abc"),
                                        chunk("Trkn", b"next"), DATA),
    "list-short-sub-chunks.wav": riff(fmt(), chunk("LIST", b"adtl" + chunk("labl", b"\x01")
                                                   + chunk("note", b"") + chunk("ltxt", b"\x02" * 19)
                                                   + b"labl"), DATA),
    "list-header-cut.wav": riff(fmt(), chunk("LIST", b"adt"), DATA),
    "sampler-many-loops.wav": riff(fmt(), chunk("smpl", struct.pack("<9I", 0, 0, 0, 60, 0, 0, 0, 0xFFFFFFFF, 0)
                                                + b"\x01" * 30), DATA),
    "cue-many-points.wav": riff(fmt(), chunk("cue ", struct.pack("<I", 0xFFFFFFFF) + b"\x02" * 50), DATA),
    "transients-many-entries.wav": riff(fmt(), strc(0xFFFFFFFF, b"\x03" * 40), DATA),
    "transients-header-cut.wav": riff(fmt(), chunk("strc", b"\x1c\x00\x00"), DATA),
    "instrument-short.wav": riff(fmt(), chunk("inst", b"\x3c"), DATA),
    "loop-tempo-short.wav": riff(fmt(), chunk("acid", b"\x02\x00\x00\x00\x30"), DATA),
    "broadcast-short.wav": riff(fmt(), chunk("bext", b"desc"), DATA),
    "broadcast-not-utf8.wav": riff(fmt(), chunk("bext", b"\xff\xfe\xc3" * 300), DATA),
    "xml-garbage.wav": riff(fmt(), chunk("axml", b"<ebucore:ebuCoreMain><ebucore:coreMetadata>\xff<"), DATA),
    "xml-deep.wav": riff(fmt(), chunk("axml", b"<a>" * 20000), DATA),
    "xml-entities.wav": riff(fmt(), chunk("axml", b'<!DOCTYPE a [<!ENTITY x "xxxxxxxx">]><a>&x;&x;</a>'), DATA),
    "rf64-huge-data-length.wav": rf64(struct.pack("<QQQI", 0, 1 << 62, 0, 0), fmt(), data_header(0xFFFFFFFF) + SAMPLES),
    "rf64-largest-data-length.wav": rf64(struct.pack("<QQQI", 0, (1 << 63) - 1, 0, 0), fmt(), data_header(0xFFFFFFFF) + SAMPLES),
    "rf64-negative-data-length.wav": rf64(struct.pack("<QQQI", 0, 1 << 63, 0, 0), fmt(), data_header(0xFFFFFFFF) + SAMPLES),
    "rf64-without-ds64.wav": b"RF64\xff\xff\xff\xffWAVE" + fmt() + DATA,
    "many-small-chunks.wav": riff(fmt(), *[chunk("pad ", b"ab") for _ in range(2000)], DATA),
    "extensible-ambisonic.wav": riff(extensible(struct.pack("<IHH", 1, 0x0721, 0x11D3)
                                                + bytes([0x86, 0x44, 0xC8, 0xC1, 0xCA, 0, 0, 0])), DATA),
    "wide-depth-from-rate.wav": riff(fmt(channels=2, bits=100, frame=4, per_second=44100 * 4), DATA),
}

if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    for name in os.listdir(here):
        if name.endswith(".wav"):
            os.remove(os.path.join(here, name))
    for name, data in sorted(FILES.items()):
        with open(os.path.join(here, name), "wb") as out:
            out.write(data)
