/*
 * Builds one voice block out of oscillators, envelopes, filters, amplifiers, a panner and a vector
 * mixer, and patches them together by numbered sources and destinations. Two tables turn those
 * numbers into a module and one of its outputs or inputs. Route edits are queued by the caller and
 * applied at the start of processSources, which then runs the envelopes and, while they sound, the
 * oscillators, noise and mixer; filters and outputs follow in that order. Module settings bypass
 * the queue and act at once. Tuning keeps its range, coarse and fine parts per oscillator, so a
 * change to one part recomputes the frequency from all of them.
 */
#include "synth/SynthVoice.h"

#include "synth/VoiceState.h"

#include <algorithm>
#include <cmath>

namespace vrtx
{

namespace
{

// ---- Source table --------------------------------------------------------------------------------

enum class SourceKind : uint8_t
{
    // Marks the source numbers that buildSourceTable leaves unfilled; sourceEntry turns them into
    // null.
    none,
    analog,      // module = oscillator, output = its output number
    wave,        // module = oscillator
    filter,      // module = filter
    adsr,        // module = envelope
    fourPoint,   // module = envelope
    amp,         // module = amplifier
    panner,      // output = CPanoramic::Output
    voiceNoise,  // output = noise output
    globalLfo,   // module = engine LFO
    globalNoise, // output = noise output
    control,     // output = ControlSourceProvider::Kind
    mixer
};

// What a source number stands for: the kind picks the module array, module the slot in it and
// output the signal of that module. Kinds with a single module or a single output leave the field
// at 0.
struct SourceEntry
{
    SourceKind kind = SourceKind::none;
    uint8_t module = 0;
    int8_t output = 0;
    bool keepsBuffer = false; // release does nothing
};

constexpr int kSourceCount = 112;
constexpr int kOutputsPerOsc = 6;

// Sources 6k..6k+5 of an oscillator, in this order of its own outputs.
constexpr int8_t kOscOutputOrder[kOutputsPerOsc] = {
    AnalogOscillator::kSineOutput,  AnalogOscillator::kSawOutput, AnalogOscillator::kTriangleOutput,
    AnalogOscillator::kPulseOutput, AnalogOscillator::kMixOutput, AnalogOscillator::kSyncOutput
};

// Fills the table while compiling, so a source number beyond its end stops the build instead of
// writing past the array. Numbers not set here stay at kind none.
constexpr std::array<SourceEntry, kSourceCount> buildSourceTable()
{
    std::array<SourceEntry, kSourceCount> t{};
    for (int j = 0; j < kOutputsPerOsc; ++j)
    {
        t[j] = { SourceKind::analog, 0, kOscOutputOrder[j], false };
        t[VoiceSource::kOscBSine + j] = { SourceKind::analog, 1, kOscOutputOrder[j], false };
    }
    // This output is not part of the six in kOscOutputOrder, so it needs its own entry; among the
    // analog oscillators here, only number 1 gets one.
    t[VoiceSource::kOscBUnipolarMix] = { SourceKind::analog, 1, AnalogOscillator::kUnipolarOutput, false };
    // Further oscillators follow one another in groups of six: number 2 takes offsets 0-5 from
    // kFirstFurtherOsc, and a number 3 would take 6-11.
    for (int osc = 2; osc < SynthVoice::kAnalogOscSlots; ++osc)
        for (int j = 0; j < kOutputsPerOsc; ++j)
            t[VoiceSource::kFirstFurtherOsc + (osc - 2) * kOutputsPerOsc + j] = { SourceKind::analog,
                                                                                  static_cast<uint8_t>(osc),
                                                                                  kOscOutputOrder[j], false };
    for (int w = 0; w < SynthVoice::kWaveOscSlots; ++w)
        t[VoiceSource::kWaveA + w] = { SourceKind::wave, static_cast<uint8_t>(w), 0, false };
    t[VoiceSource::kVor5Filter] = { SourceKind::filter, 0, 0, false };
    t[VoiceSource::kVsFilter] = { SourceKind::filter, 1, 0, false };
    for (int e = 0; e < SynthVoice::kAdsrSlots; ++e)
        t[VoiceSource::kAdsr0 + e] = { SourceKind::adsr, static_cast<uint8_t>(e), 0, false };
    t[VoiceSource::kFourPoint0] = { SourceKind::fourPoint, 0, 0, false };
    t[VoiceSource::kFourPoint1] = { SourceKind::fourPoint, 1, 0, false };
    t[VoiceSource::kAmp0] = { SourceKind::amp, 0, 0, false };
    t[VoiceSource::kAmp1] = { SourceKind::amp, 1, 0, false };
    t[VoiceSource::kPanRight] = { SourceKind::panner, 0, CPanoramic::kOutputRight, false };
    t[VoiceSource::kPanLeft] = { SourceKind::panner, 0, CPanoramic::kOutputLeft, false };
    t[VoiceSource::kVoiceNoise] = { SourceKind::voiceNoise, 0, NoiseSource::kWhiteOutput, false };
    for (int l = 0; l < VoiceEngineLinks::kGlobalLfoCount; ++l)
        t[VoiceSource::kVor5Lfo + l] = { SourceKind::globalLfo, static_cast<uint8_t>(l), Lfo::kMixOutput,
                                         false };
    t[VoiceSource::kGlobalWhiteNoise] = { SourceKind::globalNoise, 0, NoiseSource::kWhiteOutput, false };
    t[VoiceSource::kGlobalPinkNoise] = { SourceKind::globalNoise, 0, NoiseSource::kPinkOutput, false };
    // The control sources from here to the modulation wheel keep their buffers, so releaseSource
    // returns before it reaches the provider for them. Pitch bend does not, and its release is
    // passed on.
    t[VoiceSource::kKeyPitch] = { SourceKind::control, 0, ControlSourceProvider::kKeyPitch, true };
    t[VoiceSource::kGate] = { SourceKind::control, 0, ControlSourceProvider::kGate, true };
    t[VoiceSource::kControlValue2] = { SourceKind::control, 0, ControlSourceProvider::kControlValue2, true };
    t[VoiceSource::kControlValue1] = { SourceKind::control, 0, ControlSourceProvider::kControlValue1, true };
    t[VoiceSource::kModWheel] = { SourceKind::control, 0, ControlSourceProvider::kWheel, true };
    t[VoiceSource::kPitchBend] = { SourceKind::control, 0, ControlSourceProvider::kBend, false };
    t[VoiceSource::kMixer] = { SourceKind::mixer, 0, 0, false };
    return t;
}

constexpr std::array<SourceEntry, kSourceCount> kSources = buildSourceTable();

// Null for a number out of range and for a gap in the table, so a caller needs one check before it
// uses the entry.
const SourceEntry* sourceEntry(int source)
{
    if (source < 0 || source >= kSourceCount || kSources[source].kind == SourceKind::none)
        return nullptr;
    return &kSources[source];
}

// ---- Destination table ---------------------------------------------------------------------------

enum class DestKind : uint8_t
{
    // Marks destination numbers without a row below; destinationEntry turns them into null.
    none,
    analogPitch,     // list 12/11; amount + two extras into the first route
    analogWidth,     // list 10/9; amount x 0.5 into every route
    analogSync,      // single
    analogLevel,     // list 12/11; amount into the first route
    wavePitch,       // list 12/11
    waveSecond,      // list 10/9; amount x 0.5
    filterList,      // input = VoiceFilter::InputList
    adsrGate,        // single
    adsrInput,       // input = envelope input 9-12; no amount
    fourPointGate,   // single
    fourPointGain,   // list 8/7
    ampInput,        // single; input = VoiceAmp::Input; amount is the input level
    ampGain,         // list 12/11; amount + exponential flag
    pannerInput,     // single; amount stored only
    pannerPan,       // list 16/15
    mixerInput,      // single; input = 0-3; amount is the input level
    mixerGate,       // single
    mixerModulation, // input = CMixerVS::Axis
    globalLfo,       // module = engine LFO, input = its list
    globalNoise      // per voice index gain list
};

// What a destination number stands for. The meaning of input depends on the kind: a list of a
// filter or LFO, an amplifier input, a mixer input or axis; the other kinds leave it at 0.
struct DestEntry
{
    DestKind kind = DestKind::none;
    uint8_t module = 0;
    int8_t input = 0;
};

// Pairs a destination number with its entry, so the rows below need not be in numerical order or
// without gaps.
struct DestRow
{
    int number;
    DestEntry entry;
};

constexpr DestRow kDestinationRows[] = {
    { VoiceDestination::kOscAPitch, { DestKind::analogPitch, 0, 0 } },
    { VoiceDestination::kOscAWidth, { DestKind::analogWidth, 0, 0 } },
    { VoiceDestination::kOscASyncSource, { DestKind::analogSync, 0, 0 } },
    { VoiceDestination::kOscALevel, { DestKind::analogLevel, 0, 0 } },
    { VoiceDestination::kOscBPitch, { DestKind::analogPitch, 1, 0 } },
    { VoiceDestination::kOscBWidth, { DestKind::analogWidth, 1, 0 } },
    { VoiceDestination::kOscBSyncSource, { DestKind::analogSync, 1, 0 } },
    { VoiceDestination::kOscBLevel, { DestKind::analogLevel, 1, 0 } },
    { VoiceDestination::kOsc2Pitch, { DestKind::analogPitch, 2, 0 } },
    { VoiceDestination::kOsc2Width, { DestKind::analogWidth, 2, 0 } },
    { VoiceDestination::kWaveAPitch, { DestKind::wavePitch, 0, 0 } },
    { VoiceDestination::kWaveASecond, { DestKind::waveSecond, 0, 0 } },
    { VoiceDestination::kWaveBPitch, { DestKind::wavePitch, 1, 0 } },
    { VoiceDestination::kWaveBSecond, { DestKind::waveSecond, 1, 0 } },
    { VoiceDestination::kWaveCPitch, { DestKind::wavePitch, 2, 0 } },
    { VoiceDestination::kWaveCSecond, { DestKind::waveSecond, 2, 0 } },
    { VoiceDestination::kWaveDPitch, { DestKind::wavePitch, 3, 0 } },
    { VoiceDestination::kWaveDSecond, { DestKind::waveSecond, 3, 0 } },
    { VoiceDestination::kVor5FilterAudio, { DestKind::filterList, 0, VoiceFilter::audioList } },
    { VoiceDestination::kVor5FilterCutoff, { DestKind::filterList, 0, VoiceFilter::cutoffList } },
    { VoiceDestination::kVor5FilterInput1, { DestKind::filterList, 0, VoiceFilter::resonanceList } },
    { VoiceDestination::kVsFilterAudio, { DestKind::filterList, 1, VoiceFilter::audioList } },
    { VoiceDestination::kVsFilterCutoff, { DestKind::filterList, 1, VoiceFilter::cutoffList } },
    { VoiceDestination::kVsFilterInput1, { DestKind::filterList, 1, VoiceFilter::resonanceList } },
    { VoiceDestination::kAdsr0Gate, { DestKind::adsrGate, 0, 0 } },
    { VoiceDestination::kAdsr0Attack, { DestKind::adsrInput, 0, AdsrEnvelope::kAttackInput } },
    { VoiceDestination::kAdsr0Decay, { DestKind::adsrInput, 0, AdsrEnvelope::kDecayInput } },
    { VoiceDestination::kAdsr0Sustain, { DestKind::adsrInput, 0, AdsrEnvelope::kSustainInput } },
    { VoiceDestination::kAdsr0Level, { DestKind::adsrInput, 0, AdsrEnvelope::kLevelInput } },
    { VoiceDestination::kAdsr1Gate, { DestKind::adsrGate, 1, 0 } },
    { VoiceDestination::kAdsr1Attack, { DestKind::adsrInput, 1, AdsrEnvelope::kAttackInput } },
    { VoiceDestination::kAdsr1Decay, { DestKind::adsrInput, 1, AdsrEnvelope::kDecayInput } },
    { VoiceDestination::kAdsr1Sustain, { DestKind::adsrInput, 1, AdsrEnvelope::kSustainInput } },
    { VoiceDestination::kAdsr1Level, { DestKind::adsrInput, 1, AdsrEnvelope::kLevelInput } },
    { VoiceDestination::kFourPoint0Gate, { DestKind::fourPointGate, 0, 0 } },
    { VoiceDestination::kFourPoint0Gain, { DestKind::fourPointGain, 0, 0 } },
    { VoiceDestination::kFourPoint1Gate, { DestKind::fourPointGate, 1, 0 } },
    { VoiceDestination::kFourPoint1Gain, { DestKind::fourPointGain, 1, 0 } },
    { VoiceDestination::kAmp0InputA, { DestKind::ampInput, 0, VoiceAmp::kInputA } },
    { VoiceDestination::kAmp0InputB, { DestKind::ampInput, 0, VoiceAmp::kInputB } },
    { VoiceDestination::kAmp0Gain, { DestKind::ampGain, 0, 0 } },
    { VoiceDestination::kAmp1InputA, { DestKind::ampInput, 1, VoiceAmp::kInputA } },
    { VoiceDestination::kAmp1InputB, { DestKind::ampInput, 1, VoiceAmp::kInputB } },
    { VoiceDestination::kAmp1Gain, { DestKind::ampGain, 1, 0 } },
    { VoiceDestination::kPannerInput, { DestKind::pannerInput, 0, 0 } },
    { VoiceDestination::kPan, { DestKind::pannerPan, 0, 0 } },
    { VoiceDestination::kMixerInputA, { DestKind::mixerInput, 0, 0 } },
    { VoiceDestination::kMixerInputB, { DestKind::mixerInput, 0, 1 } },
    { VoiceDestination::kMixerInputC, { DestKind::mixerInput, 0, 2 } },
    { VoiceDestination::kMixerInputD, { DestKind::mixerInput, 0, 3 } },
    { VoiceDestination::kMixerGate, { DestKind::mixerGate, 0, 0 } },
    { VoiceDestination::kMixerX, { DestKind::mixerModulation, 0, CMixerVS::kAxisX } },
    { VoiceDestination::kMixerY, { DestKind::mixerModulation, 0, CMixerVS::kAxisY } },
    { VoiceDestination::kLfo1Input6, { DestKind::globalLfo, 1, Lfo::kAmplitudeList } },
    { VoiceDestination::kLfo1Input7, { DestKind::globalLfo, 1, Lfo::kRateList } },
    { VoiceDestination::kLfo2Input6, { DestKind::globalLfo, 2, Lfo::kAmplitudeList } },
    { VoiceDestination::kLfo2Input7, { DestKind::globalLfo, 2, Lfo::kRateList } },
    { VoiceDestination::kGlobalNoiseGain, { DestKind::globalNoise, 0, 0 } },
};

// Places each row at its own number. As the result is a compile-time constant, a row numbered
// kCount or above does not build; of two rows with one number the later would win.
constexpr std::array<DestEntry, VoiceDestination::kCount> buildDestinationTable()
{
    std::array<DestEntry, VoiceDestination::kCount> t{};
    for (const DestRow& row : kDestinationRows)
        t[row.number] = row.entry;
    return t;
}

constexpr std::array<DestEntry, VoiceDestination::kCount> kDestinations = buildDestinationTable();

// Null for a number out of range or without a row. The attach, detach and amount calls use it to
// refuse unknown destinations before they pick a module.
const DestEntry* destinationEntry(int destination)
{
    if (destination < 0 || destination >= VoiceDestination::kCount ||
        kDestinations[destination].kind == DestKind::none)
        return nullptr;
    return &kDestinations[destination];
}

// Inputs that hold one source at a time. For these the route records go by destination alone, so a
// new source replaces the old record even when its key differs.
bool isSingleInput(DestKind kind)
{
    switch (kind)
    {
    case DestKind::analogSync:
    case DestKind::adsrGate:
    case DestKind::fourPointGate:
    case DestKind::ampInput:
    case DestKind::pannerInput:
    case DestKind::mixerInput:
    case DestKind::mixerGate:
        return true;
    default:
        return false;
    }
}

// Destinations that lie in the shared LFOs and noise instead of this voice. The global route edits
// check this first, so they cannot reach a module of the voice itself.
bool isGlobal(DestKind kind)
{
    return kind == DestKind::globalLfo || kind == DestKind::globalNoise;
}

// Destinations whose amount goes into the first route with the key only.
bool setsFirstOnly(DestKind kind)
{
    return kind == DestKind::analogPitch || kind == DestKind::analogLevel || kind == DestKind::globalNoise;
}

// ---- Tuning --------------------------------------------------------------------------------------

// Reference multiplier by range 1-5; range 0 is the low-frequency mode, others play as range 3.
constexpr float kRangeFactor[] = { 1.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f };
constexpr int kRangeFactorCount = 6;
constexpr float kLowFrequencySlope = 7.718f;
constexpr float kLowFrequencyOffset = 1.8616f;

// Highest index of the coarse tables, so a knob at 1 lands on the last entry and not one past it.
constexpr int kCoarseSteps = SynthVoice::kCoarseTableSize - 1;
// Entry of the analog table whose factor is 1; the standard voice mode also subtracts it for the
// lower half of the knob.
constexpr int kAnalogCoarseCentre = 24;
constexpr int kWaveCoarseCentre = 36;
// Analog coarse in the standard voice mode: each half of the knob covers 64 steps.
constexpr double kCoarseHalfPoint = 0.503937;
// A little above 127, so in the lower half a knob at k/127 that is stored slightly too small still
// truncates to step k. At the top, (1 - 0.503937) * 127.00009 gives step 63.
constexpr double kCoarseStepScale = 127.00009;

/** Where oscillators A-D start in their waves, as parts of a cycle: found by searching for the spread at
    which the four waves of the factory sounds, and any two of them, sum nearest the power they have on
    average at unrelated phases. Voices turn by the golden ratio so that octaves and unison voices do not
    line up, and each oscillator by its own multiple of it: with one spread in every voice, all the voices
    of the first chord summed their waves alike, up to 3 dB above any later chord on one sound. */
constexpr float kWaveStartCycles[] = { 0.0f, 0.2602f, 0.334f, 0.0245f };
constexpr float kVoiceStartTurn = 0.618034f;

// Start phase in cycles, from 0 up to 1. Voice 0 starts at the table values themselves; voice 1
// with oscillator 1 gives 0.618034 * 2 + 0.2602 = 1.4963, so 0.4963. The osc + 1 makes oscillator
// 0 turn from voice to voice as well.
float waveStartCycle(int voice, int osc)
{
    const float cycle = float(voice) * kVoiceStartTurn * float(osc + 1) + kWaveStartCycles[osc];
    return cycle - std::floor(cycle);
}

/** The analog oscillators turn the same way. Their own start spread kept both oscillators of every voice
    within a few tenths of a cycle of each other, so the first chord after a sound was chosen met them in
    one relation in all four voices: on analog brass it lay up to 4.7 dB below the chords after it. Voice 0
    keeps its start as it was. */
double analogStartTurn(int voice, int osc)
{
    // Voice 0 gives 0 for every oscillator. Voice 2 with number 1 gives 1.236068, so a turn of
    // 0.236068. Number 0 would never turn, which is why init passes slot + 1.
    const double turn = double(voice) * double(kVoiceStartTurn) * double(osc);
    return turn - std::floor(turn);
}

// Used by init before any detune amount is set: a seed of -0.6813 gives a factor of 0.99993187,
// about an eighth of a cent flat.
constexpr double kSeedDetuneScale = 1e-4;
// Detune of the whole voice per unit of amount and seed: seed 0.8318 at amount 1 gives a factor of
// about 1.000208.
constexpr double kDetuneScale = 0.00025;
// Spread of the single oscillators per unit of amount, far wider than the voice's own detune: a
// table value of 0.86 at amount 1 gives 1.0086, about 15 cents.
constexpr double kSpreadScale = 0.01;
constexpr double kFilterDetuneScale = 0.05;
constexpr float kAnalogDriftDepth = 2.0f; // the oscillator takes a quarter
constexpr float kAnalogDriftRate = 2e-5f; // the oscillator takes an eighth
constexpr float kWaveDriftDepth = 2.0f;
constexpr float kWaveDriftRate = 2e-5f;

// Setting NaN to 0 matters because the result is scaled and cast to a table index, and casting NaN
// to an integer is undefined.
float clampVoiceUnit(float x)
{
    if (!(x >= 0.0f)) // also NaN
        return 0.0f;
    return x > 1.0f ? 1.0f : x;
}

template <typename Array> bool inRange(const Array& a, int i)
{
    return i >= 0 && i < static_cast<int>(a.size());
}

/** Hands the arguments to one module's setter; an index outside the array is ignored, as the parameter side
    may name a slot this voice set-up does not have. */
template <typename Array, typename Setter, typename... Args>
void forwardTo(Array& modules, int i, Setter setter, Args... args)
{
    if (inRange(modules, i))
        (modules[static_cast<size_t>(i)].*setter)(args...);
}

} // namespace

// Spread values that setDetune reads from place 9 * voice on, so voices 0-3 start at entries 0, 9,
// 18 and 27 and their oscillators get different sets.
const float SynthVoice::detuneTable[kDetuneTableSize] = {
    -0.6813f, -0.3795f, 0.8318f,  -0.1934f, 0.7095f,  -0.4289f, -0.3046f, 0.1897f,
    0.1934f,  -0.6822f, -0.3028f, 0.5417f,  -0.1509f, 0.3412f,  0.6979f,  -0.3784f,
    0.86f,    0.8537f,  0.5936f,  0.4966f,  0.8998f,  0.8216f,  0.6449f,  -0.818f,
    -0.6602f, -0.342f,  0.5028f,  0.2897f,  0.3412f,  -0.5341f, 0.7271f,  -0.3093f
};

// Factors in semitone steps with entry 24 at 1.0, so entry 12 is 0.5 and entry 36 is 2.0. The
// table is built on the first call and shared by all voices.
const std::array<float, SynthVoice::kCoarseTableSize>& SynthVoice::coarseAnalogTable()
{
    static const std::array<float, kCoarseTableSize> table = []
    {
        std::array<float, kCoarseTableSize> t{};
        for (int i = 0; i < kCoarseTableSize; ++i)
            t[static_cast<size_t>(i)] = static_cast<float>(std::pow(2.0, (i - kAnalogCoarseCentre) / 12.0));
        return t;
    }();
    return table;
}

// As the analog table, but with entry 36 at 1.0: the same index lies an octave lower, and entry 0
// is 0.125.
const std::array<float, SynthVoice::kCoarseTableSize>& SynthVoice::coarseWaveTable()
{
    static const std::array<float, kCoarseTableSize> table = []
    {
        std::array<float, kCoarseTableSize> t{};
        for (int i = 0; i < kCoarseTableSize; ++i)
            t[static_cast<size_t>(i)] = static_cast<float>(std::pow(2.0, (i - kWaveCoarseCentre) / 12.0));
        return t;
    }();
    return table;
}

SynthVoice::SynthVoice(ModBufferPool& bufferPool) : pool(bufferPool)
{
    // Built here so no render or parameter call pays for the first use.
    coarseAnalogTable();
    coarseWaveTable();
}

// Puts the voice back to its starting state: no modules counted, tuning at its defaults, no route
// records and no waiting edits. It also empties the queue that the audio thread reads, so nothing
// may render meanwhile.
void SynthVoice::init(float sampleRate, int blockIndex, float seed, const VoiceEngineLinks& engineLinks)
{
    // Set before the oscillators are initialised, as their start phases depend on the voice
    // number.
    index = blockIndex;
    detuneSeed = seed;
    links = engineLinks;
    counts_ = VoiceModuleCounts{};
    active = 0;
    asleep = false;
    renderedBlocks = 0;
    voiceMode = 0;

    // Slots count from 0, but the oscillators are numbered from 1 here, both for their own number
    // and for the start turn.
    for (int k = 0; k < kAnalogOscSlots; ++k)
        analogOscs[static_cast<size_t>(k)].init(index, k + 1, &pool, analogStartTurn(index, k + 1));
    for (int n = 0; n < kWaveOscSlots; ++n)
        waveOscs[static_cast<size_t>(n)].init(n + 1, pool, waveStartCycle(index, n));

    analogTuning.range.fill(kDefaultAnalogRange);
    // This is a frequency factor, not a knob position: 0.5 means an octave below the reference
    // times the range factor. setOscCoarse stores factors here too.
    analogTuning.coarse.fill(0.5f);
    analogTuning.fine.fill(1.0f);
    waveTuning.range.fill(kDefaultWaveRange);
    waveTuning.coarse.fill(0.5f);
    waveTuning.fine.fill(1.0f);
    referenceFrequency = kReferenceFrequency;
    detuneFactor = static_cast<float>(1.0 + double(seed) * kSeedDetuneScale);
    tuneFactor = 1.0f;

    noiseSource.init(pool);
    pan.init(pool);
    for (auto& a : amps)
        a.init(pool);
    for (auto& e : adsrs)
        e.init(pool);
    for (auto& e : fourPoints)
        e.init(pool);
    for (auto& l : lfos)
        l.init(pool);
    for (auto& f : filters)
        f.init(sampleRate, pool);
    vectorMixer.init(pool);

    analogSpreads.fill(1.0f);
    waveSpreads.fill(1.0f);
    for (auto& o : analogOscs)
        o.setDetune(1.0f);
    for (auto& o : waveOscs)
        o.setDetune(1.0f);
    // Comes after the oscillators' init and the tuning defaults, because it computes every
    // frequency from those defaults and sends it to the oscillators.
    updateAllFrequencies();

    // The records describe attached routes, so they are dropped together with the modules' old
    // state.
    recordCount = 0;
    RouteEdit stale;
    // Edits queued for the earlier set-up are thrown away, or the next block would apply them to
    // the new one.
    while (edits.pop(stale))
    {
    }
}

// ---- Processing ----------------------------------------------------------------------------------

void SynthVoice::sendVoiceState(int32_t state, bool onlyInUse)
{
    // Tells the counted modules whether the voice sounds or is silent. With onlyInUse, modules
    // that are not active are passed over. Each loop stops at the slot count too, so a count above
    // the array size cannot run past its end.
    for (int i = 0; i < counts_.analogOsc && i < kAnalogOscSlots; ++i)
        if (!onlyInUse || analogOscs[static_cast<size_t>(i)].isActive())
            analogOscs[static_cast<size_t>(i)].setVoiceState(state);
    for (int i = 0; i < counts_.waveOsc && i < kWaveOscSlots; ++i)
        if (!onlyInUse || waveOscs[static_cast<size_t>(i)].isActive())
            waveOscs[static_cast<size_t>(i)].setVoiceState(state);
    for (int i = 0; i < counts_.amps && i < kAmpSlots; ++i)
        if (!onlyInUse || amps[static_cast<size_t>(i)].isActive())
            amps[static_cast<size_t>(i)].setVoiceState(state);
    for (int i = 0; i < counts_.filters && i < kFilterSlots; ++i)
        if (!onlyInUse || filters[static_cast<size_t>(i)].isActive())
            filters[static_cast<size_t>(i)].setVoiceState(state);
}

// Renders the voice alone, in the same order as SynthEngine::renderVoices: sources, filters by
// slot, outputs. A change to one path has to be made in the other, or the two stop giving the same
// block.
void SynthVoice::process()
{
    if (!processSources())
        return;
    for (int i = 0; i < filterCount(); ++i)
        filters[static_cast<size_t>(i)].process(scratch);
    processOutputs();
}

bool SynthVoice::modulesAtRest() const
{
    // The same envelopes process() runs below.
    const bool standard = voiceMode == kStandardVoiceMode;
    // Standard mode runs two envelopes of each type whatever the counts say, so it has to check
    // those two as well.
    const int adsrCount = standard ? 2 : std::clamp(counts_.adsr, 0, kAdsrSlots);
    const int fourPointCount = standard ? 2 : std::clamp(counts_.fourPoint, 0, kFourPointSlots);
    for (int i = 0; i < adsrCount; ++i)
        if (!adsrs[static_cast<size_t>(i)].isAtRest())
            return false;
    // An envelope that is still moving keeps the voice awake even if it does not decide whether
    // the voice sounds.
    for (int i = 0; i < fourPointCount; ++i)
        if (!fourPoints[static_cast<size_t>(i)].isAtRest())
            return false;
    // A running LFO of the block's own keeps its phase moving between notes.
    for (int i = 0; i < counts_.lfos && i < kLfoSlots; ++i)
        if (lfos[static_cast<size_t>(i)].isActive())
            return false;
    return true;
}

// Applies waiting edits and runs everything up to the filters. Returns true only while the voice
// sounds; on false the caller leaves out filters and outputs for this block.
bool SynthVoice::processSources()
{
    // Edits are applied before the sleep check, so a sleeping voice still takes new routes and its
    // queue does not fill up.
    applyPendingRoutes();

    // A voice that was active cannot go straight to sleep: it first renders the block in which its
    // envelopes stop, so its modules are told that it is silent.
    asleep = active == 0 && sleepAllowed.load(std::memory_order_relaxed) && modulesAtRest();
    if (asleep)
        return false;
    // Counts the blocks that were not slept through, including those that turn out silent below.
    ++renderedBlocks;

    const auto adsrRuns = [](int stage)
    { return stage != AdsrEnvelope::kIdle && stage != AdsrEnvelope::kInactive; };
    const auto fourPointRuns = [](int stage)
    { return stage != FourPointEnvelope::kIdle && stage != FourPointEnvelope::kInactive; };

    bool running = false;
    // All four envelopes advance in standard mode, but only the first ADSR and the second
    // four-point envelope decide whether the voice sounds. The other two can still run without
    // holding it open.
    if (voiceMode == kStandardVoiceMode)
    {
        const int amplitude = adsrs[0].process();
        adsrs[1].process();
        fourPoints[0].process();
        const int vsAmplitude = fourPoints[1].process();
        running = adsrRuns(amplitude) || fourPointRuns(vsAmplitude);
    }
    else
    {
        // process() stands left of the || so that each envelope advances in every block; the other
        // way round, the first running one would stop the rest from being processed.
        for (int i = 0; i < counts_.adsr && i < kAdsrSlots; ++i)
            running = adsrRuns(adsrs[static_cast<size_t>(i)].process()) || running;
        for (int i = 0; i < counts_.fourPoint && i < kFourPointSlots; ++i)
            running = fourPointRuns(fourPoints[static_cast<size_t>(i)].process()) || running;
    }

    // The state is sent only on a change, and before the oscillators run, so the first sounding
    // block already starts from it. All counted modules hear of a start, but only the active ones
    // of an end.
    if (running && active == 0)
        sendVoiceState(VoiceState::kSounding, false);
    else if (!running && active != 0)
        sendVoiceState(VoiceState::kSilent, true);
    active = running ? 1 : 0;

    // These run before the early return below, so a free-running LFO keeps its phase moving while
    // the voice is silent. They also come before the oscillators, which may be modulated by them.
    for (int i = 0; i < counts_.lfos && i < kLfoSlots; ++i)
        if (lfos[static_cast<size_t>(i)].isActive())
            lfos[static_cast<size_t>(i)].process(-1);

    if (active == 0)
        return false;

    for (int i = 0; i < counts_.analogOsc && i < kAnalogOscSlots; ++i)
        analogOscs[static_cast<size_t>(i)].process();
    for (int i = 0; i < counts_.waveOsc && i < kWaveOscSlots; ++i)
        waveOscs[static_cast<size_t>(i)].process();
    // Runs only while its output is taken by a route, as nothing would read the block otherwise.
    if (noiseSource.isInUse())
        noiseSource.process(-1);
    // After the oscillators and the noise, so that signals routed from them into the mixer belong
    // to this block.
    if (counts_.mixer > 0)
        vectorMixer.process();
    return true;
}

// Held to the number of slots, so the callers that loop over filters can index without a check of
// their own.
int SynthVoice::filterCount() const
{
    return std::clamp(counts_.filters, 0, kFilterSlots);
}

// First half of a filter's block, so the engine can run the ladders of several voices together
// afterwards. Null means this filter has no ladder to run. The slot is not checked and must lie
// below filterCount().
VoiceFilter* SynthVoice::prepareFilter(int slot)
{
    VoiceFilter& filter = filters[static_cast<size_t>(slot)];
    return filter.prepareBlock(scratch) ? &filter : nullptr;
}

// Last step of a block, after the filters. The amplifiers run before the panner, as the panner
// takes an amplifier's output.
void SynthVoice::processOutputs()
{
    for (int i = 0; i < counts_.amps && i < kAmpSlots; ++i)
        amps[static_cast<size_t>(i)].process(scratch);
    if (counts_.panner > 0)
        pan.process();
}

// Resets all envelopes and restarts the analog oscillators' phases. Wave oscillators, filters,
// routes and settings are left as they are.
void SynthVoice::reset()
{
    for (auto& e : adsrs)
        e.reset();
    for (auto& e : fourPoints)
        e.reset();
    for (auto& o : analogOscs)
        o.resetPhase();
}

// Silences the envelopes in every slot, including those the current mode does not run, and clears
// the mixer's latch so it holds nothing over from the old note.
void SynthVoice::silence()
{
    for (auto& e : adsrs)
        e.silence();
    for (auto& e : fourPoints)
        e.silence();
    vectorMixer.clearLatch();
}

// Used by the engine's all-notes-off. It differs from silence() in the call made on the envelopes;
// the mixer's latch is cleared in both.
void SynthVoice::forceIdle()
{
    for (auto& e : adsrs)
        e.forceIdle();
    for (auto& e : fourPoints)
        e.forceIdle();
    vectorMixer.clearLatch();
}

// Goes over every slot and not just the counted ones, so a module that is brought into use later
// already has the right rate.
void SynthVoice::setSampleRate(float rate)
{
    for (auto& o : analogOscs)
        o.setSampleRate();
    for (auto& o : waveOscs)
        o.setSampleRate(rate);
    noiseSource.setSampleRate();
    pan.setSampleRate();
    for (auto& a : amps)
        a.setSampleRate();
    for (auto& e : adsrs)
        e.setSampleRate();
    for (auto& e : fourPoints)
        e.setSampleRate();
    for (auto& l : lfos)
        l.setSampleRate();
    for (auto& f : filters)
        f.setSampleRate(rate);
    vectorMixer.setSampleRate();
}

// ---- Immediate routing ---------------------------------------------------------------------------

SignalDescriptor* SynthVoice::acquireSource(int source)
{
    // Finds the module behind a source number and takes the buffer of its output. Gives null for
    // an unknown number and for a shared module that is not linked. Each acquire is matched by
    // releaseSource when the route is taken away.
    const SourceEntry* e = sourceEntry(source);
    if (e == nullptr)
        return nullptr;
    switch (e->kind)
    {
    case SourceKind::analog:
        return analogOscs[static_cast<size_t>(e->module)].acquireOutput(e->output);
    case SourceKind::wave:
        return waveOscs[static_cast<size_t>(e->module)].acquireOutput();
    case SourceKind::filter:
        return filters[static_cast<size_t>(e->module)].acquireOutput();
    case SourceKind::adsr:
        return adsrs[static_cast<size_t>(e->module)].acquireOutput();
    case SourceKind::fourPoint:
        return fourPoints[static_cast<size_t>(e->module)].acquireOutput();
    case SourceKind::amp:
        return amps[static_cast<size_t>(e->module)].acquireOutput();
    case SourceKind::panner:
        return pan.acquireOutput(static_cast<CPanoramic::Output>(e->output));
    case SourceKind::voiceNoise:
        return noiseSource.acquireOutput(e->output);
    case SourceKind::globalLfo:
    {
        // The LFOs belong to the engine and are reached through pointers set in init, hence the
        // null check that the voice's own modules do not need.
        Lfo* lfo = links.lfos[static_cast<size_t>(e->module)];
        return lfo != nullptr ? lfo->acquireOutput(e->output) : nullptr;
    }
    case SourceKind::globalNoise:
        return links.noise != nullptr ? links.noise->acquireOutput(e->output) : nullptr;
    case SourceKind::control:
        // The voice number goes along, so key pitch or gate is the signal of this voice and not of
        // another.
        return links.controls != nullptr ? links.controls->acquireSource(e->output, index) : nullptr;
    case SourceKind::mixer:
        return vectorMixer.acquireOutput();
    case SourceKind::none:
        break;
    }
    return nullptr;
}

// Counterpart of acquireSource, with the same choice of module and output. Sources that keep their
// buffer return early, so their buffer survives the removal of a route.
void SynthVoice::releaseSource(int source)
{
    const SourceEntry* e = sourceEntry(source);
    if (e == nullptr || e->keepsBuffer)
        return;
    switch (e->kind)
    {
    case SourceKind::analog:
        analogOscs[static_cast<size_t>(e->module)].releaseOutput(e->output);
        break;
    case SourceKind::wave:
        waveOscs[static_cast<size_t>(e->module)].releaseOutput();
        break;
    case SourceKind::filter:
        filters[static_cast<size_t>(e->module)].releaseOutput();
        break;
    case SourceKind::adsr:
        adsrs[static_cast<size_t>(e->module)].releaseOutput();
        break;
    case SourceKind::fourPoint:
        fourPoints[static_cast<size_t>(e->module)].releaseOutput();
        break;
    case SourceKind::amp:
        amps[static_cast<size_t>(e->module)].releaseOutput();
        break;
    case SourceKind::panner:
        pan.releaseOutput(static_cast<CPanoramic::Output>(e->output));
        break;
    case SourceKind::voiceNoise:
        noiseSource.releaseOutput(e->output);
        break;
    case SourceKind::globalLfo:
        if (Lfo* lfo = links.lfos[static_cast<size_t>(e->module)])
            lfo->releaseOutput(e->output);
        break;
    case SourceKind::globalNoise:
        if (links.noise != nullptr)
            links.noise->releaseOutput(e->output);
        break;
    case SourceKind::control:
        // Of the control sources only pitch bend comes this far, as the others are marked to keep
        // their buffers.
        if (links.controls != nullptr)
            links.controls->releaseSource(e->output);
        break;
    case SourceKind::mixer:
        vectorMixer.releaseOutput();
        break;
    case SourceKind::none:
        break;
    }
}

// Connects a signal to the input behind a destination number. Returns 0 when attached, 1 for an
// unknown destination, and otherwise what the module's list reported. The key names the route for
// later amounts and for its removal.
int SynthVoice::attachInput(int destination, const SignalDescriptor* slot, int key)
{
    const DestEntry* d = destinationEntry(destination);
    if (d == nullptr)
        return 1;
    const auto m = static_cast<size_t>(d->module);
    // Stays 0 for inputs that hold a single source: they have no list that could be full.
    int full = 0;
    switch (d->kind)
    {
    case DestKind::analogPitch:
        full = analogOscs[m].attachPitchRoute(slot, key);
        break;
    case DestKind::analogWidth:
        full = analogOscs[m].attachWidthRoute(slot, key);
        break;
    case DestKind::analogSync:
        analogOscs[m].attachSyncSource(slot);
        break;
    case DestKind::analogLevel:
        full = analogOscs[m].attachLevelRoute(slot, key);
        break;
    case DestKind::wavePitch:
        full = waveOscs[m].attachPitchInput(slot, key);
        break;
    case DestKind::waveSecond:
        full = waveOscs[m].attachSecondInput(slot, key);
        break;
    case DestKind::filterList:
        full = filters[m].attachInput(d->input, slot, key);
        break;
    case DestKind::adsrGate:
        adsrs[m].setGateSource(slot);
        break;
    case DestKind::adsrInput:
        full = adsrs[m].attachInput(d->input, slot, key);
        break;
    case DestKind::fourPointGate:
        fourPoints[m].setGateSource(slot);
        break;
    case DestKind::fourPointGain:
        full = fourPoints[m].attachInput(slot, key);
        break;
    case DestKind::ampInput:
        amps[m].attachInput(static_cast<VoiceAmp::Input>(d->input), slot);
        break;
    case DestKind::ampGain:
        full = amps[m].attachGainRoute(slot, key);
        break;
    case DestKind::pannerInput:
        pan.attachInput(slot);
        break;
    case DestKind::pannerPan:
        full = pan.attachModulation(slot, key);
        break;
    case DestKind::mixerInput:
        vectorMixer.attachInput(d->input, slot);
        break;
    case DestKind::mixerGate:
        vectorMixer.attachGate(slot);
        break;
    case DestKind::mixerModulation:
        full = vectorMixer.attachModulation(static_cast<CMixerVS::Axis>(d->input), slot, key);
        break;
    case DestKind::globalLfo:
    case DestKind::globalNoise:
        // The lists of the shared modules are kept per voice, so the call goes through
        // attachGlobal, which adds the voice number.
        full = attachGlobal(destination, slot, key);
        break;
    case DestKind::none:
        return 1;
    }
    // A refused route is recorded too, but marked as not counted, so the records show what was
    // asked for as well as what was attached.
    recordAttach(destination, slot, key, full == 0);
    return full;
}

// Undoes attachInput. For inputs that hold a single source the key is not compared: whatever is
// attached there goes, even if another source took the place since.
void SynthVoice::detachInput(int destination, int key)
{
    const DestEntry* d = destinationEntry(destination);
    if (d == nullptr)
        return;
    const auto m = static_cast<size_t>(d->module);
    switch (d->kind)
    {
    case DestKind::analogPitch:
        analogOscs[m].detachPitchRoute(key);
        break;
    case DestKind::analogWidth:
        analogOscs[m].detachWidthRoute(key);
        break;
    case DestKind::analogSync:
        analogOscs[m].detachSyncSource();
        break;
    case DestKind::analogLevel:
        analogOscs[m].detachLevelRoute(key);
        break;
    case DestKind::wavePitch:
        waveOscs[m].detachPitchInput(key);
        break;
    case DestKind::waveSecond:
        waveOscs[m].detachSecondInput(key);
        break;
    case DestKind::filterList:
        filters[m].detachInput(d->input, key);
        break;
    case DestKind::adsrGate:
        adsrs[m].clearGateSource();
        break;
    case DestKind::adsrInput:
        adsrs[m].detachInput(d->input, key);
        break;
    case DestKind::fourPointGate:
        fourPoints[m].clearGateSource();
        break;
    case DestKind::fourPointGain:
        fourPoints[m].detachInput(key);
        break;
    case DestKind::ampInput:
        amps[m].detachInput(static_cast<VoiceAmp::Input>(d->input));
        break;
    case DestKind::ampGain:
        amps[m].detachGainRoute(key);
        break;
    case DestKind::pannerInput:
        pan.detachInput();
        break;
    case DestKind::pannerPan:
        pan.detachModulation(key);
        break;
    case DestKind::mixerInput:
        vectorMixer.detachInput(d->input);
        break;
    case DestKind::mixerGate:
        vectorMixer.detachGate();
        break;
    case DestKind::mixerModulation:
        vectorMixer.detachModulation(static_cast<CMixerVS::Axis>(d->input), key);
        break;
    case DestKind::globalLfo:
    case DestKind::globalNoise:
        detachGlobal(destination, key);
        break;
    case DestKind::none:
        return;
    }
    recordDetach(destination, key);
}

// Sends an amount to the route with this key. For amplifier, mixer and panner inputs it sets the
// level of the input itself and the key plays no part. The extras matter only for analog pitch and
// amplifier gain.
void SynthVoice::applyRouteAmount(int destination, int key, float amount, int extra1, int extra2)
{
    const DestEntry* d = destinationEntry(destination);
    if (d == nullptr)
        return;
    const auto m = static_cast<size_t>(d->module);
    switch (d->kind)
    {
    case DestKind::analogPitch:
        analogOscs[m].setPitchRouteAmount(key, amount, static_cast<float>(extra1),
                                          static_cast<float>(extra2));
        break;
    case DestKind::analogWidth:
        analogOscs[m].setWidthRouteAmount(key, amount);
        break;
    case DestKind::analogLevel:
        analogOscs[m].setLevelRouteAmount(key, amount);
        break;
    case DestKind::wavePitch:
        waveOscs[m].setPitchAmount(key, amount);
        break;
    case DestKind::waveSecond:
        waveOscs[m].setSecondAmount(key, amount);
        break;
    case DestKind::filterList:
        filters[m].setRouteAmount(key, amount, d->input);
        break;
    case DestKind::fourPointGain:
        fourPoints[m].setRouteAmount(key, amount);
        break;
    case DestKind::ampInput:
        amps[m].setInputLevel(static_cast<VoiceAmp::Input>(d->input), amount);
        break;
    case DestKind::ampGain:
        // extra1 carries the exponential flag that setAmpModAmount put there.
        amps[m].setGainRouteAmount(key, amount, extra1);
        break;
    case DestKind::pannerInput:
        pan.setInputAmount(amount);
        break;
    case DestKind::pannerPan:
        pan.setModulationAmount(key, amount);
        break;
    case DestKind::mixerInput:
        vectorMixer.setInputLevel(d->input, amount);
        break;
    case DestKind::mixerModulation:
        vectorMixer.setModulationAmount(static_cast<CMixerVS::Axis>(d->input), key, amount);
        break;
    case DestKind::globalLfo:
    case DestKind::globalNoise:
        applyGlobalAmount(destination, key, amount);
        break;
    case DestKind::analogSync:
    case DestKind::adsrGate:
    case DestKind::adsrInput:
    case DestKind::fourPointGate:
    case DestKind::mixerGate:
    case DestKind::none:
        // Returning here also skips the record, so an amount sent to a gate or sync input leaves
        // no trace.
        return; // these inputs carry no amount
    }
    recordAmount(destination, key, amount, extra1, extra2, setsFirstOnly(d->kind));
}

// The destination must already be known to exist and to be global, as the entry is used without a
// null check; attachInput sees to that. A shared module that is not linked counts as refused and
// gives 1.
int SynthVoice::attachGlobal(int destination, const SignalDescriptor* slot, int key)
{
    const DestEntry* d = destinationEntry(destination);
    if (d->kind == DestKind::globalNoise)
        return links.noise != nullptr ? links.noise->connectGain(slot, key, index) : 1;
    Lfo* lfo = links.lfos[static_cast<size_t>(d->module)];
    return lfo != nullptr ? lfo->attachInput(d->input, slot, key, index) : 1;
}

// Removes the route from this voice's list only. Other voices routed to the same LFO or noise keep
// theirs, because the voice number is passed along.
void SynthVoice::detachGlobal(int destination, int key)
{
    const DestEntry* d = destinationEntry(destination);
    if (d->kind == DestKind::globalNoise)
    {
        if (links.noise != nullptr)
            links.noise->disconnectGain(key, index);
        return;
    }
    if (Lfo* lfo = links.lfos[static_cast<size_t>(d->module)])
        lfo->detachInput(d->input, key, index);
}

// Same conditions as attachGlobal. Without a linked module nothing happens here, though
// applyRouteAmount still records the amount.
void SynthVoice::applyGlobalAmount(int destination, int key, float amount)
{
    const DestEntry* d = destinationEntry(destination);
    if (d->kind == DestKind::globalNoise)
    {
        if (links.noise != nullptr)
            links.noise->setGainAmount(key, amount, index);
        return;
    }
    if (Lfo* lfo = links.lfos[static_cast<size_t>(d->module)])
        lfo->setRouteAmount(d->input, key, amount, index);
}

// ---- Route records -------------------------------------------------------------------------------

void SynthVoice::recordAttach(int destination, const SignalDescriptor* slot, int key, bool counted)
{
    // A single input can have just one record, so the old one is removed before the new one is
    // added.
    const DestEntry* d = destinationEntry(destination);
    if (d != nullptr && isSingleInput(d->kind))
        recordDetach(destination, key);
    // With the records full the new route is left out of them; the attached route itself still
    // works.
    if (recordCount >= kRouteRecordCapacity)
        return;
    RouteRecord& r = records[static_cast<size_t>(recordCount++)];
    r = RouteRecord{};
    r.destination = destination;
    r.key = key;
    r.slot = slot;
    r.counted = counted;
}

// Removes all matching records in one pass by moving the others down. kept never passes i, so no
// record is overwritten before it is read: with three records and the second removed, the third
// moves to place 1. The order of the rest is unchanged.
void SynthVoice::recordDetach(int destination, int key)
{
    const DestEntry* d = destinationEntry(destination);
    const bool single = d != nullptr && isSingleInput(d->kind);
    int kept = 0;
    for (int i = 0; i < recordCount; ++i)
    {
        const RouteRecord& r = records[static_cast<size_t>(i)];
        if (r.destination == destination && (single || r.key == key))
            continue;
        records[static_cast<size_t>(kept++)] = r;
    }
    recordCount = kept;
}

// Follows what the modules do with an amount: destinations marked as first-only change one record,
// others change each record with this key. Single inputs match whatever their key.
void SynthVoice::recordAmount(int destination, int key, float amount, int extra1, int extra2, bool firstOnly)
{
    const DestEntry* d = destinationEntry(destination);
    const bool single = d != nullptr && isSingleInput(d->kind);
    for (int i = 0; i < recordCount; ++i)
    {
        RouteRecord& r = records[static_cast<size_t>(i)];
        if (r.destination != destination || (!single && r.key != key))
            continue;
        r.amount = amount;
        r.extra1 = extra1;
        r.extra2 = extra2;
        if (firstOnly || single)
            return;
    }
}

// Compares the key exactly, even for single inputs, and gives the first match or null. The pointer
// goes into the record array, so a later attach or detach can leave it showing another route.
const SynthVoice::RouteRecord* SynthVoice::findRoute(int destination, int key) const
{
    for (int i = 0; i < recordCount; ++i)
    {
        const RouteRecord& r = records[static_cast<size_t>(i)];
        if (r.destination == destination && r.key == key)
            return &r;
    }
    return nullptr;
}

// Counts refused routes as well, since it does not look at the counted flag.
int SynthVoice::countRoutes(int destination, int key) const
{
    int n = 0;
    for (int i = 0; i < recordCount; ++i)
    {
        const RouteRecord& r = records[static_cast<size_t>(i)];
        if (r.destination == destination && r.key == key)
            ++n;
    }
    return n;
}

// ---- Queued routing ------------------------------------------------------------------------------

void SynthVoice::queue(const RouteEdit& edit)
{
    // Connects and disconnects are each kept and stay in order, as dropping one would leave a
    // route attached or a source buffer taken.
    if (edit.kind != RouteEdit::kSetAmount && edit.kind != RouteEdit::kSetGlobalAmount)
    {
        edits.push(edit);
        return;
    }
    // A later amount for the same route replaces one still waiting, so turning a knob while nothing renders
    // keeps the queue small. Both kinds set the same amount, so either one after another keeps the order.
    RouteEditQueue::Target target;
    // Destination in the upper half, key in the lower. The cast through uint32_t stops a negative
    // key from spreading into the destination, and the + 1 keeps the group of destination 0 with
    // key 0 from being 0.
    target.group = (uint64_t(uint32_t(edit.destination)) << 32 | uint32_t(edit.key)) + 1;
    // The lowest bit separates the two amount kinds within the same group: destination 2 with key
    // 5 has group 0x200000006, and kSetAmount gives key 0x40000000D.
    target.key = (target.group << 1) | (edit.kind == RouteEdit::kSetAmount ? 1u : 0u);
    target.wide = true;
    edits.push(edit, target);
}

void SynthVoice::queueLink(int32_t kind, int source, int offset, int destination)
{
    // Source and offset travel separately because a link needs both: the source to find the
    // module, and their sum as the key of the route.
    RouteEdit e;
    e.kind = kind;
    e.source = source;
    e.offset = offset;
    e.destination = destination;
    queue(e);
}

// Nothing is connected yet on return; the audio thread does it at the start of its next block.
// Mind the argument order: source first here, destination first in disconnect.
void SynthVoice::connect(int source, int offset, int destination)
{
    queueLink(RouteEdit::kConnect, source, offset, destination);
}

void SynthVoice::disconnect(int destination, int source, int offset)
{
    // Negative numbers mean no route, and the call then queues nothing.
    if (destination >= 0 && source >= 0)
        queueLink(RouteEdit::kDisconnect, source, offset, destination);
}

// The key has to be the sum of source and offset used when connecting. An amount is applied to
// routes already attached, so queue it after its connect.
void SynthVoice::setRouteAmount(int destination, int key, float amount, int extra1, int extra2)
{
    RouteEdit e;
    e.kind = RouteEdit::kSetAmount;
    e.destination = destination;
    e.key = key;
    e.amount = amount;
    e.extra1 = extra1;
    e.extra2 = extra2;
    queue(e);
}

// Queued like connect, but applied only if the destination turns out to be one of the shared LFO
// or noise lists.
void SynthVoice::connectGlobal(int source, int offset, int destination)
{
    queueLink(RouteEdit::kConnectGlobal, source, offset, destination);
}

void SynthVoice::disconnectGlobal(int destination, int source, int offset)
{
    if (destination >= 0 && source >= 0)
        queueLink(RouteEdit::kDisconnectGlobal, source, offset, destination);
}

void SynthVoice::setGlobalRouteAmount(int destination, int source, int offset, float amount)
{
    RouteEdit e;
    e.kind = RouteEdit::kSetGlobalAmount;
    e.destination = destination;
    // Takes source and offset apart from each other, unlike setRouteAmount, and forms here the
    // same key that the connect uses.
    e.key = source + offset;
    e.amount = amount;
    queue(e);
}

// Amplifier numbers other than 0 and 1 are ignored. The exponential flag travels as extra1, which
// applyRouteAmount hands to the amplifier.
void SynthVoice::setAmpModAmount(int ampIndex, int key, float amount, int exponential)
{
    if (ampIndex == 0 || ampIndex == 1)
        setRouteAmount(ampIndex == 0 ? VoiceDestination::kAmp0Gain : VoiceDestination::kAmp1Gain, key, amount,
                       exponential, 0);
}

void SynthVoice::setPanRouteAmount(int key, float amount)
{
    setRouteAmount(VoiceDestination::kPan, key, amount);
}

// Carries out one queued edit on the audio thread. An unknown kind is ignored.
void SynthVoice::applyEdit(const RouteEdit& e)
{
    switch (e.kind)
    {
    case RouteEdit::kConnect:
        attachInput(e.destination, acquireSource(e.source), e.source + e.offset);
        break;
    case RouteEdit::kDisconnect:
        // The input lets go before the source is released, so no input is left reading a buffer
        // that has been given back.
        detachInput(e.destination, e.source + e.offset);
        releaseSource(e.source);
        break;
    case RouteEdit::kSetAmount:
        applyRouteAmount(e.destination, e.key, e.amount, e.extra1, e.extra2);
        break;
    case RouteEdit::kConnectGlobal:
    {
        const DestEntry* d = destinationEntry(e.destination);
        // The kind is checked before the source is acquired, so an edit with a destination inside
        // the voice takes no buffer.
        if (d != nullptr && isGlobal(d->kind))
            attachInput(e.destination, acquireSource(e.source), e.source + e.offset);
        break;
    }
    case RouteEdit::kDisconnectGlobal:
    {
        const DestEntry* d = destinationEntry(e.destination);
        if (d != nullptr && isGlobal(d->kind))
        {
            detachInput(e.destination, e.source + e.offset);
            releaseSource(e.source);
        }
        break;
    }
    case RouteEdit::kSetGlobalAmount:
    {
        const DestEntry* d = destinationEntry(e.destination);
        if (d != nullptr && isGlobal(d->kind))
            applyRouteAmount(e.destination, e.key, e.amount, 0, 0);
        break;
    }
    default:
        break;
    }
}

// Returns how many edits were applied. The queue is read on the thread that renders, so routes do
// not change while a block is being computed.
int SynthVoice::applyPendingRoutes()
{
    // Only what was waiting when the block began: edits still arriving from the parameter side wait for the
    // next block instead of holding this one up.
    const uint32_t waiting = edits.pending();
    int applied = 0;
    RouteEdit e;
    // Ends at the count taken above, or earlier if the queue runs empty.
    while (static_cast<uint32_t>(applied) < waiting && edits.pop(e))
    {
        applyEdit(e);
        ++applied;
    }
    return applied;
}

// ---- Module settings -----------------------------------------------------------------------------

void SynthVoice::setVoiceMode(int mode)
{
    // Kept here as well as sent to the modules, because it decides which envelopes run and how the
    // analog coarse knob is read. Coarse factors already stored are not recomputed, so set the
    // mode before the coarse values.
    voiceMode = mode;
    for (auto& e : adsrs)
        e.setVoiceMode(mode);
    // The mode number also serves as the variant of every filter, so this overrides an earlier
    // setFilterVariant; a choice for one filter has to come afterwards.
    for (auto& f : filters)
        f.setVariant(mode);
    for (auto& a : amps)
        a.setVoiceMode(mode);
}

void SynthVoice::setReleaseEnabled(int on)
{
    for (auto& e : adsrs)
        e.setReleaseEnabled(on);
    for (auto& e : fourPoints)
        e.setReleaseEnabled(on);
}

// One switch under three names: the ADSRs take it as expression, the four-point envelopes and the
// mixer as their alternate release.
void SynthVoice::setExpression(int on)
{
    for (auto& e : adsrs)
        e.setExpression(on);
    for (auto& e : fourPoints)
        e.setAlternateRelease(on);
    vectorMixer.setReleaseAlternate(on);
}

// The mixer is included because it has a hold of its own, besides the envelopes'.
void SynthVoice::setHold(int on)
{
    for (auto& e : adsrs)
        e.setHold(on);
    for (auto& e : fourPoints)
        e.setHold(on);
    vectorMixer.setHold(on);
}

// A factor on all oscillator frequencies. The filters receive it without the voice's detune, while
// setDetune sends them both together, so the later of the two calls decides what they hold.
void SynthVoice::setTune(float tune)
{
    tuneFactor = tune;
    updateAllFrequencies();
    for (auto& f : filters)
        f.setTune(tune);
}

// Spreads the voice in three ways from one amount: a small factor for the whole voice from its
// seed, a wider one per oscillator from detuneTable, and one for the filters. At amount 0 all
// three factors are 1, apart from the tune in the filters' one.
void SynthVoice::setDetune(float amount)
{
    const double x = amount;
    detuneFactor = static_cast<float>(1.0 + double(detuneSeed) * x * kDetuneScale);
    for (int g = 0; g < kAnalogOscSlots; ++g)
    {
        AnalogOscillator& o = analogOscs[static_cast<size_t>(g)];
        o.setDriftAmount(kAnalogDriftDepth, kAnalogDriftRate);
        // For voice 1 and oscillator 2 the place is 9 + 2 = 11, value 0.5417, so amount 1 gives a
        // spread of 1.005417.
        const float spread =
            static_cast<float>(1.0 + kSpreadScale * x * detuneTable[(9 * index + g) % kDetuneTableSize]);
        analogSpreads[static_cast<size_t>(g)] = spread;
        o.setDetune(spread);
    }
    for (int n = 0; n < kWaveOscSlots; ++n)
    {
        WaveOscillator& o = waveOscs[static_cast<size_t>(n)];
        o.setDrift(kWaveDriftDepth, kWaveDriftRate);
        // Same place in the table as the analog oscillator with this slot number, so both get the
        // same spread.
        const float spread =
            static_cast<float>(1.0 + kSpreadScale * x * detuneTable[(9 * index + n) % kDetuneTableSize]);
        waveSpreads[static_cast<size_t>(n)] = spread;
        o.setDetune(spread);
    }
    // The oscillators hold their own spread, but the voice's factor is part of the computed
    // frequency, so all frequencies are sent again.
    updateAllFrequencies();
    // Seed 0.8318 at amount 0.5 gives 1.020795, which is then multiplied by the current tune.
    const float filterTune =
        static_cast<float>((double(detuneSeed) * x * kFilterDetuneScale + 1.0) * tuneFactor);
    for (auto& f : filters)
        f.setTune(filterTune);
}

float SynthVoice::baseFrequency(int range, float coarse, float fine) const
{
    // The low-frequency range does not use the reference frequency, so a change of reference
    // leaves it alone.
    if (range == kLowFrequencyRange)
        return kLowFrequencySlope * (coarse * fine) - kLowFrequencyOffset;
    // Ranges outside 1-5 get factor 1, the same as range 3. At range 4 the factor 2 cancels a
    // coarse factor of 0.5, which gives the reference itself when fine is 1.
    const float k = range > 0 && range < kRangeFactorCount ? kRangeFactor[range] : 1.0f;
    return referenceFrequency * coarse * fine * k;
}

// Puts range, coarse, fine, tune and detune together and sends the result on. The slot is not
// checked here; the setters do that before they call.
void SynthVoice::updateAnalogFrequency(int osc)
{
    const auto o = static_cast<size_t>(osc);
    const int range = analogTuning.range[o];
    const float f =
        tuneFactor * baseFrequency(range, analogTuning.coarse[o], analogTuning.fine[o]) * detuneFactor;
    analogFrequencies[o] = f;
    // The second argument tells the oscillator that the frequency comes from the low-frequency
    // range.
    analogOscs[o].setFrequency(f, range == kLowFrequencyRange ? 1 : 0);
}

// As for the analog oscillators, except that a wave oscillator is not told about the low-frequency
// range; it just receives the resulting frequency.
void SynthVoice::updateWaveFrequency(int osc)
{
    const auto o = static_cast<size_t>(osc);
    const float f = tuneFactor *
                    baseFrequency(waveTuning.range[o], waveTuning.coarse[o], waveTuning.fine[o]) *
                    detuneFactor;
    waveFrequencies[o] = f;
    waveOscs[o].setBaseFrequency(f);
}

void SynthVoice::updateAllFrequencies()
{
    for (int k = 0; k < kAnalogOscSlots; ++k)
        updateAnalogFrequency(k);
    for (int n = 0; n < kWaveOscSlots; ++n)
        updateWaveFrequency(n);
}

// A slot that does not exist is ignored before anything is stored. The range itself is not
// limited, as baseFrequency has an answer for any number.
void SynthVoice::setOscRange(int osc, bool isWave, int range)
{
    if (isWave)
    {
        if (!inRange(waveOscs, osc))
            return;
        waveTuning.range[static_cast<size_t>(osc)] = range;
        updateWaveFrequency(osc);
        return;
    }
    if (!inRange(analogOscs, osc))
        return;
    analogTuning.range[static_cast<size_t>(osc)] = range;
    updateAnalogFrequency(osc);
}

void SynthVoice::setOscCoarse(int osc, bool isWave, float value)
{
    // Held to 0..1 so the value always lands inside the step tables.
    const float x = clampVoiceUnit(value);
    if (isWave)
    {
        if (!inRange(waveOscs, osc))
            return;
        // Truncates to a step: a knob at 1 gives the last entry, and a knob between two steps
        // takes the lower one.
        const auto i = static_cast<size_t>(static_cast<int>(x * kCoarseSteps));
        waveTuning.coarse[static_cast<size_t>(osc)] = coarseWaveTable()[i];
        updateWaveFrequency(osc);
        return;
    }
    if (!inRange(analogOscs, osc))
        return;
    float c = 1.0f;
    if (voiceMode == kStandardVoiceMode)
    {
        // The lower half runs from 24 semitones down up to 0, the upper half from 0 up to 24, so
        // the middle of the knob is the untransposed pitch.
        const bool lower = double(x) < kCoarseHalfPoint;
        const double position = lower ? double(x) : double(x) - kCoarseHalfPoint;
        const int i = static_cast<int>(position * kCoarseStepScale);
        // Integer division turns 64 steps into 24 semitones. A knob at 0.25 gives i = 31, then 32
        // * 3 / 8 = 12, less 24 is -12 and a factor of 0.5; at 0.75 the same 12 is kept and gives
        // 2.0.
        const int semitones = (i + 1) * 3 / 8 - (lower ? kAnalogCoarseCentre : 0);
        c = static_cast<float>(std::pow(2.0, semitones / 12.0));
    }
    else
    {
        c = coarseAnalogTable()[static_cast<size_t>(static_cast<int>(x * kCoarseSteps))];
    }
    analogTuning.coarse[static_cast<size_t>(osc)] = c;
    updateAnalogFrequency(osc);
}

// Returns the stored factor, not the knob position. A slot that does not exist gives 0, which no
// coarse setting produces.
float SynthVoice::coarseFactor(int osc, bool isWave) const
{
    if (isWave)
        return inRange(waveOscs, osc) ? waveTuning.coarse[static_cast<size_t>(osc)] : 0.0f;
    return inRange(analogOscs, osc) ? analogTuning.coarse[static_cast<size_t>(osc)] : 0.0f;
}

// fine is a plain frequency multiplier with 1 as neutral, and it is stored without limits.
void SynthVoice::setOscFine(int osc, bool isWave, float fine)
{
    if (isWave)
    {
        if (!inRange(waveOscs, osc))
            return;
        waveTuning.fine[static_cast<size_t>(osc)] = fine;
        updateWaveFrequency(osc);
        return;
    }
    if (!inRange(analogOscs, osc))
        return;
    analogTuning.fine[static_cast<size_t>(osc)] = fine;
    updateAnalogFrequency(osc);
}

// One control with two meanings: it picks the wave number of a wave oscillator and sets the pulse
// width of an analog one.
void SynthVoice::setOscWidth(int osc, bool isWave, float value)
{
    if (isWave)
        forwardTo(waveOscs, osc, &WaveOscillator::setWaveNumber, value);
    else
        forwardTo(analogOscs, osc, &AnalogOscillator::setWidth, value);
}

void SynthVoice::setOscSync(int osc, int on)
{
    forwardTo(analogOscs, osc, &AnalogOscillator::setSync, on);
}

void SynthVoice::setOscWaveforms(int osc, int saw, int pulse, int triangle)
{
    forwardTo(analogOscs, osc, &AnalogOscillator::setWaveformLevels, saw, pulse, triangle);
}

// Applies to all analog oscillators together; there is no choice per slot.
void SynthVoice::setOscKind(int kind)
{
    for (auto& o : analogOscs)
        o.setKind(kind);
}

// Sets the level of input A, the same value that a route amount for that input sets, so the later
// of the two counts. Unlike a route amount it acts at once and does not change the route record.
void SynthVoice::setAmpLevel(int ampIndex, float level)
{
    forwardTo(amps, ampIndex, &VoiceAmp::setInputLevel, VoiceAmp::kInputA, level);
}

void SynthVoice::setPan(float value)
{
    pan.setPan(value);
}

void SynthVoice::setEnvAttack(int env, float value)
{
    forwardTo(adsrs, env, &AdsrEnvelope::setAttack, value);
}

void SynthVoice::setEnvDecay(int env, float value)
{
    forwardTo(adsrs, env, &AdsrEnvelope::setDecay, value);
}

void SynthVoice::setEnvSustain(int env, float value)
{
    forwardTo(adsrs, env, &AdsrEnvelope::setSustain, value);
}

void SynthVoice::setEnvRelease(int env, float value)
{
    forwardTo(adsrs, env, &AdsrEnvelope::setRelease, value);
}

// Only the envelope number is checked here; the segment is passed on as given.
void SynthVoice::setEnvelope4Time(int env, int segment, float value)
{
    forwardTo(fourPoints, env, &FourPointEnvelope::setTime, segment, value);
}

// The node is passed on as given, like the segment in setEnvelope4Time.
void SynthVoice::setEnvelope4Level(int env, int node, float value)
{
    forwardTo(fourPoints, env, &FourPointEnvelope::setLevel, node, value);
}

void SynthVoice::setEnvelope4LoopType(int env, float value)
{
    forwardTo(fourPoints, env, &FourPointEnvelope::setLoopType, value);
}

void SynthVoice::setEnvelope4Repeat(int env, float value)
{
    forwardTo(fourPoints, env, &FourPointEnvelope::setRepeat, value);
}

void SynthVoice::setEnvelope4BaseGain(int env, float gain)
{
    forwardTo(fourPoints, env, &FourPointEnvelope::setBaseGain, gain);
}

void SynthVoice::setFilterCutoff(int filterIndex, float value)
{
    forwardTo(filters, filterIndex, &VoiceFilter::setCutoff, value);
}

void SynthVoice::setFilterResonance(int filterIndex, float value)
{
    forwardTo(filters, filterIndex, &VoiceFilter::setResonance, value);
}

void SynthVoice::setFilterDrift(int filterIndex, float amount)
{
    forwardTo(filters, filterIndex, &VoiceFilter::setDrift, amount * 0.1f + 0.001f, amount * 0.01f + 0.0001f);
}

void SynthVoice::setFilterModel(int filterIndex, int model)
{
    forwardTo(filters, filterIndex, &VoiceFilter::setModel, model);
}

// The engine reads the variant when it groups filters for the ladders, so the filter joins the
// other group the next time the groups are formed. A later setVoiceMode replaces this choice.
void SynthVoice::setFilterVariant(int filterIndex, int variant)
{
    forwardTo(filters, filterIndex, &VoiceFilter::setVariant, variant);
}

// Gives all ADSRs the voice's gate directly, without the queue and without a route record, so
// findRoute does not show it. A route to an ADSR gate replaces it for that envelope, and detaching
// that route leaves the envelope with no gate source.
void SynthVoice::setAdsrGateSource(const SignalDescriptor* gate)
{
    for (auto& e : adsrs)
        e.setGateSource(gate);
}

} // namespace vrtx
