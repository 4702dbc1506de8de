#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace orvane
{

/** Text from a fixed byte field of at most maxBytes (a plug-in's name, a file chunk's text): up to the first
    zero byte; when the bytes are not UTF-8, each byte outside ASCII becomes '?'. */
juce::String textFromBytes(const char* bytes, std::size_t maxBytes);

} // namespace orvane
