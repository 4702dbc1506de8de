#include "engine/GridLockMachine.h"

#include "engine/Synthesiser.h"
#include "engine/Transport.h"
#include "engine/kSamplerVoice.h"
#include "platform/Clock.h"
#include "tests/engine/BufferingFixture.h"
#include "tests/engine/EngineRig.h"
#include "tests/engine/SamplerTestFiles.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace gridlockmachinetest
{

/** Pads play a file that holds one value throughout, so every frame of the output tells how many voices
    sound and at what envelope level. */
constexpr float padValue = 0.25f;
constexpr int padFileFrames = 44100;

/** The pad machine over files in a temp folder, its read-ahead thread paused so that every read goes
    straight to the file and a render is the same whatever the timing. */
struct GridLockMachineTest : ::testing::Test
{
    samplertest::TempFolder temp;
    ManualShutdownTimer* timer = new ManualShutdownTimer;
    SharedBufferingAudioSourceThread readAhead{ std::unique_ptr<ManualShutdownTimer>(timer),
                                                SharedBufferingAudioSourceThread::Drive::byHand };
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    std::unique_ptr<GridLockMachine> machine;
    testing::MessageLog log;

    GridLockMachineTest()
    {
        readAhead.setPaused(true);
        machine = std::make_unique<GridLockMachine>(&readAhead);
        machine->prepareToPlay(engineSampleRate, systemBlockSize);
        machine->registerPanel(&log);
    }

    ~GridLockMachineTest() override
    {
        machine->unregisterPanel(&log);
        machine.reset();
        SynthesiserSound::releasePendingSounds();
    }

    /** A one-shot pad on the note: full level at once, held until its file ends. */
    kSamplerSound::Ptr addPad(int noteNumber, float value = padValue)
    {
        const auto file = temp.file("pad" + juce::String(noteNumber) + ".wav");
        EXPECT_TRUE(samplertest::writeWav(file, padFileFrames, [value](int, int) { return value; }));
        juce::BigInteger notes;
        notes.setBit(noteNumber);
        kSamplerSound::Ptr sound = new kSamplerSound(file.getFullPathName(), notes, 1, 60, 0, 0);
        sound->adsr.setSustainLevel(1.0f);
        sound->adsr.setAttackTime(0.0f);
        sound->adsr.setDecayRate(0.0f);
        sound->adsr.setReleaseTime(1.0f);
        machine->getSynthesiser().addSound(sound.get());
        return sound;
    }

    /** One block through the machine's audio hook; input fills the first two channels. */
    juce::AudioBuffer<float> runPads(const juce::MidiBuffer& midi, int frames = 1024,
                                     const std::function<float(int, int)>& input = {})
    {
        juce::AudioBuffer<float> buffer(GridLockMachine::numOutputChannels, frames);
        buffer.clear();
        if (input)
            for (int c = 0; c < 2; ++c)
                for (int f = 0; f < frames; ++f)
                    buffer.setSample(c, f, input(f, c));
        auto copy = midi;
        machine->processAudio(buffer, copy);
        return buffer;
    }

    juce::AudioBuffer<float> runPadsSilently(int frames) { return runPads({}, frames); }

    static juce::MidiBuffer noteOns(std::initializer_list<std::pair<int, int>> notesAndFrames, int channel = 1)
    {
        juce::MidiBuffer midi;
        for (const auto& [note, frame] : notesAndFrames)
            midi.addEvent(juce::MidiMessage::noteOn(channel, note, 1.0f), frame);
        return midi;
    }

    /** Voices with a sound on the note. */
    std::vector<kSamplerVoice*> voicesOn(int noteNumber)
    {
        std::vector<kSamplerVoice*> found;
        for (int i = 0; i < GridLockMachine::numVoices; ++i)
        {
            auto& v = machine->getVoice(i);
            if (v.getCurrentlyPlayingSound() != nullptr && v.getCurrentlyPlayingNote() == noteNumber)
                found.push_back(&v);
        }
        return found;
    }
};

//==============================================================================
TEST_F(GridLockMachineTest, APadStruckTwiceInOneBlockFadesTheFirstStrikeOverFiftyMilliseconds)
{
    addPad(111);
    // The second strike at frame 300; the first has played 300 frames at full level by then.
    auto out = runPads(noteOns({ { 111, 0 }, { 111, 300 } }));

    auto playing = voicesOn(111);
    ASSERT_EQ(playing.size(), 2u);
    std::sort(playing.begin(), playing.end(),
              [](auto* a, auto* b) { return a->getNoteOnCounter() < b->getNoteOnCounter(); });
    EXPECT_EQ(playing[0]->getAmplitudeEnvelope().getState(), ADSR::release);
    EXPECT_FLOAT_EQ(playing[0]->getAmplitudeEnvelope().getReleaseTime(), GridLockMachine::chokeReleaseSeconds);
    EXPECT_NE(playing[1]->getAmplitudeEnvelope().getState(), ADSR::release);

    // Before the second strike one voice at full level; right after it the first voice is fading, so the
    // sum stays under two voices' worth and falls by one voice over 2205 frames.
    const float one = out.getSample(0, 100);
    EXPECT_GT(one, 0.1f);
    EXPECT_LT(out.getSample(0, 301), 2.0f * one);
    const float step = one / (0.05f * 44100.0f);
    EXPECT_NEAR(out.getSample(0, 400) - out.getSample(0, 401), step, step * 0.05f);

    // 2205 frames after the second strike only the second voice sounds.
    runPadsSilently(1024);
    out = runPadsSilently(1024);
    EXPECT_NEAR(out.getSample(0, 1023), one, 1e-4f);
    // A voice lets go of its sound in the block after its envelope ends.
    runPadsSilently(64);
    EXPECT_EQ(voicesOn(111).size(), 1u);
}

} // namespace gridlockmachinetest
} // namespace orvane
