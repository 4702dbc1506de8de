#pragma once

#include "engine/BufferingAudioSource.h"
#include "tests/engine/CueFixture.h"

#include <functional>

namespace orvane
{

/** A shutdown timer the test fires by hand. */
struct ManualShutdownTimer : SharedBufferingAudioSourceThread::ShutdownTimer
{
    void start(int milliseconds, std::function<void()> expired) override
    {
        startedFor = milliseconds;
        running = true;
        callback = std::move(expired);
    }
    void stop() override { running = false; }
    void fire()
    {
        if (running)
        {
            running = false;
            callback();
        }
    }

    int startedFor = -1;
    bool running = false;
    std::function<void()> callback;
};

/** The ramp file with cue points, and a voice's buffering source on a read-ahead thread that the test runs.
 */
struct BufferingFixture : ::testing::Test
{
    static constexpr int fileFrames = 200000;
    static constexpr int bufferFrames = 8192;

    RampReader* reader = new RampReader(fileFrames);
    juce::AudioFormatReaderSource file{ reader, true };
    CuePointAudioSource cues{ &file };
    ManualShutdownTimer* timer = new ManualShutdownTimer;
    SharedBufferingAudioSourceThread readAhead{ std::unique_ptr<ManualShutdownTimer>(timer),
                                                SharedBufferingAudioSourceThread::Drive::byHand };
    BufferingAudioSource voice{ nullptr, false, bufferFrames, &readAhead };

    BufferingFixture() { voice.prepareToPlay(512, 44100.0); }

    juce::AudioBuffer<float> play(int frames)
    {
        juce::AudioBuffer<float> out(2, frames);
        out.clear();
        voice.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, frames));
        return out;
    }

    /** Passes of the read-ahead until it has nothing left to read. */
    void fill()
    {
        while (readAhead.readPass())
        {
        }
    }

    static bool isSilent(const juce::AudioBuffer<float>& out)
    {
        for (int ch = 0; ch < out.getNumChannels(); ++ch)
            if (out.getMagnitude(ch, 0, out.getNumSamples()) != 0.0f)
                return false;
        return true;
    }
};

} // namespace orvane
