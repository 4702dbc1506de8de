/*
 * Gives voice tests a small engine without the voice manager. A fake controller source hands out
 * gate, key pitch and controller signals that tests fill by hand, and counts acquires and releases
 * by kind. A bench builds the pool, the global modules and up to four voices in the order they
 * depend on each other and renders them block by block. Two helpers then sum up a rendered buffer.
 */
#pragma once

#include "synth/ControlSourceProvider.h"
#include "synth/CountedOutput.h"
#include "synth/Lfo.h"
#include "synth/ModBufferPool.h"
#include "synth/NoiseSource.h"
#include "synth/RateValues.h"
#include "synth/SynthVoice.h"

#include <array>
#include <cmath>
#include <memory>

namespace vrtx::test
{

/** Stands in for the voice manager: a gate and a key pitch per voice block, the block-wide controller
    signals, and a count of every release asked for. Tests write the signals by hand. */
struct FakeControls : ControlSourceProvider
{
    static constexpr int kVoices = 4;

    explicit FakeControls(ModBufferPool& p) : pool(p) {}

    // The voice number is checked before outputFor, which indexes without a check. A bad voice or
    // an unknown kind gives null and is not counted.
    SignalDescriptor* acquireSource(int kind, int voice) override
    {
        const bool perVoice = kind == kGate || kind == kKeyPitch;
        if (perVoice && (voice < 0 || voice >= kVoices))
            return nullptr;
        CountedOutput* out = outputFor(kind, voice);
        if (out == nullptr)
            return nullptr;
        ++acquires[kind];
        return out->acquire(pool);
    }

    // Counts releases of per-voice kinds too but gives back only the shared ones. The range test
    // relies on kWheel to kControlValue2 being consecutive. kind also indexes the counters, so it
    // must lie within 0 to 7.
    void releaseSource(int kind) override
    {
        ++releases[kind];
        if (kind >= kWheel && kind <= kControlValue2)
            if (CountedOutput* out = outputFor(kind, 0))
                out->release(pool);
    }

    CountedOutput* outputFor(int kind, int voice)
    {
        switch (kind)
        {
        case kWheel:
            return &wheel;
        case kBend:
            return &bend;
        case kControlValue1:
            return &control1;
        case kControlValue2:
            return &control2;
        case kGate:
            return &gates[static_cast<size_t>(voice)];
        case kKeyPitch:
            return &keyPitches[static_cast<size_t>(voice)];
        default:
            return nullptr;
        }
    }

    void setGate(int voice, float level) { gates[static_cast<size_t>(voice)].fill(level); }
    /** Key pitch of a note as the voice manager writes it: 0.25 per octave from note 60. */
    void setNote(int voice, int note)
    {
        // Does nothing while there is no buffer to write to. Only sample 0 is set, as the signal
        // is a single value: note 72 gives 0.25 * 12 / 12 = 0.25.
        if (float* s = keyPitches[static_cast<size_t>(voice)].samples())
            s[0] = 0.25f * static_cast<float>(note - 60) / 12.0f;
    }

    ModBufferPool& pool;
    CountedOutput wheel{ SignalDescriptor::kBlockRate };
    CountedOutput bend{ SignalDescriptor::kBlockRate };
    CountedOutput control1{ SignalDescriptor::kBlockRate };
    CountedOutput control2{ SignalDescriptor::kBlockRate };
    std::array<CountedOutput, kVoices> gates{
        { CountedOutput{ SignalDescriptor::kBlockRate }, CountedOutput{ SignalDescriptor::kBlockRate },
          CountedOutput{ SignalDescriptor::kBlockRate }, CountedOutput{ SignalDescriptor::kBlockRate } }
    };
    std::array<CountedOutput, kVoices> keyPitches{
        { CountedOutput{ SignalDescriptor::kSingleValue, SignalDescriptor::kKeyPitch },
          CountedOutput{ SignalDescriptor::kSingleValue, SignalDescriptor::kKeyPitch },
          CountedOutput{ SignalDescriptor::kSingleValue, SignalDescriptor::kKeyPitch },
          CountedOutput{ SignalDescriptor::kSingleValue, SignalDescriptor::kKeyPitch } }
    };
    std::array<int, 8> acquires{};
    std::array<int, 8> releases{};
};

/** A pool, the engine's global LFOs and noise, fake controls and voice blocks bound to them, as the
    engine would build them (without the engine itself). */
struct VoiceBench
{
    // The pool is initialised before the modules that are set up on it, and the links are filled
    // before the voices receive them. voiceCount may be at most 4, the size of the voices array.
    explicit VoiceBench(int voiceCount = 1)
    {
        pool->init();
        for (auto& lfo : lfos)
        {
            lfo = std::make_unique<Lfo>();
            lfo->init(*pool);
        }
        globalNoise->init(*pool);
        VoiceEngineLinks links;
        for (int i = 0; i < VoiceEngineLinks::kGlobalLfoCount; ++i)
            links.lfos[static_cast<size_t>(i)] = lfos[static_cast<size_t>(i)].get();
        links.noise = globalNoise.get();
        links.controls = &controls;
        for (int i = 0; i < voiceCount; ++i)
        {
            auto voice = std::make_unique<SynthVoice>(*pool);
            voice->init(RateValues::kDefaultSampleRate, i, SynthVoice::detuneTable[i], links);
            voices[static_cast<size_t>(i)] = std::move(voice);
        }
    }

    // i must be below the voiceCount given to the constructor, because the entries after it stay
    // null.
    SynthVoice& voice(int i = 0) { return *voices[static_cast<size_t>(i)]; }

    /** One engine block: global modules first, then every voice block. */
    void renderBlock(int lastVoice = 0)
    {
        for (auto& lfo : lfos)
            lfo->process(lastVoice);
        globalNoise->process(lastVoice);
        for (auto& v : voices)
            if (v != nullptr)
                v->process();
    }

    // Member order matters: controls is built on the pool, and the voices come last so that they
    // are destroyed before the modules, controls and pool they refer to.
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    FakeControls controls{ *pool };
    std::array<std::unique_ptr<Lfo>, 3> lfos;
    std::unique_ptr<NoiseSource> globalNoise = std::make_unique<NoiseSource>();
    std::array<std::unique_ptr<SynthVoice>, 4> voices;
};

// A missing buffer counts as silence. A NaN fails the comparison in std::max and leaves the peak
// unchanged, so blockFinite is the check that finds it.
inline float blockPeak(const SignalDescriptor* d)
{
    float peak = 0.0f;
    if (d != nullptr && d->buffer != nullptr)
        for (float s : d->buffer->samples)
            peak = std::max(peak, std::fabs(s));
    return peak;
}

// A missing buffer passes as finite, so a true result alone does not prove that a signal exists.
inline bool blockFinite(const SignalDescriptor* d)
{
    if (d == nullptr || d->buffer == nullptr)
        return true;
    for (float s : d->buffer->samples)
        if (!std::isfinite(s))
            return false;
    return true;
}

} // namespace vrtx::test
