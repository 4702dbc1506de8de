#pragma once

namespace vrtx
{

/** Numbers in the store's texts, read the same way whatever the user's locale. */
class TextNumbers
{
public:
    /** Like C atoi and "%d": leading blanks, an optional sign, then decimal digits up to the first other
        byte. False when the number does not fit an int; no digits at all gives true with 0. */
    static bool parseLeadingInt(const char* text, int& value);

    /** Like parseLeadingInt, but false when there are no digits. */
    static bool scanInt(const char* text, int& value);

    /** Like C atof in the C locale ("." as the decimal separator): the longest leading number, else 0.
        "nan", "inf" and numbers too large for a float give a NaN or an infinity, which the caller refuses. */
    static float parseFloat(const char* text);
};

} // namespace vrtx
