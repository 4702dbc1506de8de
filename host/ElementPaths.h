#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace orvane
{

/** The two conversions between a file and the element name stored for it (relative to the bundle, the
    Documents folder or the open session). The machine preset store answers them; the dictionaries of sounds
    take them from whoever calls, so they do not depend on the store. An empty function answers nothing. */
struct ElementPaths
{
    /** The stored name of a file's full path; empty for a file outside every root. */
    std::function<juce::String(const juce::String& fullPath)> elementNameFromFullPath;
    /** The file a stored name names; a default juce::File when it names none. */
    std::function<juce::File(const juce::String& element)> fullPathForElement;

    juce::String nameFor(const juce::String& fullPath) const
    {
        return elementNameFromFullPath ? elementNameFromFullPath(fullPath) : juce::String();
    }

    juce::File fileFor(const juce::String& element) const
    {
        return fullPathForElement ? fullPathForElement(element) : juce::File();
    }
};

} // namespace orvane
