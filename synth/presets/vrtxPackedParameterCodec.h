#pragma once

#include <array>
#include <cstdint>

namespace vrtx
{

/** The transform that spreads a 32-bit word over four decimal numbers in preset and bank files: byte i
    (0 the least significant) is written as multiplier(i) * byte + addend(i).

    The four pairs are part of the file format: every file ever written depends on them, so they never
    change. Decoding refuses a number that does not stand for a byte (below its addend, or above the addend
    plus 255 multipliers), since such a number would spill into the neighbouring bytes of the word.

    Stateless; one object made on first use and kept for the life of the process. */
class vrtxPackedParameterCodec
{
public:
    struct Pair
    {
        int32_t multiplier;
        int32_t addend; ///< an exact multiple of the multiplier
    };

    /** Byte 0 first. Fixed forever: see above. */
    static constexpr std::array<Pair, 4> pairs{ { { 7, 91 }, { 3, 87 }, { 11, 55 }, { 5, 185 } } };

    using Numbers = std::array<int32_t, 4>;

    static const vrtxPackedParameterCodec& instance();

    /** The four numbers of a word, byte 0 first; each is non-negative. */
    Numbers encodePackedValue(uint32_t word) const;
    /** The word of four numbers, byte 0 first; false (word untouched) when any number lies outside the
        range of its byte. */
    bool decodePackedValue(const Numbers& numbers, uint32_t& word) const;

    /** Whether a number is one that byte position i can carry. */
    static bool isInRange(int position, int32_t number);
};

} // namespace vrtx
