#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstddef>
#include <cstdint>

namespace orvane
{

/** A sliced loop on disk: a MIDI file "<name>.mid" whose second track plays the WAV slices "<name>*.wav"
    beside it, one note per slice. Finds the slices and reads the loop's rhythm as a pattern the arpeggiator
    plays, the j-th slice on note j.

    The MIDI file is outside data: it is read only when small enough for a loop, by JUCE's reader, and
    anything it cannot read gives no events. Any thread; holds no state. */
class SliceLoopFile
{
public:
    /** One slice per MIDI note at most. */
    static constexpr int maxSlices = 128;
    static constexpr int ticksPerQuarterNote = 480;
    /** Loops are small; a bigger file is not read at all. */
    static constexpr std::int64_t maxFileSize = 1 << 20;

    /** Files of the MIDI file's folder whose names begin with its name without extension and end with "wav",
        sorted by name, at most maxSlices. */
    static juce::Array<juce::File> findSlices(const juce::File& midiFile);

    /** The pattern of the file's second track: the j-th note-on that has a note-off (matched by note and
        channel; a repeated note-on ends the earlier one) and that note-off play note j, for j below
        numSlices, at (file ticks / ticks per quarter note) x 480 in whole ticks. Empty for a missing file,
        one above maxFileSize, one JUCE cannot read, one timed in SMPTE frames or with a division of 0, and
        one without a second track. */
    static juce::MidiBuffer readPattern(const juce::File& midiFile, int numSlices);
    /** The same from the file's bytes. */
    static juce::MidiBuffer readPattern(const void* data, std::size_t numBytes, int numSlices);
};

} // namespace orvane
