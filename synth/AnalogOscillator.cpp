/*
 * Renders one voice's oscillator block by block: saw, pulse, triangle and sine, each to its own
 * output or, apart from the sine, summed into a mix, plus a sync signal that another oscillator
 * can follow. Phases fall from 0.5 towards -0.5 and jump up by about 1; the jumps are rounded off
 * with residuals from step tables, which start several samples before the jump. To foresee a jump,
 * pitch, width and level are played one block after they are read. process decides whether to
 * render; render then runs controls, pitch, jitter, raw waves and corrections in a fixed order.
 * init must come first, since it supplies rates, tables and state.
 */
#include "synth/AnalogOscillator.h"

#include "synth/PitchRatioTable.h"
#include "synth/RateValues.h"
#include "synth/StepTables.h"
#include "synth/VoiceState.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace vrtx
{

namespace
{

constexpr float kDefaultFrequency = 100.0f;
constexpr float kDefaultWidth = 0.1f;
constexpr float kMinWidth = 0.02f;
constexpr float kMaxWidth = 1.0f;
constexpr float kWidthSmoothing = 0.05f;
constexpr float kFrequencySmoothing = 0.3f;
constexpr float kTriangleGainSmoothing = 0.3f;
constexpr float kMinFrequency = 0.1f;
constexpr float kMaxFrequency = 20000.0f;
constexpr float kMaxSemitones = 120.0f;
constexpr float kStartPitch = 0.001f;
constexpr double kRunawayPhase = -10.0;
constexpr double kSyncRestart = 0.55;
constexpr double kTwoPi = 6.28318530718;
// The triangle's integrator rises by this much per hertz and sample of square wave.
constexpr float kIntegrationPerHertz = 0.0001923076924867928f;
constexpr float kTriangleOutputScale = 0.05f;
constexpr float kDefaultDriftRate = 2.0e-6f;
constexpr float kDefaultDriftDepth = 1.0f;
constexpr uint32_t kNoiseSeed = 10000000u;
constexpr uint32_t kNoiseMultiplier = 296314169u;
constexpr uint32_t kNoiseIncrement = 970633518u;
// About -2^-32, so a signed 32-bit number times this lies between -0.5 and 0.5.
constexpr double kNoiseScale = -2.3283064365386963e-10;

/** Step-table choice by sample rate: the sawtooth's table for kinds 11 and 15, for kind 13, the edges'
    table, and whether kinds 12 and 14 follow the change. */
struct StepTableChoice
{
    float maxSampleRate;
    // Table points per output sample. Taps of one step are read this far apart, and the points in
    // between place a step at a fraction of a sample.
    int oversampling;
    int tableLength;
    const float* sawTable;
    const float* sawTableKind13;
    const float* edgeTable;
    bool kinds12And14Follow;
};

// Rows must rise in maxSampleRate, because the search stops at the first row whose limit is not
// below the rate: 44100 takes the first row, 44101 the second, 96000 the last. The huge last limit
// keeps the search from running out of rows.
const StepTableChoice kStepTableChoices[] = {
    { 44100.0f, 512, StepTables::kLength512, StepTables::A512, StepTables::A512, StepTables::B512, true },
    { 48000.0f, 1024, StepTables::kLength1024, StepTables::B1024, StepTables::A1024, StepTables::B1024,
      false },
    { 1.0e30f, 2048, StepTables::kLength2048, StepTables::B2048, StepTables::A2048, StepTables::B2048,
      false },
};

/** Kind 15 sets the mix levels from the set of waveforms that are on (index saw x 4 + pulse x 2 +
    triangle); kKeepLevel leaves a level as it was. */
constexpr float kKeepLevel = -1.0f;
struct MixLevels
{
    float saw;
    float pulse;
    float triangle;
};
// Saw and triangle without pulse give index 4 + 1 = 5: the saw level becomes 0.28, the triangle
// level 10, and the pulse level stays as it was.
constexpr MixLevels kMixLevelsByWaveforms[8] = {
    { 0.28f, 0.14f, 10.0f },      // none
    { 1.0f, 1.0f, 10.0f },        // triangle
    { 1.0f, 1.0f, 10.0f },        // pulse
    { kKeepLevel, 0.2f, 10.0f },  // pulse, triangle
    { 1.0f, 1.0f, 10.0f },        // saw
    { 0.28f, kKeepLevel, 10.0f }, // saw, triangle
    { 1.0f, 0.31f, kKeepLevel },  // saw, pulse
    { 0.28f, 0.14f, 10.0f },      // all three
};

/** Step-height variation per cycle by the block's first frequency: height = 1 + a x chaos (saw and
    triangle wraps), 1 + b x chaos (pulse and square edges). Low notes vary most, high notes not at all. */
struct JitterBand
{
    float minFrequency;
    double a;
    double b;
};
// Sorted by falling minFrequency; the first band at or below the frequency wins and the last one
// catches the rest. At 100 Hz the 65 Hz band applies, so a chaos value of 0.5 gives heights of 1 -
// 0.0025 = 0.9975 and 1 - 0.015 = 0.985.
constexpr JitterBand kJitterBands[] = {
    { 1500.0f, 0.0, 0.0 },    { 1000.0f, -0.0007, -0.001 }, { 130.0f, -0.001, -0.005 },
    { 65.0f, -0.005, -0.03 }, { 32.0f, -0.005, -0.02 },     { -1.0e30f, -0.01, -0.05 },
};

void clearBlock(float* block)
{
    std::fill(block, block + kModBufferFrames, 0.0f);
}

} // namespace

AnalogOscillator::AnalogOscillator()
{
    for (int i = 0; i < kOutputCount; ++i)
        outputAt(i).descriptor.max = 1.0f;
}

// An unknown number falls through to the unipolar output, which is why userCount, acquireOutput
// and releaseOutput check the range before they call this.
CountedOutput& AnalogOscillator::outputAt(int output)
{
    switch (output)
    {
    case kSawOutput:
        return sawOut;
    case kPulseOutput:
        return pulseOut;
    case kTriangleOutput:
        return triangleOut;
    case kSineOutput:
        return sineOut;
    case kMixOutput:
        return mixOut;
    case kSyncOutput:
        return syncOut;
    default:
        return unipolarOut;
    }
}

const SignalDescriptor& AnalogOscillator::outputDescriptor(int output) const
{
    // The cast lets const readers share the switch in outputAt, which picks a member and changes
    // nothing.
    return const_cast<AnalogOscillator*>(this)->outputAt(output).descriptor;
}

int AnalogOscillator::userCount(int output) const
{
    if (output < 0 || output >= kOutputCount)
        return 0;
    return const_cast<AnalogOscillator*>(this)->outputAt(output).userCount();
}

// Puts the oscillator into its starting state. The order matters: the rates are read before the DC
// filter and the tables are derived from them, and the chaos seed, spread and turn are set before
// startPhase uses them.
void AnalogOscillator::init(int voiceNumber_, int oscNumber_, ModBufferPool* pool, double startTurn_)
{
    const RateValues& rates = pool->rates();
    engine = pool;
    voiceNumber = voiceNumber_;
    oscNumber = oscNumber_;
    kind = kKindDefault;
    sampleRate = rates.sampleRate;
    inverseRate = rates.inverseRate;
    minus16OverRate = -16.0f / sampleRate;
    noiseSeed = kNoiseSeed;
    sawTable = nullptr;
    edgeTable = nullptr;
    ratioTable = PitchRatioTable::data();

    for (int i = 0; i < kOutputCount; ++i)
    {
        CountedOutput& out = outputAt(i);
        out.forget();
        out.descriptor.rate = SignalDescriptor::kAudioRate;
        out.descriptor.mapping = SignalDescriptor::kPlain;
        out.descriptor.min = 0.0f;
        out.descriptor.max = 1.0f;
    }
    sawSteps = {};
    pulseSteps = {};
    squareSteps = {};
    std::fill(std::begin(previousPitch), std::end(previousPitch), 0.0f);
    std::fill(std::begin(pitch), std::end(pitch), 0.0f);
    std::fill(std::begin(scratch), std::end(scratch), 0.0f);

    sawMixLevel = pulseMixLevel = triangleMixLevel = 1.0f;
    mixSign = 1.0f;
    voiceState = VoiceState::kSilent;
    startPending = 1;
    rearm = 0;
    pulseLevel = squareLevel = -0.5f;
    smoothedFrequency = baseFrequency = kDefaultFrequency;
    smoothedWidth = widthTarget = kDefaultWidth;
    detune = 1.0f;
    pitchRoutes.clear();
    levelRoutes.clear();
    widthRoutes.clear();
    syncSource = nullptr;
    totalUsers = 0;
    pulseSwitch = sawSwitch = triangleSwitch = 0;
    sinePhase = 0.0f;

    // Pole of the low-pass that tracks the triangle's DC. At 44100 Hz it is 10^(-160 / 44100),
    // about 0.9917; gain and pole add up to 1, so a constant input passes at its full value and
    // can be subtracted.
    dcPole = float(std::pow(10.0, 10.0 * double(minus16OverRate)));
    dcGain = 1.0f - dcPole;

    // Gives one of 0, 0.25, 0.5 or 0.75 for numbers from zero up: voice 2, oscillator 1 has 7 % 4
    // = 3 and gets 0.75.
    startSpread = float((3 * voiceNumber + oscNumber) % 4) * 0.25f;
    startTurn = startTurn_;
    // The oscillator number seeds both chaos sequences, so differently numbered oscillators vary
    // differently. Number 0 seeds them with 0, a value the recurrence cannot leave by itself; the
    // lower clamps in stepChaosAndDrift and makeJitter get it moving.
    blockChaos = double(0.2f * float(oscNumber));
    jitterChaos = 0.01f * float(oscNumber);
    jitterRate = 0.98f;
    blockChaosRate = double(0.9999f);
    driftState = 0.0f;
    driftDepth = kDefaultDriftDepth;
    driftRate = kDefaultDriftRate;
    active = 0;

    selectStepTables();

    // A fresh oscillator sits just before a wrap; the edge threshold is still 0 here.
    blockValues = BlockValues();
    period = blockValues.period;
    startPhase(blockChaos * 0.5 * startSpread - 0.5);
}

// Sets the three falling phases together and derives the pulse and square states from them, so
// that no false edge follows. The edge threshold in blockValues must be set before the call. With
// a turn of 0.25, 0.475 becomes 0.725 and wraps to -0.275.
void AnalogOscillator::startPhase(double value)
{
    // The chaos spreads the voices by at most a few tenths of a cycle; the turn moves them apart, and a
    // phase past the wrap comes round from the other end.
    value += startTurn;
    if (value > 0.5)
        value -= 1.0;
    phase = trianglePhase = syncPhase = value;
    const bool high = value >= blockValues.edgeThreshold;
    pulseHigh = high ? 1 : 0;
    pulseLevel = high ? 0.5f : -0.5f;
    squareHigh = value >= 0.0 ? 1.0f : 0.0f;
    squareLevel = value >= 0.0 ? 0.5f : -0.5f;
}

// Picks the step tables for the current rate and kind. Kinds that do not follow the rate keep the
// tables they have, and get the row's tables when they have none yet. Everything below the choice
// is derived again, since the sample rate may have changed even if the tables did not.
void AnalogOscillator::selectStepTables()
{
    const StepTableChoice* choice = &kStepTableChoices[0];
    for (const auto& c : kStepTableChoices)
    {
        choice = &c;
        if (sampleRate <= c.maxSampleRate)
            break;
    }

    bool follow = true;
    switch (kind)
    {
    case 11:
    case 15:
        sawTable = choice->sawTable;
        edgeTable = choice->edgeTable;
        break;
    case 13:
        sawTable = choice->sawTableKind13;
        edgeTable = choice->edgeTable;
        break;
    case 12:
    case 14:
        follow = choice->kinds12And14Follow;
        if (follow)
        {
            sawTable = choice->sawTable;
            edgeTable = choice->edgeTable;
        }
        break;
    default:
        follow = false;
        break;
    }

    // Kept tables keep their own geometry, so an index never runs past the table in use.
    if (follow || sawTable == nullptr)
    {
        if (sawTable == nullptr)
        {
            sawTable = choice->sawTable;
            edgeTable = choice->edgeTable;
        }
        oversampling = choice->oversampling;
        tableLength = choice->tableLength;
    }
    inverseOversampling = 1.0f / float(oversampling);
    tableSamples = tableLength / oversampling;
    halfTableSamples = tableSamples / 2;
    halfTableLength = tableLength / 2;
    // Table points per second; divided by a frequency, this gives the length of a cycle in table
    // points.
    tablePointRate = double(oversampling) * double(sampleRate);
}

void AnalogOscillator::setSampleRate()
{
    const RateValues& rates = engine->rates();
    sampleRate = rates.sampleRate;
    inverseRate = rates.inverseRate;
    minus16OverRate = -16.0f / sampleRate;
    selectStepTables();
}

void AnalogOscillator::setKind(int kind_)
{
    kind = kind_;
    if (kind == kKindInverted)
        mixSign = -1.0f;
    setSampleRate();
}

// Only the change from silent to sounding restarts the oscillator, by asking for a silent start
// block. Setting the sounding state again leaves a running note untouched.
void AnalogOscillator::setVoiceState(int state)
{
    if (state == VoiceState::kSounding && voiceState == VoiceState::kSilent)
    {
        width = 0.0f;
        dcState = 0.0f;
        std::fill(std::begin(syncCopy), std::end(syncCopy), 0.0f);
        sinePhase = 0.0f;
        startPending = 1;
        rearm = 0;
        pitchConstant = 0.0f;
    }
    voiceState = state;
}

// The argument is the low share of the cycle, while the members hold the high share: 0.3 makes the
// pulse high for 70 percent. Writing the smoothed value as well makes the change take effect
// without a glide.
void AnalogOscillator::setWidth(float value)
{
    smoothedWidth = widthTarget = width = 1.0f - value;
}

void AnalogOscillator::setSync(int on)
{
    syncOn = on;
}

void AnalogOscillator::setWaveformLevels(int saw, int pulse, int triangle)
{
    sawSwitch = saw;
    pulseSwitch = pulse;
    triangleSwitch = triangle;
}

// Takes effect at the next setFrequency, which multiplies it into the base frequency.
void AnalogOscillator::setDetune(float value)
{
    detune = value;
}

// The low-frequency flag does more than label the outputs: renderTriangle reads the triangle's
// rate and, for a single value, switches to its plain parabola.
void AnalogOscillator::setFrequency(float value, int lowFrequency)
{
    baseFrequency = value * detune;
    const int32_t rate = lowFrequency == 1 ? SignalDescriptor::kSingleValue : SignalDescriptor::kAudioRate;
    for (int output : { kSawOutput, kPulseOutput, kTriangleOutput, kSineOutput, kMixOutput, kUnipolarOutput })
        outputAt(output).descriptor.rate = rate;
}

void AnalogOscillator::setDriftAmount(float depth, float rate)
{
    driftRate = rate * 0.125f;
    driftDepth = depth * 0.25f;
}

// Silences the voice and moves the phases to just below the top of the cycle. The threshold is
// refreshed from the smoothed width first, because startPhase uses it to decide whether the pulse
// starts high.
void AnalogOscillator::resetPhase()
{
    voiceState = VoiceState::kSilent;
    startPending = 1;
    blockValues.edgeThreshold = 0.5 - double(smoothedWidth);
    startPhase(0.5 - blockChaos * 0.5 * startSpread);
}

SignalDescriptor* AnalogOscillator::acquireOutput(int output)
{
    if (output == kSyncOutput)
        return acquireSyncOutput();
    if (engine == nullptr || output < 0 || output >= kOutputCount)
        return nullptr;
    // Audio outputs are overwritten whole by the next block; the mix and unipolar sums start from zero.
    const bool clear = output == kMixOutput || output == kUnipolarOutput;
    SignalDescriptor* d = outputAt(output).acquire(*engine, clear);
    ++totalUsers;
    active = 1;
    return d;
}

SignalDescriptor* AnalogOscillator::acquireSyncOutput()
{
    if (engine == nullptr)
        return nullptr;
    SignalDescriptor* d = syncOut.acquire(*engine, true);
    // Zero means "no wrap here", so a follower that reads the block before the first render sees
    // no restart.
    syncOut.fill(0.0f);
    ++totalUsers;
    active = 1;
    return d;
}

void AnalogOscillator::releaseOutput(int output)
{
    if (engine == nullptr || output < 0 || output >= kOutputCount)
        return;
    CountedOutput& out = outputAt(output);
    if (!out.inUse())
        return; // nothing to release: the other outputs' users stay counted
    out.release(*engine);
    // totalUsers counts users over all outputs; when the last one leaves, active drops to 0 and
    // process stops rendering.
    if (--totalUsers <= 0)
    {
        totalUsers = 0;
        active = 0;
    }
}

int AnalogOscillator::attachPitchRoute(const SignalDescriptor* source, int32_t key)
{
    return pitchRoutes.attach(source, key);
}

int AnalogOscillator::attachLevelRoute(const SignalDescriptor* source, int32_t key)
{
    return levelRoutes.attach(source, key);
}

int AnalogOscillator::attachWidthRoute(const SignalDescriptor* source, int32_t key)
{
    return widthRoutes.attach(source, key);
}

void AnalogOscillator::setPitchRouteAmount(int32_t key, float amount, float spare1, float spare2)
{
    pitchRoutes.setFirstAmount(key, amount, PitchRouteExtra{ spare1, spare2 });
}

// Chooses between rendering, getting ready for a new start, and filling the mix with silence. With
// the mix in use the switches select the waveforms and the sine is off; otherwise a waveform runs
// when its own output has users. A used sync output keeps the oscillator running without any
// waveform.
void AnalogOscillator::process()
{
    const bool sounding = voiceState == VoiceState::kSounding;
    const bool mixMode = sounding && mixOut.inUse();
    if (mixMode)
    {
        sawOn = sawSwitch != 0;
        pulseOn = pulseSwitch != 0;
        triangleOn = triangleSwitch != 0;
        sineOn = 0;
    }
    else
    {
        sawOn = sawOut.inUse();
        pulseOn = pulseOut.inUse();
        triangleOn = triangleOut.inUse();
        sineOn = sineOut.inUse();
    }
    const bool producing =
        sounding && (sawOn != 0 || pulseOn != 0 || triangleOn != 0 || sineOn != 0 || syncOut.inUse());

    if (producing && active != 0)
    {
        anyOn = (sawOn != 0 || pulseOn != 0 || triangleOn != 0 || sineOn != 0 || syncOut.inUse()) ? 1 : 0;
        render();
        startPending = 0;
    }
    else if (!producing && rearm == 1)
    {
        // Happens once after sound stops, because rearm is set by the start block and cleared
        // here. It makes the next start begin with a silent block again, even when the voice state
        // did not change, as when the outputs lost their users.
        width = 0.0f;
        dcState = 0.0f;
        sinePhase = 0.0f;
        pitchConstant = 0.0f;
        startPending = 1;
        rearm = 0;
    }
    else if (!producing && mixOut.inUse())
    {
        mixOut.fill(0.0f);
        unipolarOut.fill(0.0f);
    }
}

// Reads the routes for the next block and moves the values read last time into place for this one.
// Pitch offsets add up in semitones, width offsets add up, and level routes multiply.
void AnalogOscillator::mixInputs()
{
    if (kind == kKindInverted)
    {
        const MixLevels& levels =
            kMixLevelsByWaveforms[(sawOn != 0 ? 4 : 0) + (pulseOn != 0 ? 2 : 0) + (triangleOn != 0 ? 1 : 0)];
        if (levels.saw != kKeepLevel)
            sawMixLevel = levels.saw;
        if (levels.pulse != kKeepLevel)
            pulseMixLevel = levels.pulse;
        if (levels.triangle != kKeepLevel)
            triangleMixLevel = levels.triangle;
    }

    // By now pitch holds frequencies in hertz, converted in the previous render. It must be copied
    // before it is cleared and filled with semitone offsets again.
    std::copy(std::begin(pitch), std::end(pitch), std::begin(previousPitch));
    std::fill(std::begin(pitch), std::end(pitch), 0.0f);
    pitchConstant = 1.0f;
    for (const auto& route : pitchRoutes)
    {
        const float* source = route.source != nullptr ? route.source->samples() : nullptr;
        if (source == nullptr)
            continue;
        if (route.source->rate == SignalDescriptor::kAudioRate)
        {
            // One audio-rate route is enough to make the whole block per-sample; 1 means a single
            // frequency serves the block.
            pitchConstant = 0.0f;
            for (int i = 0; i < kFrames; ++i)
                pitch[i] += route.amount * source[i];
        }
        else
        {
            const float value = route.amount * source[0];
            for (int i = 0; i < kFrames; ++i)
                pitch[i] += value;
        }
    }

    widthSum = widthRoutes.sumFirstSamples();

    // The first route sets the product and the others multiply it: 0.5 and 0.8 give 0.4. Without
    // routes the level is 0, and a route without a source makes the product 0.
    previousLevelProduct = levelProduct;
    levelProduct = 0.0f;
    bool first = true;
    for (const auto& route : levelRoutes)
    {
        const float value = route.amount * (route.source != nullptr ? route.source->firstSample() : 0.0f);
        levelProduct = first ? value : levelProduct * value;
        first = false;
    }
}

// The block plays the width as it stood before smoothing, and smoothedWidth becomes the next
// block's width, which is what the look-ahead in correctSaw and correctPulse relies on. Each block
// covers 5 percent of the distance: from 0.1 towards 0.5 the first result is 0.12.
void AnalogOscillator::updateBlockControls()
{
    width = smoothedWidth;
    smoothedWidth += kWidthSmoothing * (widthTarget + widthSum - smoothedWidth);
    if (!(smoothedWidth >= kMinWidth)) // also catches NaN from a broken source
        smoothedWidth = kMinWidth;
    else if (smoothedWidth > kMaxWidth)
        smoothedWidth = kMaxWidth;

    if (startPending == 1)
    {
        // The routed pitch of this block is kept: it is what the first sounding block plays.
        std::fill(std::begin(previousPitch), std::end(previousPitch), 0.0f);
        rearm = 1;
        // Clears what the previous note left behind. This has to follow mixInputs, which has just
        // filled levelProduct; with both products at 0, the first sounding block plays at the mix
        // levels alone.
        sawSteps = {};
        smoothedTriangleGain = 0.0f;
        levelProduct = previousLevelProduct = 0.0f;
        integratorState = 0.4f;
        dcState = 0.0f;
        width = smoothedWidth;
    }
}

// Advances two slow sources of variation once per block: a logistic map that scatters the phase on
// resetPhase, and a drift that detunes the pitch. The clamps keep the map off 0 and 1, where it
// would stick.
void AnalogOscillator::stepChaosAndDrift()
{
    blockChaos = 4.0 * blockChaosRate * blockChaos * (1.0 - blockChaos);
    if (blockChaos < 1e-7)
        blockChaos = 1e-6;
    else if (blockChaos > 0.9999999)
        blockChaos = 0.999999;

    // Unsigned overflow is intended here: it wraps modulo 2^32, which the generator depends on.
    noiseSeed = noiseSeed * kNoiseMultiplier + kNoiseIncrement;
    const double u = double(int32_t(noiseSeed)) * kNoiseScale - 0.5;
    // u runs from -1 to 0, so 1 + 2u is a random target between -1 and 1. The drift moves towards
    // it by driftRate per block, which turns the noise into a slow wander within the same range.
    driftState = float(double(driftState) + double(driftRate) * ((1.0 - double(driftState)) + 2.0 * u));
    driftFactor = 1.0f + 2.0f * driftDepth * driftState;
}

// Turns the summed semitone offsets in pitch into frequencies in hertz, in place. The results are
// played in the next block; in this one they serve the look-ahead.
void AnalogOscillator::convertPitch()
{
    const int count = pitchConstant == 1.0f ? 1 : kFrames;
    const float scale = smoothedFrequency * driftFactor;
    for (int i = 0; i < count; ++i)
    {
        const float x = pitch[i];
        float ratio;
        if (x > kMaxSemitones)
            ratio = ratioTable[PitchRatioTable::kUnisonIndex + 120];
        else if (x >= -kMaxSemitones)
        {
            // An offset of 2.25 mixes entries 2 and 3 above unison at 0.75 and 0.25. For -0.5, m
            // is 0 and the weights are 1.5 and -0.5, extending the line between unison and the
            // semitone above downwards. At exactly 120 entry 121 is read with weight 0, so the
            // table must contain it.
            const int m = int(x); // toward zero; for negative x the fraction is negative too
            const float fraction = x - float(m);
            ratio = ratioTable[m + PitchRatioTable::kUnisonIndex] * (1.0f - fraction) +
                    ratioTable[m + PitchRatioTable::kUnisonIndex + 1] * fraction;
        }
        else
            ratio = ratioTable[0]; // below the range, or not a number
        // The lower limit also keeps computeBlockValues from dividing by zero.
        pitch[i] = std::min(std::max(ratio * scale, kMinFrequency), kMaxFrequency);
    }
    // A block-constant frequency fills the block, so a route that turns per-sample next block never
    // reads unconverted offsets as frequencies.
    if (count == 1)
        std::fill(pitch + 1, pitch + kFrames, pitch[0]);
}

// Fills the step heights for this block and for the samples the look-ahead needs beyond it. Two
// neighbouring samples share a value, so the chaos steps once per pair, which requires an even
// kFrames.
void AnalogOscillator::makeJitter()
{
    // The end of the last block's heights moves to the front. The look-ahead has already used them
    // for predicted steps, and the real steps must have the same heights or the two halves of a
    // step would not match.
    std::copy(jitterA + kFrames, jitterA + kJitterSize, jitterA);
    std::copy(jitterB + kFrames, jitterB + kJitterSize, jitterB);

    const float f0 = previousPitch[0];
    const JitterBand* band = &kJitterBands[0];
    for (const auto& b : kJitterBands)
    {
        band = &b;
        if (f0 >= b.minFrequency)
            break;
    }
    for (int pair = 0; pair < kFrames / 2; ++pair)
    {
        jitterChaos = 4.0f * jitterRate * jitterChaos * (1.0f - jitterChaos);
        if (jitterChaos < 1e-6f)
            jitterChaos = 1e-5f;
        else if (jitterChaos > 0.999999f)
            jitterChaos = 0.99999f;
        const double x = double(jitterChaos);
        jitterFactors[0] = 1.0 + band->a * x;
        jitterFactors[1] = 1.0 + band->b * x;
        const int i = kJitterCarry + 2 * pair;
        jitterA[i] = jitterA[i + 1] = float(jitterFactors[0]);
        jitterB[i] = jitterB[i + 1] = float(jitterFactors[1]);
    }
}

// Uses the level read one block ago, in step with the delayed pitch and width. The pulse's gain
// carries a minus sign, so its high state is normally the negative one.
void AnalogOscillator::updateGains()
{
    const float level = previousLevelProduct;
    sawGain = (level + sawMixLevel) * mixSign;
    pulseGain = -(pulseMixLevel + level);
    triangleGain = level + triangleMixLevel;
}

// Derives phase step, thresholds and table distances from one frequency. At 44100 Hz with 512
// points per sample, 441 Hz and width 0.25 give an increment of 0.01, a wrap threshold of -0.495,
// a period of 51200 points, a high length of 12800 and an edge threshold of 0.5 - 0.25 + 0.005 =
// 0.255.
AnalogOscillator::BlockValues AnalogOscillator::computeBlockValues(float frequency, float highWidth,
                                                                   float edgeWidth) const
{
    BlockValues v;
    const float increment = frequency * inverseRate;
    v.increment = double(increment);
    // Half an increment above -0.5, so the wrap falls on the sample nearest to the true end of the
    // cycle, at most about half a sample early or late.
    v.wrapThreshold = 0.5 * v.increment - 0.5;
    v.period = std::max(1, int(tablePointRate / double(frequency) + 0.5));
    v.highLength = int(double(v.period) * double(highWidth) + 0.5);
    v.inversePeriod = 1.0 / double(v.period);
    v.edgeThreshold = 0.5 - double(v.highLength) * v.inversePeriod + 2.0 * double(edgeWidth) * v.increment;
    return v;
}

// A step's sixteen taps must stay inside the table; indices from an unexpected sync value or from an
// edge found long after its threshold moved are pulled back to the nearest valid one.
int AnalogOscillator::clampIndex(int index) const
{
    const int last = tableLength - 1 - (kTaps - 1) * oversampling;
    return std::min(std::max(index, 0), last);
}

int AnalogOscillator::syncIndex(float syncValue) const
{
    const float last = float(tableLength - 1 - (kTaps - 1) * oversampling);
    return int(std::min(std::max(syncValue, 0.0f), last));
}

// n counts table points since the phase was 0.5, so n - period is the distance from the exact
// wrap. With a period of 51200, a phase of -0.5025 gives 51328 and reads the table 128 points
// further on, a quarter of a sample at 512 points.
int AnalogOscillator::wrapIndex(const BlockValues& values, double position) const
{
    const int n = int(double(values.period) * (0.5 - position) + 0.5);
    return clampIndex(halfTableLength - kLeadTaps * oversampling + (n - values.period));
}

// As wrapIndex, but measured from the falling edge, which lies highLength points after the start
// of the cycle.
int AnalogOscillator::edgeIndex(const BlockValues& values, double position) const
{
    const int n = int(double(values.period) * (0.5 - position) + 0.5);
    return clampIndex(halfTableLength - values.highLength + n - kLeadTaps * oversampling);
}

// For an increment of 0.01 and a master that wrapped a quarter of a sample ago, the phase lands on
// 0.55 - 0.01 - 0.0025 = 0.5375, wherever it was before. The sync value is a table index, so
// master and follower must share the same oversampling and table length.
double AnalogOscillator::syncJump(double position, double stepIncrement, float syncValue) const
{
    // Restart at 0.55, less the part of a sample since the master's wrap, less one increment.
    return (kSyncRestart - position - stepIncrement) +
           (double(halfTableLength - kLeadTaps * oversampling) - double(syncValue)) / double(oversampling) *
               stepIncrement;
}

// Adds the difference between a smooth step and a hard one. The raw wave has not jumped yet during
// the lead taps, so they go in as they are; from the jump on it already contains the full height,
// hence the minus 1.
void AnalogOscillator::addStep(StepBuffer& buffer, int position, const float* table, int index,
                               float height) const
{
    float* out = buffer.values + position;
    const float* taps = table + index;
    for (int k = 0; k < kLeadTaps; ++k)
        out[k] += height * taps[k * oversampling];
    for (int k = kLeadTaps; k < kTaps; ++k)
        out[k] += height * (taps[k * oversampling] - 1.0f);
}

// Adds the part of a step that comes before its jump. The look-ahead uses it for jumps in the next
// block, whose remaining taps lie outside this one.
void AnalogOscillator::addLeadingTaps(StepBuffer& buffer, int position, const float* table, int index,
                                      float height) const
{
    float* out = buffer.values + position;
    const float* taps = table + index;
    for (int k = 0; k < kLeadTaps; ++k)
        out[k] += height * taps[k * oversampling];
}

// Moves the tails that reach past the block to the start of the next one and clears the rest. Call
// it after the corrections have been added to the output.
void AnalogOscillator::shiftSteps(StepBuffer& buffer)
{
    float* v = buffer.values;
    std::copy(v + kNextOffset, v + kNextOffset + kLeadTaps, v + kCurrentOffset);
    std::fill(v, v + kCurrentOffset, 0.0f);
    std::fill(v + kCurrentOffset + kLeadTaps, v + kNextOffset + kLeadTaps, 0.0f);
}

void AnalogOscillator::render()
{
    // 1. Where each waveform writes this block.
    Targets targets;
    targets.mixMode = mixOut.inUse();
    auto targetOf = [this, &targets](CountedOutput& own, int32_t on) -> float*
    {
        // A waveform that is off, or an output without a block, writes to scratch, so the render
        // loops need no null checks.
        if (on == 0)
            return scratch;
        float* block = targets.mixMode ? mixOut.samples() : own.samples();
        return block != nullptr ? block : scratch; // an exhausted pool left the output without a block
    };
    targets.saw = targetOf(sawOut, sawOn);
    targets.pulse = targetOf(pulseOut, pulseOn);
    targets.triangle = targetOf(triangleOut, triangleOn);
    targets.sine = sineOn != 0 && sineOut.samples() != nullptr ? sineOut.samples() : scratch;
    targets.unipolar = unipolarOut.samples() != nullptr ? unipolarOut.samples() : scratch;

    // 2. The master's sync signal as it stood at the end of the previous render.
    const float* syncIn = syncOn != 0 ? syncCopy : scratch;

    // 3.-4.
    stepChaosAndDrift();
    mixInputs();
    updateBlockControls();

    // 5. A start renders one silent block.
    if (startPending == 1)
    {
        for (float* block : { targets.saw, targets.pulse, targets.triangle, targets.sine, targets.unipolar })
            clearBlock(block);
        // A tiny non-zero frequency stands in for the missing previous block; it puts makeJitter
        // in the band for the lowest notes.
        std::fill(std::begin(previousPitch), std::end(previousPitch), kStartPitch);
        syncOut.fill(0.0f);
    }

    // 6.-8.
    smoothedFrequency += kFrequencySmoothing * (baseFrequency - smoothedFrequency);
    convertPitch();
    makeJitter();

    // The return has to come after convertPitch and makeJitter, because the first sounding block
    // plays the pitch and the carried step heights prepared here.
    if (startPending == 1)
        return;

    if (phase < kRunawayPhase)
        phase = 0.5;

    updateGains();
    blockValues = computeBlockValues(previousPitch[0], width, width);
    dispatchSawAndPulse(targets, syncIn);
    period = blockValues.period;
    renderSyncOutput();
    if (sawOn != 0)
        correctSaw(targets);
    if (pulseOn != 0)
        correctPulse(targets);

    // Done after the saw and pulse are finished: they played the old copy, while their look-ahead
    // read the master's block directly. The next render plays these same samples from the copy, so
    // prediction and playback agree.
    if (syncOn != 0)
    {
        const float* source = syncSource != nullptr ? syncSource->samples() : nullptr;
        if (source != nullptr)
            std::copy(source, source + kFrames, syncCopy);
        else
            std::fill(std::begin(syncCopy), std::end(syncCopy), 0.0f);
    }

    if (sineOn != 0)
        renderSine(targets.sine);
    if (triangleOn != 0)
        renderTriangle(targets);
}

// Turns the switches into template arguments, so the sample loop carries no tests for waveforms
// that are off. Sets 0 and 1 still run, since the phase must move on and the unipolar block must
// start from zero for the triangle to add to.
void AnalogOscillator::dispatchSawAndPulse(const Targets& targets, const float* syncIn)
{
    const bool perSample = pitchConstant == 0.0f;
    const bool inMix = targets.mixMode;
    const int set = (sawOn != 0 ? 4 : 0) + (pulseOn != 0 ? 2 : 0) + (perSample ? 1 : 0);
    switch (set)
    {
    case 0:
        renderSawAndPulse<false, false, false, false>(targets, syncIn);
        break;
    case 1:
        renderSawAndPulse<false, false, false, true>(targets, syncIn);
        break;
    case 2:
        renderSawAndPulse<false, true, false, false>(targets, syncIn);
        break;
    case 3:
        renderSawAndPulse<false, true, false, true>(targets, syncIn);
        break;
    case 4:
        renderSawAndPulse<true, false, false, false>(targets, syncIn);
        break;
    case 5:
        renderSawAndPulse<true, false, false, true>(targets, syncIn);
        break;
    // Saw and pulse together are the one case that depends on the mix: both then write to the same
    // block, and the saw's store has to include the pulse.
    case 6:
        if (inMix)
            renderSawAndPulse<true, true, true, false>(targets, syncIn);
        else
            renderSawAndPulse<true, true, false, false>(targets, syncIn);
        break;
    default:
        if (inMix)
            renderSawAndPulse<true, true, true, true>(targets, syncIn);
        else
            renderSawAndPulse<true, true, false, true>(targets, syncIn);
        break;
    }
}

template <bool SawOn, bool PulseOn, bool PulseInMix, bool PerSamplePitch>
void AnalogOscillator::renderSawAndPulse(const Targets& targets, const float* syncIn)
{
    BlockValues v = blockValues;
    float* const sawTarget = targets.saw;
    float* const pulseTarget = targets.pulse;
    float* const unipolar = targets.unipolar;
    const bool sync = syncOn != 0;
    // Half the jump between low and high. A full edge changes the level by pulseGain, the factor
    // correctPulse applies to its steps of height about 1.
    const float halfPulseGain = 0.5f * pulseGain;

    for (int i = 0; i < kFrames; ++i)
    {
        if (PerSamplePitch)
            v = computeBlockValues(previousPitch[i], width, width);
        phase -= v.increment;

        const float s = syncIn[i];
        if (sync && s != 0.0f)
        {
            // A non-zero sync sample marks a wrap of the master and is itself the table index for
            // the step. The saw's step is as high as the phase jump h, so the correction fits a
            // restart from any point of the cycle.
            const double h = syncJump(phase, v.increment, s);
            sawStep = float(h);
            const int index = syncIndex(s);
            if (SawOn)
                addStep(sawSteps, i, sawTable, index, float(h));
            // A pulse that is already high has no edge on a restart, so no step is added.
            if (pulseHigh == 0)
            {
                pulseLevel = halfPulseGain;
                pulseHigh = 1;
                if (PulseOn)
                {
                    if (PerSamplePitch)
                        pulseStep = jitterB[i];
                    addStep(pulseSteps, i, edgeTable, index, pulseStep);
                }
            }
            phase += h;
        }
        else if (phase <= v.wrapThreshold)
        {
            // The phase rises by exactly the height given to addStep; if the two differed, a small
            // hard jump would remain in the saw.
            const float h = jitterA[i];
            sawStep = h;
            pulseStep = jitterB[i];
            const int index = wrapIndex(v, phase);
            if (SawOn)
                addStep(sawSteps, i, sawTable, index, h);
            if (PulseOn)
                addStep(pulseSteps, i, edgeTable, index, pulseStep);
            pulseLevel = PulseOn ? halfPulseGain : 0.5f;
            pulseHigh = 1;
            phase += double(h);
        }
        else if (phase <= v.edgeThreshold && pulseHigh == 1)
        {
            // The flag makes the edge fire once per cycle, since the phase stays below the
            // threshold until the wrap. It is kept up to date with the pulse off too, so that
            // switching it on starts from the right state.
            pulseHigh = 0;
            if (PulseOn)
            {
                pulseLevel = -halfPulseGain;
                pulseStep = jitterB[i];
                addStep(pulseSteps, i, edgeTable, edgeIndex(v, phase), -pulseStep);
            }
        }

        if (PulseOn)
            pulseTarget[i] = pulseLevel;
        // When both go to the mix this overwrites the pulse stored just above, so the pulse level
        // is added in again.
        if (SawOn)
            sawTarget[i] = (PulseInMix ? pulseLevel : 0.0f) + sawGain * float(phase);
        // The unipolar sum shifts both waves so that they touch zero at the start of the cycle:
        // the pulse part is 0 while high and -pulseGain while low, and the saw part runs from 0 to
        // -sawGain.
        float u = 0.0f;
        if (PulseOn)
            u += pulseLevel - halfPulseGain;
        if (SawOn)
            u += sawGain * float(phase - 0.5);
        unipolar[i] = u;
    }
    // With per-sample pitch this keeps the last sample's values, which the sync output and the
    // low-frequency triangle then use for their whole block.
    blockValues = v;
}

// Runs its own phase and writes zero except at a wrap, where it stores the table index of that
// wrap. The index tells a follower both that the master wrapped and how far between two samples it
// happened.
void AnalogOscillator::renderSyncOutput()
{
    float* out = syncOut.samples();
    if (out == nullptr)
        return;
    const BlockValues& v = blockValues;
    for (int i = 0; i < kFrames; ++i)
    {
        syncPhase -= v.increment;
        if (syncPhase <= v.wrapThreshold)
        {
            const int n = int(double(v.period) * (0.5 - syncPhase) + 0.5);
            syncPhase += double(jitterA[i]);
            out[i] = float(halfTableLength - kLeadTaps * oversampling + n - v.period);
        }
        else
            out[i] = 0.0f;
    }
}

// Adds the rounded steps to the raw saw. The last samples of the block also need the lead taps of
// jumps early in the next block, so the phase is run ahead on a copy first. With per-sample pitch
// the prediction uses the next block's first frequency throughout.
void AnalogOscillator::correctSaw(const Targets& targets)
{
    // Predict the next eight samples with the values the next block will use.
    const BlockValues next = computeBlockValues(pitch[0], smoothedWidth, smoothedWidth);
    float saved[kLeadTaps];
    // Tails of real steps that belong to the next block. The prediction writes into the same area,
    // so they are saved and put back below.
    std::copy(sawSteps.values + kNextOffset, sawSteps.values + kNextOffset + kLeadTaps, saved);

    const float* syncNow = syncOn != 0 && syncSource != nullptr ? syncSource->samples() : nullptr;
    double trial = double(float(phase));
    for (int j = 0; j < kLeadTaps; ++j)
    {
        trial -= next.increment;
        const float s = syncNow != nullptr ? syncNow[j] : 0.0f;
        double h = 0.0;
        if (s != 0.0f)
        {
            h = syncJump(trial, next.increment, s);
            addLeadingTaps(sawSteps, kFrames + j, sawTable, syncIndex(s), float(h));
        }
        else if (trial <= next.wrapThreshold)
        {
            h = double(jitterA[kFrames + j]);
            addLeadingTaps(sawSteps, kFrames + j, sawTable, wrapIndex(next, trial), float(h));
        }
        trial += h;
    }

    const float* correction = sawSteps.values + kCurrentOffset;
    for (int n = 0; n < kFrames; ++n)
    {
        const float c = sawGain * correction[n];
        targets.saw[n] += c;
        targets.unipolar[n] += c;
    }
    // Drops the predicted taps that fell into the next block: that block adds its steps in full,
    // and keeping these would count them twice.
    std::copy(saved, saved + kLeadTaps, sawSteps.values + kNextOffset);
    shiftSteps(sawSteps);
}

// The same look-ahead as for the saw, with the high or low state followed as well, on a copy, so
// the real state changes only when the next block is played.
void AnalogOscillator::correctPulse(const Targets& targets)
{
    const BlockValues next = computeBlockValues(pitch[0], smoothedWidth, smoothedWidth);
    float saved[kLeadTaps];
    std::copy(pulseSteps.values + kNextOffset, pulseSteps.values + kNextOffset + kLeadTaps, saved);

    const float* syncNow = syncOn != 0 && syncSource != nullptr ? syncSource->samples() : nullptr;
    double trial = double(float(phase));
    int trialHigh = pulseHigh;
    for (int j = 0; j < kLeadTaps; ++j)
    {
        trial -= next.increment;
        const float s = syncNow != nullptr ? syncNow[j] : 0.0f;
        const float height = jitterB[kFrames + j];
        if (s != 0.0f)
        {
            if (trialHigh == 0)
            {
                addLeadingTaps(pulseSteps, kFrames + j, edgeTable, syncIndex(s), height);
                trialHigh = 1;
            }
            // The phase restarts even if the pulse was already high and got no step.
            trial += syncJump(trial, next.increment, s);
        }
        else if (trial <= next.wrapThreshold)
        {
            addLeadingTaps(pulseSteps, kFrames + j, edgeTable, wrapIndex(next, trial), height);
            trialHigh = 1;
            trial += double(jitterA[kFrames + j]);
        }
        else if (trial <= next.edgeThreshold && trialHigh == 1)
        {
            addLeadingTaps(pulseSteps, kFrames + j, edgeTable, edgeIndex(next, trial), -height);
            trialHigh = 0;
        }
    }

    const float* correction = pulseSteps.values + kCurrentOffset;
    for (int n = 0; n < kFrames; ++n)
    {
        const float c = pulseGain * correction[n];
        targets.pulse[n] += c;
        targets.unipolar[n] += c;
    }
    std::copy(saved, saved + kLeadTaps, pulseSteps.values + kNextOffset);
    shiftSteps(pulseSteps);
}

void AnalogOscillator::renderSine(float* target)
{
    if (pitchConstant == 0.0f)
    {
        double p = double(sinePhase);
        for (int i = 0; i < kFrames; ++i)
        {
            target[i] = std::sin(float(p));
            // The phase is cut to float after each step and brought back within one turn at the
            // end of the block.
            p = double(float(p + kTwoPi * double(inverseRate) * double(previousPitch[i])));
        }
        sinePhase = float(std::fmod(p, kTwoPi));
        return;
    }

    // Block-constant frequency: a two-term recurrence seeded from the phase at the block start.
    const double omega = double(previousPitch[0]) * kTwoPi * double(inverseRate);
    // The recurrence y = 2 cos(omega) y1 - y2 needs the two samples before the block, at one and
    // two steps back. The first output is then exactly the sine of sinePhase, so blocks join up,
    // and no sine is computed inside the loop.
    float y1 = float(std::sin(double(sinePhase) - omega));
    float y2 = float(std::sin(double(sinePhase) - 2.0 * omega));
    const float c = float(2.0 * std::cos(omega));
    for (int i = 0; i < kFrames; ++i)
    {
        const float y = c * y1 - y2;
        target[i] = y;
        y2 = y1;
        y1 = y;
    }
    // Kept within one turn: a phase that grows for the length of a held note loses the precision of
    // its step.
    sinePhase = float(std::fmod(double(sinePhase) + omega * kFrames, kTwoPi));
}

// Builds the triangle by integrating a band-limited square, or as a parabola in the low-frequency
// range. It adds to its target, so it must run after saw and pulse have stored theirs, and it
// clears the block itself where they have not.
void AnalogOscillator::renderTriangle(const Targets& targets)
{
    float* const target = targets.triangle;
    float* const unipolar = targets.unipolar;
    if (sawOn == 0 && pulseOn == 0)
    {
        clearBlock(target);
        clearBlock(unipolar);
    }
    else if (!targets.mixMode)
        clearBlock(target);

    if (triangleOut.descriptor.rate == SignalDescriptor::kSingleValue)
    {
        // Low-frequency range: the parabola of the phase, no band-limiting needed.
        const double wrapAt = blockValues.wrapThreshold;
        for (int i = 0; i < kFrames; ++i)
        {
            trianglePhase -= double(inverseRate * previousPitch[i]);
            if (trianglePhase <= wrapAt)
            {
                squareLevel = 0.5f;
                squareHigh = 1.0f;
                trianglePhase += double(jitterA[i]);
            }
            else if (trianglePhase <= 0.0)
            {
                squareLevel = -0.5f;
                squareHigh = 0.0f;
            }
            // At phase 0.5 or -0.5 this gives 4 x 0.25 - 0.5 = 0.5 and at phase 0 it gives -0.5,
            // so the ends meet and the wrap makes almost no jump.
            const float value = float(4.0 * trianglePhase * trianglePhase - 0.5);
            target[i] += value;
            unipolar[i] += value;
        }
        return;
    }

    // The square runs at half duty on block-constant values even when the pitch moves per sample.
    const BlockValues v = computeBlockValues(previousPitch[0], 0.5f, width);
    updateGains();
    // Starts from 0 on a new note, so the triangle fades in over several blocks: with a gain of 10
    // it reaches 3, 5.1 and 6.57.
    smoothedTriangleGain += kTriangleGainSmoothing * (triangleGain - smoothedTriangleGain);

    for (int i = 0; i < kFrames; ++i)
    {
        trianglePhase -= v.increment;
        if (trianglePhase <= v.wrapThreshold)
        {
            pulseStep = jitterB[i];
            sawStep = jitterA[i];
            addStep(squareSteps, i, edgeTable, wrapIndex(v, trianglePhase), jitterB[i]);
            squareLevel = 0.5f;
            squareHigh = 1.0f;
            trianglePhase += double(jitterA[i]);
        }
        else if (trianglePhase <= v.edgeThreshold && squareHigh != 0.0f)
        {
            squareLevel = -0.5f;
            squareHigh = 0.0f;
            pulseStep = jitterB[i];
            addStep(squareSteps, i, edgeTable, edgeIndex(v, trianglePhase), -jitterB[i]);
        }
        squareBlock[i] = squareLevel;
        // The unipolar sum takes the parabola directly rather than the integrated square.
        unipolar[i] += float(4.0 * trianglePhase * trianglePhase - 0.5);
    }

    // Look-ahead of the square's edges, as for the pulse but without sync.
    const BlockValues next = computeBlockValues(pitch[0], 0.5f, smoothedWidth);
    float saved[kLeadTaps];
    std::copy(squareSteps.values + kNextOffset, squareSteps.values + kNextOffset + kLeadTaps, saved);
    double trial = double(float(trianglePhase));
    float trialHigh = squareHigh;
    for (int j = 0; j < kLeadTaps; ++j)
    {
        trial -= next.increment;
        const float height = jitterB[kFrames + j];
        if (trial <= next.wrapThreshold)
        {
            addLeadingTaps(squareSteps, kFrames + j, edgeTable, wrapIndex(next, trial), height);
            trialHigh = 1.0f;
            trial += double(jitterA[kFrames + j]);
        }
        else if (trial <= next.edgeThreshold && trialHigh != 0.0f)
        {
            addLeadingTaps(squareSteps, kFrames + j, edgeTable, edgeIndex(next, trial), -height);
            trialHigh = 0.0f;
        }
    }
    const float* correction = squareSteps.values + kCurrentOffset;
    for (int n = 0; n < kFrames; ++n)
        squareBlock[n] += correction[n];
    // As in correctSaw, the predicted taps beyond the block are discarded before the buffer moves
    // on.
    std::copy(saved, saved + kLeadTaps, squareSteps.values + kNextOffset);
    shiftSteps(squareSteps);

    // Integrate the square into a triangle and take out its DC.
    const float k = pitch[0] * kIntegrationPerHertz;
    // k grows with the frequency because a higher note has less time to climb. Half a cycle has
    // rate / (2f) samples of 0.5, so the rise is rate x kIntegrationPerHertz / 4, about 2.12 at
    // 44100 Hz whatever the note.
    const float gain = smoothedTriangleGain * kTriangleOutputScale;
    // Locals: the stores into target may alias the members, which would keep them in memory every sample.
    const float inGain = dcGain;
    const float pole = dcPole;
    float integrated = integratorState;
    float dc = dcState;
    for (int i = 0; i < kFrames; ++i)
    {
        integrated += k * squareBlock[i];
        // dc follows the slow average of the integrated wave and is subtracted, so an offset left
        // by uneven step heights or a pitch change dies away instead of staying in the output.
        dc = inGain * integrated + pole * dc;
        target[i] += (integrated - dc) * gain;
    }
    integratorState = integrated;
    dcState = dc;
}

} // namespace vrtx
