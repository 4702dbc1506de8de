#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace orvane
{

/** Small text and list helpers of the host's screens. */
struct StringHelpers
{
    /** The last path component without its extension ("/a/b/Bass.vortbank" gives "Bass"). */
    static juce::String getBasenameFromPath(const juce::String& path);

    /** The maximal runs of characters that are not white space, in order; never an empty item. */
    static juce::StringArray componentsSeparatedByWhitespaceGlobs(const juce::String& text);

    /** Form encoding of the UTF-8 bytes: a space becomes "+", ASCII letters, digits and "-._~" stay, every
        other byte becomes "%" and two upper-case hexadecimal digits. */
    static juce::String urlencode(const juce::String& text);

    /** A random element (index = a 32-bit random number modulo the count), or nullptr for an empty list. The
        random source is the caller's, so a test can fix it. */
    template <typename T>
    static const T* randomObject(const std::vector<T>& list, const std::function<std::uint32_t()>& random)
    {
        if (list.empty())
            return nullptr;
        return &list[random() % static_cast<std::uint32_t>(list.size())];
    }
};

} // namespace orvane
