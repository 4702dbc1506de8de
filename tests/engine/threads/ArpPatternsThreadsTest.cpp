// An arpeggiator played on one thread while the main thread adds and removes single patterns: built alone
// under ThreadSanitizer too.

#include "engine/Arp.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvane
{
namespace arppatternsthreadstest
{

// Makes a pattern for one key that repeats a single note: 480 / 30 gives 16 note-ons, at ticks 0
// to 450, each held 15 ticks, so the last note-off at 465 falls inside the 480-tick length.
std::unique_ptr<ArpPattern> arpThreadsPattern(int key, int note)
{
    juce::BigInteger keys;
    keys.setBit(key);
    juce::MidiBuffer events;
    for (int tick = 0; tick < 480; tick += 30)
    {
        events.addEvent(juce::MidiMessage::noteOn(1, note, std::uint8_t(100)), tick);
        events.addEvent(juce::MidiMessage::noteOff(1, note), tick + 15);
    }
    return std::make_unique<ArpPattern>(keys, key, events, 480.0f, true, true);
}

TEST(ArpPatternsThreads, PatternsRemovedOneByOneWhileBlocksPlayThem)
{
    Arp arp;
    constexpr int numRounds = 200;
    std::atomic<int> rounds{ 0 };
    std::atomic<int> strayNotes{ 0 };
    std::thread audio(
        [&]
        {
            juce::MidiBuffer keys, none, output;
            for (int key = 60; key < 64; ++key)
                keys.addEvent(juce::MidiMessage::noteOn(1, key, std::uint8_t(100)), key - 60);
            output.ensureSize(4096);
            float position = 0.0f;
            // Runs at least 2000 blocks and goes on until the last round is counted, so the
            // removals never outlast the playing.
            for (int block = 0; block < 2000 || rounds.load() < numRounds; ++block)
            {
                arp.process(block % 7 == 0 ? keys : none, position, 120.0f, 256, output, false);
                for (const auto event : output)
                {
                    const auto note = event.getMessage().getNoteNumber();
                    // Patterns play 30 + key, so keys 60 to 63 may only sound as 90 to 93; an
                    // input key in the output counts as stray too.
                    if (note < 90 || note >= 94)
                        ++strayNotes;
                }
                // At 120 BPM and 44100 Hz a tick lasts 45.9375 samples, so a block advances about
                // 5.57 ticks.
                position += 256.0f / 45.9375f;
            }
        });

    for (int round = 0; round < numRounds; ++round)
    {
        for (int key = 60; key < 64; ++key)
            arp.addPattern(arpThreadsPattern(key, 30 + key));
        // From the middle and from the ends, while instances of them may be running.
        arp.removePattern(1);
        // The count is read afresh, as the removal before it leaves three patterns: this takes
        // index 2, and the next two empty the list for the following round.
        arp.removePattern(arp.getNumPatterns() - 1);
        arp.removePattern(0);
        arp.removePattern(0);
        ++rounds;
    }
    audio.join();

    EXPECT_EQ(arp.getNumPatterns(), 0);
    EXPECT_EQ(strayNotes.load(), 0);
}

} // namespace arppatternsthreadstest
} // namespace orvane
