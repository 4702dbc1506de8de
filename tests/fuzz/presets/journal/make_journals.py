#!/usr/bin/env python3
"""Writes the corpus of store journals: bad-* must be refused (kept aside, no folder moved), good-* are
finished; every file must be read without a crash. The replay test lays out a sub-bank save/P0/B0 with the
presets I0 "x" and I1 "y" before each one.
Run from this folder: python3 make_journals.py
"""


def hx(text):
    if isinstance(text, str):
        text = text.encode()
    return text.hex() if text else "-"


def journal(parent="save/P0/B0", phase=1, moves=(), file_path="", file_bytes=b"", end=True):
    lines = ["store-journal 1", "phase %d" % phase, "parent " + hx(parent),
             "file %s %s" % (hx(file_path), hx(file_bytes))]
    lines += ["move %s %s %s" % (hx(a), hx(b), hx(c)) for a, b, c in moves]
    if end:
        lines.append("end")
    return ("\n".join(lines) + "\n").encode()


SWAP = (("I0", ".moving-I1", "I1"), ("I1", ".moving-I0", "I0"))

CORPUS = {
    "bad-empty.journal": b"",
    "bad-header-only.journal": b"store-journal 1\n",
    "bad-other-version.journal": journal().replace(b"store-journal 1", b"store-journal 2"),
    "bad-no-end.journal": journal(moves=SWAP, end=False),
    "bad-phase-three.journal": journal(phase=3, moves=SWAP),
    "bad-odd-hex.journal": journal(moves=SWAP).replace(b"parent " + hx("save/P0/B0").encode(), b"parent 736"),
    "bad-capital-hex.journal": journal(moves=SWAP).replace(hx(".moving-I1").encode(), hx(".moving-I1").upper().encode()),
    "bad-parent-outside.journal": journal(parent="save/../..", moves=SWAP),
    "bad-parent-elsewhere.journal": journal(parent="other/P0", moves=SWAP),
    "bad-parent-absolute.journal": journal(parent="/tmp", moves=SWAP),
    "bad-move-with-separator.journal": journal(moves=(("I0", ".moving-I1", "../I1"),)),
    "bad-move-up.journal": journal(moves=(("..", ".moving-I1", "I1"),)),
    "bad-file-up.journal": journal(moves=SWAP, file_path="../../NomPreset", file_bytes=b"x"),
    "bad-short-move.journal": journal(moves=SWAP).replace(b"\nend", b"\nmove 4930\nend"),
    "bad-noise.journal": bytes(range(256)) * 3,
    "good-swap.journal": journal(moves=SWAP),
    "good-swap-second-phase.journal": journal(phase=2, moves=SWAP),
    "good-rename.journal": journal(file_path="I0/NomInstrument", file_bytes=b"renamed\x00"),
    "good-rename-of-a-missing-child.journal": journal(file_path="I5/NomInstrument", file_bytes=b"ghost\x00"),
}

for name, content in CORPUS.items():
    with open(name, "wb") as out:
        out.write(content)
