#pragma once

#include "synth/ControlSourceProvider.h"
#include "synth/CountedOutput.h"
#include "synth/ModBufferPool.h"
#include "synth/SignalDescriptor.h"
#include "synth/VoiceAllocator.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vrtx
{

/** Turns note events into per-voice-block control signals.

    Owns the four key-range layers (each a VoiceAllocator) and the signals they drive: a gate, a key pitch
    and a velocity per voice block, plus the block-wide smoothed pitch bend and modulation wheel and two
    constant control values. Every signal is a counted output taken from the engine's pool on first use.

    Audio thread: init, noteEvent, processBlock, the layer edits and the sources' users. The bend, wheel and
    control-value setters may come from the parameter thread (atomic words read once per block). */
class VoiceManager final : public ControlSourceProvider
{
public:
    static constexpr int kLayerCount = 4;
    static constexpr int kVoiceCount = 4;
    static constexpr int kAnyChannel = 16;
    static constexpr int kLowestNote = 0;
    static constexpr int kHighestNote = 127;

    /** Source kinds of acquireSource. */
    static constexpr int kWheelSource = kWheel;
    static constexpr int kBendSource = kBend;
    static constexpr int kControlValue1Source = kControlValue1;
    static constexpr int kControlValue2Source = kControlValue2;
    static constexpr int kGateSource = kGate;
    static constexpr int kVelocitySource = 6;
    static constexpr int kKeyPitchSource = kKeyPitch;

    /** Gate states per voice block: a change is written in the next block and once more after it. */
    static constexpr int32_t kGateIdle = 0;
    static constexpr int32_t kGateSettling = 1;
    static constexpr int32_t kGatePending = 2;

    static constexpr float kSlowSmoothingMs = 10.0f;
    static constexpr float kFastSmoothingMs = 1.0f;
    static constexpr float kWheelSmoothingMs = 3.0f;
    /** A bend further away than this glides with the fast coefficient. */
    static constexpr float kBendFastDistance = 0.5f;
    /** Closer than this, bend and wheel snap to their targets. */
    static constexpr float kSnapDistance = 1e-4f;
    /** Key-pitch units per octave and the note whose key pitch is 0. */
    static constexpr float kPitchScale = 0.25f;
    static constexpr int kReferenceNote = 60;
    static constexpr float kVelocityScale = 1.0f / 127.0f;
    /** A gate signal above this counts as a held note. */
    static constexpr float kBusyGateLevel = 0.1f;
    /** Sample of a retriggered gate block that dips to 0, so envelopes see a new rising edge. */
    static constexpr int kRetriggerDipSample = 1;

    VoiceManager();
    VoiceManager(const VoiceManager&) = delete;
    VoiceManager& operator=(const VoiceManager&) = delete;

    /** Binds the pool, computes the smoothing coefficients from the rate, resets every layer to notes
        0-127 on any channel with no voices, and drops every source's users (call after the pool's own
        init, never while rendering). */
    void init(ModBufferPool& pool, float sampleRate);
    void shutdown() {}

    // Layers
    void setLayerRange(int layer, int low, int high, int channel);
    void addVoice(int layer, int voice);
    void removeVoice(int layer, int voice);
    VoiceAllocator& getLayer(int layer) { return layers[(std::size_t)layer]; }
    const VoiceAllocator& getLayer(int layer) const { return layers[(std::size_t)layer]; }
    int getLayerLow(int layer) const { return layerLow[(std::size_t)layer]; }
    int getLayerHigh(int layer) const { return layerHigh[(std::size_t)layer]; }
    int getLayerChannel(int layer) const { return layerChannel[(std::size_t)layer]; }

    /** Note -1 is all notes off for every layer; any other note goes to every layer whose range holds it
        and whose channel is any or the event's. */
    void noteEvent(int note, bool isOn, int velocity, int channel = kAnyChannel);

    /** Per block: bend and wheel smoothing, constant sources, glide, gate signals. */
    void processBlock();

    /** Takes one use of a source (kinds above; voice selects the block for gate, velocity and key pitch)
        and returns its descriptor's address, nullptr for an unknown kind or voice. */
    SignalDescriptor* acquireSource(int kind, int voice) override;
    /** Drops one use of the wheel, bend or a control value; the per-voice sources keep their blocks. */
    void releaseSource(int kind) override;

    void setPitchBend(float value) { bendTarget.store(value, std::memory_order_relaxed); }
    void setModWheel(float value) { wheelTarget.store(value, std::memory_order_relaxed); }
    void setControlValue1(float value) { controlValue1.store(value, std::memory_order_relaxed); }
    void setControlValue2(float value) { controlValue2.store(value, std::memory_order_relaxed); }
    void setAftertouch(float) {}

    /** Key pitch of a block from a (possibly fractional) note; velocity above 0 also sets its velocity. */
    void setVoicePitch(float pitch, int velocity, int voice);
    /** Schedules a gate change for the next block; a gate-on also makes the block the last voice. */
    void setGate(int voice, int on);
    /** The block's gate is high, or a gate-on is still to be written. */
    bool isVoiceBusy(int voice) const;

    /** The block that last received a gate-on (the global LFOs and noise follow its routes). */
    int getLastVoice() const { return lastVoice; }
    int32_t getGateState(int voice) const { return gateState[(std::size_t)voice]; }
    int32_t getGateOn(int voice) const { return gateOn[(std::size_t)voice]; }
    /** Address of a block's gate descriptor; stable for the manager's lifetime (the block's envelopes
        keep it as their gate input). */
    const SignalDescriptor* getGateDescriptor(int voice) const
    {
        return &gates[(std::size_t)voice].descriptor;
    }
    const SignalDescriptor* getKeyPitchDescriptor(int voice) const
    {
        return &keyPitches[(std::size_t)voice].descriptor;
    }
    const SignalDescriptor* getVelocityDescriptor(int voice) const
    {
        return &velocities[(std::size_t)voice].descriptor;
    }
    float getBendValue() const { return bendCurrent; }
    float getWheelValue() const { return wheelCurrent; }
    float getSlowCoefficient() const { return slowCoefficient; }
    float getFastCoefficient() const { return fastCoefficient; }
    float getWheelCoefficient() const { return wheelCoefficient; }

private:
    static bool validVoice(int voice) { return voice >= 0 && voice < kVoiceCount; }
    static bool validLayer(int layer) { return layer >= 0 && layer < kLayerCount; }
    void processBend();
    void processWheel();
    void processGates();
    /** Takes one use of a single-value source; the first user finds the current value in it. */
    SignalDescriptor* acquireValue(CountedOutput& output, float value);

    ModBufferPool* pool = nullptr;
    std::array<VoiceAllocator, kLayerCount> layers;
    std::atomic<float> bendTarget{ 0.0f };
    float bendCurrent = 0.0f;
    float wheelCurrent = 0.0f;
    std::atomic<float> wheelTarget{ 0.0f };
    float slowCoefficient = 0.0f;
    float fastCoefficient = 0.0f;
    float wheelCoefficient = 0.0f;
    std::atomic<float> controlValue1{ 0.0f };
    std::atomic<float> controlValue2{ 0.0f };
    /** Last key pitch and velocity of each block, also kept while no block is taken, so a source taken
        after the note still starts from its value. */
    std::array<float, kVoiceCount> keyPitchValue{};
    std::array<float, kVoiceCount> velocityValue{};
    std::array<int32_t, kVoiceCount> gateState{};
    std::array<int32_t, kVoiceCount> gateOn{};
    int lastVoice = 0;

    CountedOutput bend{ SignalDescriptor::kBlockRate };
    CountedOutput wheel{ SignalDescriptor::kBlockRate };
    CountedOutput control1{ SignalDescriptor::kBlockRate };
    CountedOutput control2{ SignalDescriptor::kBlockRate };
    std::array<CountedOutput, kVoiceCount> gates;
    std::array<CountedOutput, kVoiceCount> keyPitches;
    std::array<CountedOutput, kVoiceCount> velocities;

    std::array<int32_t, kLayerCount> layerHigh{};
    std::array<int32_t, kLayerCount> layerLow{};
    std::array<int32_t, kLayerCount> layerChannel{};
};

} // namespace vrtx
