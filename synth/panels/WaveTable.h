#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace orvane
{

/** The 96 waves the wave oscillators choose from, as the panels name and send them. A wave travels as a
    controller value, not as an index: wave i has the value ceil(i x 127 / 95), so consecutive values differ
    by 1 or 2 and some values (1 and the multiples of 4 from 4 on) belong to no wave. */
class WaveTable
{
public:
    static constexpr int waveCount = 96;
    /** Waves are shown numbered from this: wave 0 is "032". */
    static constexpr int firstWaveNumber = 32;

    static const juce::StringArray& names();
    static const std::vector<int>& midiValues();

    /** The index of the first wave with this controller value, -1 when no wave has it. */
    static int oscFromMidi(int value);
    /** The controller value of wave `index` (held within the table). */
    static int midiFromOsc(int index);
    /** A received value moved onto a wave: a value no wave has becomes the next one up, which always is
        one. Wave 0 (value 0) stays where it is. */
    static int snap(int value);
};

} // namespace orvane
