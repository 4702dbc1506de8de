#pragma once

#include "synth/CountedOutput.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

#include <atomic>
#include <cstdint>

namespace vrtx
{

/** The panner of a voice block: splits one audio input into a right part (pan x input, output 1) and a
    left part ((1 - pan) x input, output 2), with a smoothed pan that modulation routes move.

    Audio thread: process and the outputs' users. setPan may come from the parameter thread and takes
    effect at the next block; route edits follow the keyed lists' rules. */
class CPanoramic
{
public:
    static constexpr int kModulationRoutes = 16;
    static constexpr float kSmoothingMs = 6.4f;
    static constexpr float kSnapDistance = 1e-8f;
    static constexpr float kCentre = 0.5f;

    /** Output 1 carries pan x input and goes right (source 74); output 2 the rest, left (source 75). */
    enum Output
    {
        kOutputRight = 0,
        kOutputLeft = 1
    };

    CPanoramic() = default;
    virtual ~CPanoramic() = default;
    CPanoramic(const CPanoramic&) = delete;
    CPanoramic& operator=(const CPanoramic&) = delete;

    /** Binds the pool and resets everything; call after the pool's own init, never while rendering. */
    void init(ModBufferPool& pool);

    /** Recomputes the smoothing from the engine-wide rate values. */
    void setSampleRate();

    void shutdown() {}

    // Audio input (destination 97).
    void attachInput(const SignalDescriptor* source);
    void detachInput();
    /** Kept with the input route; the panner does not scale by it. */
    void setInputAmount(float amount) { inputAmount = amount; }

    // Pan modulation (destination 98).
    int attachModulation(const SignalDescriptor* source, int32_t key) { return mods.attach(source, key); }
    void detachModulation(int32_t key) { mods.detach(key); }
    void setModulationAmount(int32_t key, float amount) { mods.setAmount(key, amount); }

    /** Base pan: 0 all left, 1 all right. */
    void setPan(float value) { pan.store(value, std::memory_order_relaxed); }

    SignalDescriptor* acquireOutput(Output which);
    void releaseOutput(Output which);
    bool isActive() const { return out1.inUse() || out2.inUse(); }

    /** One block. */
    void process();

    float getPanSmoothed() const { return panSmoothed; }
    float getInputAmount() const { return inputAmount; }

private:
    CountedOutput& outputFor(Output which) { return which == kOutputLeft ? out2 : out1; }

    ModBufferPool* pool = nullptr;
    std::atomic<float> pan{ kCentre };
    float panTarget = kCentre;
    float panSmoothed = kCentre;
    float smoothing = 0.0f;
    CountedOutput out1{ SignalDescriptor::kAudioRate };
    CountedOutput out2{ SignalDescriptor::kAudioRate };
    const SignalDescriptor* input = nullptr;
    int32_t inputConnected = 0;
    float inputAmount = 0.0f;
    KeyedInputList<kModulationRoutes> mods;
};

} // namespace vrtx
