/*
 * Mixes four inputs into one output block, each weighted by how near a moving x/y position lies to
 * that input's corner of a unit square. The position is the pad itself or, with the envelope on, a
 * path through nodes that can loop, turn back and release. In each block process() takes up hold
 * and gate changes, advances the envelope, publishes the position, adds modulation, smooths the
 * result and mixes. Settings are stored in relaxed atomics that process() loads, while stage,
 * clock and smoothing are plain members that it advances. init() has to come first, because the
 * rest relies on the pool it stores.
 */
#include "synth/CMixerVS.h"

#include "synth/RateValues.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vrtx
{

namespace
{
// Relaxed order keeps each setting whole but does not tie two together: a block may see a new x
// with the old y.
constexpr auto relaxed = std::memory_order_relaxed;

// Also sends NaN to 0, so no odd setting can leave the square.
float clampUnit(float v)
{
    return v > 0.0f ? (v < 1.0f ? v : 1.0f) : 0.0f;
}

int32_t truncateInto(float value, int32_t highest)
{
    // The negated test catches NaN as well as negative values, neither of which may reach the
    // integer cast.
    if (!(value >= 0.0f))
        return 0;
    // Limiting before the cast keeps huge values out of the conversion; below the limit the
    // fraction is dropped, so 2.9 becomes 2.
    if (value >= (float)highest)
        return highest;
    return (int32_t)value;
}

float smoothingFor(float samplesPerMs)
{
    // This is the share of the remaining distance that process() covers per block; it shrinks as
    // the sample rate rises.
    return 1.0f - std::exp(-CMixerVS::kSmoothingMs / samplesPerMs);
}
} // namespace

void CMixerVS::init(ModBufferPool& newPool)
{
    pool = &newPool;
    releaseAlternate.store(0, relaxed);
    holdRequest.store(0, relaxed);
    hold = 0;
    heldLatch = 0;
    padX.store(0.0f, relaxed);
    padY.store(0.0f, relaxed);
    envelopeOn.store(0, relaxed);
    for (int i = 0; i < kNodeCount; ++i)
    {
        nodeX[(size_t)i].store(0.0f, relaxed);
        nodeY[(size_t)i].store(0.0f, relaxed);
        times[(size_t)i].store(0.0f, relaxed);
    }
    padX0 = padY0 = 0.0f;
    effX.fill(0.0f);
    effY.fill(0.0f);
    stage = 0;
    loopMode.store(0, relaxed);
    repeatSelect.store(0, relaxed);
    repeatCounter = 0;
    stageTime = 0;
    releaseX = releaseY = 0.0f;
    currentX = currentY = 0.0f;

    // The pool was just re-initialised, so earlier blocks are already back on its free list.
    positionX = SignalDescriptor();
    positionY = SignalDescriptor();
    // A single value per block is enough here, since setPosition() writes only samples[0].
    positionX.rate = positionY.rate = SignalDescriptor::kSingleValue;
    positionX.buffer = pool->take();
    positionY.buffer = pool->take();

    smoothX = smoothY = 0.0f;
    // Needs the pool pointer set above, because the coefficient comes from the pool's rates.
    setSampleRate();
    inputs.fill(nullptr);
    connected.fill(false);
    for (auto& level : levels)
        level.store(1.0f, relaxed);
    output.forget();
    gain = 1.0f;
    for (auto& list : modulation)
        list.clear();
    gateState = 0;
    gate = nullptr;
}

void CMixerVS::setSampleRate()
{
    // The coefficient is cached, so this has to run again whenever the pool's rates change.
    smoothing = smoothingFor(pool->rates().samplesPerMs);
}

void CMixerVS::attachInput(int input, const SignalDescriptor* source)
{
    if (input < 0 || input >= kInputCount)
        return;
    inputs[(size_t)input] = source;
    connected[(size_t)input] = source != nullptr;
}

void CMixerVS::detachInput(int input)
{
    if (input < 0 || input >= kInputCount)
        return;
    connected[(size_t)input] = false;
    inputs[(size_t)input] = nullptr;
}

void CMixerVS::setInputLevel(int input, float level)
{
    if (input >= 0 && input < kInputCount)
        levels[(size_t)input].store(level, relaxed);
}

int CMixerVS::attachModulation(Axis axis, const SignalDescriptor* source, int32_t key)
{
    return modulation[axis == kAxisY ? 1 : 0].attach(source, key);
}

void CMixerVS::detachModulation(Axis axis, int32_t key)
{
    modulation[axis == kAxisY ? 1 : 0].detach(key);
}

void CMixerVS::setModulationAmount(Axis axis, int32_t key, float amount)
{
    modulation[axis == kAxisY ? 1 : 0].setAmount(key, amount);
}

void CMixerVS::setPad(float x, float y)
{
    padX.store(x, relaxed);
    padY.store(y, relaxed);
}

void CMixerVS::setNode(int node, float x, float y)
{
    if (node < 0 || node >= kNodeCount)
        return;
    nodeX[(size_t)node].store(x, relaxed);
    nodeY[(size_t)node].store(y, relaxed);
}

void CMixerVS::setTime(int segment, float ms)
{
    if (segment >= 0 && segment < kTimeCount)
        times[(size_t)segment].store(ms, relaxed);
}

void CMixerVS::setEnvelopeOn(int32_t value)
{
    // Only the low byte counts: 256 is stored as 0 and leaves the envelope off.
    envelopeOn.store(value & 0xff, relaxed);
}

void CMixerVS::setLoopMode(float value)
{
    // The stored value indexes the loop tables in envelopeStep() without another check, so it must
    // be limited here.
    loopMode.store(truncateInto(value, kLoopModeCount - 1), relaxed);
}

void CMixerVS::setRepeat(float value)
{
    repeatSelect.store(truncateInto(value, kRepeatSelectCount - 1), relaxed);
}

void CMixerVS::setReleaseAlternate(int32_t value)
{
    releaseAlternate.store(value, relaxed);
}

void CMixerVS::setHold(int32_t value)
{
    holdRequest.store(value, relaxed);
}

// Forgets a release that hold has deferred, so lifting hold afterwards leaves the envelope in its
// current stage.
void CMixerVS::clearLatch()
{
    if (hold != 0)
        heldLatch = 0;
}

SignalDescriptor* CMixerVS::acquireOutput()
{
    return output.acquire(*pool);
}

void CMixerVS::releaseOutput()
{
    output.release(*pool);
}

// Starts from the last published position, so the release continues from wherever the envelope
// stood, even in mid-segment. The choice between the two releases is made once, here; changing the
// setting later does not affect a release already running.
void CMixerVS::startRelease()
{
    stageTime = 0;
    releaseX = currentX;
    releaseY = currentY;
    stage = releaseAlternate.load(relaxed) != 0 ? kStageReleaseAlternate : kStageRelease;
}

void CMixerVS::applyHold()
{
    const int32_t requested = holdRequest.load(relaxed);
    if (requested == hold)
        return;
    hold = requested;
    // A key let go during hold only set heldLatch; the release it asked for starts now that hold
    // is lifted.
    if (hold == 0 && heldLatch != 0)
        startRelease();
    heldLatch = 0;
}

void CMixerVS::updateGate()
{
    const float* g = gate != nullptr ? gate->samples() : nullptr;
    if (g == nullptr)
        return;

    // Levels between kGateLow and kGateHigh keep the previous state, so noise around one threshold
    // cannot retrigger the note. Edges are handled in sample order, so a release followed by a new
    // start in one block ends in the start stage.
    for (int i = 0; i < kGateSamplesRead; ++i)
    {
        int32_t level = gateState;
        if (g[i] > kGateHigh)
            level = 1;
        else if (g[i] < kGateLow)
            level = 0;
        if (level == gateState)
            continue;

        gateState = level;
        if (level == 1)
        {
            // The pad position at note start becomes the reference from which runEnvelope()
            // measures how far the nodes have to shift.
            padX0 = padX.load(relaxed);
            padY0 = padY.load(relaxed);
            for (int n = 0; n < kNodeCount; ++n)
            {
                effX[(size_t)n] = nodeX[(size_t)n].load(relaxed);
                effY[(size_t)n] = nodeY[(size_t)n].load(relaxed);
            }
            stage = kStageN0toN1;
            repeatCounter = 0;
            stageTime = 0;
            // The key is down again: a release deferred by hold no longer belongs to it.
            heldLatch = 0;
        }
        else if (hold != 0)
        {
            heldLatch = 1;
        }
        else
        {
            startRelease();
        }
    }
}

// Moves linearly from the given point to toNode and returns true once the time is used up. The
// time left over goes back through t for the following stage: at t = 10.5 with a duration of 10,
// the position is the target node and t becomes 0.5.
bool CMixerVS::segment(float& t, float fromX, float fromY, int toNode, float duration, float& x, float& y)
{
    const float toX = effX[(size_t)toNode];
    const float toY = effY[(size_t)toNode];
    // Written so that a zero, negative or undefined duration ends the segment at once.
    if (!(t < duration))
    {
        x = toX;
        y = toY;
        stageTime = 0;
        t -= duration;
        // A NaN duration makes t NaN as well; this turns it back into 0 before the next stage uses
        // it.
        if (!(t >= 0.0f))
            t = 0.0f;
        return true;
    }
    const float f = t / duration;
    x = fromX + (toX - fromX) * f;
    y = fromY + (toY - fromY) * f;
    return false;
}

// Renders the current stage at time t. True means that the stage has ended and the next one is
// set, so the caller should step again; false means that x and y are final for this block.
bool CMixerVS::envelopeStep(float& t, float& x, float& y)
{
    const int32_t mode = loopMode.load(relaxed);
    const int32_t repeats = kRepeatCount[(size_t)repeatSelect.load(relaxed)];
    const auto time = [this](int i) { return times[(size_t)i].load(relaxed); };
    const auto from = [this](int node, float& fx, float& fy)
    {
        fx = effX[(size_t)node];
        fy = effY[(size_t)node];
    };
    float fx = 0.0f, fy = 0.0f;

    switch (stage)
    {
    case kStageN0toN1:
        from(0, fx, fy);
        if (!segment(t, fx, fy, 1, time(kTime1), x, y))
            return false;
        stage = kStageN1toN2;
        return true;

    case kStageN1toN2:
        from(1, fx, fy);
        if (!segment(t, fx, fy, 2, time(kTime2), x, y))
            return false;
        stage = kStageN2toN3;
        return true;

    case kStageN2toN3:
        from(2, fx, fy);
        if (!segment(t, fx, fy, 3, time(kTime3), x, y))
            return false;
        // With a repeat count of 1, the first arrival finds the counter at 0 and loops, and the
        // second finds 1 and holds, so N3 is reached twice. Modes above 3 do not hold here; the
        // backward stages decide for them.
        if (mode <= 3 && repeatCounter == repeats)
        {
            stage = kStageHoldN3;
        }
        else
        {
            stage = kLoopTarget[(size_t)mode];
            ++repeatCounter;
        }
        return true;

    case kStageRelease:
    case kStageReleaseAlternate:
    {
        // The release has no stage after it: it stays at N4, and its clock keeps running so that it
        // does not start over from the release point.
        const float duration = time(stage == kStageRelease ? kTimeRelease : kTimeReleaseAlternate);
        // A zero or NaN duration also lands here, which jumps straight to N4 and avoids the
        // division below.
        if (!(t < duration))
        {
            x = effX[4];
            y = effY[4];
        }
        else
        {
            const float f = t / duration;
            x = releaseX + (effX[4] - releaseX) * f;
            y = releaseY + (effY[4] - releaseY) * f;
        }
        return false;
    }

    // The backward stages reuse the times of the matching forward segments. The counter was
    // already raised on arrival at N3, hence the comparison with repeats + 1: with a repeat count
    // of 1, the first return finds 1 and goes forward again, the second finds 2 and holds.
    case kStageN3toN2:
        from(3, fx, fy);
        if (!segment(t, fx, fy, 2, time(kTime3), x, y))
            return false;
        if (kTurnStage[(size_t)mode] == kStageN3toN2)
            stage = repeatCounter == repeats + 1 ? kStageHoldN2 : kStageN2toN3;
        else
            stage = kStageN2toN1;
        return true;

    case kStageN2toN1:
        from(2, fx, fy);
        if (!segment(t, fx, fy, 1, time(kTime2), x, y))
            return false;
        if (kTurnStage[(size_t)mode] == kStageN2toN1)
            stage = repeatCounter == repeats + 1 ? kStageHoldN1 : kStageN1toN2;
        else
            stage = kStageN1toN0;
        return true;

    case kStageN1toN0:
        from(1, fx, fy);
        if (!segment(t, fx, fy, 0, time(kTime1), x, y))
            return false;
        // N0 is the last node on the way back, so no turn table is needed: the path either holds
        // or runs forward again.
        stage = repeatCounter == repeats + 1 ? kStageHoldN0 : kStageN0toN1;
        return true;

    default:
    {
        // Relies on the four hold stages being numbered consecutively in node order; the clamp
        // keeps any other stage value inside the node array. Nodes are read anew each block, so a
        // held position still follows the pad.
        const int node = std::clamp(stage - kStageHoldN0, 0, 3);
        x = effX[(size_t)node];
        y = effY[(size_t)node];
        return false;
    }
    }
}

void CMixerVS::runEnvelope(float& x, float& y)
{
    const float px = padX.load(relaxed);
    const float py = padY.load(relaxed);
    // The stage clock stands still while the envelope is off, though gate edges still set the
    // stage and reset the clock.
    if (envelopeOn.load(relaxed) == 0)
    {
        x = px;
        y = py;
        return;
    }

    // The nodes follow the pad as it moves after the note started.
    for (int n = 0; n < kNodeCount; ++n)
    {
        // A node at 0.5 with the pad moved from 0.2 to 0.3 since note start lies at 0.6; the clamp
        // keeps shifted nodes inside the square.
        effX[(size_t)n] = clampUnit(px + nodeX[(size_t)n].load(relaxed) - padX0);
        effY[(size_t)n] = clampUnit(py + nodeY[(size_t)n].load(relaxed) - padY0);
    }

    // Converts frames to milliseconds, the unit of the segment times: 480 frames at 48000 Hz give
    // 10.
    float t = (float)stageTime * 1000.0f / pool->rates().sampleRate;
    x = currentX;
    y = currentY;
    // The second step lets a new stage render in the block where the old one ended. Stopping at
    // two also keeps a loop of zero-length segments from spinning forever.
    if (envelopeStep(t, x, y))
        envelopeStep(t, x, y);
    // A hold or a finished release can last for hours; the count must not wrap into the past.
    if (stageTime <= std::numeric_limits<int32_t>::max() - kModBufferFrames)
        stageTime += kModBufferFrames;
}

void CMixerVS::setPosition(float x, float y)
{
    // Stored before modulation is added, so a release starting from this point does not count the
    // modulation twice.
    currentX = x;
    currentY = y;
    if (positionX.buffer != nullptr)
        positionX.buffer->samples[0] = x;
    if (positionY.buffer != nullptr)
        positionY.buffer->samples[0] = y;
}

// The first sum raises both coordinates, the second raises x and lowers y, so they move the
// position along the diagonals. From 0.5/0.5, mx = 0.1 and my = 0.2 give 0.8/0.4.
void CMixerVS::applyModulation(float& x, float& y) const
{
    const float mx = kModulationScaleX * modulation[0].sumFirstSamples();
    const float my = kModulationScaleY * modulation[1].sumFirstSamples();
    const float px = x;
    x = clampUnit(px + mx + my);
    y = clampUnit(y + mx - my);
}

void CMixerVS::process()
{
    float* out = output.samples();
    // Without a user of the output nothing advances: gate, hold and envelope clock all wait.
    if (!output.inUse() || out == nullptr)
        return;

    std::fill(out, out + kModBufferFrames, 0.0f);
    applyHold();
    updateGate();

    float x = 0.0f, y = 0.0f;
    runEnvelope(x, y);
    setPosition(x, y);
    applyModulation(x, y);

    const auto glide = [this](float& smoothed, float target)
    {
        // Snapping ends the approach, which would otherwise go on in ever smaller steps.
        if (std::fabs(target - smoothed) < kSnapDistance)
            smoothed = target;
        else
            smoothed += (target - smoothed) * smoothing;
    };
    glide(smoothX, x);
    glide(smoothY, y);

    const float sx = smoothX;
    const float sy = smoothY;
    // Inputs 0 to 3 sit at the corners (0,0), (1,0), (1,1) and (0,1), and the weights add up to 1.
    // At x = 0.25, y = 0.5 they are 0.375, 0.125, 0.125 and 0.375.
    const std::array<float, kInputCount> weights = { (1.0f - sy) * (1.0f - sx), sx * (1.0f - sy), sx * sy,
                                                     (1.0f - sx) * sy };
    for (int k = 0; k < kInputCount; ++k)
    {
        const float* in =
            connected[(size_t)k] && inputs[(size_t)k] != nullptr ? inputs[(size_t)k]->samples() : nullptr;
        if (in == nullptr)
            continue;
        // The weight is constant within a block, so position and level changes take effect at
        // block boundaries.
        const float w = weights[(size_t)k] * levels[(size_t)k].load(relaxed) * gain;
        for (int i = 0; i < kModBufferFrames; ++i)
            out[i] += w * in[i];
    }
}

} // namespace vrtx
