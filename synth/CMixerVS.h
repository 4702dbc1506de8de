#pragma once

#include "synth/CountedOutput.h"
#include "synth/KeyedInputList.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace vrtx
{

/** The vector mixer of a voice block.

    Mixes sources A-D by a position (X, Y) in the unit square: A at (0, 0), B at (1, 0), C at (1, 1),
    D at (0, 1). The position is the mixer pad, moved by a five-node vector envelope that loops and
    repeats, and by X/Y modulation routes that act along the square's diagonals.

    Audio thread: process, the gate and the output's users. The pad, node, time, switch, loop, repeat,
    level, hold and expression setters may come from the parameter thread and take effect at the next
    block; route edits follow the keyed lists' rules. */
class CMixerVS
{
public:
    static constexpr int kInputCount = 4;
    static constexpr int kNodeCount = 5;
    static constexpr int kTimeCount = 5;
    static constexpr int kModulationRoutes = 16;
    static constexpr int kLoopModeCount = 7;
    static constexpr int kRepeatSelectCount = 8;

    enum Axis
    {
        kAxisX = 0,
        kAxisY = 1
    };

    /** Segment times by index: T1, T2, T3, T4 (release) and the alternate release time. */
    enum TimeIndex
    {
        kTime1 = 0,
        kTime2 = 1,
        kTime3 = 2,
        kTimeRelease = 3,
        kTimeReleaseAlternate = 4
    };

    /** Envelope stages: forward segments, the two releases, the way back of a ping-pong loop, and the
        four holds. */
    enum Stage
    {
        kStageN0toN1 = 0,
        kStageN1toN2 = 1,
        kStageN2toN3 = 2,
        kStageRelease = 3,
        kStageReleaseAlternate = 4,
        kStageN3toN2 = 5,
        kStageN2toN1 = 6,
        kStageN1toN0 = 7,
        kStageHoldN0 = 8,
        kStageHoldN1 = 9,
        kStageHoldN2 = 10,
        kStageHoldN3 = 11
    };

    /** Where a forward loop goes after N3, by loop mode: 0 sustains at N3, 1-3 restart at N0, N1 or N2,
        4-6 turn back. */
    static constexpr std::array<int32_t, kLoopModeCount> kLoopTarget = {
        kStageHoldN3, kStageN0toN1, kStageN1toN2, kStageN2toN3, kStageN3toN2, kStageN3toN2, kStageN3toN2
    };
    /** The backward stage whose end turns a ping-pong loop forward again (to N0, N1 or N2). */
    static constexpr std::array<int32_t, kLoopModeCount> kTurnStage = {
        kStageHoldN3, kStageHoldN3, kStageHoldN3, kStageHoldN3, kStageN1toN0, kStageN2toN1, kStageN3toN2
    };
    /** Repeats by repeat select; -1 loops for ever. */
    static constexpr std::array<int32_t, kRepeatSelectCount> kRepeatCount = { -1, 1, 2, 3, 4, 5, 6, 7 };

    static constexpr float kSmoothingMs = 6.4f;
    static constexpr float kSnapDistance = 1e-8f;
    static constexpr float kGateHigh = 0.4f;
    static constexpr float kGateLow = 0.1f;
    static constexpr int kGateSamplesRead = 4;
    // The diagonal modulation axes, as the instrument has always scaled them.
    static constexpr float kModulationScaleX = 1.0000231f;
    static constexpr float kModulationScaleY = 0.9999768f;

    CMixerVS() = default;
    virtual ~CMixerVS() = default;
    CMixerVS(const CMixerVS&) = delete;
    CMixerVS& operator=(const CMixerVS&) = delete;

    /** Binds the pool and resets everything; takes the two position blocks. Call after the pool's own
        init, never while rendering. */
    void init(ModBufferPool& pool);

    /** Recomputes the smoothing from the engine-wide rate values. */
    void setSampleRate();

    void shutdown() {}

    // Inputs A-D (destinations 111-114); an index outside 0-3 is ignored.
    void attachInput(int input, const SignalDescriptor* source);
    void detachInput(int input);
    void setInputLevel(int input, float level);

    // Gate (destination 115).
    void attachGate(const SignalDescriptor* source) { gate = source; }
    void detachGate() { gate = nullptr; }

    // X and Y modulation routes (destinations 116, 117).
    int attachModulation(Axis axis, const SignalDescriptor* source, int32_t key);
    void detachModulation(Axis axis, int32_t key);
    void setModulationAmount(Axis axis, int32_t key, float amount);

    void setPad(float x, float y);
    /** Node 0-4 of the vector envelope; other indices are ignored. */
    void setNode(int node, float x, float y);
    /** Segment time in ms, by TimeIndex; other indices are ignored. */
    void setTime(int segment, float ms);
    /** The envelope switch is the value's low byte. */
    void setEnvelopeOn(int32_t value);
    /** Loop mode 0-6: the value's integer part, clamped. */
    void setLoopMode(float value);
    /** Repeat select 0-7: the value's integer part, clamped. */
    void setRepeat(float value);
    /** Non-zero: the release uses the alternate time (foot expression). */
    void setReleaseAlternate(int32_t value);
    /** Keyboard hold. Switching it off after a gate-off arrived under hold starts the deferred release
        at the next block. */
    void setHold(int32_t value);
    /** Audio thread: forgets a gate-off deferred by hold, while hold is on. */
    void clearLatch();

    // Output (source 111).
    SignalDescriptor* acquireOutput();
    void releaseOutput();
    bool isActive() const { return output.inUse(); }

    /** One block; does nothing while nobody uses the output. */
    void process();

    int32_t getStage() const { return stage; }
    int32_t getLoopMode() const { return loopMode.load(std::memory_order_relaxed); }
    int32_t getRepeatSelect() const { return repeatSelect.load(std::memory_order_relaxed); }
    int32_t getRepeatCounter() const { return repeatCounter; }
    float getSmoothX() const { return smoothX; }
    float getSmoothY() const { return smoothY; }
    /** Control-rate blocks whose first sample is the envelope's current X and Y (pad when off). */
    const SignalDescriptor& getPositionX() const { return positionX; }
    const SignalDescriptor& getPositionY() const { return positionY; }

private:
    using ModulationList = KeyedInputList<kModulationRoutes>;

    void applyHold();
    void updateGate();
    void runEnvelope(float& x, float& y);
    bool envelopeStep(float& t, float& x, float& y);
    bool segment(float& t, float fromX, float fromY, int toNode, float duration, float& x, float& y);
    void startRelease();
    void setPosition(float x, float y);
    void applyModulation(float& x, float& y) const;

    ModBufferPool* pool = nullptr;
    std::atomic<int32_t> releaseAlternate{ 0 };
    std::atomic<int32_t> holdRequest{ 0 };
    int32_t hold = 0;
    int32_t heldLatch = 0;
    std::atomic<float> padX{ 0.0f };
    std::atomic<float> padY{ 0.0f };
    std::atomic<int32_t> envelopeOn{ 0 };
    std::array<std::atomic<float>, kNodeCount> nodeX{};
    std::array<std::atomic<float>, kNodeCount> nodeY{};
    std::array<std::atomic<float>, kTimeCount> times{};
    float padX0 = 0.0f;
    float padY0 = 0.0f;
    std::array<float, kNodeCount> effX{};
    std::array<float, kNodeCount> effY{};
    int32_t stage = 0;
    std::atomic<int32_t> loopMode{ 0 };
    std::atomic<int32_t> repeatSelect{ 0 };
    int32_t repeatCounter = 0;
    int32_t stageTime = 0;
    float releaseX = 0.0f;
    float releaseY = 0.0f;
    float currentX = 0.0f;
    float currentY = 0.0f;
    SignalDescriptor positionX;
    SignalDescriptor positionY;
    float smoothX = 0.0f;
    float smoothY = 0.0f;
    float smoothing = 0.0f;
    std::array<const SignalDescriptor*, kInputCount> inputs{};
    std::array<bool, kInputCount> connected{};
    std::array<std::atomic<float>, kInputCount> levels{};
    CountedOutput output{ SignalDescriptor::kAudioRate };
    float gain = 1.0f;
    std::array<ModulationList, 2> modulation;
    int32_t gateState = 0;
    const SignalDescriptor* gate = nullptr;
};

} // namespace vrtx
