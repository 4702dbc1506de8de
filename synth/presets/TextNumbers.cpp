#include "synth/presets/TextNumbers.h"

#include <charconv>
#include <cstring>
#include <limits>

namespace vrtx
{

namespace
{
bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the number in [begin, end) has an exponent below zero (it then stands for something tiny).
bool hasNegativeExponent(const char* begin, const char* end)
{
    for (const char* p = begin; p < end; ++p)
        if (*p == 'e' || *p == 'E')
            return p + 1 < end && p[1] == '-';
    return false;
}

// Reads blanks, sign and digits; false on overflow. digitsSeen tells whether any digit came.
bool readInteger(const char* text, int& value, bool& digitsSeen)
{
    digitsSeen = false;
    if (text == nullptr)
        return true;
    while (isBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';

    long long magnitude = 0;
    const long long limit = negative ? -static_cast<long long>(std::numeric_limits<int>::min())
                                     : static_cast<long long>(std::numeric_limits<int>::max());
    for (; isDigit(*text); ++text)
    {
        digitsSeen = true;
        magnitude = magnitude * 10 + (*text - '0');
        if (magnitude > limit)
            return false;
    }
    value = static_cast<int>(negative ? -magnitude : magnitude);
    return true;
}
} // namespace

bool TextNumbers::parseLeadingInt(const char* text, int& value)
{
    bool digitsSeen = false;
    int parsed = 0;
    if (!readInteger(text, parsed, digitsSeen))
        return false;
    value = digitsSeen ? parsed : 0;
    return true;
}

bool TextNumbers::scanInt(const char* text, int& value)
{
    bool digitsSeen = false;
    int parsed = 0;
    if (!readInteger(text, parsed, digitsSeen) || !digitsSeen)
        return false;
    value = parsed;
    return true;
}

float TextNumbers::parseFloat(const char* text)
{
    if (text == nullptr)
        return 0.0f;
    while (isBlank(*text))
        ++text;
    bool negative = false;
    if (*text == '+' || *text == '-')
        negative = *text++ == '-';
    // from_chars takes no sign of its own and never looks at the locale.
    float value = 0.0f;
    const auto* end = text + std::strlen(text);
    const auto result = std::from_chars(text, end, value, std::chars_format::general);
    if (result.ec == std::errc::invalid_argument)
        return 0.0f;
    if (result.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a float: the wider type tells which, and beyond it the sign of the
        // exponent does. Too large is infinity, as atof gives; converting it would be undefined.
        double wide = 0.0;
        const auto wideResult = std::from_chars(text, end, wide, std::chars_format::general);
        if (wideResult.ec == std::errc())
            value = wide > static_cast<double>(std::numeric_limits<float>::max())
                        ? std::numeric_limits<float>::infinity()
                        : static_cast<float>(wide);
        else
            value = hasNegativeExponent(text, wideResult.ptr) ? 0.0f : std::numeric_limits<float>::infinity();
    }
    return negative ? -value : value;
}

} // namespace vrtx
