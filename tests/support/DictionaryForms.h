#pragma once

#include <juce_core/juce_core.h>

#include <initializer_list>
#include <set>
#include <utility>

namespace testsupport
{

/** A property-list dictionary of the given entries. */
inline juce::var dictionaryOf(std::initializer_list<std::pair<const char*, juce::var>> entries)
{
    juce::var d(new juce::DynamicObject());
    for (const auto& [key, value] : entries)
        d.getDynamicObject()->setProperty(key, value);
    return d;
}

/** The keys of a dictionary, in order. */
inline std::set<juce::String> keysOf(const juce::var& dictionary)
{
    std::set<juce::String> keys;
    for (const auto& property : dictionary.getDynamicObject()->getProperties())
        keys.insert(property.name.toString());
    return keys;
}

} // namespace testsupport
