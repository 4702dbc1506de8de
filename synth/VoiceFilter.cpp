#include "synth/VoiceFilter.h"

#include "synth/Lanes.h"
#include "synth/PitchRatioTable.h"
#include "synth/RateValues.h"
#include "synth/VoiceState.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace vrtx
{

namespace
{

// Filters live in voices, made and freed on whichever thread builds or drops an engine.
std::atomic<int> liveFilters{ 0 };

constexpr double kTwoPi = 2.0 * M_PI;

constexpr float kMinimumCutoff = 6.0f;
constexpr float kMaximumResonance = 4.5f;
constexpr double kDefaultCutoff = 10000.0;
constexpr double kDefaultResonance = 1.0;
constexpr float kDefaultDriftRate = 2e-6f;
constexpr float kDefaultDriftDepth = 0.1f;
constexpr double kDefaultLogistic = 0.1;

constexpr double kInputRampMs = 40.0;
constexpr double kCutoffSmoothingMs = 0.32; // per block
constexpr float kControlModulationSmoothing = 0.04443697f;
constexpr float kGainSettled = 0.001f;

// Without input the filter only keeps running when it can sing on its own.
constexpr double kSelfOscillationResonance = 3.5;

constexpr double kThermalScale = 40000.0;
constexpr double kHalfThermalScale = 20000.0;
constexpr double kOffsetGain = 2.5;
constexpr double kMinimumLadderResonance = 0.4;
constexpr double kKickResonance = 3.0;
constexpr double kKickScale = 5e-5;
constexpr double kVor5Knee = 1e-5;
constexpr double kVsKnee = 0.6;
constexpr float kVsOutputGain = 1.7f;

constexpr double kLowestCutoff = 10.0;
constexpr double kHighSampleRate = 96000.0;
constexpr double kVor5PerSampleCeiling = 19000.0;
constexpr double kVor5CeilingAt96k = 30000.0;
constexpr double kVsCeilingAt96k = 33000.0;
constexpr double kCeilingShareOfRate = 0.45;

constexpr float kLowestModulation = -120.0f;
constexpr float kHighestModulation = 192.0f;

// A block's ladder coefficients are drawn as straight lines from its first sample to its last when its
// cutoff modulation lies this close to a line (in semitones: a cutoff off by some 6 ppm) and the coefficients
// of its middle sample this close to the line between the ends (relative). Either error lies more than 100 dB
// below the filtered signal; an envelope's attack, a kink between its stages or a clamp at the ceiling fail
// the test and keep the exact coefficients of every sample.
constexpr float kLineTolerance = 1e-4f;
constexpr double kCoefficientLineTolerance = 2e-6;

// Resonance compensation polynomials in the cutoff, lowest order first.
constexpr double kCompensationVor5At96k[5] = { 0.9995, 1.8039e-05, -4.3173e-10, 9.5031e-15, -2.7246e-19 };
constexpr double kCompensationVor5[5] = { 1.0003, 4.1825e-05, -1.9622e-09, 2.0765e-14, -1.2589e-18 };
constexpr double kCompensationVsAt96k[5] = { 1.0201, 1.4763e-05, -1.9982e-10, -3.5894e-15, 1.6574e-20 };
constexpr double kCompensationVs[5] = { 0.99808, 3.931e-05, -3.0724e-09, 1.2845e-13, -4.3912e-18 };

// Half-band low-pass used both to decimate the ladder and to smooth audio-rate cutoff sources.
constexpr double kHalfBand[11] = { 0.111, 0.0, -0.1032, 0.0, 0.3172, 0.5, 0.3172, 0.0, -0.1032, 0.0, 0.111 };
constexpr int kHalfBandNonZeroTaps[] = { 0, 2, 4, 5, 6, 8, 10 };

// Fetched once: the accessor is a call and a guard, and the cutoff reads the table every sample.
const float* const pitchRatios = PitchRatioTable::data();

constexpr double kSvfResonanceCeiling = 3.95;
constexpr double kBandRejectResonanceCeiling = 4.0;
constexpr double kSvfResonanceFloor = 1e-4;

/** exp(z) to fifth order, for a double or four doubles side by side. */
template <typename D> [[gnu::always_inline]] inline D exp5(D z)
{
    return 1.0 + z * (1.0 + z * (0.5 + z * (1.0 / 6.0 + z * (1.0 / 24.0 + z * (1.0 / 120.0)))));
}

/** The same series in single precision, for a float or four floats side by side. */
template <typename F> [[gnu::always_inline]] inline F exp5Single(F z)
{
    return 1.0f + z * (1.0f + z * (0.5f + z * (1.0f / 6.0f + z * (1.0f / 24.0f + z * (1.0f / 120.0f)))));
}

constexpr double kInverseHalfThermalScale = 1.0 / kHalfThermalScale;

// The single-precision tanh loses most of its digits to cancellation near zero, so the sound depends on its
// exact rounding: it keeps the plain Horner form and its division. Only the scaling, done in double and then
// rounded to float, multiplies.
[[gnu::always_inline]] inline double thermalTanhSingle(double v)
{
    const float e = exp5Single(static_cast<float>(v * kInverseHalfThermalScale));
    return static_cast<double>(1.0f - 2.0f / (1.0f + e));
}

[[gnu::always_inline]] inline lanes::Doubles thermalTanhSingle(lanes::Doubles v)
{
    const lanes::Floats e = exp5Single(lanes::toFloats(v * kInverseHalfThermalScale));
    return lanes::toDoubles(1.0f - 2.0f / (1.0f + e));
}

template <int Variant> constexpr double kneeOf()
{
    return Variant == VoiceFilter::vsVariant ? kVsKnee : kVor5Knee;
}

template <int Variant> [[gnu::always_inline]] inline double softClip(double value)
{
    constexpr double knee = kneeOf<Variant>();
    constexpr double slope = (2.0 / 3.0) / (1.0 - knee);
    const double magnitude = std::fabs(value);
    if (magnitude <= knee)
        return value;
    const double a = (magnitude - knee) * slope;
    const double shaped = a < 1.0 ? 1.5 * a - 0.5 * a * a * a : 1.0;
    return std::copysign(knee + (1.0 - knee) * shaped, value);
}

template <int Variant> [[gnu::always_inline]] inline lanes::Doubles softClip(lanes::Doubles value)
{
    constexpr double knee = kneeOf<Variant>();
    constexpr double slope = (2.0 / 3.0) / (1.0 - knee);
    const lanes::Doubles magnitude = lanes::abs(value);
    const lanes::Doubles a = (magnitude - knee) * slope;
    const lanes::Doubles cubic = 1.5 * a - 0.5 * a * a * a;
    const lanes::Doubles shaped = a < 1.0 ? cubic : lanes::broadcast(1.0);
    const lanes::Doubles clipped = lanes::copySign(knee + (1.0 - knee) * shaped, value);
    return magnitude <= knee ? value : clipped;
}

/** A value per lane from plain doubles, built in registers (writing single lanes in memory and reading the
    whole vector back would stall on every sample). */
[[gnu::always_inline]] inline void gather(double& v, const double (&values)[lanes::kCount])
{
    v = values[0];
}

[[gnu::always_inline]] inline void gather(lanes::Doubles& v, const double (&values)[lanes::kCount])
{
    v = lanes::Doubles{ values[0], values[1], values[2], values[3] };
}

[[gnu::always_inline]] inline double laneOf(double v, int)
{
    return v;
}

inline void setLane(double& v, int, double value)
{
    v = value;
}

[[gnu::always_inline]] inline double laneOf(const lanes::Doubles& v, int lane)
{
    return lanes::get(v, lane);
}

inline void setLane(lanes::Doubles& v, int lane, double value)
{
    lanes::set(v, lane, value);
}

/** The lanes of a whose mask is set, the lanes of b elsewhere. */
[[gnu::always_inline]] inline lanes::Doubles choose(lanes::Bits mask, lanes::Doubles a, lanes::Doubles b)
{
    return mask ? a : b;
}

/** fc clamped to [low, ceiling]; a NaN takes the floor, as in the plain code. */
[[gnu::always_inline]] inline lanes::Doubles clampCutoff(lanes::Doubles fc, lanes::Doubles ceiling,
                                                         double low)
{
    return fc > ceiling ? ceiling : (fc >= low ? fc : lanes::broadcast(low));
}

typedef int LaneInts __attribute__((vector_size(lanes::kCount * sizeof(int))));

/** The modulation block of a lane without a filter. */
constexpr float kNoModulation[kModBufferFrames] = {};

/** VoiceFilter::pitchRatio of four modulations side by side, each lane rounding as the plain code does. Lanes
    outside the table take its ends; their index is kept inside it so that no lane reads past them. */
[[gnu::always_inline]] inline lanes::Doubles pitchRatioLanes(lanes::Floats s)
{
    constexpr int unison = PitchRatioTable::kUnisonIndex;
    const LaneInts inside = (s >= kLowestModulation) & (s < kHighestModulation);
    const lanes::Floats safe = inside ? s : lanes::Floats{};
    const LaneInts j = __builtin_convertvector(safe, LaneInts) + unison; // truncated toward zero
    const lanes::Doubles f = (lanes::toDoubles(safe) + unison) - __builtin_convertvector(j, lanes::Doubles);
    const float* table = pitchRatios;
    const lanes::Floats below{ table[j[0]], table[j[1]], table[j[2]], table[j[3]] };
    const lanes::Floats above{ table[j[0] + 1], table[j[1] + 1], table[j[2] + 1], table[j[3] + 1] };
    const lanes::Doubles ratio = (1.0 - f) * lanes::toDoubles(below) + f * lanes::toDoubles(above);
    const lanes::Doubles wide = lanes::toDoubles(s);
    const lanes::Doubles lowest = lanes::broadcast(table[0]);
    const lanes::Doubles highest = lanes::broadcast(table[PitchRatioTable::kSize - 1]);
    return wide >= kLowestModulation ? (wide >= kHighestModulation ? highest : ratio) : lowest;
}

} // namespace

/** A ladder's memory, for one filter (double) or four side by side. The decimator history is a ring of
    eleven written at index, mirrored in the second half so that the newest eleven always lie in one run; the
    filter's own ring is copied in oldest first and copied back. */
template <typename D> struct LadderMemory
{
    static constexpr int historyLength = 11;
    D stage[4] = {};
    D stageCache[4] = {};
    D previousS3 = {};
    D feedback = {};
    D history[2 * historyLength] = {};
    int index = 0;

    [[gnu::always_inline]] void push(D value)
    {
        history[index] = value;
        history[index + historyLength] = value;
        index = index + 1 == historyLength ? 0 : index + 1;
    }

    [[gnu::always_inline]] D decimated() const
    {
        // Newest sample first; the four zero taps are skipped.
        const D* h = history + index + historyLength - 1; // h[-age] is the sample that age steps old
        return kHalfBand[0] * (h[0] + h[-10]) + kHalfBand[2] * (h[-2] + h[-8]) +
               kHalfBand[4] * (h[-4] + h[-6]) + kHalfBand[5] * h[-5];
    }
};

namespace
{

// The thermal series in v itself, its scale folded into the coefficients: 1 + E(v / 20000) term by term.
constexpr double kThermal1 = kInverseHalfThermalScale;
constexpr double kThermal2 = kThermal1 * kThermal1 / 2.0;
constexpr double kThermal3 = kThermal1 * kThermal1 * kThermal1 / 6.0;
constexpr double kThermal4 = kThermal1 * kThermal1 * kThermal1 * kThermal1 / 24.0;
constexpr double kThermal5 = kThermal1 * kThermal1 * kThermal1 * kThermal1 * kThermal1 / 120.0;

/** 1 + E(v / 20000), so that 1 - tanh(v / 40000) = 2 / thermalDenominator(v). The ladder's stages wait on
   each other, so what counts is the chain of dependent operations: the powers of v come first, and every
   other product is ready beside them. */
template <typename D> [[gnu::always_inline]] inline D thermalDenominator(D v)
{
    const D v2 = v * v;
    const D v4 = v2 * v2;
    const D low = 2.0 + v * kThermal1;
    const D mid = kThermal2 + v * kThermal3;
    const D high = kThermal4 + v * kThermal5;
    return (low + v2 * mid) + v4 * high;
}

/** 1 - tanh(v / 40000). */
template <typename D> [[gnu::always_inline]] inline D thermalComplement(D v)
{
    return 2.0 / thermalDenominator(v);
}

/** What a ladder keeps of each stage between samples: its tanh for variant 5, its complement for 4. */
template <int Variant, typename D> [[gnu::always_inline]] inline D stageCacheOf(D v)
{
    if constexpr (Variant == VoiceFilter::vsVariant)
        return thermalTanhSingle(v);
    else
        return thermalComplement(v);
}

/** One input sample through the ladder: two sub-samples, each decimator input pushed. Each stage's tanh
    (or its complement) carries over from the previous sample: the stages have not moved since. */
template <int Variant, typename D>
[[gnu::always_inline]] inline D ladderTick(LadderMemory<D>& m, D u, D t, D gain)
{
    D c0 = m.stageCache[0];
    D c1 = m.stageCache[1];
    D c2 = m.stageCache[2];
    D c3 = m.stageCache[3];
    const D twoT = t + t;
    for (int sub = 0; sub < 2; ++sub)
    {
        const D a = u - gain * m.feedback;
        if constexpr (Variant == VoiceFilter::vsVariant)
        {
            // The single-precision tanh's rounding is part of this variant's sound: the update keeps its
            // form.
            m.stage[0] += t * (thermalTanhSingle(a) - c0);
            c0 = thermalTanhSingle(m.stage[0]);
            m.stage[1] += t * (c0 - c1);
            c1 = thermalTanhSingle(m.stage[1]);
            m.stage[2] += t * (c1 - c2);
            c2 = thermalTanhSingle(m.stage[2]);
            m.stage[3] += t * (c2 - c3);
            c3 = thermalTanhSingle(m.stage[3]);
        }
        else
        {
            // s += t (T(before) - T(s)) with T = 1 - complement. The stage before reaches this one through
            // one division and one subtraction: t times its complement is divided out at once, and the
            // complement itself, kept for the next sub-sample, is a second division beside the chain.
            D d = thermalDenominator(a);
            m.stage[0] = (m.stage[0] + t * c0) - twoT / d;
            d = thermalDenominator(m.stage[0]);
            c0 = 2.0 / d;
            m.stage[1] = (m.stage[1] + t * c1) - twoT / d;
            d = thermalDenominator(m.stage[1]);
            c1 = 2.0 / d;
            m.stage[2] = (m.stage[2] + t * c2) - twoT / d;
            d = thermalDenominator(m.stage[2]);
            c2 = 2.0 / d;
            m.stage[3] = (m.stage[3] + t * c3) - twoT / d;
            c3 = thermalComplement(m.stage[3]);
        }
        m.feedback = softClip<Variant>((m.stage[3] + m.previousS3) * 0.5);
        m.previousS3 = m.stage[3];
        m.push(m.feedback);
    }
    m.stageCache[0] = c0;
    m.stageCache[1] = c1;
    m.stageCache[2] = c2;
    m.stageCache[3] = c3;
    return m.decimated();
}

inline bool sameBits(float a, float b)
{
    uint32_t x;
    uint32_t y;
    std::memcpy(&x, &a, sizeof x);
    std::memcpy(&y, &b, sizeof y);
    return x == y;
}

template <typename D> [[gnu::always_inline]] inline D polynomial(const D (&c)[5], D x)
{
    return c[0] + x * (c[1] + x * (c[2] + x * (c[3] + x * c[4])));
}

} // namespace

VoiceFilter::VoiceFilter()
{
    liveFilters.fetch_add(1, std::memory_order_relaxed);
}

VoiceFilter::~VoiceFilter()
{
    liveFilters.fetch_sub(1, std::memory_order_relaxed);
}

int VoiceFilter::liveFilterCount()
{
    return liveFilters.load(std::memory_order_relaxed);
}

void VoiceFilter::deriveRateValues(float rate)
{
    sampleRate = rate;
    const double samplesPerMs = rate / 1000.0;
    inputRampCoefficient = static_cast<float>(1.0 - std::exp(-1.0 / (kInputRampMs * samplesPerMs)));
    cutoffSmoothingCoefficient = static_cast<float>(1.0 - std::exp(-kCutoffSmoothingMs / samplesPerMs));
    halfPeriod = 0.5 / rate;
    pool->rates().setSampleRate(rate);
}

void VoiceFilter::init(float rate, ModBufferPool& bufferPool)
{
    pool = &bufferPool;
    deriveRateValues(rate);

    cutoff = kDefaultCutoff;
    resonance = kDefaultResonance;
    tune = 1.0f;
    model = lowPassLadder;
    driftRate = kDefaultDriftRate;
    driftDepth = kDefaultDriftDepth;

    logistic = kDefaultLogistic;
    logisticParameter = 1.0;
    drift = 0.0f;

    smoothedCutoff = driftedCutoff = currentCutoff = 0.0;
    ladderResonance = selfOscillation = 0.0;
    normalisedFrequency = frequencyCorrection = resonanceCompensation = 0.0;
    ladderTuning = 0.0f;
    svfB = 0.0f;
    svfF = svfDamping = 0.0;
    std::fill(std::begin(stage), std::end(stage), 0.0);
    previousS3 = feedback = 0.0;
    svfHigh = svfBand = svfLow = svfNotch = 0.0;
    std::fill(std::begin(decimatorHistory), std::end(decimatorHistory), 0.0);
    std::fill(std::begin(cutoffHistory), std::end(cutoffHistory), 0.0);
    decimatorIndex = cutoffHistoryIndex = 0;
    controlModulation = resonanceModulation = 0.0f;
    perSampleSourceSeen = lastControlKind = false;

    cutoffInputs.clear();
    resonanceInputs.clear();
    audioInputs.clear();

    voiceState = VoiceState::kSilent;
    if (output.inUse())
        output.fill(0.0f);
    // The engine re-links its whole pool around this, so the old block is not given back.
    output.forget();
    pendingClear = false;
}

void VoiceFilter::setSampleRate(float rate)
{
    deriveRateValues(rate);
}

void VoiceFilter::setCutoff(float hz)
{
    cutoff = hz > kMinimumCutoff ? hz : kMinimumCutoff;
}

void VoiceFilter::setResonance(float value)
{
    resonance = value < kMaximumResonance ? value : kMaximumResonance;
}

void VoiceFilter::setVoiceState(int32_t state)
{
    if (state == VoiceState::kSounding && voiceState == VoiceState::kSilent)
    {
        smoothedCutoff = tune * cutoff;
        for (int i = 0; i < audioListSlots; ++i)
            audioInputs[i].extra.current = audioInputs[i].amount;
    }
    voiceState = state;
}

int VoiceFilter::attachInput(int list, const SignalDescriptor* source, int32_t key)
{
    switch (list)
    {
    case cutoffList:
        return cutoffInputs.attach(source, key);
    case resonanceList:
        return resonanceInputs.attach(source, key);
    case audioList:
        return audioInputs.attach(source, key);
    default:
        return 0;
    }
}

void VoiceFilter::setRouteAmount(int32_t key, float amount, int list)
{
    switch (list)
    {
    case cutoffList:
        cutoffInputs.setAmount(key, amount);
        break;
    case resonanceList:
        resonanceInputs.setAmount(key, amount);
        break;
    case audioList:
        audioInputs.setAmount(key, amount); // the target; the current gain ramps towards it
        break;
    default:
        break;
    }
}

void VoiceFilter::detachInput(int list, int32_t key)
{
    switch (list)
    {
    case cutoffList:
        cutoffInputs.detach(key);
        break;
    case resonanceList:
        resonanceInputs.detach(key);
        break;
    case audioList:
        audioInputs.detach(key);
        break;
    default:
        break;
    }
}

SignalDescriptor* VoiceFilter::acquireOutput()
{
    if (pool == nullptr)
        return nullptr;
    pendingClear = true;
    return output.acquire(*pool);
}

void VoiceFilter::releaseOutput()
{
    if (pool != nullptr)
        output.release(*pool);
}

double VoiceFilter::pitchRatio(float semitones)
{
    const float* table = pitchRatios;
    constexpr int unison = PitchRatioTable::kUnisonIndex;
    if (!(semitones >= kLowestModulation))
        return table[0];
    if (semitones >= kHighestModulation)
        return table[PitchRatioTable::kSize - 1];
    const int j = static_cast<int>(semitones) + unison; // truncated toward zero
    const double f = (static_cast<double>(semitones) + unison) - j;
    // Negative non-integer offsets give a negative f: the pair above is extended downwards.
    return (1.0 - f) * table[j] + f * table[j + 1];
}

void VoiceFilter::advanceDrift()
{
    logistic = 4.0 * logisticParameter * logistic * (1.0 - logistic);
    if (logistic == 0.0)
        logistic = 1e-6;
    else if (logistic == 1.0)
        logistic = 0.999999;
    drift += driftRate * ((1.0f - 2.0f * static_cast<float>(logistic)) - drift);
    driftedCutoff = (1.0 + driftDepth * drift) * smoothedCutoff;
}

void VoiceFilter::process(float* scratch)
{
    VoiceFilter* self = this;
    if (prepareBlock(scratch))
        runLadders(&self, 1);
}

bool VoiceFilter::prepareBlock(float* scratch)
{
    if (!output.inUse())
    {
        pendingClear = false;
        return false;
    }
    float* out = output.samples();
    if (out == nullptr || voiceState != VoiceState::kSounding)
        return false;
    if (audioInputs.empty() && resonance <= kSelfOscillationResonance)
    {
        output.fill(0.0f);
        return false;
    }

    smoothedCutoff += (tune * cutoff - smoothedCutoff) * cutoffSmoothingCoefficient;
    advanceDrift();

    float* input = scratch;
    float* modulation = scratch + kModBufferFrames;
    mixCutoffModulation(modulation);
    resonanceModulation = resonanceInputs.sumFirstSamples();
    mixInputs(input);

    switch (model)
    {
    case lowPassLadder:
        prepareLadderResonance();
        ladderOutput = out;
        ladderInput = input;
        ladderModulation = modulation;
        return variant == vor5Variant || variant == vsVariant;
    case highPass:
    case bandPass:
    case bandReject:
        processStateVariable(out, input, modulation);
        return false;
    default:
        return false;
    }
}

void VoiceFilter::mixCutoffModulation(float* block)
{
    float single = 0.0f;
    bool written = false;
    for (const auto& entry : cutoffInputs)
    {
        const SignalDescriptor* source = entry.source;
        if (source == nullptr || source->buffer == nullptr)
            continue;
        // The key pitch arrives offset by half a semitone, whatever its rate.
        const float offset = source->mapping == SignalDescriptor::kKeyPitch ? 0.5f : 0.0f;
        const float* samples = source->buffer->samples;
        if (source->rate == SignalDescriptor::kSingleValue)
        {
            single += entry.amount * (samples[0] + offset);
            lastControlKind = true;
            continue;
        }
        if (source->rate == SignalDescriptor::kBlockRate)
        {
            perSampleSourceSeen = true;
            for (int n = 0; n < kModBufferFrames; ++n)
            {
                const float v = entry.amount * (samples[n] + offset);
                block[n] = written ? block[n] + v : v;
            }
            written = true;
            continue;
        }
        // Audio-rate sources share one smoothing history, in list order.
        // The ring is laid out in one line, oldest first, with the block after it, so no tap has to wrap.
        lastControlKind = false;
        constexpr int kept = historyLength - 1;
        double line[kept + kModBufferFrames];
        for (int k = 0; k < kept; ++k)
            line[k] = cutoffHistory[(cutoffHistoryIndex + 1 + k) % historyLength];
        for (int n = 0; n < kModBufferFrames; ++n)
        {
            line[kept + n] = samples[n] + offset;
            const double* newest = line + kept + n;
            // The zero taps add nothing to a finite sum; the others keep their order.
            double y = 0.0;
            for (const int tap : kHalfBandNonZeroTaps)
                y += kHalfBand[tap] * newest[-tap];
            const float v = entry.amount * static_cast<float>(y);
            block[n] = written ? block[n] + v : v;
        }
        for (int k = 0; k < historyLength; ++k)
            cutoffHistory[k] = line[kModBufferFrames - 1 + k];
        cutoffHistoryIndex = 0;
        written = true;
    }

    int n = 0;
    while (n < kModBufferFrames)
    {
        const float previous = controlModulation;
        controlModulation += kControlModulationSmoothing * (single - controlModulation);
        block[n] = written ? block[n] + controlModulation : controlModulation;
        ++n;
        // Once a step no longer moves the value, no later step in this block does.
        if (sameBits(controlModulation, previous))
            break;
    }
    for (; n < kModBufferFrames; ++n)
        block[n] = written ? block[n] + controlModulation : controlModulation;
}

void VoiceFilter::mixInputs(float* block)
{
    std::fill(block, block + kModBufferFrames, 0.0f);
    for (int i = 0; i < audioInputs.count(); ++i)
    {
        auto& entry = audioInputs[i];
        if (entry.source == nullptr || entry.source->buffer == nullptr)
            continue;
        const float* samples = entry.source->buffer->samples;
        float current = entry.extra.current;
        const float target = entry.amount;
        if (std::fabs(target - current) > kGainSettled)
        {
            for (int n = 0; n < kModBufferFrames; ++n)
            {
                current += inputRampCoefficient * (target - current);
                block[n] += samples[n] * current;
            }
        }
        else
        {
            for (int n = 0; n < kModBufferFrames; ++n)
                block[n] += samples[n] * target;
            current = target;
        }
        entry.extra.current = current;
    }
}

void VoiceFilter::prepareLadderResonance()
{
    ladderResonance = std::max(resonance + 4.0 * resonanceModulation, kMinimumLadderResonance);
    if (ladderResonance >= kKickResonance)
    {
        const double r2 = ladderResonance * ladderResonance;
        selfOscillation = kKickScale * r2 * r2;
    }
    else
    {
        selfOscillation = 0.0;
    }
}

namespace
{

double ladderCeiling(int variant, double sampleRate, bool perSamplePath)
{
    const bool highRate = sampleRate == kHighSampleRate;
    if (variant == VoiceFilter::vsVariant)
        return highRate ? kVsCeilingAt96k : kCeilingShareOfRate * sampleRate;
    if (highRate)
        return kVor5CeilingAt96k;
    return perSamplePath ? kVor5PerSampleCeiling : kCeilingShareOfRate * sampleRate;
}

const double (&compensationOf(int variant, double sampleRate))[5]
{
    const bool highRate = sampleRate == kHighSampleRate;
    if (variant == VoiceFilter::vsVariant)
        return highRate ? kCompensationVsAt96k : kCompensationVs;
    return highRate ? kCompensationVor5At96k : kCompensationVor5;
}

} // namespace

// Inlined into the ladder of a filter alone, where it runs on every sample whose modulation moved; side by
// side, the batch computes the same per lane.
[[gnu::always_inline]] inline void VoiceFilter::computeLadderCoefficients(float modulation,
                                                                          bool perSamplePath)
{
    double fc = static_cast<float>(pitchRatio(modulation) * driftedCutoff);
    const double ceiling = ladderCeiling(variant, sampleRate, perSamplePath);
    if (fc > ceiling)
        fc = ceiling;
    else if (!(fc >= kLowestCutoff))
        fc = kLowestCutoff;
    currentCutoff = fc;

    resonanceCompensation = polynomial(compensationOf(variant, sampleRate), fc);

    const double w = fc / sampleRate;
    normalisedFrequency = w;
    frequencyCorrection = 0.9988 + w * (-0.649 + w * (0.4955 + w * 1.873));
    const double z = -kTwoPi * frequencyCorrection * fc * halfPeriod;
    // 40000 (1 - e^z), with e^z - 1 to fifth order.
    ladderTuning = static_cast<float>(-kThermalScale * (exp5(z) - 1.0));
}

template <int Variant, typename D> void VoiceFilter::loadLadder(LadderMemory<D>& m, int lane) const
{
    for (int i = 0; i < 4; ++i)
    {
        setLane(m.stage[i], lane, stage[i]);
        setLane(m.stageCache[i], lane, stageCacheOf<Variant>(stage[i]));
    }
    setLane(m.previousS3, lane, previousS3);
    setLane(m.feedback, lane, feedback);
    for (int k = 0; k < historyLength; ++k)
    {
        const double value = decimatorHistory[(decimatorIndex + k) % historyLength];
        setLane(m.history[k], lane, value);
        setLane(m.history[k + historyLength], lane, value);
    }
}

template <typename D> void VoiceFilter::storeLadder(const LadderMemory<D>& m, int lane)
{
    for (int i = 0; i < 4; ++i)
        stage[i] = laneOf(m.stage[i], lane);
    previousS3 = laneOf(m.previousS3, lane);
    feedback = laneOf(m.feedback, lane);
    for (int k = 0; k < historyLength; ++k)
        decimatorHistory[k] = laneOf(m.history[k], lane);
    decimatorIndex = m.index;
}

/** The pending ladder blocks of up to four filters of one variant, run sample by sample side by side. */
template <int Variant, typename D> class VoiceFilter::LadderBatch
{
public:
    [[gnu::always_inline]] LadderBatch(VoiceFilter* const* batchFilters, int batchCount)
        : filters(batchFilters), count(batchCount)
    {
        if constexpr (kWide)
            sampleRates = lanes::broadcast(1.0); // an empty lane divides by one
        for (int i = 0; i < count; ++i)
        {
            VoiceFilter& f = *filters[i];
            f.loadLadder<Variant>(memory, i);
            // Variant 4 follows the modulation sample by sample unless a block-rate source set a single
            // value last; variant 5 always takes the block's first sample.
            perBlock[i] = Variant == vsVariant || (f.perSampleSourceSeen && f.lastControlKind);
            if (perBlock[i])
            {
                f.computeLadderCoefficients(f.ladderModulation[0], false);
                takeCoefficients(f, i);
            }
            else if constexpr (!kWide)
            {
                lined[i] = planLine(f, i);
            }
            if constexpr (kWide)
                modulations[i] = f.ladderModulation;
            offsets[i] = kOffsetGain * f.selfOscillation;
            if constexpr (kWide)
            {
                setLane(ceilings, i, ladderCeiling(f.variant, f.sampleRate, true));
                const double(&c)[5] = compensationOf(f.variant, f.sampleRate);
                for (int k = 0; k < 5; ++k)
                    setLane(compensation[k], i, c[k]);
                setLane(sampleRates, i, f.sampleRate);
                setLane(halfPeriods, i, f.halfPeriod);
                setLane(driftedCutoffs, i, f.driftedCutoff);
                setLane(resonances, i, f.ladderResonance);
            }
        }
        gatherCoefficients();
        if constexpr (kWide)
        {
            planLinesSideBySide();
            for (int i = 0; i < count; ++i)
            {
                followsSamples[i] = perBlock[i] || lined[i] ? 0 : -1;
                lineMask[i] = lined[i] ? -1 : 0;
            }
            gather(lineTuning, lineTuningStart);
            gather(lineTuningSlope, lineTuningStep);
            gather(lineGain, lineGainStart);
            gather(lineGainSlope, lineGainStep);
        }
    }

    [[gnu::always_inline]] void tick(int n)
    {
        double inputs[lanes::kCount] = {};
        bool changed = false;
        for (int i = 0; i < count; ++i)
        {
            VoiceFilter& f = *filters[i];
            if constexpr (!kWide)
            {
                // The coefficients depend on the block's cutoff and this sample's modulation alone: an
                // unchanged modulation gives the same coefficients.
                const float* modulation = f.ladderModulation;
                if (lined[i])
                {
                    const double at = n;
                    tunings[i] = lineTuningStart[i] + lineTuningStep[i] * at;
                    gains[i] = lineGainStart[i] + lineGainStep[i] * at;
                    changed = true;
                }
                else if (!perBlock[i] && (n == 0 || !sameBits(modulation[n], modulation[n - 1])))
                {
                    f.computeLadderCoefficients(modulation[n], true);
                    takeCoefficients(f, i);
                    changed = true;
                }
            }
            const double x = f.ladderInput[n] + offsets[i];
            inputs[i] = Variant == vsVariant ? static_cast<float>(x) : x;
        }
        if constexpr (kWide)
        {
            // The same test for all lanes at once, on the bits of each lane's modulation.
            const lanes::Floats now{ modulations[0][n], modulations[1][n], modulations[2][n],
                                     modulations[3][n] };
            const LaneInts moved =
                n == 0 ? followsSamples : followsSamples & ((LaneInts)now != (LaneInts)previousModulation);
            previousModulation = now;
            if ((moved[0] | moved[1] | moved[2] | moved[3]) != 0)
                computeMovedCoefficients(now, __builtin_convertvector(moved, lanes::Bits));
            if (anyLine)
            {
                const double at = n;
                t = choose(lineMask, lineTuning + lineTuningSlope * at, t);
                gain = choose(lineMask, lineGain + lineGainSlope * at, gain);
            }
        }
        else if (changed)
        {
            gatherCoefficients();
        }
        D u;
        gather(u, inputs);
        const D y = ladderTick<Variant>(memory, u, t, gain);
        for (int i = 0; i < count; ++i)
        {
            const float sample = static_cast<float>(laneOf(y, i));
            filters[i]->ladderOutput[n] = Variant == vsVariant ? kVsOutputGain * sample : sample;
        }
    }

    [[gnu::always_inline]] void finish()
    {
        for (int i = 0; i < count; ++i)
        {
            VoiceFilter& f = *filters[i];
            f.storeLadder(memory, i);
            if constexpr (kWide)
            {
                // The fields the filter keeps are those of its last sample, computed once here.
                if (!perBlock[i] && !lined[i])
                    f.computeLadderCoefficients(f.ladderModulation[kModBufferFrames - 1], true);
            }
        }
    }

private:
    static constexpr bool kWide = !std::is_same_v<D, double>;

    /** The per-sample coefficients of every lane whose modulation moved, in the order of operations of
        computeLadderCoefficients, each lane rounding as that code does. */
    struct LaneCoefficients
    {
        D fc, comp, w, correction, tuning;
    };

    /** The per-sample coefficients of every lane, in the order of operations of computeLadderCoefficients,
        each lane rounding as that code does. */
    [[gnu::always_inline]] LaneCoefficients coefficientsOf(lanes::Floats semitones) const
    {
        LaneCoefficients c;
        const D ratio = pitchRatioLanes(semitones);
        const D rounded = lanes::toDoubles(lanes::toFloats(ratio * driftedCutoffs));
        c.fc = clampCutoff(rounded, ceilings, kLowestCutoff);
        c.comp = polynomial(compensation, c.fc);
        c.w = c.fc / sampleRates;
        c.correction = 0.9988 + c.w * (-0.649 + c.w * (0.4955 + c.w * 1.873));
        const D z = -kTwoPi * c.correction * c.fc * halfPeriods;
        c.tuning = lanes::toDoubles(lanes::toFloats(-kThermalScale * (exp5(z) - 1.0)));
        return c;
    }

    [[gnu::always_inline]] void computeMovedCoefficients(lanes::Floats semitones, lanes::Bits mask)
    {
        const LaneCoefficients c = coefficientsOf(semitones);
        t = choose(mask, c.tuning, t);
        gain = choose(mask, resonances * c.comp, gain);
    }

    /** Whether a lane's modulation moves through the block along a line (see kLineTolerance). */
    [[gnu::always_inline]] static bool movesAlongLine(const float* m)
    {
        constexpr int last = kModBufferFrames - 1;
        // A still modulation costs one computation already.
        if (sameBits(m[0], m[last]))
            return false;
        const float slope = (m[last] - m[0]) / static_cast<float>(last);
        int off = 0;
        for (int n = 1; n < last; ++n)
            off |= std::fabs(m[n] - (m[0] + slope * static_cast<float>(n))) <= kLineTolerance ? 0 : 1;
        return off == 0;
    }

    /** Sets the line of a lane from its exact coefficients at the first, middle and last samples, when the
        middle lies on the line between the ends; returns whether it did. */
    [[gnu::always_inline]] bool drawLine(int lane, double firstTuning, double firstGain, double middleTuning,
                                         double middleGain, double lastTuning, double lastGain)
    {
        constexpr int last = kModBufferFrames - 1;
        constexpr int middle = kModBufferFrames / 2;
        const double tuningStep = (lastTuning - firstTuning) / last;
        const double gainStep = (lastGain - firstGain) / last;
        const auto onLine = [](double exact, double drawn)
        { return std::fabs(exact - drawn) <= kCoefficientLineTolerance * std::fabs(exact); };
        if (!onLine(middleTuning, firstTuning + tuningStep * middle) ||
            !onLine(middleGain, firstGain + gainStep * middle))
            return false;
        lineTuningStart[lane] = firstTuning;
        lineTuningStep[lane] = tuningStep;
        lineGainStart[lane] = firstGain;
        lineGainStep[lane] = gainStep;
        return true;
    }

    /** planLine for every lane at once: the three exact computations run side by side, and a lined filter
        keeps the fields of its last sample as computeLadderCoefficients would leave them. */
    [[gnu::always_inline]] void planLinesSideBySide()
    {
        constexpr int last = kModBufferFrames - 1;
        constexpr int middle = kModBufferFrames / 2;
        bool candidate[lanes::kCount] = {};
        bool any = false;
        for (int i = 0; i < count; ++i)
        {
            candidate[i] = !perBlock[i] && movesAlongLine(modulations[i]);
            any = any || candidate[i];
        }
        if (!any)
            return;
        const auto at = [this](int n)
        {
            return coefficientsOf(
                lanes::Floats{ modulations[0][n], modulations[1][n], modulations[2][n], modulations[3][n] });
        };
        const LaneCoefficients a = at(0);
        const LaneCoefficients b = at(middle);
        const LaneCoefficients c = at(last);
        const D firstGain = resonances * a.comp;
        const D middleGain = resonances * b.comp;
        const D lastGain = resonances * c.comp;
        for (int i = 0; i < count; ++i)
        {
            if (!candidate[i] || !drawLine(i, laneOf(a.tuning, i), laneOf(firstGain, i), laneOf(b.tuning, i),
                                           laneOf(middleGain, i), laneOf(c.tuning, i), laneOf(lastGain, i)))
                continue;
            lined[i] = true;
            anyLine = true;
            VoiceFilter& f = *filters[i];
            f.currentCutoff = laneOf(c.fc, i);
            f.resonanceCompensation = laneOf(c.comp, i);
            f.normalisedFrequency = laneOf(c.w, i);
            f.frequencyCorrection = laneOf(c.correction, i);
            f.ladderTuning = static_cast<float>(laneOf(c.tuning, i));
        }
    }

    /** Whether the lane's coefficients follow straight lines through the block (see kLineTolerance), and
        if so, the lines. Exact coefficients are computed for the first, middle and last samples only; the
        filter keeps those of the last. */
    bool planLine(VoiceFilter& f, int lane)
    {
        constexpr int last = kModBufferFrames - 1;
        constexpr int middle = kModBufferFrames / 2;
        if (!movesAlongLine(f.ladderModulation))
            return false;
        const auto coefficientsAt = [&f](int n, double& tuning, double& gain)
        {
            f.computeLadderCoefficients(f.ladderModulation[n], true);
            tuning = f.ladderTuning;
            gain = f.ladderResonance * f.resonanceCompensation;
        };
        double firstTuning, firstGain, middleTuning, middleGain, lastTuning, lastGain;
        coefficientsAt(0, firstTuning, firstGain);
        coefficientsAt(middle, middleTuning, middleGain);
        coefficientsAt(last, lastTuning, lastGain);
        const bool drawn =
            drawLine(lane, firstTuning, firstGain, middleTuning, middleGain, lastTuning, lastGain);
        anyLine = anyLine || drawn;
        return drawn;
    }

    [[gnu::always_inline]] void takeCoefficients(const VoiceFilter& f, int lane)
    {
        tunings[lane] = f.ladderTuning;
        gains[lane] = f.ladderResonance * f.resonanceCompensation;
    }

    [[gnu::always_inline]] void gatherCoefficients()
    {
        gather(t, tunings);
        gather(gain, gains);
    }

    VoiceFilter* const* filters;
    int count;
    LadderMemory<D> memory;
    double tunings[lanes::kCount] = {};
    double gains[lanes::kCount] = {};
    double offsets[lanes::kCount] = {};
    D t = {};
    D gain = {};
    bool perBlock[lanes::kCount] = {};
    // Lanes whose coefficients follow lines through the block, and the lines.
    bool lined[lanes::kCount] = {};
    bool anyLine = false;
    double lineTuningStart[lanes::kCount] = {};
    double lineTuningStep[lanes::kCount] = {};
    double lineGainStart[lanes::kCount] = {};
    double lineGainStep[lanes::kCount] = {};
    lanes::Bits lineMask = {};
    D lineTuning = {};
    D lineTuningSlope = {};
    D lineGain = {};
    D lineGainSlope = {};
    // Side by side only: what the per-sample coefficients of each lane are made from.
    // An empty lane reads a silent block and never follows it.
    const float* modulations[lanes::kCount] = { kNoModulation, kNoModulation, kNoModulation, kNoModulation };
    LaneInts followsSamples = {};
    lanes::Floats previousModulation = {};
    D ceilings = {};
    D compensation[5] = {};
    D sampleRates = {};
    D halfPeriods = {};
    D driftedCutoffs = {};
    D resonances = {};
};

template <int Variant, typename D>
[[gnu::always_inline]] inline void VoiceFilter::runLadderSideBySide(VoiceFilter* const* filters, int count)
{
    LadderBatch<Variant, D> batch(filters, count);
    for (int n = 0; n < kModBufferFrames; ++n)
        batch.tick(n);
    batch.finish();
}

// The same batch compiled for AVX2: four doubles to a register and three-operand instructions, about half the
// instructions of the SSE2 code. Without FMA, so every operation still rounds as the plain code does.
#if defined(__x86_64__) || defined(__i386__)
#define IVS_LADDER_AVX2 __attribute__((target("avx2")))
#else
#define IVS_LADDER_AVX2
#endif

template <int Variant>
IVS_LADDER_AVX2 void VoiceFilter::runLadderSideBySideAvx2(VoiceFilter* const* filters, int count)
{
    runLadderSideBySide<Variant, lanes::Doubles>(filters, count);
}

template <int Variant> void VoiceFilter::runLadderSideBySideBaseline(VoiceFilter* const* filters, int count)
{
    runLadderSideBySide<Variant, lanes::Doubles>(filters, count);
}

namespace
{

const bool kHasAvx2 = []
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
#else
    return false;
#endif
}();

} // namespace

