#!/usr/bin/env python3
"""Writes damaged audio files for the system reader (python3 make_corpus.py in this folder; needs sox).
"bad-*" files must give a reader that is not open; "odd-*" files may open or not, and when they open their
reads stay within what was asked."""
import os
import random
import struct
import subprocess
import tempfile


def chunk(ident, body):
    return ident + struct.pack('<I', len(body)) + body + (b'\0' if len(body) & 1 else b'')


def wave(channels=2, rate=44100, bits=16, frames=2000, data_length=None, fmt_tag=1):
    width = max(bits // 8, 1)
    fmt = struct.pack('<HHIIHH', fmt_tag, channels, rate, (rate * channels * width) & 0xFFFFFFFF,
                      (channels * width) & 0xFFFF, bits)
    samples = b''.join(struct.pack('<h', (f * 37) % 20000 - 10000) for f in range(frames * max(channels, 1)))
    data = chunk(b'data', samples)
    if data_length is not None:
        data = b'data' + struct.pack('<I', data_length) + samples
    body = b'WAVE' + chunk(b'fmt ', fmt) + data
    return b'RIFF' + struct.pack('<I', len(body)) + body


def with_sox(wav_bytes, extension):
    with tempfile.TemporaryDirectory() as d:
        src = os.path.join(d, 'in.wav')
        out = os.path.join(d, 'out.' + extension)
        with open(src, 'wb') as f:
            f.write(wav_bytes)
        subprocess.run(['sox', src, out], check=True)
        with open(out, 'rb') as f:
            return f.read()


def put(name, data):
    with open(name, 'wb') as f:
        f.write(data)


def main():
    flac = with_sox(wave(frames=20000), 'flac')
    ogg = with_sox(wave(frames=20000), 'ogg')

    put('bad-empty.ogg', b'')
    put('bad-text.flac', b'fLaC but then only words and nothing a decoder would take\n' * 3)
    put('bad-zero-channels.wav', wave(channels=0))
    put('bad-zero-rate.wav', wave(rate=0))
    put('bad-channels-huge.wav', wave(channels=4000, frames=2))
    put('bad-header-only.flac', flac[:8])

    put('odd-rate-huge.wav', wave(rate=0x7FFFFFFF))
    put('odd-data-length-huge.wav', wave(data_length=0x7FFFFFF0))
    put('odd-cut-at-half.flac', flac[:len(flac) // 2])
    put('odd-cut-at-half.ogg', ogg[:len(ogg) // 2])
    put('odd-odd-frame-bytes.wav', wave(channels=3, bits=8))
    rng = random.Random(23)
    for n, source in enumerate((flac, ogg, flac, ogg)):
        damaged = bytearray(source)
        for _ in range(10):
            damaged[rng.randrange(64, len(damaged))] ^= 1 << rng.randrange(8)
        put('odd-flipped-%d.%s' % (n, 'flac' if n % 2 == 0 else 'ogg'), bytes(damaged))


if __name__ == '__main__':
    main()
