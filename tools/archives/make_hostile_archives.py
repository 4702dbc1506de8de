#!/usr/bin/env python3
"""Writes the corpus of hostile session archives that the unpack tests and the archive fuzz target replay.

Usage: make_hostile_archives.py FOLDER

Every archive is built from fixed bytes and a fixed date, so a second run writes the same files; the test
regenerates them and compares with the checked-in copies.
"""
import struct
import sys
import zipfile
import warnings
import zlib
from pathlib import Path

DATE = (2020, 1, 1, 0, 0, 0)


def archive(entries, compression=zipfile.ZIP_DEFLATED):
    """A zip of (name, bytes) entries, in memory."""
    from io import BytesIO
    out = BytesIO()
    with zipfile.ZipFile(out, "w", compression) as z:
        for name, data in entries:
            info = zipfile.ZipInfo(name, DATE)
            info.compress_type = compression
            info.create_system = 3
            z.writestr(info, data)
    return bytearray(out.getvalue())


def central_entries(data):
    """Offsets of each central directory record and of its local header."""
    end = data.rfind(b"PK\x05\x06")
    count, size, start = struct.unpack_from("<HII", data, end + 10)
    found, at = [], start
    for _ in range(count):
        name_len, extra_len, comment_len = struct.unpack_from("<HHH", data, at + 28)
        local = struct.unpack_from("<I", data, at + 42)[0]
        found.append((at, local))
        at += 46 + name_len + extra_len + comment_len
    return found


def set_sizes(data, index, uncompressed=None, crc=None):
    """Rewrites one entry's stored length or CRC in both its headers."""
    central, local = central_entries(data)[index]
    if uncompressed is not None:
        struct.pack_into("<I", data, central + 24, uncompressed)
        struct.pack_into("<I", data, local + 22, uncompressed)
    if crc is not None:
        struct.pack_into("<I", data, central + 16, crc)
        struct.pack_into("<I", data, local + 14, crc)
    return data


def renamed(data, names):
    """Replaces entry names in both headers with raw bytes of the same length, which zipfile would not write."""
    for old, new in names.items():
        assert len(old) == len(new)
        data = bytearray(bytes(data).replace(old, new))
    return data


def main():
    warnings.simplefilter("ignore")  # the duplicate names are the point
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    plist = b'<?xml version="1.0" encoding="UTF-8"?>\n<plist version="1.0"><dict/></plist>\n'
    good = [("session.plist", plist), ("a.mid", b"MThd")]
    corpus = {
        "good": archive(good),
        "traversal": archive(good + [("../escaped.txt", b"out"), ("../../escaped2.txt", b"out")]),
        "absolute": archive(good + [("/tmp/ivs-absolute.txt", b"out"), ("C:evil.txt", b"out")]),
        "folders": archive(good + [("sub/inner.txt", b"in"), ("sub\\back.txt", b"in"), ("./dot.txt", b"in"),
                                   (".", b""), ("..", b"")]),
        "duplicates": archive([("session.plist", b"first"), ("session.plist", plist)]),
        # A megabyte of zeros stored as 100 bytes long.
        "lying-short": set_sizes(archive(good + [("bomb.bin", bytes(1 << 20))]), 2, uncompressed=100),
        # A small entry that claims to unpack to 3 GB.
        "lying-huge": set_sizes(archive(good + [("huge.bin", b"x" * 64)]), 2, uncompressed=3 << 30),
        # Longer than stored: the entry ends early.
        "lying-long": set_sizes(archive(good + [("long.bin", b"y" * 64)]), 2, uncompressed=65),
        "bad-crc": set_sizes(archive(good + [("crc.bin", b"z" * 300)]), 2, crc=0x12345678),
        "bad-crc-stored": set_sizes(archive(good + [("crc.bin", b"z" * 300)], zipfile.ZIP_STORED), 2,
                                    crc=0x1),
        "many": archive([(f"{i}", b"") for i in range(10000)], zipfile.ZIP_STORED),
        "empty-name": archive(good + [("", b"nameless")]),
        # Longer than a file name may be: the unpacker's name buffer must not be read past its end.
        "long-name": archive(good + [("n" * 300, b"long")]),
        # Named as the unpacker's working file once was, ahead of other entries.
        "temporary-name": archive([(".unpacking.part", b"kept")] + good),
        # Nothing a session can use: refused, never an empty session.
        "unusable-only": archive([("../up.txt", b"up"), ("/tmp/ivs-abs.txt", b"abs"), ("sub/in.txt", b"in"),
                                  ("", b"nameless")]),
        # Names no file here may take: bytes that are no UTF-8 (renamed in place), line breaks.
        "odd-names": renamed(archive(good + [("badXX.txt", b"b"), ("cutX.txt", b"c"), ("two\nlines.txt", b"n"),
                                             ("back\rhome.txt", b"r")]),
                             {b"badXX.txt": b"bad\xff\xfe.txt", b"cutX.txt": b"cut\xc3.txt"}),
        # Ten entries of a megabyte of zeros, each within a 1 MB limit and together over a 4 MB one.
        "bomb-sum": archive([(f"part{i}.bin", bytes(1 << 20)) for i in range(10)]),
    }
    truncated = archive(good + [("tail.bin", bytes(range(256)) * 64)])
    corpus["truncated"] = truncated[: len(truncated) * 2 // 3]
    # The central directory intact but the last entry's data cut short.
    cut = archive(good + [("cut.bin", bytes(range(256)) * 64)])
    central, local = central_entries(cut)[2]
    body = local + 30 + len("cut.bin")
    corpus["truncated-entry"] = cut[: body + 100] + cut[central:]
    end = corpus["truncated-entry"].rfind(b"PK\x05\x06")
    struct.pack_into("<I", corpus["truncated-entry"], end + 16, body + 100)
    for name, data in corpus.items():
        (folder / f"{name}.ov").write_bytes(bytes(data))


if __name__ == "__main__":
    main()
