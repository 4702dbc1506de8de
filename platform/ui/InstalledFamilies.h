#pragma once

#include <juce_graphics/juce_graphics.h>

namespace platform::ui
{

/** The font families installed on this machine, read once, for Fonts.

    The read opens every font file the system lists, which takes a good part of a start-up; a program may
    start it on a worker thread early and build its first views meanwhile. Until the families have been
    taken, nothing else may ask JUCE for a typeface: JUCE's list of faces is built by the first one asking
    and is not guarded between threads. Message thread only. */
class InstalledFamilies
{
public:
    InstalledFamilies() = delete;

    /** Starts reading the families on a worker thread, unless they are read or being read. */
    static void readInBackground();

    /** The families (exact family names); waits for a read started in the background. */
    static const juce::StringArray& get();

    /** Whether a read started in the background has not been taken by get() yet. */
    static bool isReadingInBackground();
};

} // namespace platform::ui
