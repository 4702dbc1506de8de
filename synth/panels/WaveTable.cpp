/*
 * Holds the name and the controller value of each wave and converts between value and index. Both
 * lists are built on first use and then kept. The two conversions read the same value list, so a
 * wave's value leads back to its own index.
 */
#include "synth/panels/WaveTable.h"

namespace orvane
{

// A name's position is its wave index, so the order matters. Names can repeat (clarinet is both 38
// and 62), so a name does not identify a wave.
const juce::StringArray& WaveTable::names()
{
    // Kept in rows as the wave menu reads.
    // clang-format off
    static const juce::StringArray list{
        "cosine",   "sawtooth", "square",   "vs1",      "vs2",      "organ1",   "grit1",    "vs3",
        "junk1",    "junk2",    "banjo1",   "triplus9", "grit2",    "pulse2",   "pulse3",   "clarinet1",
        "metalbas6", "menu",    "feedbck1", "piano1",   "dw#4",     "dw#8",     "grit3",    "hitop1",
        "grit4",    "organ2",   "organ3",   "bellorga", "bassbell", "tine1",    "synbell",  "organ4",
        "orient1",  "highpipe", "g1",       "v1",       "tp1",      "tp2",      "clarinet", "w2",
        "st2",      "p1",       "sar",      "voc",      "man",      "harm",     "bass",     "guit",
        "les",      "wwd",      "obo",      "hrp",      "add3",     "hack1",    "hack2",    "hack3",
        "spec1",    "spec3",    "spec4",    "spec5",    "spec6",    "spec8",    "clarinet", "corn1",
        "flut2",    "oboe6",    "tuba1",    "new1",     "new3",     "fn1",      "fn2",      "fn5",
        "fn6",      "fn7",      "fn8",      "fn9",      "fn10",     "fn14",     "fn15",     "fn16",
        "fo1",      "bell partials 1", "glass", "sawtooth 3rd 5th", "sine 5th", "sine 2 oct", "sine 4 oct",
        "sawtooth 5th", "sawtooth 2 oct", "square 5th", "square oct+5th", "square 2 oct", "piano2",
        "bell partials 2", "blank", "noise"
    };
    // clang-format on
    jassert(list.size() == waveCount);
    return list;
}

const std::vector<int>& WaveTable::midiValues()
{
    static const std::vector<int> values = []
    {
        std::vector<int> v(waveCount);
        // Adding 94 before dividing by 95 rounds up: wave 1 gives 221 / 95 = 2, wave 3 gives 475 /
        // 95 = 5, and wave 95 gives 127.
        for (int i = 0; i < waveCount; ++i)
            v[std::size_t(i)] = (i * 127 + (waveCount - 2)) / (waveCount - 1); // ceil(i x 127 / 95)
        return v;
    }();
    return values;
}

int WaveTable::oscFromMidi(int value)
{
    // Waves lie more than 1 apart before rounding, so no value occurs twice and the first match is
    // the only one.
    const auto& values = midiValues();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] == value)
            return int(i);
    return -1;
}

int WaveTable::midiFromOsc(int index)
{
    // An index outside the table gives the value at the nearer end: -1 gives 0 and 200 gives 127.
    return midiValues()[std::size_t(juce::jlimit(0, waveCount - 1, index))];
}

int WaveTable::snap(int value)
{
    // Gaps are a single value wide, so one step up is enough: 4 becomes 5, which is wave 3. This
    // holds for values from 0 to 127.
    return oscFromMidi(value) >= 0 ? value : value + 1;
}

} // namespace orvane
