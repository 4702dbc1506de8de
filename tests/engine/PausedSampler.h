#pragma once

#include "engine/Synthesiser.h"
#include "engine/kSamplerVoice.h"
#include "tests/engine/BufferingFixture.h"
#include "tests/engine/SamplerTestFiles.h"

namespace orvane
{
namespace samplertest
{

/** A temp folder for sound files and a read-ahead thread of its own that stays paused, so every read goes
    straight to the file and a render is the same whatever the timing. */
struct PausedReadAhead
{
    TempFolder temp;
    ManualShutdownTimer* timer = new ManualShutdownTimer;
    SharedBufferingAudioSourceThread readAhead{ std::unique_ptr<ManualShutdownTimer>(timer),
                                                SharedBufferingAudioSourceThread::Drive::byHand };

    PausedReadAhead() { readAhead.setPaused(true); }
};

/** A synthesiser of sampler voices reading through a paused read-ahead thread. */
struct PausedSampler : PausedReadAhead
{
    Synthesiser synth;
    int fileCount = 0;

    PausedSampler(int voices, int readAheadFrames)
    {
        for (int i = 0; i < voices; ++i)
            synth.addVoice(new kSamplerVoice(readAheadFrames, &readAhead));
    }

    ~PausedSampler()
    {
        synth.clearVoices();
        synth.clearSounds();
        SynthesiserSound::releasePendingSounds();
    }
};

} // namespace samplertest
} // namespace orvane
