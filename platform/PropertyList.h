#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace platform
{

/** The XML property-list form of a value tree: dictionaries (juce::DynamicObject), arrays, texts, integers,
    reals, booleans and data blocks, nested to any depth up to maxDepth. */
class PropertyList
{
public:
    /** Deeper documents are refused when read, and deeper values are refused when written. */
    static constexpr int maxDepth = 64;
    /** Larger documents are refused unread. */
    static constexpr std::size_t maxBytes = 8u * 1024u * 1024u;

    /** The document for a value; fails for values the form cannot hold (a void, a method, or a real that is
        not a finite number). Reals are written in the shortest form that reads back exactly. */
    [[nodiscard]] static juce::Result toXmlText(const juce::var& value, juce::String& text);

    /** Reads a document; on failure `value` is left as it was and the result says why. */
    [[nodiscard]] static juce::Result parse(const juce::String& text, juce::var& value);

    /** Reads a document, leaving out each item of an array or dictionary that cannot be read (a bad number,
        a key without a value) and saying which in `dropped`; fails only when the document as a whole
        cannot be read (not XML, too deep or too large, not a property list). */
    [[nodiscard]] static juce::Result parseKeepingWhatIsReadable(const juce::String& text, juce::var& value,
                                                                 juce::StringArray& dropped);

    /** A deep copy, so a stored value never shares its dictionaries and arrays with a caller's. */
    static juce::var deepCopy(const juce::var& value);
};

} // namespace platform
