#!/usr/bin/env python3
"""Writes the corpus of bank files (*.vortbank) replayed by the bank file tests under the sanitizers.

Files named bad-* must be refused with the store untouched; good-* must import. Every file must be read
without a crash. Run from this folder: python3 make_banks.py
"""
import struct


def chunk(tag, value, length=None):
    if isinstance(value, str):
        value = value.encode()
    if length is None:
        length = len(value)
    return tag.encode()[:4] + struct.pack(">H", length) + value


def bank(name="Classic", subbanks=None):
    if subbanks is None:
        subbanks = [("Bass", [("Deep", [("WIDTH_OSC1", "5.000000e-01"), ("@ATTR", "mood=dark")])])]
    out = chunk("VORT", "0000") + chunk("BANK", name) + chunk("NBSB", "%.2d" % len(subbanks))
    for sub, presets in subbanks:
        out += chunk("SBNK", sub) + chunk("NBPR", "%.2d" % len(presets))
        for preset, params in presets:
            out += chunk("PRST", preset) + chunk("NBPA", "%.2d" % len(params))
            for name_, value in params:
                out += chunk("PARA", name_) + chunk("PARV", value)
    return out


GOOD = bank()
HEAD = chunk("VORT", "0000")

FILES = {
    "good-classic.vortbank": GOOD,
    "good-long-texts.vortbank": bank("Long", [("S", [("P", [("WIDTH_OSC1", "x" * 300), ("y" * 511, "1")])])]),
    "good-no-parameters.vortbank": bank("Bare", [("S", [("P", [])])]),
    "good-odd-version.vortbank": chunk("VORT", "9") + GOOD[len(HEAD):],
    "bad-other-lead-tag.vortbank": chunk("XXXX", "0000") + GOOD[len(HEAD):],
    "bad-bank-name-up.vortbank": bank("../.."),
    "bad-bank-name-dot.vortbank": bank("."),
    "bad-bank-name-empty.vortbank": bank(""),
    "bad-sub-bank-name-up.vortbank": bank("Z", [("../..", [("P", [])])]),
    "bad-sub-bank-name-slash.vortbank": bank("Z", [("a/b", [("P", [])])]),
    "bad-preset-name-dotdot.vortbank": bank("Z", [("S", [("..", [])])]),
    "bad-preset-name-backslash.vortbank": bank("Z", [("S", [("a\\b", [])])]),
    "bad-preset-name-zero-byte.vortbank": bank("Z", [("S", [("a\x00b", [])])]),
    "bad-preset-name-empty.vortbank": bank("Z", [("S", [("", [])])]),
    "bad-empty.vortbank": b"",
    "bad-head-only.vortbank": HEAD,
    "bad-short-length.vortbank": HEAD + b"BANK\x00",
    "bad-length-past-end.vortbank": HEAD + chunk("BANK", "Classic", 400),
    "bad-length-ffff.vortbank": HEAD + b"BANK\xff\xff" + b"n" * 64,
    "bad-second-not-bank.vortbank": HEAD + chunk("SBNK", "Classic") + GOOD[len(HEAD) + 13:],
    "bad-zero-subbanks.vortbank": HEAD + chunk("BANK", "Z") + chunk("NBSB", "00"),
    "bad-negative-subbanks.vortbank": HEAD + chunk("BANK", "Z") + chunk("NBSB", "-3"),
    "bad-huge-count.vortbank": HEAD + chunk("BANK", "Z") + chunk("NBSB", "2147483647") + chunk("SBNK", "S"),
    "bad-overflowing-count.vortbank": HEAD + chunk("BANK", "Z") + chunk("NBSB", "99999999999999"),
    "bad-negative-parameters.vortbank": bank("Z", [("S", [("P", [])])]).replace(chunk("NBPA", "00"),
                                                                               chunk("NBPA", "-1")),
    "bad-truncated.vortbank": GOOD[:-3],
    "bad-missing-value.vortbank": GOOD[: GOOD.rfind(b"PARV")],
    "bad-noise.vortbank": bytes((i * 97 + 13) % 256 for i in range(300)),
}

for name, data in FILES.items():
    with open(name, "wb") as f:
        f.write(data)
