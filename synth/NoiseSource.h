#pragma once

#include "synth/CountedOutput.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

#include <cstdint>

namespace vrtx
{

/** White and pink noise from one shared generator, scaled by a per-block gain that routes multiply
    together. One lives in every voice block; the engine has one global instance whose gain routes are
    kept per voice index as well.

    Audio thread: process, outputs and gain routes (route edits reach it through the voice block's
    hand-over, never in place from another thread). */
class NoiseSource
{
public:
    static constexpr int kWhiteOutput = 2;
    static constexpr int kPinkOutput = 3;
    static constexpr int kGainRouteSlots = 4; ///< 3 counted, one spare
    static constexpr int kVoiceCount = 4;
    static constexpr int kGlobalRoutes = -1; ///< voice index of the list shared by all voices
    static constexpr int32_t kInitialSeed = 10000000;
    static constexpr float kPinkOutputScale = 0.25f;

    using GainRoutes = KeyedInputList<kGainRouteSlots>;

    NoiseSource() = default;
    NoiseSource(const NoiseSource&) = delete;
    NoiseSource& operator=(const NoiseSource&) = delete;

    /** Binds the pool and restores every default (empty lists, seed, filter states); call while nothing
        renders. */
    void init(ModBufferPool& pool);
    void setSampleRate() {}
    void shutdown() {}

    /** Output 2 (white, or pink when pinkOnWhite) or 3 (pink); nullptr for other numbers. The first user
        of output 3 gets a zeroed block, the first of output 2 one left as found. */
    SignalDescriptor* acquireOutput(int output);
    void releaseOutput(int output);

    /** 1 = output 2 carries pink noise too. */
    void setPinkOnWhite(int on) { pinkOnWhite = on; }

    /** Gain routes: voice -1 for the shared list, 0-3 for a voice index's own list. An attach on a full
        list returns 1 and the route stays silent. */
    int connectGain(const SignalDescriptor* source, int32_t key, int voice);
    void disconnectGain(int32_t key, int voice);
    void setGainAmount(int32_t key, float amount, int voice);
    /** The list for voice -1 or 0-3, nullptr for any other index. */
    const GainRoutes* gainRoutes(int voice) const;

    /** One block. voice: the voice index whose own gain routes join in (-1 for none). */
    void process(int voice);

    bool isInUse() const { return inUse != 0; }
    float currentGain() const { return gain; }
    int32_t currentSeed() const { return static_cast<int32_t>(seed); }
    const SignalDescriptor& outputDescriptor(int output) const;

private:
    GainRoutes* listFor(int voice);
    static float routeProduct(const GainRoutes& routes);
    float nextWhite();
    float nextPink(float white);

    ModBufferPool* pool = nullptr;
    CountedOutput whiteOut{ SignalDescriptor::kAudioRate };
    CountedOutput pinkOut{ SignalDescriptor::kAudioRate };
    int32_t users = 0;
    int32_t inUse = 0;
    int32_t dirty = 0;
    uint32_t seed = static_cast<uint32_t>(kInitialSeed);
    int32_t pinkOnWhite = 0;
    float pinkState[7] = {};
    float gain = 1.0f;
    GainRoutes globalRoutes;
    GainRoutes voiceRoutes[kVoiceCount];
};

} // namespace vrtx
