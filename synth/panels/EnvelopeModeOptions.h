#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

/** The loop and repeat options of the synthesizer's looping envelopes, in the order of their raw values
    (the row of an option is the value the engine takes and echoes). The envelope editor and the vector
    page show the same lists. */
struct EnvelopeModeOptions
{
    EnvelopeModeOptions() = delete;

    static const juce::StringArray& loop()
    {
        static const juce::StringArray names{
            "Off", "0 > 3", "1 > 3", "2 > 3", "0 >< 3", "1 >< 3", "2 >< 3"
        };
        return names;
    }

    static const juce::StringArray& repeat()
    {
        static const juce::StringArray names{ "C", "1", "2", "3", "4", "5", "6", "7" };
        return names;
    }

    /** A received value held to the rows of a list, so that every value names an option. */
    static int row(const juce::StringArray& options, int value)
    {
        return juce::jlimit(0, options.size() - 1, value);
    }
};

} // namespace orvane
