#include "EngineRig.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orvane
{
namespace
{

using testing::at;
using testing::ListeningMachine;

constexpr int songBlock = 512;
constexpr double songLoopTicks = 3840.0;        // two bars
constexpr long long songLoopSamples = 176400;   // two bars at 120 BPM
constexpr int songLoopNotes[] = { 57, 64, 72 }; // one note per loop, held for most of it

/** A song of three two-bar loops as the loop cells build it: the transport, the cells' silent machine and
    a synthesizer, run cycle by cycle in graph order. A request reaches every machine, either between two
    cycles or in the middle of one, after the transport has already taken its messages. */
class LoopSong
{
public:
    LoopSong()
    {
        Transport::forgetPostedTempo();
        transport.setNumSequences(3);
        for (int i = 0; i < 3; ++i)
            transport.getSequence(i).length = static_cast<float>(songLoopTicks);
        for (auto* m :
             { static_cast<MachineAudioProcessor*>(&cells), static_cast<MachineAudioProcessor*>(&synth) })
        {
            m->setTransport(&transport);
            m->setPlayConfigDetails(2, 2, engineSampleRate, systemBlockSize);
            m->prepareToPlay(engineSampleRate, songBlock);
        }
        for (int i = 0; i < 3; ++i)
            synth.getSequence(i).notes.addNotePair(
                at(MidiMessage::noteOn(1, songLoopNotes[i], std::uint8_t(100)), 0.0),
                at(MidiMessage::noteOff(1, songLoopNotes[i]), 3600.0));
        buffer.setSize(2, songBlock);
    }

    /** One cycle; a request (index 0 or above) is posted after the first postAfter machines have run. */
    void runCycle(int request = -1, int postAfter = 0)
    {
        clock.advance(songBlock / engineSampleRate);
        MachineAudioProcessor* const graphOrder[] = { &transport, &cells, &synth };
        for (int i = 0; i <= 3; ++i)
        {
            if (request >= 0 && i == postAfter)
                post(request);
            if (i == 3)
                break;
            synth.blockStartSample = samplesDone;
            buffer.clear();
            midi.clear();
            graphOrder[i]->processBlock(buffer, midi);
        }
        samplesDone += songBlock;
    }

    void runUntilSample(long long sample)
    {
        while (samplesDone < sample)
            runCycle();
    }

    /** As a tapped cell asks: one song-position message, stamped once, to every machine. */
    void post(int index)
    {
        const auto m = EngineMessage::stamped(EngineMessage::sequencePosition(index));
        for (auto* each :
             { static_cast<MachineAudioProcessor*>(&transport), static_cast<MachineAudioProcessor*>(&cells),
               static_cast<MachineAudioProcessor*>(&synth) })
            each->postMessageToEngine(m);
    }

    /** The notes the synthesizer holds at the sample, from the note-ons and note-offs it was given. */
    std::string soundingAt(long long sample) const
    {
        std::map<int, bool> held;
        for (const auto& e : synth.heard)
            if (e.sample <= sample)
            {
                if (e.message.isNoteOn(false))
                    held[e.message.getNoteNumber()] = true;
                else if (e.message.isNoteOff(true))
                    held[e.message.getNoteNumber()] = false;
            }
        std::string notes;
        for (const auto& [note, on] : held)
            if (on)
                notes += std::to_string(note) + " ";
        return notes.empty() ? "silence" : notes;
    }

    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    Transport transport;
    MachineAudioProcessor cells;
    ListeningMachine synth;
    long long samplesDone = 0;

private:
    juce::AudioBuffer<float> buffer;
    juce::MidiBuffer midi;
};

// The orders a player taps cells in, trigger NOW, each tap while the loop playing before still sounds:
// the synthesizer must hold the tapped loop's note alone, at once and over the passes that follow.
TEST(LoopCellSwitch, AfterATapOnlyTheTappedLoopSoundsOverTheFollowingPasses)
{
    struct Case
    {
        const char* name;
        int chosenBeforePlay;
        std::vector<int> taps;
    };
    const Case cases[] = {
        { "A.0 playing, tap A.1", 0, { 1 } },
        { "A.1 chosen before play, tap A.0, then A.2", 1, { 0, 2 } },
        { "A.1 chosen before play, tap A.2", 1, { 2 } },
    };
    for (const auto& c : cases)
        for (const int postAfter : { 0, 1 })
        {
            LoopSong song;
            song.transport.setTriggerOption(0);
            if (c.chosenBeforePlay != 0)
            {
                song.post(c.chosenBeforePlay);
                song.runCycle();
                song.runCycle();
            }
            song.transport.play(0);
            long long tapAt = 140000; // three quarters into the first pass
            for (const int tap : c.taps)
            {
                song.runUntilSample(tapAt);
                song.runCycle(tap, postAfter);
                const std::string where = std::string(c.name) +
                                          (postAfter == 0 ? ", between cycles" : ", mid-cycle") + ", tap " +
                                          std::to_string(tap);
                const std::string chosen = std::to_string(songLoopNotes[tap]) + " ";
                const long long soon = song.samplesDone + 3 * songBlock;
                song.runUntilSample(soon + 3 * songLoopSamples);

                EXPECT_EQ(song.soundingAt(soon), chosen) << where << ", at once";
                // At NOW the tapped loop starts from its beginning at the switch.
                for (int pass = 1; pass <= 2; ++pass)
                    for (const long long into : { 2000LL, 60000LL })
                        EXPECT_EQ(song.soundingAt(soon + pass * songLoopSamples + into), chosen)
                            << where << ", pass " << pass;
                EXPECT_EQ(song.synth.currentSequence.load(), tap) << where;
                EXPECT_EQ(song.transport.currentSequence.load(), tap) << where;
                tapAt = song.samplesDone + 30000; // the next tap, while this loop's note sounds
            }
        }
}

} // namespace
} // namespace orvane
