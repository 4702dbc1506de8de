#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>

namespace platform
{

/** Reads the stores' files (sessions, presets, loops, notes, messages) without letting what stands at a path
    decide how long the read takes: a link to a device would read without end and a pipe would block the
    open for good. The file is opened without waiting, checked to be a regular file on the descriptor that
    is read (so nothing can be swapped in between), and read no further than a bound. Any thread. */
class RegularFile
{
public:
    /** The whole file. Fails, saying why, when nothing is there, when it is no regular file, when it is
        larger than maxBytes, and when it cannot be read. */
    [[nodiscard]] static juce::Result read(const juce::File& file, juce::MemoryBlock& bytes,
                                           std::size_t maxBytes);

    /** At most the first maxBytes of the file; `cut` tells whether more was there. Fails as read() does,
        except for the size. */
    [[nodiscard]] static juce::Result readPrefix(const juce::File& file, juce::MemoryBlock& bytes,
                                                 std::size_t maxBytes, bool& cut);

    /** The whole file as text: refused as read() refuses, and when it is not UTF-8 or holds a zero byte. */
    [[nodiscard]] static juce::Result readText(const juce::File& file, juce::String& text,
                                               std::size_t maxBytes);

    /** Whether a regular file stands at the path (a link to one counts). Never opens it. */
    static bool exists(const juce::File& file);

    RegularFile() = delete;
};

} // namespace platform
