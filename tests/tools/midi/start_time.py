"""The START of the MIDI senders: a wall-clock time in seconds since the epoch, or "monotonic:SECONDS", the same
instant named on the monotonic clock (the programs' touch lines use it)."""
import time


def wall_clock(start):
    if start.startswith("monotonic:"):
        return time.time() - (time.monotonic() - float(start[len("monotonic:"):]))
    return float(start)
