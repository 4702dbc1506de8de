/*
 * Converts extended note-ons and controllers between their fields and a system-exclusive byte
 * form, and answers type queries on bytes that stay where they lie. The payload is packed into
 * seven-bit bytes, because a body byte with bit 7 set would read as a status byte or as the
 * closing F7. The writers and the getters share one layout: number in byte 1, kind in byte 3,
 * channel in byte 4, then the packed body, so a change on one side needs the same change on the
 * other.
 */
#include "engine/MidiBytes.h"

#include <algorithm>

namespace orvane
{

namespace
{
constexpr std::uint8_t sysExStartByte = 0xF0;
constexpr std::uint8_t sysExEnd = 0xF7;
constexpr int noteBodyStart = 5;
constexpr int controllerBodyStart = 6;

/** Cuts the bytes into runs of at most seven; each run becomes a flags byte (bit k = bit 7 of the run's
    k-th byte) followed by the run's bytes with bit 7 cleared. Returns the number of bytes written. */
int packSevenBit(const std::uint8_t* in, int count, std::uint8_t* out) noexcept
{
    int written = 0;
    // The bytes 80 01 become flags 01 followed by 00 01. Four bytes pack into 5; sixteen, in runs
    // of 7, 7 and 2, pack into 19.
    for (int runStart = 0; runStart < count; runStart += 7)
    {
        const int runLength = std::min(7, count - runStart);
        std::uint8_t flags = 0;
        for (int k = 0; k < runLength; ++k)
            flags |= static_cast<std::uint8_t>(((in[runStart + k] >> 7) & 1) << k);
        out[written++] = flags;
        for (int k = 0; k < runLength; ++k)
            out[written++] = in[runStart + k] & 0x7F;
    }
    return written;
}

/** Reverses packSevenBit over `count` packed bytes, writing at most `capacity` bytes. */
void unpackSevenBit(const std::uint8_t* in, int count, std::uint8_t* out, int capacity) noexcept
{
    std::uint8_t flags = 0;
    int written = 0;
    for (int i = 0; i < count && written < capacity; ++i)
    {
        // Packed bytes 0, 8, 16 and so on are flags; their bits are used up from bit 0, in step
        // with the data bytes that follow.
        if (i % 8 == 0)
        {
            flags = in[i];
            continue;
        }
        out[written++] = static_cast<std::uint8_t>(in[i] | ((flags & 1) << 7));
        flags >>= 1;
    }
}
} // namespace

int MidiBytes::getChannel() const noexcept
{
    // Asked first, because an extended message starts with F0 and the status test below would give
    // 0 for it. A plain status of 93 gives channel 4.
    if (isExtended())
        return bytes[4];
    const int status = byteAt(0);
    return (status & 0xF0) != 0xF0 ? (status & 0x0F) + 1 : 0;
}

bool MidiBytes::isNoteOn(bool returnTrueForVelocity0) const noexcept
{
    // An extended note-on counts even at velocity 0; the argument only matters for a plain one.
    return isExtendedNoteOn() || (statusKind() == 0x90 && (returnTrueForVelocity0 || byteAt(2) != 0));
}

bool MidiBytes::isNoteOff(bool returnTrueForNoteOnVelocity0) const noexcept
{
    return statusKind() == 0x80 || (returnTrueForNoteOnVelocity0 && statusKind() == 0x90 && byteAt(2) == 0);
}

bool MidiBytes::isNoteOnOrOff() const noexcept
{
    return isExtendedNoteOn() || statusKind() == 0x90 || statusKind() == 0x80;
}

ExtendedControllerData MidiBytes::getExtendedControllerData() const noexcept
{
    ExtendedControllerData result;
    if (!isExtendedController())
        return result;

    result.controllerNumber = bytes[1];
    result.kind = bytes[3];
    result.channel = bytes[4];
    result.extra = byteAt(5);

    // Zeroed because a short body fills only part of it, and the missing bytes must read as 0.
    std::uint8_t raw[4] = {};
    // The 7 is the six bytes ahead of the body plus the closing F7: 12 - 7 leaves 5 packed bytes.
    if (size > controllerBodyStart)
        unpackSevenBit(bytes + controllerBodyStart, size - 7, raw, 4);
    for (int b = 0; b < 4; ++b)
        result.value |= static_cast<std::uint32_t>(raw[b]) << (8 * b);
    return result;
}

ExtendedNoteData MidiBytes::getExtendedNoteData() const noexcept
{
    ExtendedNoteData result;
    if (!isExtendedNoteOn())
        return result;

    result.noteNumber = bytes[1];
    result.velocity = bytes[2];
    result.kind = bytes[3];
    result.channel = bytes[4];

    std::uint8_t raw[16] = {};
    if (size > noteBodyStart)
        unpackSevenBit(bytes + noteBodyStart, size - 6, raw, 16);
    // Least significant byte first: 78 56 34 12 gives 12345678 in hex.
    for (size_t v = 0; v < result.values.size(); ++v)
        for (size_t b = 0; b < 4; ++b)
            result.values[v] |= static_cast<std::uint32_t>(raw[v * 4 + b]) << (8 * b);
    return result;
}

void MidiBytes::writeExtendedController(std::uint8_t (&out)[MidiMessage::extendedControllerSize], int channel,
                                        int controllerNumber, int extraByte,
                                        const std::uint8_t (&valueBytes)[4]) noexcept
{
    out[0] = sysExStartByte;
    out[1] = static_cast<std::uint8_t>(controllerNumber);
    out[2] = 0;
    out[3] = MidiMessage::extendedControllerKind;
    out[4] = static_cast<std::uint8_t>(channel);
    out[5] = static_cast<std::uint8_t>(extraByte);
    packSevenBit(valueBytes, 4, out + controllerBodyStart);
    // The five packed bytes fill 6 to 10, so F7 lands on the last of the twelve.
    out[11] = sysExEnd;
}

void MidiBytes::writeExtendedNoteOn(std::uint8_t (&out)[MidiMessage::extendedNoteSize], int channel,
                                    int noteNumber, float velocity, const std::uint32_t (&values)[4]) noexcept
{
    std::uint8_t raw[16];
    // Low byte first, the order in which getExtendedNoteData puts the values together again.
    for (size_t v = 0; v < 4; ++v)
        for (size_t b = 0; b < 4; ++b)
            raw[v * 4 + b] = static_cast<std::uint8_t>(values[v] >> (8 * b));

    out[0] = sysExStartByte;
    out[1] = static_cast<std::uint8_t>(noteNumber);
    // Truncated, not rounded, and deliberately unclamped: callers pass velocities in 0..1.
    out[2] = static_cast<std::uint8_t>(static_cast<int>(velocity * 127.0f));
    out[3] = MidiMessage::extendedNoteKind;
    out[4] = static_cast<std::uint8_t>(channel);
    const int packed = packSevenBit(raw, 16, out + noteBodyStart);
    // 5 + 19 = 24, the last of the 25 bytes.
    out[noteBodyStart + packed] = sysExEnd;
}

} // namespace orvane
