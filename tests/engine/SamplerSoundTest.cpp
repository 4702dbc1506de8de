/*
 * Checks how a sampler sound sets itself up from a file and its metadata, and how later changes
 * reach its fields, envelope and preloads. Each test writes a wave file, builds a sound from it
 * and reads the sound's public fields. Metadata decides looping, tempo and transients at
 * construction; setSampleRange, setParameter and setSlicePattern then change the same object, so
 * later checks in a test build on earlier calls.
 */
#include "engine/ArpPattern.h"
#include "engine/kSamplerSound.h"
#include "tests/engine/SamplerTestFiles.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using samplertest::rampValue;

// Holds the temporary folder that the sounds of one test read from.
struct SamplerSoundTest : ::testing::Test
{
    samplertest::TempFolder temp;

    // Writes a ramp with the given metadata and loads it for all 128 notes. The default is 4 s at
    // 44100. The file name is fixed, so a second call in one test would overwrite the first
    // sound's file.
    kSamplerSound::Ptr soundOf(const juce::StringPairArray& metadata, int frames = 44100 * 4,
                               int ignoreTransients = 0)
    {
        const auto file = temp.file("sound.wav");
        EXPECT_TRUE(samplertest::writeWav(file, frames, rampValue, metadata));
        juce::BigInteger notes;
        notes.setRange(0, 128, true);
        return new kSamplerSound(file.getFullPathName(), notes, 1, 60, 0, ignoreTransients);
    }

    static juce::StringPairArray metadata(std::initializer_list<std::pair<const char*, const char*>> pairs)
    {
        juce::StringPairArray map;
        for (const auto& [key, value] : pairs)
            map.set(key, value);
        return map;
    }
};

TEST_F(SamplerSoundTest, LoopPointsInTheFileMakeALoop)
{
    auto sound =
        soundOf(metadata({ { "NumSampleLoops", "1" }, { "Loop0Start", "1000" }, { "Loop0End", "5000" } }));
    EXPECT_FALSE(sound->fileMissing);
    EXPECT_TRUE(sound->looping);
    EXPECT_EQ(sound->loopStart, 1000u);
    EXPECT_EQ(sound->loopEnd, 5000u);
    EXPECT_EQ(sound->fileLength, 44100u * 4);
    EXPECT_EQ(sound->sampleLength, 44100u * 4);
    // Preloads at the file start and the loop start.
    EXPECT_EQ(sound->getCuePointSource()->getCuePointCount(), 2);
    EXPECT_EQ(sound->getCuePointSource()->getCuePointPosition(1), 1000);
}

TEST_F(SamplerSoundTest, ATempoAloneDoesNotLoop)
{
    // A tempo describes the file but gives no loop points, so the sound plays once.
    auto sound = soundOf(metadata({ { "tempo", "120" }, { "numerator", "4" } }));
    EXPECT_FLOAT_EQ(sound->tempo, 120.0f);
    EXPECT_FALSE(sound->looping);
    EXPECT_FALSE(sound->hasTransients);
}

TEST_F(SamplerSoundTest, TransientsLoopTheWholeFileAndGiveTheTempoFromTheBeats)
{
    auto sound = soundOf(metadata(
        { { "beats", "8" }, { "transient0", "0" }, { "transient1", "22050" }, { "transient2", "88200" } }));
    EXPECT_TRUE(sound->hasTransients);
    EXPECT_TRUE(sound->looping);
    EXPECT_EQ(sound->loopStart, 0u);
    EXPECT_EQ(sound->loopEnd, 44100u * 4);
    EXPECT_FLOAT_EQ(sound->tempo, 120.0f); // 8 beats in 4 s
    // One preload for each of the positions 0, 22050 and 88200; the file start is the first
    // transient and is not counted twice.
    EXPECT_EQ(sound->getCuePointSource()->getCuePointCount(), 3);
}

