#pragma once

#include "engine/MidiMessage.h"

#include <cstdint>
#include <vector>

namespace orvane
{

/** Cuts the bytes of one incoming packet into MIDI messages.

    - A data byte first uses the running status; running status follows every channel status byte seen, is
      cancelled by system-exclusive, meta and system-common messages, and is left alone by real-time bytes.
    - A data byte with no usable status ends the packet.
    - Real-time bytes (0xF8 to 0xFE) are one-byte messages wherever they stand, even inside another
      message, which then goes on after them: they come out first, since they arrived first.
    - A system-exclusive message runs to 0xF7 (kept) or to the next status byte (not kept); one that the
   packet ends without 0xF7 comes out as far as it arrived.
    - 0xFF followed by a data byte is a meta event (type, variable length, data); one whose length runs past
      the packet's end, or whose length field is malformed, is dropped and ends the packet. 0xFF followed by
      anything else is the one-byte reset.
    - A channel or system-common message cut short by another status byte or by the packet's end is dropped.

    Nothing is ever read outside [data, data + size). */
class MidiPacketParser
{
public:
    static constexpr std::uint8_t noStatus = 0;

    /** Calls sink(const MidiMessage&) for every message, stamped with `time`. Returns the running status to
        hand to the source's next packet. */
    template <typename Sink>
    static std::uint8_t parse(const std::uint8_t* data, int size, std::uint8_t runningStatus, double time,
                              Sink&& sink);

    /** Data bytes that follow a status byte (system-exclusive and meta excluded). */
    static int dataLength(std::uint8_t status) noexcept
    {
        static constexpr std::uint8_t systemLengths[16] = { 0, 1, 2, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0 };
        switch (status & 0xF0)
        {
        case 0xC0:
        case 0xD0:
            return 1;
        case 0xF0:
            return systemLengths[status & 0x0F];
        default:
            return 2;
        }
    }

    static bool isRealTime(std::uint8_t byte) noexcept { return byte >= 0xF8 && byte != 0xFF; }

private:
    static constexpr std::uint8_t sysExStart = 0xF0;
    static constexpr std::uint8_t sysExEnd = 0xF7;
    static constexpr std::uint8_t metaOrReset = 0xFF;
    static constexpr int maxLengthBytes = 4;

    template <typename Sink>
    static int parseSysEx(const std::uint8_t* data, int size, int start, double time, Sink& sink);

    template <typename Sink>
    static int parseMeta(const std::uint8_t* data, int size, int start, double time, Sink& sink);
};

//==============================================================================
template <typename Sink>
std::uint8_t MidiPacketParser::parse(const std::uint8_t* data, int size, std::uint8_t runningStatus,
                                     double time, Sink&& sink)
{
    if (data == nullptr || size <= 0)
        return runningStatus;

    int pos = 0;
    while (pos < size)
    {
        const std::uint8_t byte = data[pos];
        if (isRealTime(byte))
        {
            sink(MidiMessage(byte, time));
            ++pos;
            continue;
        }

        std::uint8_t status;
        int dataStart;
        if (byte < 0x80)
        {
            if (runningStatus < 0x80)
                return runningStatus;
            status = runningStatus;
            dataStart = pos;
        }
        else if (byte == sysExStart)
        {
            runningStatus = noStatus;
            pos = parseSysEx(data, size, pos, time, sink);
            continue;
        }
        else if (byte == metaOrReset)
        {
            pos = parseMeta(data, size, pos, time, sink);
            continue;
        }
        else
        {
            status = byte;
            dataStart = pos + 1;
            runningStatus = byte < 0xF0 ? byte : noStatus;
        }

        const int needed = dataLength(status);
        std::uint8_t body[2] = { 0, 0 };
        int got = 0;
        int i = dataStart;
        while (got < needed && i < size)
        {
            const std::uint8_t c = data[i];
            if (c < 0x80)
                body[got++] = c;
            else if (isRealTime(c))
                sink(MidiMessage(c, time));
            else
                break;
            ++i;
        }
        pos = i;
        if (got < needed)
            continue; // cut short: dropped

        if (needed == 0)
            sink(MidiMessage(status, time));
        else if (needed == 1)
            sink(MidiMessage(status, body[0], time));
        else
            sink(MidiMessage(status, body[0], body[1], time));
    }
    return runningStatus;
}

template <typename Sink>
int MidiPacketParser::parseSysEx(const std::uint8_t* data, int size, int start, double time, Sink& sink)
{
    int end = start + 1;
    bool interleaved = false;
    while (end < size)
    {
        const std::uint8_t c = data[end];
        if (c == sysExEnd)
        {
            ++end;
            break;
        }
        if (isRealTime(c))
            interleaved = true;
        else if (c >= 0x80)
            break;
        ++end;
    }

    if (!interleaved)
    {
        sink(MidiMessage(data + start, end - start, time));
        return end;
    }

    std::vector<std::uint8_t> body;
    body.reserve(static_cast<size_t>(end - start));
    for (int i = start; i < end; ++i)
    {
        if (isRealTime(data[i]))
            sink(MidiMessage(data[i], time));
        else
            body.push_back(data[i]);
    }
    sink(MidiMessage(body.data(), static_cast<int>(body.size()), time));
    return end;
}

template <typename Sink>
int MidiPacketParser::parseMeta(const std::uint8_t* data, int size, int start, double time, Sink& sink)
{
    const int typeIndex = start + 1;
    if (typeIndex >= size || data[typeIndex] >= 0x80)
    {
        sink(MidiMessage(metaOrReset, time));
        return start + 1;
    }

    std::uint32_t length = 0;
    int i = typeIndex + 1;
    for (int lengthBytes = 0;; ++lengthBytes)
    {
        if (i >= size || lengthBytes == maxLengthBytes)
            return size; // malformed length: the rest of the packet is unusable
        const std::uint8_t c = data[i++];
        length = (length << 7) | (c & 0x7Fu);
        if ((c & 0x80) == 0)
            break;
    }

    if (length > static_cast<std::uint32_t>(size - i))
        return size;

    const int end = i + static_cast<int>(length);
    sink(MidiMessage(data + start, end - start, time));
    return end;
}

} // namespace orvane
