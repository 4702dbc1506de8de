#pragma once

#include "synth/EnvelopeShell.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

#include <cstdint>

namespace vrtx
{

/** Attack/decay/sustain/release envelope with one-pole segments.

    The attack aims past its peak and the decay and release aim below their ends, so every segment
    finishes in finite time instead of creeping towards its asymptote. Stage times, sustain and level can
    be modulated per block; keyboard hold keeps a released note at its sustain level.

    Setters and route edits arrive on the audio thread between blocks (the engine controller hands other
    threads' settings over to it), so a pair such as attack time and coefficient is never seen half set;
    process runs on the audio thread. */
class AdsrEnvelope : public EnvelopeShell
{
public:
    // States reported by process()
    static constexpr int kTriggered = 0;
    static constexpr int kAttack = 1;
    static constexpr int kDecay = 2;
    static constexpr int kSustain = 3;
    static constexpr int kReleased = 4; ///< releasing, or held at sustain while the hold latch is set
    static constexpr int kIdle = 5;
    static constexpr int kInactive = 6; ///< output released
    static constexpr int kSecondAttack = 7;

    // Modulation inputs
    static constexpr int kLevelInput = 9;
    static constexpr int kAttackInput = 10;
    static constexpr int kDecayInput = 11;
    static constexpr int kSustainInput = 12;

    static constexpr int kListSize = 10;
    using InputList = KeyedInputList<kListSize>;

    AdsrEnvelope();
    AdsrEnvelope(const AdsrEnvelope&) = delete;
    AdsrEnvelope& operator=(const AdsrEnvelope&) = delete;

    void init(ModBufferPool& pool);
    void setSampleRate();
    void shutdown() {}

    void setAttack(float ms);
    void setDecay(float ms);
    void setRelease(float ms);
    void setSustain(float level) { sustain = level; }
    void setVoiceMode(int mode);
    void setReleaseEnabled(int on) { releaseEnabled = on; }
    void setExpression(int on) { expression = on; }
    void setHold(int on);

    /** Sends the value back to its resting level at the next block (state kept). */
    void reset();
    /** With hold set, drops straight to idle (all notes off). */
    void forceIdle();
    /** Ends the note outright, as if the envelope had never run: idle, gate low, nothing to release. */
    void silence();

    /** Adds a route to input 9-12 with amount 0; returns 1 when the list is full or the input unknown. */
    int attachInput(int input, const SignalDescriptor* source, int32_t key);
    void detachInput(int input, int32_t key);
    void setRouteAmount(int input, int32_t key, float amount);
    /** The list behind input 9-12, nullptr for any other number. */
    InputList* inputList(int input);

    /** Renders one block and returns the state. */
    int process();

    int state() const { return stage; }
    /** True when processing the next block would change nothing: idle, gate off with no rise waiting on
        the gate input, nothing to fill, reset or clear. Such a block may be skipped. */
    bool isAtRest() const;
    /** The attack time and the coefficient derived from it: set together, read together by the block. */
    float attackTime() const { return attackMs; }
    double attackStep() const { return baseAttack; }
    double currentValue() const { return value; }

    static constexpr float kMinAttackMs = 0.1f;
    static constexpr float kMinDecayMs = 0.1f;
    static constexpr float kMinReleaseMs = 0.45f;

    /** (1 - c)^k for k = 0 to a block's length: a falling stage's steps in closed form, each independent of
        the one before, so that a block's steps are computed side by side. Kept for the last coefficient. */
    struct FallPowers
    {
        double coef = -1.0;
        double powers[kModBufferFrames + 1] = {};
    };

private:
    double samplesPerMs() const { return pool->rates().samplesPerMs; }
    void deriveCoefficients();
    void applyModulation();
    bool detectGate(); // false when a retriggered gate-on ends the block
    void runStages(float* out);
    void enterSustainIfReached(double limit);
    void fillBlock(float* out, double v);

    int stage = 0;
    int retrigger = 0;
    int resetRequest = 0;
    int idleFill = 0;
    double value = 0.0;

    // effective coefficients, derived per block
    double attackCoef = 0.0;
    double decayCoef = 0.0;
    double secondAttackCoef = 1.0;
    double releaseCoef = 0.0;
    double followCoef = 0.0;
    double segmentCoef = 0.0;
    double segmentTarget = 0.0;

    double effectiveSustain = 0.0;
    double level = 1.0;
    double scale = 1.0;
    double floor = 0.0;
    double peakFactor = 1.0;
    double peakTarget = 1.0;

    float sustain = 0.0f;
    float attackMs = 0.0f;
    float decayMs = 0.0f;
    float releaseMs = 0.0f;
    double baseAttack = 0.0;
    double baseDecay = 0.0;
    double baseRelease = 0.0;
    double holdOffRelease = 0.0;
    double shortRelease = 0.0;

    FallPowers fallPowers;

    double endThreshold = 0.001;
    double overshoot = 1.05;
    double undershoot = 0.2;

    int releaseEnabled = 1;
    int expression = 0;
    int hold = 0;
    int holdLatch = 0;

    int voiceMode = 0;

    InputList levelList;
    InputList attackList;
    InputList decayList;
    InputList sustainList;
};

} // namespace vrtx