void VoiceFilter::runLadders(VoiceFilter* const* filters, int count, LaneCode code)
{
    if (count <= 0)
        return;
    const int variant = filters[0]->variant;
    if (count == 1)
    {
        if (variant == vor5Variant)
            runLadderSideBySide<vor5Variant, double>(filters, 1);
        else if (variant == vsVariant)
            runLadderSideBySide<vsVariant, double>(filters, 1);
        return;
    }
    count = std::min(count, lanes::kCount);
    const bool wide = code == LaneCode::widest && kHasAvx2;
    if (variant == vor5Variant)
    {
        if (wide)
            runLadderSideBySideAvx2<vor5Variant>(filters, count);
        else
            runLadderSideBySideBaseline<vor5Variant>(filters, count);
    }
    else if (variant == vsVariant)
    {
        if (wide)
            runLadderSideBySideAvx2<vsVariant>(filters, count);
        else
            runLadderSideBySideBaseline<vsVariant>(filters, count);
    }
}

void VoiceFilter::computeStateVariableCoefficients(float modulation)
{
    const double ceiling = model == bandReject ? kBandRejectResonanceCeiling : kSvfResonanceCeiling;
    if (resonance > ceiling)
        resonance = ceiling;
    if (resonance <= 0.0)
        resonance = kSvfResonanceFloor;

    double fc = static_cast<float>(pitchRatio(modulation) * driftedCutoff);
    fc = std::max(std::min(fc, kCeilingShareOfRate * sampleRate), kLowestCutoff);
    currentCutoff = fc;

    svfB = static_cast<float>(resonance / 4.0);
    const double share = fc / (2.0 * sampleRate);
    const double omega = share > 0.25 ? M_PI / 4.0 : M_PI * share;
    const double o2 = omega * omega;
    const double w = omega * (1.0 - o2 / 6.0 * (1.0 - o2 / 20.0 * (1.0 - o2 / 42.0)));
    svfF = 2.0 * w;
    const double limit = model == highPass ? 1.0 / w - 1.3 * w : 1.0 / w - w;
    svfDamping = std::min({ 2.0 * (1.0 - std::pow(static_cast<double>(svfB), 0.25)), 2.0, limit });
}

void VoiceFilter::processStateVariable(float* out, const float* input, const float* modulation)
{
    computeStateVariableCoefficients(modulation[0]);
    const double offset = kOffsetGain * selfOscillation;
    for (int n = 0; n < kModBufferFrames; ++n)
    {
        const double v = input[n] + offset;
        double sum = 0.0;
        for (int sub = 0; sub < 2; ++sub)
        {
            svfLow += svfF * svfBand;
            svfNotch = v - svfDamping * svfBand;
            svfHigh = svfNotch - svfLow;
            svfBand += svfF * svfHigh;
            sum += model == highPass ? svfHigh : model == bandPass ? svfBand : svfNotch;
        }
        out[n] = static_cast<float>(0.5 * sum);
    }
}

} // namespace vrtx
