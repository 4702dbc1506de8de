#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <vector>

namespace platform
{
class UserDefaults;
}

namespace orvane
{

class MidiManager;
class MidiLearnTargetDelegate;

/** Sixteen common controllers of every external source bound to synthesizer controls, for as long as the
    user has never stored a map of their own ("MidiMap").

    The table is indexed by the external controller number; a value v names the panel's controller v mod 128
    on panel channel v div 128 + 1, or is `unbound`. */
class DefaultControllerMap
{
public:
    static constexpr int unbound = -1;
    static constexpr int numControllers = 128;
    /** The default bindings listen on this channel of a source only. */
    static constexpr int externalChannel = 1;
    static constexpr const char* storedMapKey = "MidiMap";

    using Table = std::array<int, numControllers>;

    static Table build();

    /** What the map needs of the synthesizer panel. */
    class Panel
    {
    public:
        virtual ~Panel() = default;
        virtual MidiLearnTargetDelegate& learnDelegate() = 0;
        /** The panel's controls mapped to that controller number, on any channel. */
        virtual std::vector<const void*> controlsForDefaultMap(int number) const = 0;
        /** The channel a control of that list is mapped on. */
        virtual int channelForDefaultMap(const void* control) const = 0;
    };

    /** Binds the table's controllers of `source` to the panel's controls in the hub, unless the user
        defaults hold a stored map. A binding already present is not added again, so a source offered twice
        (an inter-app host connecting again) keeps one binding per controller. Returns how many were added.
        Main thread. */
    static int apply(MidiManager& hub, const platform::UserDefaults& defaults, Panel& panel,
                     const juce::String& source);
};

} // namespace orvane
