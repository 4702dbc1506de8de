#!/usr/bin/env python3
"""Writes damaged WavPack files for the WavPack reader (python3 make_corpus.py in this folder; needs the
wavpack program). "bad-*" files must give no reader; "odd-*" files may open or not, and when they open their
reads must stay within what the file holds."""
import os
import random
import struct
import subprocess
import tempfile


def chunk(ident, body):
    data = ident + struct.pack('<I', len(body)) + body
    return data + (b'\0' if len(body) & 1 else b'')


def wave(frames=600, channels=2, bits=16, extra_before=b'', extra_after=b'', fmt_tag=1):
    width = bits // 8
    fmt = struct.pack('<HHIIHH', fmt_tag, channels, 44100, 44100 * channels * width, channels * width, bits)
    if fmt_tag == 3:
        samples = b''.join(struct.pack('<f', ((f * 37 + c * 1001) % 2000 - 1000) / 1000.0)
                           for f in range(frames) for c in range(channels))
    else:
        samples = b''.join(struct.pack('<h', (f * 37 + c * 1001) % 20000 - 10000)
                           for f in range(frames) for c in range(channels))
    body = b'WAVE' + chunk(b'fmt ', fmt) + extra_before + chunk(b'data', samples) + extra_after
    return b'RIFF' + struct.pack('<I', len(body)) + body


def smpl():
    return chunk(b'smpl', struct.pack('<9I', 0, 0, 22676, 60, 0, 0, 0, 1, 0) + struct.pack('<6I', 7, 0, 100, 500, 0, 0))


def cue():
    return chunk(b'cue ', struct.pack('<I', 1) + struct.pack('<II4sIII', 1, 10, b'data', 0, 0, 10))


def pack(wav_bytes):
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, 'in.wav')
        out = os.path.join(d, 'out.wv')
        with open(src, 'wb') as f:
            f.write(wav_bytes)
        subprocess.run(['wavpack', '-q', '-y', src, '-o', out], check=True)
        with open(out, 'rb') as f:
            return f.read()


def put(name, data):
    with open(name, 'wb') as f:
        f.write(data)


def main():
    base = pack(wave(extra_before=smpl(), extra_after=cue()))
    long_base = pack(wave(frames=30000))

    put('bad-empty.wv', b'')
    put('bad-text.wv', b'this is not a WavPack file at all, only words\n' * 4)
    put('bad-wav-data.wv', wave())
    put('bad-header-cut.wv', base[:20])
    put('bad-magic-only.wv', b'wvpk')
    put('bad-zeros.wv', bytes(4096))
    put('bad-float.wv', pack(wave(bits=32, fmt_tag=3)))

    put('odd-cut-at-half.wv', base[:len(base) // 2])
    put('odd-cut-before-trailer.wv', base[:-8])
    put('odd-long-cut.wv', long_base[:len(long_base) * 2 // 3])
    # The first block's header: total samples far beyond the audio, block size beyond the file.
    put('odd-total-samples-huge.wv', base[:12] + struct.pack('<I', 0x7FFFFFF0) + base[16:])
    put('odd-block-size-huge.wv', base[:4] + struct.pack('<I', 0x00FFFFF0) + base[8:])
    put('odd-block-samples-zero.wv', base[:20] + struct.pack('<I', 0) + base[24:])
    # The wrapper's sub-block (right after the 32-byte header) claims more than the block holds.
    damaged = bytearray(base)
    damaged[33] = 0xFF
    put('odd-wrapper-length-huge.wv', bytes(damaged))
    # The RIFF header inside the wrapper claims a format chunk past its end.
    damaged = bytearray(base)
    at = base.find(b'fmt ')
    damaged[at + 4:at + 8] = struct.pack('<I', 0x7FFFFFFF)
    put('odd-wrapped-fmt-length-huge.wv', bytes(damaged))
    rng = random.Random(23)
    for n in range(6):
        damaged = bytearray(long_base if n % 2 else base)
        for _ in range(8):
            damaged[rng.randrange(32, len(damaged))] ^= 1 << rng.randrange(8)
        put('odd-flipped-%d.wv' % n, bytes(damaged))


if __name__ == '__main__':
    main()
