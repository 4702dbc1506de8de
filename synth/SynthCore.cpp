#include "synth/SynthCore.h"

#include "platform/VectorOps.h"
#include "synth/EngineController.h"
#include "synth/RateValues.h"
#include "synth/SineTable.h"
#include "synth/VoiceRouteNumbers.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

namespace vrtx
{

namespace
{
constexpr int kCoreLayer0 = 0;
constexpr int kFullRangeLow = 0;
constexpr int kFullRangeHigh = 127;
constexpr int kUnusedLayerNote = 0; ///< layers 1-3 cover note 0 only and never get voices
} // namespace

SynthCore::SynthCore() : controller(std::make_unique<EngineController>())
{
}

SynthCore::~SynthCore() = default;

int SynthCore::init()
{
    engine.init();

    EngineController::Parts parts;
    for (int v = 0; v < kMaxVoiceCount; ++v)
        parts.voices[(std::size_t)v] = &engine.getVoice(v);
    for (int i = 0; i < SynthEngine::kGlobalLfoCount; ++i)
        parts.lfos[(std::size_t)i] = &engine.getLfo(i);
    parts.voiceManager = &engine.getVoiceManager();
    parts.engine = &engine;
    parts.globalLfoCount = &engine.lfoCountValue();
    parts.globalNoiseActive = &engine.noiseActiveValue();
    parts.chorus = &chorus;
    parts.delayLeft = &delayLeft;
    parts.delayRight = &delayRight;
    parts.chorusOn = &chorusOn;
    parts.delayOn = &delayOn;
    parts.core = this; // the delay switch clears its lines on the audio thread
    controller->bind(parts);

    queueCapacity = kQueueCapacity;
    queueLeft = std::make_unique<float[]>((std::size_t)kQueueCapacity);
    queueRight = std::make_unique<float[]>((std::size_t)kQueueCapacity);
    queueFill = 0;

    VoiceManager& manager = engine.getVoiceManager();
    manager.setLayerRange(kCoreLayer0, kFullRangeLow, kFullRangeHigh, VoiceManager::kAnyChannel);
    for (int layer = 1; layer < VoiceManager::kLayerCount; ++layer)
        manager.setLayerRange(layer, kUnusedLayerNote, kUnusedLayerNote, VoiceManager::kAnyChannel);
    voiceCount.store(1, std::memory_order_relaxed);
    unison.store(0, std::memory_order_relaxed);
    assignmentPending.store(false, std::memory_order_relaxed);
    manager.addVoice(kCoreLayer0, 0);

    controller->setupVoices(EngineController::kAllVoices);
    // Nothing renders yet, so the set-up's routes can be made here rather than at the first block.
    for (int v = 0; v < kMaxVoiceCount; ++v)
        engine.getVoice(v).applyPendingRoutes();

    for (int v = 0; v < kMaxVoiceCount; ++v)
    {
        SynthVoice& voice = engine.getVoice(v);
        amp0Out[(std::size_t)v] = voice.acquireSource(VoiceSource::kAmp0);
        amp1Out[(std::size_t)v] = voice.acquireSource(VoiceSource::kAmp1);
        panOut1[(std::size_t)v] = voice.acquireSource(VoiceSource::kPanRight);
        panOut2[(std::size_t)v] = voice.acquireSource(VoiceSource::kPanLeft);
    }

    // Silent until the volume parameter arrives. The coefficient stays as computed here.
    masterGainTarget.store(0.0f, std::memory_order_relaxed);
    masterGain = 0.0f;
    masterCoefficient = 1.0f - std::exp(-kMasterSmoothingPerMs / engine.getPool().rates().samplesPerMs);

    const float rate = engine.getPool().rates().sampleRate;
    chorusReady = chorus.init(rate) == 0;
    chorusOn.store(0, std::memory_order_relaxed);
    if (!chorusReady)
        return 1;
    delayReady = delayLeft.init(rate) == 0 && delayRight.init(rate) == 0;
    delayOn.store(0, std::memory_order_relaxed);
    return delayReady ? 0 : 1;
}

void SynthCore::release()
{
    engine.shutdown();
    queueLeft.reset();
    queueRight.reset();
    queueFill = 0;
    chorusReady = false;
    delayReady = false;
    chorus.release();
    delayLeft.release();
    delayRight.release();
}

void SynthCore::reset()
{
    resetPending.store(true, std::memory_order_release);
}

void SynthCore::silenceVoices()
{
    engine.allNotesOff();
    silencePending.store(true, std::memory_order_release);
}

void SynthCore::setSampleRate(float rate)
{
    engine.setSampleRate(rate);
}

void SynthCore::allNotesOff()
{
    engine.allNotesOff();
}

void SynthCore::setVoiceCount(int n)
{
    voiceCount.store(std::min(n, kMaxVoiceCount), std::memory_order_relaxed);
    requestVoiceAssignment();
}

void SynthCore::setUnison(int on)
{
    unison.store(on, std::memory_order_relaxed);
    requestVoiceAssignment();
}

void SynthCore::setPlayMode(int mode)
{
    playMode.store(mode, std::memory_order_relaxed);
    requestVoiceAssignment();
}

void SynthCore::requestVoiceAssignment()
{
    // The layout is rebuilt at the next block, but the release belongs here: notes played between the
    // change and that block are meant for the new layout. Flagged first, so the rebuild is never carried
    // out after the release it depends on.
    assignmentPending.store(true, std::memory_order_release);
    engine.allNotesOff();
}

void SynthCore::setDelayOn(int on)
{
    delayOn.store(on, std::memory_order_relaxed);
    delayClearPending.store(true, std::memory_order_release);
}

void SynthCore::applyVoiceAssignment()
{
    // The layout follows from voice count, unison and play mode together, whichever of them changed:
    // unison (or a single block) stacks the blocks in a mono mode, lowest-note priority for the
    // polyphonic play modes; without unison a mono play mode keeps one block.
    const int count = voiceCount.load(std::memory_order_relaxed);
    const int stacked = unison.load(std::memory_order_relaxed) != 0 || count == 1;
    const int mode = playMode.load(std::memory_order_relaxed);
    const bool polyphonicMode = mode == kPlayModeRoundRobin || mode == kPlayModeFirstFree;

    VoiceManager& manager = engine.getVoiceManager();
    manager.getLayer(kCoreLayer0).setMode(stacked && polyphonicMode ? VoiceAllocator::kModeUnisonLow : mode);
    const int blocks = !stacked && !polyphonicMode ? 1 : count;
    for (int b = 0; b < kMaxVoiceCount; ++b)
        manager.removeVoice(kCoreLayer0, b);
    for (int b = 0; b < kMaxVoiceCount; ++b)
    {
        if (b < blocks)
            manager.addVoice(kCoreLayer0, b);
        else
            manager.setGate(b, 0);
    }
}

void SynthCore::applyReset()
{
    for (int v = 0; v < kMaxVoiceCount; ++v)
        engine.getVoice(v).reset();
    // A new sound starts with empty effects: an echo of the old one would follow it.
    if (delayReady)
    {
        delayLeft.clear();
        delayRight.clear();
    }
    if (chorusReady)
        chorus.clear();
    std::fill(queueLeft.get(), queueLeft.get() + queueCapacity, 0.0f);
    std::fill(queueRight.get(), queueRight.get() + queueCapacity, 0.0f);
}

void SynthCore::applyPendingRequests()
{
    if (assignmentPending.exchange(false, std::memory_order_acquire))
        applyVoiceAssignment();
    if (delayClearPending.exchange(false, std::memory_order_acquire) && delayReady)
    {
        delayLeft.clear();
        delayRight.clear();
    }
}

template <bool accumulate> int SynthCore::pull(float* left, float* right, int* count, int* more)
{
    juce::ScopedNoDenormals noDenormals;
    if (queueLeft == nullptr || queueRight == nullptr)
    {
        *count = 0;
        *more = 0;
        return 0;
    }
    if (resetPending.exchange(false, std::memory_order_acquire))
        applyReset();
    if (silencePending.exchange(false, std::memory_order_acquire))
        for (int v = 0; v < kMaxVoiceCount; ++v)
            engine.getVoice(v).silence();

    const int wanted = std::max(*count, 0);
    if (queueFill < wanted && queueFill + kBlockFrames <= queueCapacity)
    {
        renderBlock(queueLeft.get() + queueFill, queueRight.get() + queueFill);
        queueFill += kBlockFrames;
    }

    const int n = std::min(queueFill, wanted);
    *count = n;
    if (n > 0)
    {
        float* ql = queueLeft.get();
        float* qr = queueRight.get();
        for (int i = 0; i < n; ++i)
        {
            if constexpr (accumulate)
            {
                left[i] += ql[i];
                right[i] += qr[i];
            }
            else
            {
                left[i] = ql[i];
                right[i] = qr[i];
            }
        }
        std::copy(ql + n, ql + queueFill, ql);
        std::copy(qr + n, qr + queueFill, qr);
        queueFill -= n;
    }
    *more = queueFill > 0 ? 1 : 0;
    return 0;
}

int SynthCore::pullReplacing(float* left, float* right, int* count, int* more)
{
    return pull<false>(left, right, count, more);
}

int SynthCore::pullAccumulating(float* left, float* right, int* count, int* more)
{
    return pull<true>(left, right, count, more);
}

void SynthCore::renderBlock(float* left, float* right)
{
    // Settings made on other threads since the last block arrive here, whole and in order.
    controller->applyPendingEdits();
    applyPendingRequests();

    engine.prepareBlock();
    engine.renderVoices();

    std::fill(left, left + kBlockFrames, 0.0f);
    std::fill(right, right + kBlockFrames, 0.0f);
    sumVoices(left, right);

    if (chorusReady && chorusOn.load(std::memory_order_relaxed) != 0)
        chorus.process(left, right, left, right, kBlockFrames);
    if (delayReady && delayOn.load(std::memory_order_relaxed) != 0)
    {
        delayLeft.process(left, left, kBlockFrames);
        delayRight.process(right, right, kBlockFrames);
    }
    if (testToneOn.load(std::memory_order_relaxed) == 1)
        addTestTone(left, right);
    applyMasterGain(left, right);

    float peak = 0.0f;
    for (int i = 0; i < kBlockFrames; ++i)
        peak = std::max({ peak, std::fabs(left[i]), std::fabs(right[i]) });
    lastBlockPeak = peak;
}

void SynthCore::sumVoices(float* left, float* right) const
{
    for (int v = 0; v < kMaxVoiceCount; ++v)
    {
        if (!engine.getVoice(v).isActive())
            continue;
        const float* centre =
            amp0Out[(std::size_t)v] != nullptr ? amp0Out[(std::size_t)v]->samples() : nullptr;
        const float* toRight =
            panOut1[(std::size_t)v] != nullptr ? panOut1[(std::size_t)v]->samples() : nullptr;
        const float* toLeft =
            panOut2[(std::size_t)v] != nullptr ? panOut2[(std::size_t)v]->samples() : nullptr;
        if (centre == nullptr || toRight == nullptr || toLeft == nullptr)
            continue; // pool exhausted at set-up: this block has nowhere to write
        for (int i = 0; i < kBlockFrames; ++i)
        {
            left[i] += toLeft[i] + centre[i];
            right[i] += centre[i] + toRight[i];
        }
    }
}

void SynthCore::addTestTone(float* left, float* right)
{
    const float* sine = SineTable::data();
    const float length = (float)SineTable::kLength;
    const float step = kTestToneHz * engine.getPool().rates().inverseRate * length;
    for (int i = 0; i < kBlockFrames; ++i)
    {
        testTonePhase += step;
        testTonePhase -= length * std::trunc(testTonePhase / length);
        const int k = (int)testTonePhase;
        const float f = testTonePhase - (float)k;
        const float s = kTestToneLevel * ((1.0f - f) * sine[k] + f * sine[k + 1]);
        left[i] += s;
        right[i] += s;
    }
}

void SynthCore::applyMasterGain(float* left, float* right)
{
    const float target = masterGainTarget.load(std::memory_order_relaxed);
    // Near enough, or where single precision takes no smaller step (the glide would stand just short for
    // good): the last step is far below hearing, and from then on the gain is a plain multiply.
    if (masterGain != target && (std::fabs(target - masterGain) <= kMasterGainTolerance ||
                                 masterGain + (target - masterGain) * masterCoefficient == masterGain))
        masterGain = target;
    if (masterGain != target)
    {
        // Over silence a gain on its way would only dim or swell the start of the next sound, such as
        // the first chord after the volume arrives with a preset: nothing sounds, so it is there at once.
        float peak = 0.0f;
        for (int i = 0; i < kBlockFrames; ++i)
            peak = std::max({ peak, std::fabs(left[i]), std::fabs(right[i]) });
        if (peak < kSilentPeak)
            masterGain = target;
    }
    if (masterGain == target)
    {
        platform::VectorOps::scaledCopy(left, 1, target, left, 1, kBlockFrames);
        platform::VectorOps::scaledCopy(right, 1, target, right, 1, kBlockFrames);
        return;
    }
    for (int i = 0; i < kBlockFrames; ++i)
    {
        masterGain += (target - masterGain) * masterCoefficient;
        left[i] *= masterGain;
        right[i] *= masterGain;
    }
}

void SynthCore::setSleepAllowed(bool allowed)
{
    for (int v = 0; v < kMaxVoiceCount; ++v)
        engine.getVoice(v).setSleepAllowed(allowed);
    chorus.setSleepAllowed(allowed);
    delayLeft.setSleepAllowed(allowed);
    delayRight.setSleepAllowed(allowed);
}

} // namespace vrtx
