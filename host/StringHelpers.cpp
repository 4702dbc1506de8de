/*
 * Cuts a path down to a bare name, splits text into words and form-encodes text, each from its
 * argument alone.
 */
#include "host/StringHelpers.h"

namespace orvane
{

juce::String StringHelpers::getBasenameFromPath(const juce::String& path)
{
    // A path without "/" comes back whole, so a bare file name works too; "a/Bass.v2.bank" gives
    // "Bass.v2", as only the last dot counts.
    auto name = path.fromLastOccurrenceOf("/", false, false);
    const auto dot = name.lastIndexOfChar('.');
    // A leading dot names a hidden file, not an extension.
    return dot > 0 ? name.substring(0, dot) : name;
}

juce::StringArray StringHelpers::componentsSeparatedByWhitespaceGlobs(const juce::String& text)
{
    juce::StringArray words;
    auto p = text.getCharPointer();
    while (!p.isEmpty())
    {
        while (!p.isEmpty() && p.isWhitespace())
            ++p;
        const auto start = p;
        while (!p.isEmpty() && !p.isWhitespace())
            ++p;
        // White space at the end of the text leaves an empty last run, which must not become an
        // item.
        if (p != start)
            words.add(juce::String(start, p));
    }
    return words;
}

juce::String StringHelpers::urlencode(const juce::String& text)
{
    static constexpr const char* hexDigits = "0123456789ABCDEF";
    juce::String encoded;
    for (const auto* p = text.toRawUTF8(); *p != 0; ++p)
    {
        // Unsigned, so that bytes above 0x7F still index hexDigits from 0 to 15: "é" is C3 A9 and
        // becomes "%C3%A9".
        const auto byte = static_cast<unsigned char>(*p);
        if (byte == ' ')
            encoded << '+';
        else if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
                 || byte == '-' || byte == '.' || byte == '_' || byte == '~')
            encoded << static_cast<char>(byte);
        else
            encoded << '%' << hexDigits[byte >> 4] << hexDigits[byte & 0x0F];
    }
    return encoded;
}

} // namespace orvane
