#!/usr/bin/env python3
"""Writes the corpus of malformed preset index files (index/) and chunk streams (chunk/).

Files named bad-* must be refused by the index loader; every file must be read without a crash.
Run from this folder: python3 make_corpus.py
"""
import os
import struct


def chunk(tag, value, length=None):
    if isinstance(value, str):
        value = value.encode()
    if length is None:
        length = len(value)
    return tag.encode()[:4] + struct.pack(">H", length) + value


def good_index():
    return (chunk("VORT", "0000") + chunk("NBBK", "01") + chunk("BANK", "MyPresets") + chunk("TYPE", "USER")
            + chunk("NBSB", "01") + chunk("SBNK", "Bass") + chunk("NBPR", "02") + chunk("PRST", "Deep")
            + chunk("PRST", "Sub"))


HEAD = chunk("VORT", "0000")

INDEX = {
    "bad-empty.dat": b"",
    "bad-short-tag.dat": b"VOR",
    "bad-short-length.dat": b"VORT\x00",
    "bad-length-beyond-file.dat": b"VORT\xff\xff0000",
    "bad-length-513.dat": b"VORT\x02\x01" + b"0" * 513,
    "bad-no-bank-count.dat": HEAD,
    "bad-bank-count-zero.dat": HEAD + chunk("NBBK", "00"),
    "bad-bank-count-negative.dat": HEAD + chunk("NBBK", "-3"),
    "bad-bank-count-letters.dat": HEAD + chunk("NBBK", "abc"),
    "bad-bank-count-overflow.dat": HEAD + chunk("NBBK", "99999999999"),
    "bad-bank-count-huge.dat": HEAD + chunk("NBBK", "2147483647") + chunk("BANK", "One") + chunk("TYPE", "USER")
    + chunk("NBSB", "01") + chunk("SBNK", "S") + chunk("NBPR", "01") + chunk("PRST", "P"),
    "bad-bank-name-512.dat": HEAD + chunk("NBBK", "01") + chunk("BANK", "N" * 512),
    "bad-sub-bank-count-zero.dat": HEAD + chunk("NBBK", "01") + chunk("BANK", "B") + chunk("TYPE", "USER")
    + chunk("NBSB", "00"),
    "bad-preset-count-huge.dat": HEAD + chunk("NBBK", "01") + chunk("BANK", "B") + chunk("TYPE", "USER")
    + chunk("NBSB", "01") + chunk("SBNK", "S") + chunk("NBPR", "65535") + chunk("PRST", "P"),
    "bad-missing-type.dat": HEAD + chunk("NBBK", "01") + chunk("BANK", "B"),
    "bad-truncated-value.dat": good_index()[:-2],
    "bad-length-says-more.dat": good_index()[:-9] + chunk("PRST", "Sub", length=40),
    "good-misplaced-tags.dat": HEAD + chunk("NBBK", "01") + chunk("SBNK", "B") + chunk("TYPE", "USER")
    + chunk("NBSB", "01") + chunk("BANK", "S") + chunk("NBPR", "01") + chunk("PRST", "P"),
    "good-one-bank.dat": good_index(),
}

CHUNK = {
    "empty.bin": b"",
    "tag-only.bin": b"BANK",
    "length-ffff.bin": b"BANK\xff\xff" + b"x" * 40,
    "length-513.bin": b"BANK\x02\x01" + b"x" * 513,
    "length-512.bin": b"BANK\x02\x00" + b"x" * 512,
    "zero-length-chain.bin": b"BANK\x00\x00" * 5 + b"BA",
    "binary-noise.bin": bytes((i * 73 + 11) % 256 for i in range(300)),
}


def write(folder, files):
    os.makedirs(folder, exist_ok=True)
    for name, data in files.items():
        with open(os.path.join(folder, name), "wb") as out:
            out.write(data)


if __name__ == "__main__":
    write("index", INDEX)
    write("chunk", CHUNK)
