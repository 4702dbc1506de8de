#pragma once

#include "synth/EnvelopeShell.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

#include <cstdint>

namespace vrtx
{

/** Five levels joined by three linear segments, a sustain point, seven loop types with a repeat count,
    and an exponential release towards the fifth level.

    Setters and route edits arrive on the audio thread between blocks (the engine controller hands other
    threads' settings over to it); process runs on the audio thread. */
class FourPointEnvelope : public EnvelopeShell
{
public:
    // States reported by process()
    static constexpr int kSegment1 = 0;
    static constexpr int kSegment2 = 1;
    static constexpr int kSegment3 = 2;
    static constexpr int kSustain = 3;
    static constexpr int kBack3 = 4;
    static constexpr int kBack2 = 5;
    static constexpr int kBack1 = 6;
    static constexpr int kHeldAtL0 = 7;
    static constexpr int kHeldAtL1 = 8;
    static constexpr int kHeldAtL2 = 9;
    static constexpr int kRelease = 10;
    static constexpr int kIdle = 11;
    static constexpr int kInactive = 12; ///< output released

    static constexpr int kPointCount = 5;
    static constexpr int kTimeCount = 5; ///< T1, T2, T3, T4 (release), T4 alternate
    static constexpr int kLoopTypeCount = 7;
    static constexpr int kRepeatCount = 8;
    static constexpr float kMinTimeMs = 1.0f;

    static constexpr int kListSize = 8;
    using InputList = KeyedInputList<kListSize>;

    FourPointEnvelope();
    FourPointEnvelope(const FourPointEnvelope&) = delete;
    FourPointEnvelope& operator=(const FourPointEnvelope&) = delete;

    void init(ModBufferPool& pool);
    void setSampleRate() { derive(); }
    void shutdown() {}
    void setReleaseEnabled(int) {}

    /** segment 1-5: T1, T2, T3, T4, T4 alternate; times below 1 ms become 1 ms. */
    void setTime(int segment, float ms);
    /** point 0-4. */
    void setLevel(int point, float level);
    /** Loop type 0-6 and repeat index 0-7 (integer part; out-of-range values are clamped). */
    void setLoopType(float type);
    void setRepeat(float index);
    void setBaseGain(float gain) { baseGain = gain; }
    void setAlternateRelease(int on) { alternateRelease = on; }
    void setHold(int on);
    void forceIdle();
    void reset();
    /** Ends the note outright, as if the envelope had never run: idle, gate low, nothing to release. */
    void silence();

    /** Gain-modulation route with amount 0; returns 1 when the list is full. */
    int attachInput(const SignalDescriptor* source, int32_t key) { return gainList.attach(source, key); }
    void detachInput(int32_t key) { gainList.detach(key); }
    void setRouteAmount(int32_t key, float amount) { gainList.setAmount(key, amount); }
    InputList& inputList() { return gainList; }

    /** Renders one block and returns the state. */
    int process();

    int state() const { return stage; }
    /** True when processing the next block would change nothing: idle, gate off with no rise waiting on
        the gate input, nothing to fill or clear. Such a block may be skipped. */
    bool isAtRest() const;
    float currentValue() const { return value; }
    int loopType() const { return loop; }
    int repeatIndex() const { return repeat; }

    /** State entered at the end of segment 3, per loop type. */
    static const int loopStateTable[kLoopTypeCount];
    /** Point the value jumps to when looping, per loop type (-1: no jump). */
    static const int loopJumpPointTable[kLoopTypeCount];
    /** Forward passes before sustaining, per repeat index (-1: endless). */
    static const int repeatCountTable[kRepeatCount];

private:
    void derive();
    void detectGate();
    void startRelease();
    float computeGain() const;
    void step();
    bool segmentEnded(int length);

    int alternateRelease = 0;
    int stage = kIdle;
    float value = 0.0f;
    float smoothed = 0.0f;
    float baseGain = 1.0f;
    float jumpCoef = 0.0f;
    float endThreshold = 0.001f;

    float levels[kPointCount] = { 0.0f, 1.0f, 1.0f, 1.0f, 0.0f };
    float times[kTimeCount] = { 10.0f, 1.0f, 1.0f, 10.0f, 10.0f };

    float increments[3] = {};
    int lengths[3] = {};
    float releaseCoef = 0.0f;
    float alternateReleaseCoef = 0.0f;

    int counter = 0;
    int releaseRising = 0;
    int loop = 0;
    int repeat = 0;
    int loopCounter = 0;
    int jumpSmoothing = 0;
    int idleFill = 0;
    int hold = 0;
    int releasePending = 0;

    InputList gainList;
};

} // namespace vrtx
