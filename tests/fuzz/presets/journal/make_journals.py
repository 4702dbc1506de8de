#!/usr/bin/env python3
"""Writes the corpus of store journals: bad-* must be refused (kept aside, no folder moved), good-* are
taken up (those of the first format finished, those of the second rolled back); every file must be read
without a crash. The replay test lays out a sub-bank save/P0/B0 with the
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


def journal2(parent="save/P0/B0", phase=1, moves=(), file_path="", file_bytes=b"", before_path="",
             before_bytes=b"", recovery="roll-back"):
    lines = ["store-journal 2", "phase %d" % phase, "recovery " + recovery, "parent " + hx(parent),
             "file %s %s" % (hx(file_path), hx(file_bytes)), "before %s %s" % (hx(before_path), hx(before_bytes))]
    lines += ["move %s %s %s" % (hx(a), hx(b), hx(c)) for a, b, c in moves]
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
    "bad-rollback-before-up.journal": journal2(moves=SWAP, file_path="I0/NomInstrument", file_bytes=b"x",
                                               before_path="../../NomPreset", before_bytes=b"x"),
    "bad-rollback-unknown-recovery.journal": journal2(moves=SWAP, recovery="maybe"),
    "bad-rollback-no-before.journal": journal2(moves=SWAP).replace(b"before - -\n", b""),
    "good-rollback-swap.journal": journal2(moves=SWAP),
    "good-rollback-swap-second-phase.journal": journal2(phase=2, moves=SWAP),
    "good-rollback-rename.journal": journal2(file_path="I0/NomInstrument", file_bytes=b"renamed\x00",
                                             before_path="I0/NomInstrument", before_bytes=b"old\x00"),
    "good-swap.journal": journal(moves=SWAP),
    "good-swap-second-phase.journal": journal(phase=2, moves=SWAP),
    "good-rename.journal": journal(file_path="I0/NomInstrument", file_bytes=b"renamed\x00"),
    "good-rename-of-a-missing-child.journal": journal(file_path="I5/NomInstrument", file_bytes=b"ghost\x00"),
}

for name, content in CORPUS.items():
    with open(name, "wb") as out:
        out.write(content)
