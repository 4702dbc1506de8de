#pragma once

#include <cstdint>

namespace orvane
{

/** A preset's place in the instrument's store, each position whole (a program number packs them in 8 bits
    each). */
struct PresetPositions
{
    int bank = 0;
    int subBank = 0;
    int preset = 0;

    bool operator==(const PresetPositions& other) const
    {
        return bank == other.bank && subBank == other.subBank && preset == other.preset;
    }
};

/** A bank, sub-bank or preset position too large for a 7-bit controller or a program change, as the
    synthesizer machine hands it to its instrument: a system-exclusive message of our own, in the same event
    list as the notes and bank controllers so that the order of a selection is kept.

        F0 7D <which> <p0> <p1> <p2> <p3> <p4> F7

    7D is the id set aside for non-commercial use; which is 0 bank, 1 sub-bank, 2 preset; p0..p4 hold the
    32-bit position 7 bits at a time, least significant first.

    The host machine writes it on the audio thread and the instrument reads it there: no heap, no state. */
struct PresetPositionEvent
{
    enum class Which : std::uint8_t
    {
        bank = 0,
        subBank = 1,
        preset = 2,
    };

    static constexpr std::uint8_t sysExStart = 0xF0;
    static constexpr std::uint8_t sysExEnd = 0xF7;
    static constexpr std::uint8_t nonCommercialId = 0x7D;
    static constexpr int positionGroups = 5;
    static constexpr int size = 3 + positionGroups + 1;

    static void write(std::uint8_t (&out)[size], Which which, std::uint32_t position) noexcept
    {
        out[0] = sysExStart;
        out[1] = nonCommercialId;
        out[2] = static_cast<std::uint8_t>(which);
        for (int g = 0; g < positionGroups; ++g)
            out[3 + g] = static_cast<std::uint8_t>((position >> (7 * g)) & 0x7F);
        out[size - 1] = sysExEnd;
    }

    struct Decoded
    {
        Which which = Which::bank;
        std::uint32_t position = 0;
    };

    /** True when the bytes are exactly such an event; anything else (another system-exclusive message, a
        short or damaged one) is left alone. */
    static bool read(const std::uint8_t* data, int numBytes, Decoded& result) noexcept
    {
        if (data == nullptr || numBytes != size || data[0] != sysExStart || data[1] != nonCommercialId ||
            data[size - 1] != sysExEnd || data[2] > static_cast<std::uint8_t>(Which::preset))
            return false;
        std::uint32_t position = 0;
        for (int g = 0; g < positionGroups; ++g)
        {
            if ((data[3 + g] & 0x80) != 0)
                return false;
            position |= static_cast<std::uint32_t>(data[3 + g]) << (7 * g);
        }
        result.which = static_cast<Which>(data[2]);
        result.position = position;
        return true;
    }
};

} // namespace orvane
