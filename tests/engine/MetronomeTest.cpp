/*
 * Renders the transport's metronome offline and judges it by the peak level at the start of a
 * beat. A ClickBundle copies click files into a temporary storage folder and must exist before the
 * Transport, which counts its click sounds as soon as it is built. play() then collects the left
 * channel block by block, and peakOfBeat() measures one beat of it. Locals are destroyed in
 * reverse order, so the transport goes before the folder its clicks came from.
 */
#include "engine/SharedBufferingAudioSourceThread.h"
#include "engine/Transport.h"
#include "platform/StoragePaths.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane
{
namespace
{

constexpr int blockFrames = 512;
constexpr int framesPerBeat = 22050; // 480 ticks at 120 BPM

juce::File sourceResources()
{
    if (const char* root = std::getenv("IVS_SOURCE_DIR"))
        return juce::File(root).getChildFile("resources");
    // Climbs from tests/engine/MetronomeTest.cpp through engine and tests to the source root, so
    // moving this file to another depth breaks the fallback.
    return juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile(
        "resources");
}

/** A bundle holding the click files the test asks for. */
struct ClickBundle
{
    explicit ClickBundle(std::initializer_list<const char*> files)
    {
        (void)root.createDirectory();
        const auto bundle = root.getChildFile("Bundle");
        (void)bundle.createDirectory();
        for (const auto* name : files)
            EXPECT_TRUE(sourceResources().getChildFile(name).copyFileTo(bundle.getChildFile(name))) << name;
    }
    ~ClickBundle()
    {
        // Ends the storage path override before the folder it names is deleted.
        paths.reset();
        root.deleteRecursively();
        // The read-ahead thread the metronome's voice used goes with the last source.
        SharedBufferingAudioSourceThread::deleteInstanceIfIdle();
    }

    juce::File root = juce::File::createTempFile("clicks");
    // Declared after root because its initialiser reads root's path. Both are ready before the
    // constructor body copies files.
    std::unique_ptr<platform::ScopedStoragePaths> paths =
        std::make_unique<platform::ScopedStoragePaths>(root.getFullPathName().toStdString());
};

/** The transport's output over a number of beats, left channel. */
std::vector<float> play(Transport& transport, int beats, int clickOffAtBlock = -1)
{
    std::vector<float> out;
    juce::AudioBuffer<float> buffer(2, blockFrames);
    juce::MidiBuffer midi;
    transport.play(0);
    // Whole blocks are rendered, so the result can run past the last beat: two beats are 44100
    // frames, which takes 87 blocks or 44544 frames.
    for (int block = 0; int(out.size()) < beats * framesPerBeat; ++block)
    {
        if (block == clickOffAtBlock)
            transport.setClickOn(false);
        midi.clear();
        transport.processBlock(buffer, midi);
        out.insert(out.end(), buffer.getReadPointer(0), buffer.getReadPointer(0) + blockFrames);
    }
    return out;
}

float peakOfBeat(const std::vector<float>& out, int beat)
{
    float peak = 0.0f;
    // Scans just the first 4096 frames of the beat; a beat beyond the output gives 0.
    for (int i = beat * framesPerBeat; i < beat * framesPerBeat + 4096 && i < int(out.size()); ++i)
        peak = std::max(peak, std::abs(out[size_t(i)]));
    return peak;
}

TEST(Metronome, TheBarClicksHighAndTheOtherBeatsLow)
{
    ClickBundle bundle{ Transport::lowClickFile, Transport::highClickFile };
    Transport transport;
    ASSERT_EQ(transport.getNumClickSounds(), 2);
    transport.setClickOn(true);
    const auto out = play(transport, 9);
    for (int beat = 0; beat < 9; ++beat)
    {
        const float peak = peakOfBeat(out, beat);
        if (beat % 4 == 0)
            EXPECT_GT(peak, 0.35f) << "beat " << beat;
        else
            EXPECT_TRUE(peak > 0.1f && peak < 0.3f) << "beat " << beat << " peak " << peak;
    }
    // Between clicks it is silent: each click has died away before the next beat.
    EXPECT_EQ(out[size_t(framesPerBeat - 100)], 0.0f);
}

TEST(Metronome, AMissingClickFileLeavesOnlyThatClickSilent)
{
    ClickBundle bundle{ Transport::lowClickFile };
    Transport transport;
    ASSERT_EQ(transport.getNumClickSounds(), 1);
    transport.setClickOn(true);
    const auto out = play(transport, 5);
    // Beats 0 and 4 start a bar and need the absent high click, while beat 1 uses the low one.
    EXPECT_EQ(peakOfBeat(out, 0), 0.0f);
    EXPECT_GT(peakOfBeat(out, 1), 0.1f);
    EXPECT_EQ(peakOfBeat(out, 4), 0.0f);
}

TEST(Metronome, SwitchedOffItIsNotHeardAtAllNotEvenAClickStillSounding)
{
    ClickBundle bundle{ Transport::lowClickFile, Transport::highClickFile };
    Transport transport;
    transport.setClickOn(true);
    const auto out = play(transport, 2, 2); // off two blocks into the bar's click
    EXPECT_GT(peakOfBeat(out, 0), 0.35f);
    for (size_t i = 2 * blockFrames; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f) << i;

    // The first bundle is still alive here, so the newer path override has to win for the
    // transport to find no clicks.
    ClickBundle none{};
    Transport quiet;
    EXPECT_EQ(quiet.getNumClickSounds(), 0);
}

} // namespace
} // namespace orvane
