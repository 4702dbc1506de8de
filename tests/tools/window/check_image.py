#!/usr/bin/env python3
"""Checks that a picture (PNG or X window dump) is not blank: enough distinct colours and not one colour
covering almost everything. Usage: check_image.py FILE [min_width min_height]"""
import struct
import sys
import zlib
from collections import Counter


def read_png(data):
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    pos, idat, width = 8, b"", 0
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            width, height, depth, colour = struct.unpack(">IIBB", body[:10])
            if depth != 8 or colour not in (2, 6):
                raise ValueError("unexpected PNG layout")
            channels = 3 if colour == 2 else 4
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    raw = zlib.decompress(idat)
    stride = width * channels
    rows, prev, i = [], bytearray(stride), 0
    for _ in range(height):
        filt, line = raw[i], bytearray(raw[i + 1:i + 1 + stride])
        i += 1 + stride
        for x in range(stride):
            a = line[x - channels] if x >= channels else 0
            b = prev[x]
            c = prev[x - channels] if x >= channels else 0
            if filt == 1:
                line[x] = (line[x] + a) & 255
            elif filt == 2:
                line[x] = (line[x] + b) & 255
            elif filt == 3:
                line[x] = (line[x] + (a + b) // 2) & 255
            elif filt == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[x] = (line[x] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    pixels = [row[x:x + 3] for row in rows for x in range(0, stride, channels)]
    return width, height, pixels


def read_xwd(data):
    header = struct.unpack(">25I", data[:100])
    header_size, width, height = header[0], header[4], header[5]
    bits_per_pixel, bytes_per_line, ncolours = header[11], header[12], header[19]
    if bits_per_pixel != 32:
        raise ValueError("expected 32-bit pixels, got %d" % bits_per_pixel)
    start = header_size + ncolours * 12
    pixels = []
    for y in range(height):
        row = data[start + y * bytes_per_line:start + y * bytes_per_line + width * 4]
        pixels.extend(row[x:x + 3] for x in range(0, len(row), 4))
    return width, height, pixels


def main():
    path = sys.argv[1]
    min_w = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    min_h = int(sys.argv[3]) if len(sys.argv) > 3 else 1
    data = open(path, "rb").read()
    width, height, pixels = read_png(data) if data[:4] == b"\x89PNG" else read_xwd(data)
    counts = Counter(pixels)
    most = counts.most_common(1)[0][1] / float(len(pixels))
    print("%s: %d x %d, %d colours, the commonest covers %.0f%%" % (path, width, height, len(counts), most * 100))
    if width < min_w or height < min_h:
        print("too small")
        return 1
    if len(counts) < 16 or most > 0.97:
        print("blank")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
