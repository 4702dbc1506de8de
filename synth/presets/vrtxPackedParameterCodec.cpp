/*
 * Converts a 32-bit word to four file numbers and back, using the fixed pairs and checking every
 * number before any is decoded.
 */
#include "synth/presets/vrtxPackedParameterCodec.h"

namespace vrtx
{

namespace
{
constexpr int32_t largestByte = 255;

// Evaluated at compile time: decoding divides addend by multiplier, which must leave no remainder
// and never divide by zero.
constexpr bool pairsAreWellFormed()
{
    for (const auto& pair : vrtxPackedParameterCodec::pairs)
        if (pair.multiplier <= 0 || pair.addend <= 0 || pair.addend % pair.multiplier != 0)
            return false;
    return true;
}
static_assert(pairsAreWellFormed(), "each addend must be a positive multiple of its multiplier");
} // namespace

const vrtxPackedParameterCodec& vrtxPackedParameterCodec::instance()
{
    static const vrtxPackedParameterCodec codec;
    return codec;
}

// The word 0x01020304 has the bytes 4, 3, 2, 1 from the lowest up and gives 7*4+91 = 119, 3*3+87 =
// 96, 11*2+55 = 77 and 5*1+185 = 190.
vrtxPackedParameterCodec::Numbers vrtxPackedParameterCodec::encodePackedValue(uint32_t word) const
{
    Numbers numbers{};
    for (int i = 0; i < 4; ++i)
    {
        const auto byte = static_cast<int32_t>((word >> (8 * i)) & 0xFFu);
        numbers[static_cast<std::size_t>(i)] =
            pairs[static_cast<std::size_t>(i)].multiplier * byte + pairs[static_cast<std::size_t>(i)].addend;
    }
    return numbers;
}

bool vrtxPackedParameterCodec::isInRange(int position, int32_t number)
{
    if (position < 0 || position >= 4)
        return false;
    const Pair& pair = pairs[static_cast<std::size_t>(position)];
    // Position 0 accepts 91 to 91 + 255*7 = 1876.
    return number >= pair.addend && number <= pair.addend + largestByte * pair.multiplier;
}

bool vrtxPackedParameterCodec::decodePackedValue(const Numbers& numbers, uint32_t& word) const
{
    for (int i = 0; i < 4; ++i)
        if (!isInRange(i, numbers[static_cast<std::size_t>(i)]))
            return false;
    uint32_t result = 0;
    for (int i = 0; i < 4; ++i)
    {
        const Pair& pair = pairs[static_cast<std::size_t>(i)];
        // For 119 this is 17 - 13 = 4. Integer division drops a remainder, so 120 gives 4 as well.
        const int32_t byte =
            numbers[static_cast<std::size_t>(i)] / pair.multiplier - pair.addend / pair.multiplier;
        result |= static_cast<uint32_t>(byte) << (8 * i);
    }
    word = result;
    return true;
}

} // namespace vrtx