TEST_F(SamplerSoundTest, IgnoredTransientsLeaveOnlyTheTempoKey)
{
    // Eight beats in 4 s would make 120, so a tempo of 97 shows that the beats are passed over
    // along with the transients.
    auto sound = soundOf(
        metadata({ { "beats", "8" }, { "tempo", "97" }, { "transient0", "0" }, { "transient1", "22050" } }),
        44100 * 4, 1);
    EXPECT_FALSE(sound->hasTransients);
    EXPECT_FLOAT_EQ(sound->tempo, 97.0f);
    EXPECT_FALSE(sound->looping); // no loop points and no transients
    EXPECT_EQ(sound->getCuePointSource()->getCuePointCount(), 1);
}

TEST_F(SamplerSoundTest, AMissingFileOnlySaysSo)
{
    juce::BigInteger notes;
    notes.setBit(60);
    kSamplerSound::Ptr sound = new kSamplerSound(temp.file("none.wav").getFullPathName(), notes, 1, 60, 0, 0);
    EXPECT_TRUE(sound->fileMissing);
    // Without a file there is no cue point source, so code that uses it has to check for null
    // first.
    EXPECT_EQ(sound->getCuePointSource(), nullptr);
}

TEST_F(SamplerSoundTest, SampleRangeIsClampedIntoTheFile)
{
    constexpr std::uint32_t frames = 10000;
    auto sound = soundOf({}, frames);
    struct Case
    {
        std::uint32_t start, length, expectedStart, expectedLength;
    };
    for (const auto& c :
         { Case{ 100, 500, 100, 500 }, Case{ 9000, 5000, 9000, 1000 }, Case{ 20000, 10, frames - 1, 1 },
           Case{ 20000, 0, frames - 1, 0 }, Case{ 0, 0xffffffffu, 0, frames } })
    {
        // The cases share one sound, and each is measured against the file's 10000 frames, not the
        // range before it: the last goes from a single frame back to the whole file. A start past
        // the end moves to frame 9999, leaving room for one frame at most, and a length of 0 stays
        // 0.
        sound->setSampleRange(c.start, c.length);
        EXPECT_EQ(sound->sampleStart, c.expectedStart) << c.start;
        EXPECT_EQ(sound->sampleLength, c.expectedLength) << c.start;
        EXPECT_LE(sound->sampleStart + sound->sampleLength, frames);
        EXPECT_EQ(sound->loopStart, c.expectedStart);
        EXPECT_EQ(sound->loopEnd, c.expectedStart + c.expectedLength);
        // The loop follows the range, so its start and the sample start share one preload.
        ASSERT_EQ(sound->getCuePointSource()->getCuePointCount(), 1);
        EXPECT_EQ(sound->getCuePointSource()->getCuePointPosition(0), c.expectedStart);
    }
}

TEST_F(SamplerSoundTest, ARangeOfAFileThatIsGoneStaysAsItWas)
{
    auto sound = soundOf({}, 10000);
    sound->setSampleRange(100, 200);
    temp.file("sound.wav").deleteFile();
    // With the file deleted the new range is dropped as a whole; start and length must not end up
    // half changed.
    sound->setSampleRange(500, 600);
    EXPECT_EQ(sound->sampleStart, 100u);
    EXPECT_EQ(sound->sampleLength, 200u);
}

