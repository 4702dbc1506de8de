/*
 * Turns note events and controller values into signals held in pooled blocks, which other modules
 * read through descriptors. Setters only store a target, a gate state or a value; processBlock
 * then renders the bend, the wheel, the two control values and the gates once per block. Key pitch
 * and velocity are written when a note sets them, not per block. A source has samples only while
 * it has users, so the writers check for a block first. init must run before a source is acquired,
 * because it binds the pool.
 */
#include "synth/VoiceManager.h"

#include "synth/RateValues.h"

#include <algorithm>
#include <cmath>

namespace vrtx
{

namespace
{

// One-pole coefficient: after ms milliseconds about 37 % (1/e) of the distance to the target is
// left. At 44.1 samples per ms, 10 ms gives 1 - exp(-1/441), about 0.0023, and 1 ms about 0.022.
float smoothingCoefficient(float samplesPerMs, float ms)
{
    return 1.0f - std::exp(-1.0f / (samplesPerMs * ms));
}

void setUnitRange(SignalDescriptor& d)
{
    d.min = 0.0f;
    d.max = 1.0f;
}

} // namespace

VoiceManager::VoiceManager()
{
    // The array elements start default-constructed, so they get their rate and kind here.
    for (int v = 0; v < kVoiceCount; ++v)
    {
        gates[(std::size_t)v] = CountedOutput(SignalDescriptor::kBlockRate);
        keyPitches[(std::size_t)v] =
            CountedOutput(SignalDescriptor::kSingleValue, SignalDescriptor::kKeyPitch);
        velocities[(std::size_t)v] = CountedOutput(SignalDescriptor::kSingleValue);
    }
    for (CountedOutput* o : { &bend, &wheel, &control1, &control2 })
        setUnitRange(o->descriptor);
}

void VoiceManager::init(ModBufferPool& bufferPool, float sampleRate)
{
    pool = &bufferPool;
    RateValues& rates = bufferPool.rates();
    // Has to come before the coefficients at the end, which read samplesPerMs from these rates.
    rates.setSampleRate(sampleRate);

    for (int layer = 0; layer < kLayerCount; ++layer)
    {
        setLayerRange(layer, kLowestNote, kHighestNote, kAnyChannel);
        layers[(std::size_t)layer].init(*this);
    }

    // forget is not given the pool, unlike release: the users are dropped here and no block is
    // handed back.
    for (CountedOutput* o : { &bend, &wheel, &control1, &control2 })
        o->forget();
    for (int v = 0; v < kVoiceCount; ++v)
    {
        gates[(std::size_t)v].forget();
        keyPitches[(std::size_t)v].forget();
        velocities[(std::size_t)v].forget();
        gateState[(std::size_t)v] = kGateIdle;
        gateOn[(std::size_t)v] = 0;
        keyPitchValue[(std::size_t)v] = 0.0f;
        velocityValue[(std::size_t)v] = 0.0f;
    }
    lastVoice = 0;

    bendTarget.store(0.0f, std::memory_order_relaxed);
    wheelTarget.store(0.0f, std::memory_order_relaxed);
    bendCurrent = 0.0f;
    wheelCurrent = 0.0f;
    controlValue1.store(0.0f, std::memory_order_relaxed);
    controlValue2.store(0.0f, std::memory_order_relaxed);

    // Kept for the life of the engine, also across a later rate change.
    slowCoefficient = smoothingCoefficient(rates.samplesPerMs, kSlowSmoothingMs);
    fastCoefficient = smoothingCoefficient(rates.samplesPerMs, kFastSmoothingMs);
    wheelCoefficient = smoothingCoefficient(rates.samplesPerMs, kWheelSmoothingMs);
}

void VoiceManager::setLayerRange(int layer, int low, int high, int channel)
{
    if (!validLayer(layer))
        return;
    layerLow[(std::size_t)layer] = low;
    layerHigh[(std::size_t)layer] = high;
    layerChannel[(std::size_t)layer] = channel;
}

void VoiceManager::addVoice(int layer, int voice)
{
    if (validLayer(layer) && validVoice(voice))
        layers[(std::size_t)layer].addVoice(voice);
}

void VoiceManager::removeVoice(int layer, int voice)
{
    if (validLayer(layer))
        layers[(std::size_t)layer].removeVoice(voice);
}

void VoiceManager::noteEvent(int note, bool isOn, int velocity, int channel)
{
    // Handled before the range test, because -1 lies below the default low end of 0 and would
    // reach no layer.
    if (note == -1)
    {
        for (auto& layer : layers)
            layer.noteEvent(-1, false, 0);
        return;
    }
    // Layers may overlap: with ranges 0-60 and 48-127, note 50 goes to both.
    for (int l = 0; l < kLayerCount; ++l)
    {
        const bool inRange = note >= layerLow[(std::size_t)l] && note <= layerHigh[(std::size_t)l];
        const bool onChannel =
            layerChannel[(std::size_t)l] == kAnyChannel || layerChannel[(std::size_t)l] == channel;
        if (inRange && onChannel)
            layers[(std::size_t)l].noteEvent(note, isOn, velocity);
    }
}

void VoiceManager::processBlock()
{
    processBend();

    const float value1 = controlValue1.load(std::memory_order_relaxed);
    const float value2 = controlValue2.load(std::memory_order_relaxed);
    // Without users a control value holds no block, so there is nothing to zero.
    if (control1.inUse())
        control1.fill(value1);
    if (control2.inUse())
        control2.fill(value2);

    processWheel();

    for (auto& layer : layers)
        layer.processGlide();

    // Last, so that a gate change scheduled earlier in this call is still written in this block.
    processGates();
}

void VoiceManager::processBend()
{
    // While the bend has no users bendCurrent stands still; the next user hears it glide on from
    // there.
    float* out = bend.inUse() ? bend.samples() : nullptr;
    if (out == nullptr)
        return;
    const float target = bendTarget.load(std::memory_order_relaxed);
    const float distance = std::fabs(target - bendCurrent);
    // The exponential approach would not land exactly on the target, so the last bit is a jump.
    if (distance < kSnapDistance)
    {
        bendCurrent = target;
        std::fill(out, out + kModBufferFrames, bendCurrent);
        return;
    }
    // Chosen once per block from the distance at its start. A jump from 0 to 1 starts with the
    // fast coefficient; the first block that begins within 0.5 of the target uses the slow one.
    const float c = distance > kBendFastDistance ? fastCoefficient : slowCoefficient;
    for (int i = 0; i < kModBufferFrames; ++i)
    {
        bendCurrent += (target - bendCurrent) * c;
        out[i] = bendCurrent;
    }
}

void VoiceManager::processWheel()
{
    float* out = wheel.inUse() ? wheel.samples() : nullptr;
    if (out == nullptr)
        return;
    const float target = wheelTarget.load(std::memory_order_relaxed);
    if (std::fabs(target - wheelCurrent) > kSnapDistance)
    {
        for (int i = 0; i < kModBufferFrames; ++i)
        {
            wheelCurrent += (target - wheelCurrent) * wheelCoefficient;
            out[i] = wheelCurrent;
        }
        return;
    }
    wheelCurrent = target;
    std::fill(out, out + kModBufferFrames, wheelCurrent);
}

// A change takes two blocks: pending writes the new level, with a dip if the gate was already
// high, and settling writes the whole block flat. After that the block already holds the right
// level, so idle gates are skipped.
void VoiceManager::processGates()
{
    for (int v = 0; v < kVoiceCount; ++v)
    {
        int32_t& state = gateState[(std::size_t)v];
        if (state == kGateIdle)
            continue;
        const bool on = gateOn[(std::size_t)v] != 0;
        float* g = gates[(std::size_t)v].samples();
        if (state == kGateSettling)
        {
            // This second write removes a retrigger dip, which would otherwise repeat in every
            // later block.
            state = kGateIdle;
            if (g != nullptr)
                std::fill(g, g + kModBufferFrames, on ? 1.0f : 0.0f);
            continue;
        }
        // The state moves on even when no block is taken, so a gate without users also returns to
        // idle.
        state = kGateSettling;
        if (g == nullptr)
            continue;
        if (!on)
            std::fill(g, g + kModBufferFrames, 0.0f);
        else if (g[0] != 1.0f)
            std::fill(g, g + kModBufferFrames, 1.0f);
        else
        {
            // Already high: a short dip gives the envelopes a fresh rising edge within the block.
            g[kRetriggerDipSample] = 0.0f;
            // Sample 0 stays at 1, sample 1 is 0 and sample 2 is 1 again, so the rising edge lies
            // inside the block.
            std::fill(g + kRetriggerDipSample + 1, g + kModBufferFrames - 1, 1.0f);
        }
    }
}

SignalDescriptor* VoiceManager::acquireSource(int kind, int voice)
{
    switch (kind)
    {
    case kWheelSource:
        return wheel.acquire(*pool);
    case kBendSource:
        return bend.acquire(*pool);
    case kControlValue1Source:
        return control1.acquire(*pool);
    case kControlValue2Source:
        return control2.acquire(*pool);
    case kGateSource:
        return validVoice(voice) ? gates[(std::size_t)voice].acquire(*pool) : nullptr;
    case kVelocitySource:
        return validVoice(voice)
                   ? acquireValue(velocities[(std::size_t)voice], velocityValue[(std::size_t)voice])
                   : nullptr;
    case kKeyPitchSource:
        return validVoice(voice)
                   ? acquireValue(keyPitches[(std::size_t)voice], keyPitchValue[(std::size_t)voice])
                   : nullptr;
    default:
        return nullptr;
    }
}

SignalDescriptor* VoiceManager::acquireValue(CountedOutput& output, float value)
{
    // Read before acquire, which makes the output count as in use. Only the first user needs the
    // value written; later ones share a block that setVoicePitch keeps current.
    const bool first = !output.inUse();
    SignalDescriptor* d = output.acquire(*pool);
    if (first && d->buffer != nullptr)
        d->buffer->samples[0] = value;
    return d;
}

void VoiceManager::releaseSource(int kind)
{
    switch (kind)
    {
    case kWheelSource:
        wheel.release(*pool);
        break;
    case kBendSource:
        bend.release(*pool);
        break;
    case kControlValue1Source:
        control1.release(*pool);
        break;
    case kControlValue2Source:
        control2.release(*pool);
        break;
    default:
        break; // per-voice sources stay taken
    }
}

void VoiceManager::setVoicePitch(float pitch, int velocity, int voice)
{
    if (!validVoice(voice))
        return;
    // An octave is 0.25: note 72 gives 0.25, note 60 gives 0 and note 48 gives -0.25.
    const float keyPitch = kPitchScale * (pitch - (float)kReferenceNote) / 12.0f;
    keyPitchValue[(std::size_t)voice] = keyPitch;
    if (float* p = keyPitches[(std::size_t)voice].samples())
        p[0] = keyPitch;
    // A call with velocity 0 changes the pitch alone and keeps the velocity of the note.
    if (velocity > 0)
    {
        velocityValue[(std::size_t)voice] = (float)velocity * kVelocityScale;
        if (float* vel = velocities[(std::size_t)voice].samples())
            vel[0] = velocityValue[(std::size_t)voice];
    }
}

void VoiceManager::setGate(int voice, int on)
{
    if (!validVoice(voice))
        return;
    // A second call before the next block replaces the first. Off followed by on leaves just the
    // gate-on, and the dip in processGates then provides the new edge.
    gateState[(std::size_t)voice] = kGatePending;
    gateOn[(std::size_t)voice] = on;
    if (on != 0)
        lastVoice = voice;
}

bool VoiceManager::isVoiceBusy(int voice) const
{
    if (!validVoice(voice))
        return false;
    // Sample 0 is tested because the retrigger dip sits at sample 1 and cannot make a held note
    // look free. The state test below covers a gate-on that is not in the block yet.
    const SignalDescriptor& g = gates[(std::size_t)voice].descriptor;
    if (g.buffer != nullptr && g.buffer->samples[0] > kBusyGateLevel)
        return true;
    return gateState[(std::size_t)voice] > kGateIdle && gateOn[(std::size_t)voice] != 0;
}

} // namespace vrtx
