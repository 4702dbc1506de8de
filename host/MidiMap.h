#pragma once

#include "platform/UserDefaults.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace orvane
{

/** One learned binding as it is stored. */
struct MidiMapEntry
{
    juce::String source;
    int controlType = 176;
    int externalControlNum = 0;
    int localControlNum = 0;
    int channel = -1;

    bool operator==(const MidiMapEntry& o) const
    {
        return source == o.source && controlType == o.controlType &&
               externalControlNum == o.externalControlNum && localControlNum == o.localControlNum &&
               channel == o.channel;
    }
};

/** The stored form of the learned bindings and the ignored sources: the user default "MidiMap" and the
    MIDI-learn part of a machine panel's session settings. */
struct MidiMap
{
    static constexpr const char* userDefaultsKey = "MidiMap";
    /** What the player is told was not remembered when the defaults refuse the map. */
    static constexpr const char* learnedMapWhat = "the controls learned from MIDI";

    juce::StringArray ignoreSources;
    std::vector<MidiMapEntry> midiLearn;

    /** "ignoreSources" always, "midiLearn" only when there is a binding. */
    juce::var toVar() const;

    /** Reads what it can: a missing "ignoreSources" is an empty set, and a "midiLearn" entry whose type,
        external number or channel is not one a message can carry is skipped. */
    static MidiMap fromVar(const juce::var& stored);

    /** The map under "MidiMap"; an empty map when there is none. hasStored tells which. */
    static MidiMap read(const platform::UserDefaults& defaults, bool* hasStored = nullptr);
    [[nodiscard]] juce::Result write(platform::UserDefaults& defaults) const;
};

} // namespace orvane
