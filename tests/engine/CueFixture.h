/*
 * Provides a synthetic audio file whose samples reveal their own frame number, and a fixture that
 * reads it through a cue-point source and compares the result frame by frame.
 */
#pragma once

#include "engine/CuePointAudioSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>

namespace orvane
{

/** A file of ramps: frame f holds f / 2^20 on the left, minus that on the right. Counts its reads. */
class RampReader : public juce::AudioFormatReader
{
public:
    explicit RampReader(juce::int64 frames) : juce::AudioFormatReader(nullptr, "ramp")
    {
        sampleRate = 44100.0;
        bitsPerSample = 32;
        lengthInSamples = frames;
        numChannels = 2;
        usesFloatingPointData = true;
    }

    // Frame 1000 gives about 0.00095 on the left. Dividing by a power of two is exact in float for
    // the frame numbers used here, so tests can compare with equality. Only frame 0 is silent.
    static float valueAt(juce::int64 frame, int channel)
    {
        const float v = float(frame) / float(1 << 20);
        return channel == 0 ? v : -v;
    }

    bool readSamples(int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                     juce::int64 startSampleInFile, int numSamples) override
    {
        ++reads;
        // Channels the caller does not want arrive as null and are skipped.
        for (int ch = 0; ch < numDestChannels; ++ch)
            if (destChannels[ch] != nullptr)
                for (int i = 0; i < numSamples; ++i)
                {
                    const float v = valueAt(startSampleInFile + i, ch);
                    // The destination is typed as int but carries float bits, as
                    // usesFloatingPointData announces, so the bits are copied without conversion.
                    std::memcpy(destChannels[ch] + startOffsetInDestBuffer + i, &v, sizeof(v));
                }
        return true;
    }

    std::atomic<int> reads{ 0 };
};

struct CueFixture : ::testing::Test
{
    RampReader* reader = new RampReader(100000);
    // The source owns the reader and deletes it.
    juce::AudioFormatReaderSource file{ reader, true };
    CuePointAudioSource source{ &file };

    juce::AudioBuffer<float> read(juce::int64 position, int frames)
    {
        juce::AudioBuffer<float> out(2, frames);
        out.clear();
        source.setNextReadPosition(position);
        source.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, frames));
        return out;
    }

    // Index i of the block must hold file frame position + i. A mismatch ends only this helper,
    // not the calling test.
    static void expectRamp(const juce::AudioBuffer<float>& out, juce::int64 position, int from, int count)
    {
        for (int i = from; i < from + count; ++i)
            for (int ch = 0; ch < 2; ++ch)
                ASSERT_EQ(out.getSample(ch, i), RampReader::valueAt(position + i, ch)) << i;
    }
};

} // namespace orvane
