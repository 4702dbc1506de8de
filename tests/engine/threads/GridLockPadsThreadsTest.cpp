// The pad machine played on one thread while the main thread swaps its sounds and patterns and its voices
// stream through the read-ahead thread: built alone under ThreadSanitizer too.

#include "engine/GridLockMachine.h"
#include "engine/Synthesiser.h"
#include "engine/kSamplerSound.h"
#include "tests/engine/BufferingFixture.h"
#include "tests/engine/SamplerTestFiles.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

namespace orvane
{
namespace gridlockpadsthreadstest
{

TEST(GridLockPadsThreads, PadsPlayAndChokeWhileTheMainThreadSwapsTheirSoundsAndPatterns)
{
    samplertest::TempFolder temp;
    const int pads[] = { 111, 121, 122 };
    juce::StringArray paths;
    for (int pad : pads)
    {
        const auto file = temp.file("pad" + juce::String(pad) + ".wav");
        ASSERT_TRUE(samplertest::writeWav(file, 4410, [](int, int) { return 0.25f; }));
        paths.add(file.getFullPathName());
    }

    SharedBufferingAudioSourceThread readAhead{ std::make_unique<ManualShutdownTimer>(),
                                                SharedBufferingAudioSourceThread::Drive::ownThread };
    auto machine = std::make_unique<GridLockMachine>(&readAhead);
    machine->prepareToPlay(engineSampleRate, 256);
    auto& synth = machine->getSynthesiser();

    // Every sound made stays referenced here until the end: a sound only waits for the shared read-ahead
    // thread's read in progress before it goes, not for this one's.
    std::vector<kSamplerSound::Ptr> made;
    constexpr int numSwaps = 20;
    std::atomic<int> swaps{ 0 };
    std::atomic<int> notFinite{ 0 };
    std::thread audio(
        [&]
        {
            juce::AudioBuffer<float> buffer(GridLockMachine::numOutputChannels, 256);
            juce::MidiBuffer strikes, none, midi;
            strikes.addEvent(juce::MidiMessage::noteOn(1, 111, 1.0f), 0);
            strikes.addEvent(juce::MidiMessage::noteOn(1, 121, 1.0f), 10);
            strikes.addEvent(juce::MidiMessage::noteOn(1, 111, 1.0f), 100);
            strikes.addEvent(juce::MidiMessage::noteOn(1, 122, 1.0f), 200);
            midi.ensureSize(1024);
            for (int block = 0; block < 400 || swaps.load() < numSwaps; ++block)
            {
                buffer.clear();
                midi.clear();
                midi.addEvents(block % 3 == 0 ? strikes : none, 0, 256, 0);
                machine->processAudio(buffer, midi);
                for (int c = 0; c < buffer.getNumChannels(); ++c)
                    for (int f = 0; f < 256; ++f)
                        if (!std::isfinite(buffer.getSample(c, f)))
                            ++notFinite;
                if (block % 5 == 4)
                    machine->playStateChanged(false);
            }
        });

    for (int swap = 0; swap < numSwaps; ++swap)
    {
        synth.clearSounds();
        for (int i = 0; i < 3; ++i)
        {
            juce::BigInteger notes;
            notes.setBit(pads[i]);
            made.push_back(new kSamplerSound(paths[i], notes, 1, 60, 0, 0));
            synth.addSound(made.back().get());
        }
        // The owner strikes pads straight on the synthesiser while blocks run.
        for (int strike = 0; strike < 50; ++strike)
            synth.noteOn(1, pads[strike % 3], 1.0f,
                         MidiBytes(juce::MidiMessage::noteOn(1, pads[strike % 3], 1.0f)));

        juce::BigInteger keys;
        keys.setBit(121);
        juce::MidiBuffer events;
        events.addEvent(juce::MidiMessage::noteOn(1, 5, 1.0f), 0);
        std::vector<std::unique_ptr<ArpPattern>> patterns;
        patterns.push_back(std::make_unique<ArpPattern>(keys, 121, events, 3840.0f, false, false));
        machine->getPadArp().setPatterns(std::move(patterns));

        machine->setMixInput(swap % 2 == 0);
        SynthesiserSound::releasePendingSounds();
        ++swaps;
    }
    audio.join();

    EXPECT_EQ(notFinite.load(), 0);
    // The voices leave the read-ahead thread with the machine; then the sounds may go.
    machine.reset();
    SynthesiserSound::releasePendingSounds();
    EXPECT_EQ(SynthesiserSound::getNumPendingSounds(), 0);
    for (const auto& sound : made)
        EXPECT_EQ(sound->getReferenceCount(), 1);
}

} // namespace gridlockpadsthreadstest
} // namespace orvane
