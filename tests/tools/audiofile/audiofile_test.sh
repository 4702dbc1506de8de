#!/usr/bin/env bash
# Runs ivs-audiofile on a small 24-bit 48 kHz mono WAV with a sampler loop: info shows the file and its
# metadata, convert writes a 16-bit WAV of the same rate, channels and length that python3 reads, and files
# nobody reads or wrong usage fail with their own exit codes.
# Usage: audiofile_test.sh TOOL WORK_DIR
set -euo pipefail
tool=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
cd "$work"

python3 - <<'PY'
import struct
def chunk(ident, body):
    return ident + struct.pack('<I', len(body)) + body + (b'\0' if len(body) & 1 else b'')
frames = 4800
fmt = struct.pack('<HHIIHH', 1, 1, 48000, 48000 * 3, 3, 24)
smpl = struct.pack('<9I', 0, 0, 20833, 60, 0, 0, 0, 1, 0) + struct.pack('<6I', 7, 0, 100, 900, 0, 0)
data = b''.join(struct.pack('<i', (f * 997 % 20000 - 10000) << 8)[:3] for f in range(frames))
body = b'WAVE' + chunk(b'fmt ', fmt) + chunk(b'smpl', smpl) + chunk(b'data', data)
open('in.wav', 'wb').write(b'RIFF' + struct.pack('<I', len(body)) + body)
PY

"$tool" info in.wav > info.txt
cat info.txt
grep -qx 'format: WAV file' info.txt
grep -qx 'sample rate: 48000' info.txt
grep -qx 'channels: 1' info.txt
grep -qx 'bits: 24' info.txt
grep -qx 'length: 4800 frames' info.txt
# The loop's end, whatever the key is called.
grep -Eq '^[^=:]+=900$' info.txt

"$tool" convert in.wav out.wav > convert.txt
grep -qx 'frames: 4800' convert.txt
python3 - <<'PY'
import wave
with wave.open('out.wav') as w:
    assert (w.getnchannels(), w.getsampwidth(), w.getframerate(), w.getnframes()) == (1, 2, 48000, 4800), w.getparams()
    first = int.from_bytes(w.readframes(2)[2:4], 'little', signed=True)
    assert first == 997 - 10000, first
PY

echo "not audio" > junk.txt
status=0; "$tool" info junk.txt > /dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || { echo "info on junk: exit $status, wanted 1" >&2; exit 1; }
status=0; "$tool" convert missing.wav out2.wav > /dev/null 2>&1 || status=$?
[ "$status" -eq 1 ] || { echo "convert of a missing file: exit $status, wanted 1" >&2; exit 1; }
status=0; "$tool" > /dev/null 2>&1 || status=$?
[ "$status" -eq 2 ] || { echo "no arguments: exit $status, wanted 2" >&2; exit 1; }
echo "ok"
