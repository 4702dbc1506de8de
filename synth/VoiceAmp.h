#pragma once

#include "synth/CountedOutput.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"
#include "synth/VoiceState.h"

#include <atomic>
#include <cstdint>

namespace vrtx
{

/** Per-route value of a gain route: 1 = the route acts exponentially (10^(8 x amount x source - 8)). */
struct AmpRouteExtra
{
    int32_t exponential = 0;
};

/** A voltage-controlled amplifier with up to two audio inputs, a gain curve built from modulation routes
    (linear or exponential, audio or control rate), a smoothed level and a DC blocker.

    Audio thread: process, the voice state and the output's users. Input levels may come from the
    parameter thread and take effect at the next block; route edits follow the keyed lists' rules. */
class VoiceAmp
{
public:
    static constexpr int kGainRoutes = 12;
    static constexpr int kInputCount = 2;
    static constexpr int32_t kMultiplyingMode = 4;
    static constexpr float kLevelSmoothingMs = 6.4f;
    static constexpr float kGainSmoothingMs = 0.2f;
    static constexpr float kLevelFloor = 1e-8f;
    static constexpr float kDcPoleExponent = -61.2f;
    static constexpr float kExponentialDecades = 8.0f;
    // Far above anything a route in range asks for (0 at full amount); keeps the curve finite.
    static constexpr float kLargestGainExponent = 8.0f;

    enum Input
    {
        kInputA = 0,
        kInputB = 1
    };

    VoiceAmp() = default;
    VoiceAmp(const VoiceAmp&) = delete;
    VoiceAmp& operator=(const VoiceAmp&) = delete;

    /** Binds the pool and resets everything; call after the pool's own init, never while rendering. */
    void init(ModBufferPool& pool);

    /** Recomputes the level and gain smoothing from the engine-wide rate values (the DC pole keeps the
        value init gave it). */
    void setSampleRate();

    void shutdown() {}

    /** The voice mode: in mode 4 the gain routes multiply, otherwise they add. */
    void setVoiceMode(int32_t mode) { combineMode = mode; }

    // Audio inputs A and B (destinations 90, 91 / 94, 95).
    void attachInput(Input which, const SignalDescriptor* source);
    void detachInput(Input which);
    void setInputLevel(Input which, float value);

    // Gain modulation (destinations 92 / 96).
    int attachGainRoute(const SignalDescriptor* source, int32_t key) { return routes.attach(source, key); }
    void detachGainRoute(int32_t key) { routes.detach(key); }
    /** Sets amount and exponential flag of every route with the key. */
    void setGainRouteAmount(int32_t key, float amount, int32_t exponential);

    // Output (sources 72, 73).
    SignalDescriptor* acquireOutput();
    void releaseOutput();

    /** 16 sounding, 18 silent; a silent amplifier leaves its output as it was. */
    void setVoiceState(int32_t state) { voiceState = state; }
    int32_t getVoiceState() const { return voiceState; }

    bool isActive() const { return active != 0; }
    bool hasProcessed() const { return processed != 0; }
    int inputCount() const { return connectedInputs; }
    float getDcState() const { return dcState; }

    /** One block. scratch holds at least 32 floats of the voice block's working area; the gain curve is
        built there. */
    void process(float* scratch);

private:
    using RouteList = KeyedInputList<kGainRoutes, AmpRouteExtra>;

    void computeGain(float* curve);
    float routeValue(float amount, float source, bool exponential) const;

    ModBufferPool* pool = nullptr;
    const SignalDescriptor* inputA = nullptr;
    const SignalDescriptor* inputB = nullptr;
    CountedOutput output{ SignalDescriptor::kAudioRate };
    int32_t processed = 0;
    RouteList routes;
    int32_t active = 0;
    int32_t dirty = 0;
    int32_t voiceState = VoiceState::kSilent;
    int32_t connectedInputs = 0;
    std::atomic<float> levelA{ 1.0f };
    std::atomic<float> levelB{ 1.0f };
    float level = 1.0f;
    float levelTarget = 1.0f;
    float levelSmoothing = 0.0f;
    float gainSmoothing = 0.0f;
    float controlGain = 0.0f;
    float dcPole = 0.0f;
    float dcState = 0.0f;
    int32_t combineMode = 0;
};

} // namespace vrtx
