#include "tests/engine/PausedSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane
{
namespace samplerslicetest
{

/** A ramp that steps one 16-bit unit per frame over the whole file (16,384 frames at most): the value tells
    which file frame was played. */
float sliceRamp(int frame, int)
{
    return float(frame - 8192) / 32768.0f;
}

int frameOfSliceRamp(float value)
{
    return int(std::lround(double(value) * 32768.0)) + 8192;
}

/** A looped sound with transient markers at the given frames: it plays slice by slice, and a playback tempo
    other than its own stretches or squeezes each slice. Renders go straight to the file (the read-ahead
    thread stays paused), so they are the same whatever the timing. */
struct SamplerSliceTest : ::testing::Test, samplertest::PausedSampler
{
    SamplerSliceTest() : PausedSampler(1, 20480) {}

    kSamplerVoice& slicedVoice() { return *dynamic_cast<kSamplerVoice*>(synth.getVoice(0)); }

    /** Beats spread over the file give the sound's own tempo. */
    kSamplerSound::Ptr makeSlicedSound(int frames, const std::vector<int>& transients, int beats,
                                       const std::function<float(int, int)>& value)
    {
        juce::StringPairArray metadata;
        metadata.set("beats", juce::String(beats));
        for (size_t i = 0; i < transients.size(); ++i)
            metadata.set("transient" + juce::String(int(i)), juce::String(transients[i]));
        const auto file = temp.file("sliced" + juce::String(++fileCount) + ".wav");
        EXPECT_TRUE(samplertest::writeWav(file, frames, value, metadata));
        juce::BigInteger notes;
        notes.setRange(0, 128, true);
        kSamplerSound::Ptr sound = new kSamplerSound(file.getFullPathName(), notes, 1, 60, 0, 0);
        EXPECT_TRUE(sound->hasTransients);
        sound->setParameter(11, 1); // gated: the loop goes round while the note is held
        synth.addSound(sound.get());
        return sound;
    }

    /** Starts the note at the given playback tempo and renders `total` frames in calls of `block` frames. */
    juce::AudioBuffer<float> playSliced(double tempo, int total, int block)
    {
        slicedVoice().playbackTempo = tempo;
        juce::AudioBuffer<float> out(2, total);
        out.clear();
        juce::MidiBuffer noteOn;
        noteOn.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
        for (int done = 0; done < total; done += block)
            synth.renderNextBlock(out, done == 0 ? noteOn : juce::MidiBuffer(), done,
                                  juce::jmin(block, total - done));
        return out;
    }
};

TEST_F(SamplerSliceTest, ASlowerTempoFillsEachSliceWithoutClicks)
{
    struct Case
    {
        float pitchShift;
        double tempoFactor;
        int block;
    };
    // Slices of 3000 (players crossfade over 512 frames), 6000 and 35100 frames; 240 BPM. A 500 Hz sine moves
    // at most 0.0356 a frame at speed 1; fades at a slice's edges add 0.5/256 at most.
    const std::vector<int> transients{ 0, 3000, 9000 };
    for (const auto& c : { Case{ 0.0f, 0.8, 1024 }, Case{ 0.0f, 0.5, 700 }, Case{ 1.0f, 0.7, 1024 },
                           Case{ -3.0f, 0.5, 333 }, Case{ 4.0f, 0.9, 512 } })
    {
        auto sound = makeSlicedSound(44100, transients, 4, samplertest::sine(500.0));
        sound->pitchShift = c.pitchShift;
        ASSERT_FLOAT_EQ(sound->tempo, 240.0f);
        const int total = 2 * 44100;
        const auto out = playSliced(240.0 * c.tempoFactor, total, c.block);
        ASSERT_TRUE(slicedVoice().isSliced());

        const double speed = std::pow(2.0, double(c.pitchShift) / 12.0);
        const double bound =
            1.1 * 0.5 * 2.0 * juce::MathConstants<double>::pi * 500.0 * speed / 44100.0 + 0.004;
        double worst = 0.0;
        int worstFrame = 0;
        for (int f = 1; f < total; ++f)
        {
            const double step = std::abs(double(out.getSample(0, f)) - double(out.getSample(0, f - 1)));
            if (step > worst)
                worst = step, worstFrame = f;
        }
        EXPECT_LT(worst, bound) << c.pitchShift << " " << c.tempoFactor << " at frame " << worstFrame;

        // Each slice's time carries sound: no window goes quiet, joins included.
        for (int from = 0; from + 1024 <= total; from += 1024)
            EXPECT_GT(out.getMagnitude(0, from, 1024), 0.1f)
                << c.pitchShift << " " << c.tempoFactor << " " << from;

        synth.allNotesOff(0, false);
        synth.clearSounds();
    }
}

TEST_F(SamplerSliceTest, TheBackwardPlayerMirrorsTheForwardOneAroundTheSlicesEnd)
{
    // Two slices of 8192 frames played at half their tempo: the first lasts 16384 frames of output. Its first
    // player runs to the slice's end; the backward player takes over 1024 frames before and turns there; the
    // next forward player starts from the middle where the backward one arrives.
    const int length = 8192, fade = 1024, half = length / 2;
    auto sound = makeSlicedSound(2 * length, { 0, length }, 2, sliceRamp);
    const auto out = playSliced(sound->tempo / 2.0, 14000, 1000);

    auto pastEndGain = [length](int frame)
    { return std::max(0.0f, 1.0f - float(frame - length) / 88200.0f); };
    // Alone at full gain: the backward player between its fade-in and fade-out, then the forward one.
    const int backwardStart = length - fade;
    for (int f = backwardStart + fade; f < backwardStart + half - fade; ++f)
    {
        const int expected = length - 2 - (f - backwardStart);
        ASSERT_NEAR(out.getSample(0, f), sliceRamp(expected, 0) * pastEndGain(f), 1.0e-6)
            << f << ": played " << frameOfSliceRamp(out.getSample(0, f) / pastEndGain(f));
    }
    const int forwardStart = backwardStart + half - fade;
    for (int f = forwardStart + fade; f < forwardStart + half - fade; ++f)
    {
        const int expected = half + (f - forwardStart);
        ASSERT_NEAR(out.getSample(0, f), sliceRamp(expected, 0) * pastEndGain(f), 1.0e-6)
            << f << ": played " << frameOfSliceRamp(out.getSample(0, f) / pastEndGain(f));
    }
}

TEST_F(SamplerSliceTest, APitchedReadStartingInsideTheLastOneContinuesItSeamlessly)
{
    // A pitched read takes a frame or two beyond its block, and the next block's read starts on them again:
    // however the output is cut into calls, the stretched slice comes out the same.
    struct Case
    {
        float pitchShift;
        int block;
    };
    const int total = 40000;
    for (const auto& c : { Case{ 3.0f, 97 }, Case{ -5.0f, 256 }, Case{ 0.5f, 1023 } })
    {
        juce::AudioBuffer<float> outputs[2];
        int index = 0;
        for (const int block : { 4096, c.block })
        {
            auto sound = makeSlicedSound(44100, { 0, 30000 }, 2, samplertest::sine(100.0));
            sound->pitchShift = c.pitchShift;
            // Two beats in a second: 120 BPM, played at 60. The first slice lasts 60000 frames at speed 1.
            outputs[index++] = playSliced(60.0, total, block);
            ASSERT_TRUE(slicedVoice().isSliced());
            ASSERT_EQ(slicedVoice().getCurrentSlice(), 0);
            synth.allNotesOff(0, false);
            synth.clearSounds();
        }
        float worst = 0.0f;
        int worstFrame = 0;
        for (int f = 0; f < total; ++f)
        {
            const float difference = std::abs(outputs[0].getSample(0, f) - outputs[1].getSample(0, f));
            if (difference > worst)
                worst = difference, worstFrame = f;
        }
        EXPECT_LT(worst, 1.0e-4f) << c.pitchShift << " in calls of " << c.block << ", at frame "
                                  << worstFrame;
    }
}

TEST_F(SamplerSliceTest, AStretchedSliceDiesAwayOver88200FramesPastItsEnd)
{
    // A constant file: the output is the gain. Slices of 4410 frames at 600 BPM played at 20 BPM last 132300
    // frames; the players' crossfades sum to 1023/1024 at worst.
    const int length = 4410;
    auto sound =
        makeSlicedSound(4 * length, { 0, length, 2 * length, 3 * length }, 4, [](int, int) { return 0.5f; });
    ASSERT_NEAR(sound->tempo, 600.0f, 0.01f);
    const auto out = playSliced(20.0, 120000, 1024);
    ASSERT_EQ(slicedVoice().getCurrentSlice(), 0);

    struct Point
    {
        int pastEnd;
        float gain;
    };
    for (const auto& p :
         { Point{ -2000, 1.0f }, Point{ 0, 1.0f }, Point{ 22050, 0.75f }, Point{ 44100, 0.5f },
           Point{ 66150, 0.25f }, Point{ 79380, 0.1f }, Point{ 88200, 0.0f }, Point{ 100000, 0.0f } })
    {
        const int frame = length + p.pastEnd;
        EXPECT_NEAR(out.getSample(0, frame) / 0.5f, p.gain, 0.002f) << p.pastEnd;
        EXPECT_NEAR(out.getSample(1, frame) / 0.5f, p.gain, 0.002f) << p.pastEnd;
    }
    EXPECT_EQ(out.getMagnitude(0, length + 88200, 120000 - length - 88200), 0.0f);
}

TEST_F(SamplerSliceTest, PlayersFadeOverAThousandFramesHowEverSoonTheyHandOver)
{
    // A constant file played at half its tempo: the output is the sum of the players' gains. A slice of 4410
    // frames hands over 1024 frames before a player's end, so the fades meet; one of 3000 hands over 512
    // before, while each player still fades over 1024, so the sum dips; one of 1500 has a single player
    // fading over its second half, and silence after it.
    struct Case
    {
        int length;
        int fromSliceEnd;
        float gain;
    };
    for (const auto& c :
         { Case{ 4410, -700, 1023.0f / 1024.0f }, Case{ 3000, -1000, 999.0f / 1024.0f },
           Case{ 3000, -700, 699.0f / 1024.0f }, Case{ 3000, -200, (199.0f + 312.0f) / 1024.0f },
           Case{ 1500, -375, 374.0f / 750.0f }, Case{ 1500, 100, 0.0f } })
    {
        auto sound = makeSlicedSound(4 * c.length, { 0, c.length, 2 * c.length, 3 * c.length }, 4,
                                     [](int, int) { return 0.5f; });
        const auto out = playSliced(sound->tempo / 2.0, c.length + 512, 512);
        EXPECT_NEAR(out.getSample(0, c.length + c.fromSliceEnd) / 0.5f, c.gain, 0.002f)
            << c.length << " " << c.fromSliceEnd;
        synth.allNotesOff(0, false);
        synth.clearSounds();
    }
}

} // namespace samplerslicetest
} // namespace orvane
