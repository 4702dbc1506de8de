/*
 * Checks a drum kit machine by rendering blocks of MIDI through processAudio and measuring how far
 * the output strays from the input. renderKit fills the buffer with a constant and runs the kit
 * over it, and peak subtracts that constant again, so what remains is the kit's own sound. A kit
 * keeps ringing from one call to the next, so each test, and each track, starts with a new one.
 */
#include "engine/StepPatternMachine.h"

#include "engine/EngineConstants.h"

#include <gtest/gtest.h>

#include <cmath>

namespace orvane
{
namespace
{

/** One block of the kit's sound for the block's MIDI, onto what the buffer held. */
juce::AudioBuffer<float> renderKit(StepPatternMachine& kit, const juce::MidiBuffer& midi, int numSamples,
                                   float input = 0.0f)
{
    juce::AudioBuffer<float> buffer(2, numSamples);
    for (int c = 0; c < 2; ++c)
        juce::FloatVectorOperations::fill(buffer.getWritePointer(c), input, numSamples);
    // processAudio takes its MIDI by non-const reference, so it gets a copy and the caller's
    // buffer stays as it was.
    auto copy = midi;
    kit.processAudio(buffer, copy);
    return buffer;
}

// The largest distance from the input over all channels, from start up to but not including end.
float peak(const juce::AudioBuffer<float>& buffer, int start, int end, float input = 0.0f)
{
    float most = 0.0f;
    for (int c = 0; c < buffer.getNumChannels(); ++c)
        for (int i = start; i < end; ++i)
            most = std::max(most, std::abs(buffer.getSample(c, i) - input));
    return most;
}

TEST(StepPatternKit, EveryTrackSoundsFromItsNoteOnsSampleAndEndsInSilence)
{
    for (int track = 0; track < StepPatternMachine::numTracks; ++track)
    {
        StepPatternMachine kit;
        juce::MidiBuffer midi;
        midi.addEvent(juce::MidiMessage::noteOn(1, StepPatternMachine::firstTrackNote + track, 1.0f), 300);
        // The range before sample 300 must be exactly 0, which shows that the note starts at its
        // own sample and not at the block's start.
        const auto first = renderKit(kit, midi, 1024);
        EXPECT_EQ(peak(first, 0, 300), 0.0f) << track;
        EXPECT_GT(peak(first, 300, 340), 0.05f) << "track " << track << " sounds at once";
        EXPECT_LT(peak(first, 300, 1024), 1.0f) << track;

        // Two seconds later even the crash has died away.
        juce::AudioBuffer<float> later;
        // Empty blocks let the sound ring out. Each one replaces the last, so only the final
        // block, about two seconds on, is held against the limit.
        for (int block = 0; block < 2 * static_cast<int>(engineSampleRate) / 1024; ++block)
            later = renderKit(kit, {}, 1024);
        EXPECT_LT(peak(later, 0, 1024), 1.0e-3f) << track;
    }
}

TEST(StepPatternKit, NotesOutsideTheTracksAndReleasesMakeNoSound)
{
    // The tracks take the notes from firstTrackNote up to, but not including, firstTrackNote +
    // numTracks; the first two messages sit just outside each end.
    StepPatternMachine kit;
    juce::MidiBuffer midi;
    for (const auto& message :
         { juce::MidiMessage::noteOn(1, StepPatternMachine::firstTrackNote - 1, 1.0f),
           juce::MidiMessage::noteOn(1, StepPatternMachine::firstTrackNote + StepPatternMachine::numTracks,
                                     1.0f),
           juce::MidiMessage::noteOn(1, 60, 1.0f), juce::MidiMessage::noteOff(1, 36),
           juce::MidiMessage::controllerEvent(1, 7, 100) })
        midi.addEvent(message, 10);
    EXPECT_EQ(peak(renderKit(kit, midi, 512), 0, 512), 0.0f);
}

TEST(StepPatternKit, TheInputPassesThroughUnderTheKit)
{
    StepPatternMachine kit;
    constexpr float input = 0.25f;
    juce::MidiBuffer midi;
    midi.addEvent(juce::MidiMessage::noteOn(1, StepPatternMachine::firstTrackNote, 1.0f), 200);
    const auto out = renderKit(kit, midi, 512, input);
    // An exact 0 means the input is neither scaled nor replaced before the note at sample 200.
    EXPECT_EQ(peak(out, 0, 200, input), 0.0f) << "the input is kept as it came";
    EXPECT_GT(peak(out, 200, 260, input), 0.05f) << "and the kit is added to it";
}

} // namespace
} // namespace orvane
