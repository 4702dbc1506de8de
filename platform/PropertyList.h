#pragma once

#include <juce_core/juce_core.h>

namespace platform
{

/** The XML property-list form of a value tree: dictionaries (juce::DynamicObject), arrays, texts, integers,
    reals, booleans and data blocks, nested to any depth up to maxDepth. */
class PropertyList
{
public:
    /** Deeper documents are refused when read, and deeper values are refused when written. */
    static constexpr int maxDepth = 64;

    /** The document for a value; fails for values the form cannot hold (a void or a method inside). */
    static juce::Result toXmlText(const juce::var& value, juce::String& text);

    /** Reads a document; on failure `value` is left as it was and the result says why. */
    static juce::Result parse(const juce::String& text, juce::var& value);

    /** A deep copy, so a stored value never shares its dictionaries and arrays with a caller's. */
    static juce::var deepCopy(const juce::var& value);
};

} // namespace platform
