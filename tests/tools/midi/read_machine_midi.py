"""Reads a machine MIDI file on its own terms and prints its events, one per line.

Usage: read_machine_midi.py FILE
Prints "tracks N" and then, for each track, "track I" and one line per event: the absolute tick and the
event's full bytes in hex (status byte restored where running status left it out). Exits 1 on a file that
breaks the layout: header tag, header length 6, format 1, division bytes E7 28, "MTrk" chunks whose
events fill them exactly and end with 00 FF 2F 00, system-exclusive messages written raw from F0 to F7.
Written from the layout alone, so it checks the writer rather than sharing its code.
"""
import sys


class LayoutError(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise LayoutError(what)


def read_number(data, pos, end):
    value = 0
    for _ in range(4):
        expect(pos < end, "number runs off the chunk")
        byte = data[pos]
        pos += 1
        value = (value << 7) | (byte & 0x7F)
        if byte < 0x80:
            return value, pos
    raise LayoutError("number longer than four bytes")


DATA_BYTES = {0x80: 2, 0x90: 2, 0xA0: 2, 0xB0: 2, 0xC0: 1, 0xD0: 1, 0xE0: 2}


def read_track(data, pos, end):
    events = []
    tick = 0
    status = None
    ended = False
    while pos < end:
        expect(not ended, "events after the end of track")
        delta, pos = read_number(data, pos, end)
        tick += delta
        expect(pos < end, "event runs off the chunk")
        first = data[pos]
        if first == 0xF0:
            stop = data.index(0xF7, pos, end)
            events.append((tick, data[pos:stop + 1]))
            pos = stop + 1
            status = None
        elif first == 0xFF:
            length, after = read_number(data, pos + 2, end)
            expect(after + length <= end, "meta event runs off the chunk")
            events.append((tick, data[pos:after + length]))
            if data[pos + 1] == 0x2F:
                ended = True
            pos = after + length
            status = None
        else:
            if first >= 0x80:
                status = first
                pos += 1
            expect(status is not None, "running status without a status before")
            count = DATA_BYTES[status & 0xF0]
            expect(pos + count <= end, "channel message runs off the chunk")
            events.append((tick, bytes([status]) + data[pos:pos + count]))
            pos += count
    expect(ended and events[-1][1] == b"\xff\x2f\x00", "track does not end with FF 2F 00")
    return events[:-1]


def read(data):
    expect(data[0:4] == b"MThd", "no header tag")
    expect(int.from_bytes(data[4:8], "big") == 6, "header length is not 6")
    expect(int.from_bytes(data[8:10], "big") == 1, "format is not 1")
    count = int.from_bytes(data[10:12], "big")
    expect(data[12:14] == b"\xe7\x28", "division bytes are not E7 28")
    pos = 14
    tracks = []
    for _ in range(count):
        expect(data[pos:pos + 4] == b"MTrk", "no track tag")
        length = int.from_bytes(data[pos + 4:pos + 8], "big")
        start = pos + 8
        expect(start + length <= len(data), "track length past the end")
        tracks.append(read_track(data, start, start + length))
        pos = start + length
    expect(pos == len(data), "bytes after the last track")
    return tracks


def main(argv):
    with open(argv[1], "rb") as f:
        data = f.read()
    try:
        tracks = read(data)
    except (LayoutError, ValueError, IndexError, KeyError) as error:
        print("bad file: %s" % error, file=sys.stderr)
        return 1
    print("tracks %d" % len(tracks))
    for index, events in enumerate(tracks):
        print("track %d" % index)
        for tick, raw in events:
            print("%d %s" % (tick, raw.hex().upper()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