TEST_F(SamplerSoundTest, ControllerTypesChangeTheirSettings)
{
    auto sound = soundOf({}, 1000);
    // The range is value x 24 / 128 - 12 semitones: 127 gives 23.8125 - 12 = 11.8125, and 0 gives
    // -12.
    sound->setParameter(1, 127);
    EXPECT_FLOAT_EQ(sound->pitchShift, 11.8125f);
    sound->setParameter(1, 0);
    EXPECT_FLOAT_EQ(sound->pitchShift, -12.0f);
    // The value picks a stereo pair: 3 gives channels 2 x 3 = 6 and 7.
    sound->setParameter(7, 3);
    EXPECT_EQ(sound->leftOutputChannel, 6);
    EXPECT_EQ(sound->rightOutputChannel, 7);
    sound->setParameter(16, 0);
    EXPECT_FLOAT_EQ(sound->transpose, -64.0f);
    sound->setParameter(14, 64);
    EXPECT_FLOAT_EQ(sound->balance, 0.5f);
    sound->setParameter(2, 127);
    EXPECT_FLOAT_EQ(sound->gain, 2.0f);
    sound->setParameter(9, 1);
    EXPECT_TRUE(sound->looping);
    // Types 12, 17 and 0 must leave the gain set above alone.
    sound->setParameter(12, 99);
    sound->setParameter(17, 99);
    sound->setParameter(0, 99);
    EXPECT_FLOAT_EQ(sound->gain, 2.0f);
}

TEST_F(SamplerSoundTest, FullReleaseIsLongOnlyWithoutALoop)
{
    auto sound = soundOf({}, 1000);
    sound->setParameter(6, 127);
    EXPECT_FLOAT_EQ(sound->adsr.getReleaseTime(), 100.0f);
    sound->setLooping(true);
    // Sent again after the loop is on, so the release is worked out anew: the same 127 now means
    // 2.05 s, not 100 s.
    sound->setParameter(6, 127);
    EXPECT_FLOAT_EQ(sound->adsr.getReleaseTime(), 2.05f);
}

TEST_F(SamplerSoundTest, GateAndLengthShapeTheEnvelope)
{
    auto sound = soundOf({}, 44100);
    // One-shot, whole length: no decay, long release.
    EXPECT_EQ(sound->adsr.getDecayRate(), 0.0f);
    EXPECT_FLOAT_EQ(sound->adsr.getReleaseTime(), 100.0f);
    EXPECT_TRUE(sound->adsr.hasInstantAttack());
    // One-shot, half length: decays over half the second plus 0.05 s to nothing.
    sound->setParameter(10, 127 / 2 + 1);
    EXPECT_EQ(sound->adsr.getSustainLevel(), 0.0f);
    EXPECT_NEAR(sound->adsr.getDecayRate(), 1.0f / (44100.0f * (64.0f / 127.0f + 0.05f)), 1e-9f);
    // Gated: full level until the note-off, then the same time to release.
    sound->setParameter(11, 5);
    EXPECT_EQ(sound->adsr.getSustainLevel(), 1.0f);
    EXPECT_NEAR(sound->adsr.getReleaseTime(), 64.0f / 127.0f + 0.05f, 1e-6f);
}

TEST_F(SamplerSoundTest, ASlicePatternTakesTheGateAsItsRepeat)
{
    auto sound = soundOf({}, 44100);
    ArpPattern pattern;
    pattern.events.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    pattern.events.addEvent(juce::MidiMessage::noteOff(1, 60), 960);
    // Written straight to the field, so it is setSlicePattern that has to carry the gate into the
    // pattern.
    sound->gate = 1;
    // The sound keeps this pointer: the parameter changes below write into the same pattern, so it
    // has to outlive them. Its length is taken from the events, here the note-off at 960.
    sound->setSlicePattern(&pattern);
    EXPECT_TRUE(pattern.repeats);
    EXPECT_FALSE(pattern.longPlay);
    EXPECT_FLOAT_EQ(pattern.length, 960.0f);
    EXPECT_FLOAT_EQ(sound->adsr.getReleaseTime(), 0.05f);
    // Closing the gate swaps the two flags: the pattern runs once and plays long.
    sound->setParameter(11, 0);
    EXPECT_FALSE(pattern.repeats);
    EXPECT_TRUE(pattern.longPlay);
    // Looping alone also makes the pattern repeat, though the gate is still 0.
    sound->setParameter(9, 1);
    EXPECT_TRUE(pattern.repeats);
}

} // namespace
} // namespace orvane
