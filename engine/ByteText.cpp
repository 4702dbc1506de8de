/*
 * Bounds the text with memchr first, so a completely filled field needs no terminator, then tries
 * it as UTF-8.
 */
#include "engine/ByteText.h"

#include <cstring>
#include <string>

namespace orvane
{

juce::String textFromBytes(const char* bytes, std::size_t maxBytes)
{
    const auto* end = static_cast<const char*>(std::memchr(bytes, 0, maxBytes));
    const std::size_t length = end != nullptr ? std::size_t(end - bytes) : maxBytes;
    if (juce::CharPointer_UTF8::isValidString(bytes, int(length)))
        return juce::String::fromUTF8(bytes, int(length));

    std::string cleaned(bytes, length);
    // "Caf" followed by the single byte 0xE9 is not valid UTF-8 and becomes "Caf?".
    for (auto& c : cleaned)
        if ((static_cast<unsigned char>(c) & 0x80) != 0)
            c = '?';
    return juce::String(cleaned);
}

} // namespace orvane
