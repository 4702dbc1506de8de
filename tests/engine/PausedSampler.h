#pragma once

#include "engine/Synthesiser.h"
#include "engine/kSamplerVoice.h"
#include "tests/engine/BufferingFixture.h"
#include "tests/engine/SamplerTestFiles.h"

namespace orvane
{
namespace samplertest
{

/** A synthesiser of sampler voices over files in a temp folder. The read-ahead thread stays paused, so every
    read goes straight to the file and a render is the same whatever the timing. */
struct PausedSampler
{
    TempFolder temp;
    ManualShutdownTimer* timer = new ManualShutdownTimer;
    SharedBufferingAudioSourceThread readAhead{ std::unique_ptr<ManualShutdownTimer>(timer),
                                                SharedBufferingAudioSourceThread::Drive::byHand };
    Synthesiser synth;
    int fileCount = 0;

    PausedSampler(int voices, int readAheadFrames)
    {
        readAhead.setPaused(true);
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
