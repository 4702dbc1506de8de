/*
 * Renders a single oscillator, or a master and slave pair, block by block and judges the samples
 * by counting, by spectrum and by range. The fixture owns the buffer pool from which the
 * oscillators draw their output blocks. A typical test makes an oscillator without drift, acquires
 * an output, sets it sounding, renders blocks until smoothing has settled and then measures. The
 * first block after a start is silent, and a pitch read in one block is played in the next, so the
 * order of attaching, starting and rendering matters.
 */
#include "synth/AnalogOscillator.h"
#include "synth/ModBufferPool.h"
#include "synth/RateValues.h"
#include "synth/StepTables.h"
#include "synth/VoiceState.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <vector>

namespace vrtx
{
namespace
{

constexpr int kBlock = kModBufferFrames;

/** A signal the test drives by hand, as a modulation source would. */
struct TestSource
{
    ModBuffer block{};
    SignalDescriptor descriptor;

    explicit TestSource(int32_t rate = SignalDescriptor::kSingleValue)
    {
        // The descriptor points into this same object, so a copied TestSource would still refer to
        // the block of the original.
        descriptor.buffer = &block;
        descriptor.rate = rate;
    }
    void set(float value) { std::fill(block.samples, block.samples + kBlock, value); }
};

class AnalogOscillatorTest : public ::testing::Test
{
protected:
    /** An oscillator of this instrument's kind without drift, at frequency Hz. */
    std::unique_ptr<AnalogOscillator> make(float frequency, int voice = 0, int osc = 1)
    {
        // Zero drift makes the pitch exact, which the period checks depend on. The mix levels
        // expected below also belong to the kind chosen here; a test that wants another kind calls
        // setKind again.
        auto o = std::make_unique<AnalogOscillator>();
        o->init(voice, osc, pool.get());
        o->setKind(AnalogOscillator::kKindInverted);
        o->setDriftAmount(0.0f, 0.0f);
        o->setFrequency(frequency, 0);
        return o;
    }

    /** Renders blocks and appends one output's samples. */
    static std::vector<float> run(AnalogOscillator& o, const SignalDescriptor* out, int blocks)
    {
        // The output must have been acquired, or there is no buffer to read. Right after a start
        // the first 32 samples collected are those of the silent block.
        std::vector<float> samples;
        for (int b = 0; b < blocks; ++b)
        {
            o.process();
            samples.insert(samples.end(), out->buffer->samples, out->buffer->samples + kBlock);
        }
        return samples;
    }

    static bool allFinite(const std::vector<float>& v)
    {
        for (float x : v)
            if (!std::isfinite(x))
                return false;
        return true;
    }

    // The oscillators are locals of the test body, so they are destroyed before the pool whose
    // blocks they use.
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
};

// --- Tuning and timing ------------------------------------------------------------------------------

TEST_F(AnalogOscillatorTest, At440HzThePeriodIs51316PointsAndTheSawWrapsEvery100Samples)
{
    auto osc = make(440.0f);
    osc->acquireOutput(AnalogOscillator::kSawOutput);
    const SignalDescriptor* sync = osc->acquireSyncOutput();
    osc->setVoiceState(VoiceState::kSounding);
    run(*osc, sync, 60); // base-frequency smoothing settles

    // The period is counted in table points, 512 to a sample: 44100 / 440 = 100.227 samples, times
    // 512 is 51316.4, cut to 51316.
    EXPECT_EQ(osc->getPeriod(), 51316);
    EXPECT_FLOAT_EQ(osc->getNextFrequencies()[0], 440.0f);

    const auto marks = run(*osc, sync, 1000);
    // A sync block is zero except at a wrap, so the non-zero samples mark the cycles; 32000
    // samples hold about 319 of them. Wraps fall on whole samples, so a single gap cannot show
    // 100.2. The distance from first to last divided by the number of gaps can.
    std::vector<int> wraps;
    for (int i = 0; i < int(marks.size()); ++i)
        if (marks[size_t(i)] != 0.0f)
            wraps.push_back(i);
    ASSERT_GT(wraps.size(), 300u);
    const double mean = double(wraps.back() - wraps.front()) / double(wraps.size() - 1);
    EXPECT_NEAR(mean, 100.2, 0.1);
    // Each mark is the table index of the step's first tap, half a sample either side of the middle.
    for (int i : wraps)
        EXPECT_NEAR(marks[size_t(i)], 8192.0f - 8.0f * 512.0f, 256.0f);
}

TEST_F(AnalogOscillatorTest, AStartGivesOneSilentBlockOnEveryOutput)
{
    auto osc = make(440.0f);
    std::vector<const SignalDescriptor*> outs;
    for (int o : { 0, 1, 2, 3, 5, 6 })
        outs.push_back(osc->acquireOutput(o));
    // Leave something in the blocks, as a previous note would.
    for (auto* d : outs)
        std::fill(d->buffer->samples, d->buffer->samples + kBlock, 0.7f);

    osc->setVoiceState(VoiceState::kSounding);
    osc->process();
    // The zeros must be written and not merely left over, hence the 0.7 put there before.
    for (auto* d : outs)
        for (int i = 0; i < kBlock; ++i)
            ASSERT_EQ(d->buffer->samples[i], 0.0f);

    osc->process();
    const float* saw = outs[0]->buffer->samples;
    EXPECT_NE(*std::max_element(saw, saw + kBlock), 0.0f);
}

TEST_F(AnalogOscillatorTest, APitchChangeReachesTheWaveformOneBlockLater)
{
    auto osc = make(440.0f);
    TestSource key;
    osc->attachPitchRoute(&key.descriptor, 100);
    osc->setPitchRouteAmount(100, 12.0f, 0.0f, 0.0f);
    const SignalDescriptor* saw = osc->acquireOutput(AnalogOscillator::kSawOutput);
    osc->setVoiceState(VoiceState::kSounding);
    run(*osc, saw, 60);
    ASSERT_EQ(osc->getPeriod(), 51316);

    key.set(1.0f); // one octave up
    osc->process();
    EXPECT_EQ(osc->getPeriod(), 51316) << "this block still plays the frequency converted before";
    EXPECT_NEAR(osc->getNextFrequencies()[0], 880.0f, 0.01f); // table entry 132 is 1.999998
    osc->process();
    EXPECT_EQ(osc->getPeriod(), 25658);
}

TEST_F(AnalogOscillatorTest, TheSilentStartBlockConvertsTheRoutedPitchTheNextBlockPlays)
{
    auto plain = make(440.0f);
    auto octaveUp = make(440.0f);
    TestSource key;
    key.set(1.0f);
    octaveUp->attachPitchRoute(&key.descriptor, 100);
    octaveUp->setPitchRouteAmount(100, 12.0f, 0.0f, 0.0f);
    // Both oscillators start and glide alike, so the ratio of their periods shows the route alone.
    // Had the silent block skipped the routed pitch, the first sounding block would lack the
    // octave and the ratio would be 1.
    for (AnalogOscillator* o : { plain.get(), octaveUp.get() })
    {
        o->acquireOutput(AnalogOscillator::kSawOutput);
        o->setVoiceState(VoiceState::kSounding);
        o->process(); // silent
        o->process(); // first sounding block
    }
    // Both still glide from 100 Hz towards 440; the routed octave is there from the first sound on.
    EXPECT_NEAR(double(plain->getPeriod()) / double(octaveUp->getPeriod()), 2.0, 1e-3);
}

// --- Mix ------------------------------------------------------------------------------------------------

struct MixCase
{
    int saw, pulse, triangle;
    float sawLevel, pulseLevel, triangleLevel;
};

class AnalogOscillatorMixLevels : public AnalogOscillatorTest, public ::testing::WithParamInterface<MixCase>
{
};

// Levels that a set leaves alone keep the value from init (1.0).
const MixCase mixCases[] = {
    { 1, 0, 0, 1.0f, 1.0f, 10.0f },   { 0, 1, 0, 1.0f, 1.0f, 10.0f },  { 0, 0, 1, 1.0f, 1.0f, 10.0f },
    { 1, 1, 0, 1.0f, 0.31f, 1.0f },   { 1, 0, 1, 0.28f, 1.0f, 10.0f }, { 0, 1, 1, 1.0f, 0.2f, 10.0f },
    { 1, 1, 1, 0.28f, 0.14f, 10.0f },
};

TEST_P(AnalogOscillatorMixLevels, FollowTheSetOfWaveformsInTheMix)
{
    const MixCase& c = GetParam();
    auto osc = make(440.0f);
    osc->acquireOutput(AnalogOscillator::kMixOutput);
    osc->setWaveformLevels(c.saw, c.pulse, c.triangle);
    osc->setVoiceState(VoiceState::kSounding);
    // One block is enough, since the levels are set during the silent start block.
    osc->process();
    EXPECT_FLOAT_EQ(osc->getSawMixLevel(), c.sawLevel);
    EXPECT_FLOAT_EQ(osc->getPulseMixLevel(), c.pulseLevel);
    EXPECT_FLOAT_EQ(osc->getTriangleMixLevel(), c.triangleLevel);
}

INSTANTIATE_TEST_SUITE_P(Kind15, AnalogOscillatorMixLevels, ::testing::ValuesIn(mixCases));

TEST_F(AnalogOscillatorTest, WithNoWaveformSwitchedOnTheMixStaysSilentAndLevelsStay)
{
    auto osc = make(440.0f);
    const SignalDescriptor* mix = osc->acquireOutput(AnalogOscillator::kMixOutput);
    osc->setVoiceState(VoiceState::kSounding);
    const auto out = run(*osc, mix, 4);
    for (float x : out)
        ASSERT_EQ(x, 0.0f);
    EXPECT_FLOAT_EQ(osc->getSawMixLevel(), 1.0f); // not producing, so no mix levels were set
}

TEST_F(AnalogOscillatorTest, SawAloneInTheMixIsARisingRampFromMinusToPlusHalf)
{
    auto osc = make(2205.0f);
    const SignalDescriptor* mix = osc->acquireOutput(AnalogOscillator::kMixOutput);
    osc->setWaveformLevels(1, 0, 0);
    osc->setVoiceState(VoiceState::kSounding);
    run(*osc, mix, 40);
    const auto out = run(*osc, mix, 4);
    int rising = 0;
    // At 2205 Hz a cycle is 20 samples, so the four blocks hold 6.4 cycles. The drop at each wrap
    // is spread over a few samples, and the three-quarter limit leaves room for about five per
    // cycle that do not rise.
    for (size_t i = 1; i < out.size(); ++i)
        rising += out[i] > out[i - 1] ? 1 : 0;
    EXPECT_GT(rising, int(out.size()) * 3 / 4);
    EXPECT_NEAR(*std::max_element(out.begin(), out.end()), 0.5f, 0.1f);
    EXPECT_NEAR(*std::min_element(out.begin(), out.end()), -0.5f, 0.1f);
}

TEST_F(AnalogOscillatorTest, MixOfSawAndPulseEqualsTheSumOfTheSeparateOutputs)
{
    // Kind 11 keeps the mix levels at 1, so the separate outputs carry the same gains as the mix.
    auto mixed = make(311.0f);
    auto separate = make(311.0f);
    mixed->setKind(AnalogOscillator::kKindDefault);
    separate->setKind(AnalogOscillator::kKindDefault);
    const SignalDescriptor* mix = mixed->acquireOutput(AnalogOscillator::kMixOutput);
    mixed->setWaveformLevels(1, 1, 0);
    const SignalDescriptor* saw = separate->acquireOutput(AnalogOscillator::kSawOutput);
    const SignalDescriptor* pulse = separate->acquireOutput(AnalogOscillator::kPulseOutput);
    mixed->setVoiceState(VoiceState::kSounding);
    separate->setVoiceState(VoiceState::kSounding);
    for (int b = 0; b < 50; ++b)
    {
        mixed->process();
        separate->process();
        for (int i = 0; i < kBlock; ++i)
            ASSERT_NEAR(mix->buffer->samples[i], saw->buffer->samples[i] + pulse->buffer->samples[i], 1e-5f)
                << "block " << b << " sample " << i;
    }
}

// --- Sync ------------------------------------------------------------------------------------------------

TEST_F(AnalogOscillatorTest, SyncWithoutASourceOrWithASilentSourceChangesNothing)
{
    auto reference = make(523.0f);
    auto unconnected = make(523.0f);
    auto silent = make(523.0f);
    TestSource zeros(SignalDescriptor::kAudioRate);
    zeros.set(0.0f);
    // Sync is switched on in both, once with nothing attached and once with a source that marks no
    // wrap. The comparison is exact, so even a rounding difference in the sync path would fail.
    unconnected->setSync(1);
    silent->setSync(1);
    silent->attachSyncSource(&zeros.descriptor);
    std::vector<const SignalDescriptor*> outs;
    for (AnalogOscillator* o : { reference.get(), unconnected.get(), silent.get() })
    {
        outs.push_back(o->acquireOutput(AnalogOscillator::kSawOutput));
        o->acquireOutput(AnalogOscillator::kPulseOutput);
        o->setVoiceState(VoiceState::kSounding);
    }
    for (int b = 0; b < 100; ++b)
    {
        reference->process();
        unconnected->process();
        silent->process();
        for (int i = 0; i < kBlock; ++i)
        {
            ASSERT_EQ(outs[1]->buffer->samples[i], outs[0]->buffer->samples[i]);
            ASSERT_EQ(outs[2]->buffer->samples[i], outs[0]->buffer->samples[i]);
        }
    }
}

TEST_F(AnalogOscillatorTest, HardSyncLocksTheSlaveToTheMastersCycle)
{
    // Master at 2205 Hz repeats every 20 samples; the free slave at 3000 Hz does not.
    auto worstRepeatError = [this](bool syncOn)
    {
        // Built afresh for each run, so that both runs start from the same phase and differ in the
        // sync switch alone.
        auto slave = make(3000.0f, 0, 1);
        auto master = make(2205.0f, 0, 2);
        const SignalDescriptor* masterSync = master->acquireSyncOutput();
        slave->attachSyncSource(masterSync);
        slave->setSync(syncOn ? 1 : 0);
        const SignalDescriptor* saw = slave->acquireOutput(AnalogOscillator::kSawOutput);
        slave->setVoiceState(VoiceState::kSounding);
        master->setVoiceState(VoiceState::kSounding);
        std::vector<float> out;
        for (int b = 0; b < 80; ++b)
        {
            // Rendering first, the slave reads the marks the master wrote in its previous block.
            // That delay is constant and does not disturb the repetition being measured.
            slave->process(); // the slave renders first, as in a voice block
            master->process();
            if (b >= 40)
                out.insert(out.end(), saw->buffer->samples, saw->buffer->samples + kBlock);
        }
        float worst = 0.0f;
        // Compares each sample with the one a master cycle earlier. A synced slave restarts every
        // 20 samples and repeats; the free one has a cycle of 14.7 samples and is at another phase
        // by then.
        for (size_t i = 20; i < out.size(); ++i)
            worst = std::max(worst, std::abs(out[i] - out[i - 20]));
        return worst;
    };
    EXPECT_LT(worstRepeatError(true), 0.02f);
    EXPECT_GT(worstRepeatError(false), 0.2f);
}

// --- Band-limiting ----------------------------------------------------------------------------------

/** Power spectrum of a Blackman-Harris windowed block by a plain DFT. */
std::vector<double> powerSpectrum(const std::vector<double>& x)
{
    const size_t n = x.size();
    const double pi = 3.14159265358979323846;
    std::vector<double> windowed(n);
    for (size_t i = 0; i < n; ++i)
    {
        // The window fades the block out at both ends, so a partial that does not fit a whole
        // number of cycles stays within a few bins instead of leaking over the spectrum and hiding
        // the weak aliases.
        const double t = 2.0 * pi * double(i) / double(n);
        const double w =
            0.35875 - 0.48829 * std::cos(t) + 0.14128 * std::cos(2 * t) - 0.01168 * std::cos(3 * t);
        windowed[i] = x[i] * w;
    }
    // One turn of the unit circle in n steps. Bin k walks through it k places at a time and needs
    // no further sine or cosine.
    std::vector<std::complex<double>> turn(n);
    for (size_t i = 0; i < n; ++i)
        turn[i] = std::polar(1.0, -2.0 * pi * double(i) / double(n));
    std::vector<double> power(n / 2 + 1);
    for (size_t k = 0; k <= n / 2; ++k)
    {
        std::complex<double> sum = 0.0;
        size_t index = 0;
        for (size_t i = 0; i < n; ++i)
        {
            sum += windowed[i] * turn[index];
            index += k;
            // k is at most n / 2, so the index passes the end by less than n and one subtraction
            // brings it back. With n = 8 and k = 3 it runs 0, 3, 6, 1, 4, 7, 2, 5.
            if (index >= n)
                index -= n;
        }
        power[k] = std::norm(sum);
    }
    return power;
}

/** Power in the bins that are not near a harmonic of f (or DC), below maxHz. */
double aliasPower(const std::vector<double>& power, double f, double rate, size_t n, double maxHz)
{
    const double binHz = rate / double(n);
    double sum = 0.0;
    for (size_t k = 0; k < power.size(); ++k)
    {
        const double hz = double(k) * binHz;
        if (hz > maxHz)
            break;
        // Rounding to 0 makes DC count as a harmonic. With f = 3520 Hz and 4096 samples at 44100
        // Hz a bin is 10.77 Hz, so 64.6 Hz on either side of a harmonic is left out. The 13th
        // harmonic, 45760 Hz, folds down to 1660 Hz, far from both 0 and 3520, and is counted as
        // an alias.
        const double nearest = std::round(hz / f) * f;
        if (std::abs(hz - nearest) > 6.0 * binHz)
            sum += power[k];
    }
    return sum;
}

TEST_F(AnalogOscillatorTest, BandLimitedSawAliasesAtLeast40DbLessThanANaiveSaw)
{
    const float frequency = 3520.0f; // A7
    auto osc = make(frequency);
    const SignalDescriptor* saw = osc->acquireOutput(AnalogOscillator::kSawOutput);
    osc->setVoiceState(VoiceState::kSounding);
    run(*osc, saw, 60);
    // Read after settling and just before the measured blocks, so the naive ramp starts at the
    // same phase as the rendered one.
    const double phase0 = osc->getPhase();
    const auto rendered = run(*osc, saw, 128);
    const size_t n = rendered.size();

    // The naive ramp of the same phase: the oscillator's phase falls by f / rate per sample.
    std::vector<double> band(n), naive(n);
    const double increment = double(frequency * pool->rates().inverseRate);
    double p = phase0;
    for (size_t i = 0; i < n; ++i)
    {
        p -= increment;
        // The phase runs down from 0.5 to -0.5. Comparing with half a step above -0.5 wraps on the
        // sample nearest to the end: with a step of 0.0798 the limit is -0.460, and the new phase
        // lies between 0.460 and 0.540.
        if (p <= 0.5 * increment - 0.5)
            p += 1.0;
        // Negated because the saw rises while the phase falls.
        naive[i] = -p;
        band[i] = rendered[i];
    }
    const double rate = pool->rates().sampleRate;
    // Harmonics just above Nyquist lie in the steps' transition band and fold back above 19 kHz; the
    // audible band below 18 kHz is where the steps must remove the aliases.
    const double limit = 18000.0;
    const double bandAliases = aliasPower(powerSpectrum(band), frequency, rate, n, limit);
    const double naiveAliases = aliasPower(powerSpectrum(naive), frequency, rate, n, limit);
    const double db = 10.0 * std::log10(naiveAliases / bandAliases);
    RecordProperty("alias_reduction_db", std::to_string(db));
    // 40 dB is a factor of 10000 in power.
    EXPECT_GE(db, 40.0);
}

// --- Robustness ------------------------------------------------------------------------------------

TEST_F(AnalogOscillatorTest, ExtremeModulationNeverProducesNanOrInf)
{
    auto slave = make(100.0f, 2, 1);
    auto master = make(17000.0f, 2, 2);
    TestSource audioPitch(SignalDescriptor::kAudioRate);
    TestSource blockPitch;
    TestSource widthMod;
    TestSource level;
    slave->attachPitchRoute(&audioPitch.descriptor, 1);
    slave->attachPitchRoute(&blockPitch.descriptor, 2);
    slave->attachWidthRoute(&widthMod.descriptor, 3);
    slave->attachLevelRoute(&level.descriptor, 4);
    slave->setPitchRouteAmount(1, 1.0f, 0.0f, 0.0f);
    slave->setPitchRouteAmount(2, 1.0f, 0.0f, 0.0f);
    slave->setWidthRouteAmount(3, 2.0f);
    slave->setLevelRouteAmount(4, 1.0f);
    slave->attachSyncSource(master->acquireSyncOutput());
    slave->setSync(1);
    slave->setWaveformLevels(1, 1, 1);

    std::vector<const SignalDescriptor*> outs;
    for (int o : { 0, 1, 2, 3, 4, 5, 6 })
        outs.push_back(slave->acquireOutput(o));
    master->setVoiceState(VoiceState::kSounding);
    slave->setVoiceState(VoiceState::kSounding);

    std::mt19937 random(7);
    std::uniform_real_distribution<float> semitones(-400.0f, 400.0f);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    for (int b = 0; b < 3000; ++b)
    {
        // Every 100 blocks the same route switches between audio rate and a single value, so both
        // paths and the changeover are run.
        const bool audioRate = (b / 100) % 2 == 0;
        audioPitch.descriptor.rate =
            audioRate ? SignalDescriptor::kAudioRate : SignalDescriptor::kSingleValue;
        // Every seventh block swings by up to 400 semitones, over 33 octaves or a frequency factor
        // of about 10 to the power of 10; the rest stay within 40 semitones.
        for (int i = 0; i < kBlock; ++i)
            audioPitch.block.samples[i] = (b % 7 == 0) ? semitones(random) : unit(random) * 40.0f;
        blockPitch.set(b % 50 < 25 ? -300.0f : semitones(random));
        widthMod.set(unit(random) * 50.0f);
        level.set(unit(random) * 4.0f);
        // At blocks 250, 1250 and 2250 the base goes to 0.5 Hz with 1 as second argument, at 750,
        // 1750 and 2750 to 19000 Hz with 0. Very low and very high base frequencies thus meet the
        // running modulation.
        if (b % 500 == 250)
            slave->setFrequency(b % 1000 == 250 ? 0.5f : 19000.0f, b % 1000 == 250 ? 1 : 0);
        if (b % 300 == 150)
            slave->setWidth(unit(random) > 0.0f ? 0.0f : 1.0f);
        slave->process();
        master->process();
        for (size_t o = 0; o < outs.size(); ++o)
            for (int i = 0; i < kBlock; ++i)
                ASSERT_TRUE(std::isfinite(outs[o]->buffer->samples[i]))
                    << "output " << o << " block " << b << " sample " << i;
        ASSERT_TRUE(std::isfinite(slave->getPhase()));
    }
}

TEST_F(AnalogOscillatorTest, FastWidthChangeAtALowNoteKeepsEdgeStepsInsideTheTable)
{
    // The edge threshold jumps ahead of the phase: the edge is found far from where its step belongs.
    auto osc = make(1.0f);
    TestSource widthMod;
    osc->attachWidthRoute(&widthMod.descriptor, 1);
    osc->setWidthRouteAmount(1, 2.0f);
    const SignalDescriptor* pulse = osc->acquireOutput(AnalogOscillator::kPulseOutput);
    osc->setVoiceState(VoiceState::kSounding);
    std::vector<float> out;
    for (int b = 0; b < 6000; ++b)
    {
        // At 1 Hz a cycle is 44100 samples, and the width source flips every 40 blocks, 1280
        // samples or 0.03 of a cycle. With amount 2 the swing is wider than the whole width range,
        // so the edge moves much faster than the phase.
        widthMod.set((b / 40) % 2 == 0 ? 1.0f : -1.0f);
        osc->process();
        out.insert(out.end(), pulse->buffer->samples, pulse->buffer->samples + kBlock);
    }
    ASSERT_TRUE(allFinite(out));
    EXPECT_LT(*std::max_element(out.begin(), out.end()), 2.0f);
}

// --- Step tables by rate and kind ---------------------------------------------------------------

struct TableChoiceCase
{
    float rate;
    int kind;
    const float* saw;
    const float* edge;
    int oversampling;
};

class AnalogOscillatorTableChoice : public AnalogOscillatorTest,
                                    public ::testing::WithParamInterface<TableChoiceCase>
{
};

const TableChoiceCase tableChoiceCases[] = {
    { 44100.0f, 15, StepTables::A512, StepTables::B512, 512 },
    { 22050.0f, 13, StepTables::A512, StepTables::B512, 512 },
    { 48000.0f, 15, StepTables::B1024, StepTables::B1024, 1024 },
    { 48000.0f, 13, StepTables::A1024, StepTables::B1024, 1024 },
    { 96000.0f, 11, StepTables::B2048, StepTables::B2048, 2048 },
    { 96000.0f, 13, StepTables::A2048, StepTables::B2048, 2048 },
    // Kinds that keep their tables at higher rates keep the tables' own geometry too.
    { 48000.0f, 12, StepTables::A512, StepTables::B512, 512 },
    { 96000.0f, 99, StepTables::A512, StepTables::B512, 512 },
};

TEST_P(AnalogOscillatorTableChoice, FollowsRateAndKindAndRendersSafely)
{
    const TableChoiceCase& c = GetParam();
    auto osc = make(6000.0f); // set up at 44100 Hz
    // setKind has to follow the rate change, since the tables expected below depend on both.
    pool->rates().setSampleRate(c.rate);
    osc->setKind(c.kind);
    EXPECT_EQ(osc->getSawTable(), c.saw);
    EXPECT_EQ(osc->getEdgeTable(), c.edge);
    EXPECT_EQ(osc->getOversampling(), c.oversampling);

    const SignalDescriptor* mix = osc->acquireOutput(AnalogOscillator::kMixOutput);
    osc->setWaveformLevels(1, 1, 1);
    osc->setVoiceState(VoiceState::kSounding);
    const auto out = run(*osc, mix, 100);
    EXPECT_TRUE(allFinite(out));
    EXPECT_LT(*std::max_element(out.begin(), out.end()), 3.0f);
}

INSTANTIATE_TEST_SUITE_P(ByRate, AnalogOscillatorTableChoice, ::testing::ValuesIn(tableChoiceCases));

// --- Outputs and width -------------------------------------------------------------------------------

TEST_F(AnalogOscillatorTest, OutputUsersShareOneBlockAndAnIdleReleaseChangesNothing)
{
    auto osc = make(440.0f);
    const int free = pool->freeCount();
    SignalDescriptor* a = osc->acquireOutput(AnalogOscillator::kSawOutput);
    SignalDescriptor* b = osc->acquireOutput(AnalogOscillator::kSawOutput);
    // Two users share one descriptor and one block, so the pool loses a single block. It goes back
    // with the last release, not the first.
    EXPECT_EQ(a, b);
    EXPECT_EQ(pool->freeCount(), free - 1);
    EXPECT_EQ(osc->isActive(), 1);

    // Releasing without a user must not take the count below zero, which would spoil the next
    // acquire.
    osc->releaseOutput(AnalogOscillator::kPulseOutput); // no users: nothing happens
    EXPECT_EQ(osc->userCount(AnalogOscillator::kPulseOutput), 0);
    EXPECT_EQ(osc->isActive(), 1);

    osc->releaseOutput(AnalogOscillator::kSawOutput);
    EXPECT_NE(a->buffer, nullptr);
    osc->releaseOutput(AnalogOscillator::kSawOutput);
    EXPECT_EQ(a->buffer, nullptr);
    EXPECT_EQ(pool->freeCount(), free);
    EXPECT_EQ(osc->isActive(), 0);
}

struct WidthCase
{
    float value;
    float highShare; // share of the cycle the pulse spends at +0.5
};

class AnalogOscillatorWidth : public AnalogOscillatorTest, public ::testing::WithParamInterface<WidthCase>
{
};

// The pulse is at -0.5 from the wrap to its edge (the width's share of the cycle) and +0.5 after it.
// Widths clamp to 0.02..1; at full width the edge meets the next wrap and the pulse vanishes.
const WidthCase widthCases[] = {
    { 0.5f, 0.5f }, { 0.75f, 0.75f }, { 0.2f, 0.2f }, { 0.99f, 0.98f }, { 0.0f, 0.0f }
};

TEST_P(AnalogOscillatorWidth, SetsTheDutyCycle)
{
    const WidthCase& c = GetParam();
    auto osc = make(441.0f);
    const SignalDescriptor* pulse = osc->acquireOutput(AnalogOscillator::kPulseOutput);
    osc->setWidth(c.value);
    osc->setVoiceState(VoiceState::kSounding);
    run(*osc, pulse, 20);
    // The stored width is the low share, the complement of the value set: 0.75 gives 0.25, while
    // 0.99 gives 0.01 and is raised to 0.02, hence the 0.98 expected as high share.
    EXPECT_FLOAT_EQ(osc->getSmoothedWidth(), std::max(1.0f - c.value, 0.02f));
    const auto out = run(*osc, pulse, 200); // 64 cycles
    int high = 0;
    for (float x : out)
        high += x > 0.0f ? 1 : 0;
    // 441 Hz gives cycles of exactly 100 samples, so the 6400 samples hold whole cycles and no
    // partial one skews the share. The margin of 0.012 is about one sample per cycle.
    EXPECT_NEAR(double(high) / double(out.size()), c.highShare, 0.012);
    // At full width a few positive samples could still hide in that margin, so this case also
    // demands that the output stay low throughout.
    if (c.highShare == 0.0f)
    {
        EXPECT_LT(*std::max_element(out.begin(), out.end()), -0.45f);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, AnalogOscillatorWidth, ::testing::ValuesIn(widthCases));

// --- Triangle and sine ---------------------------------------------------------------------------------

TEST_F(AnalogOscillatorTest, TriangleIsAnIntegratedSquareWithoutDc)
{
    auto osc = make(440.0f);
    const SignalDescriptor* tri = osc->acquireOutput(AnalogOscillator::kTriangleOutput);
    osc->setVoiceState(VoiceState::kSounding);
    run(*osc, tri, 400); // gain smoothing and DC blocker settle
    const auto out = run(*osc, tri, 100);
    ASSERT_TRUE(allFinite(out));
    const float hi = *std::max_element(out.begin(), out.end());
    const float lo = *std::min_element(out.begin(), out.end());
    // Half a cycle moves the integrator by rate / 20800; gain 10 x 0.05.
    EXPECT_NEAR(hi - lo, 44100.0f / 20800.0f * 10.0f * 0.05f, 0.1f);
    // The mean is taken over about 32 cycles, so the part of a cycle left at the end hardly moves
    // it and a remaining offset would show.
    double mean = 0.0;
    for (float x : out)
        mean += x;
    EXPECT_NEAR(mean / double(out.size()), 0.0, 0.05);
}

TEST_F(AnalogOscillatorTest, LowFrequencyTriangleAndUnipolarAreTheParabolaOfThePhase)
{
    auto osc = make(5.0f);
    // make passes 0 as the second argument; the 1 here selects the low-frequency form under test.
    // A cycle at 5 Hz is 8820 samples, so the 9600 samples of 300 blocks run through the whole
    // parabola once.
    osc->setFrequency(5.0f, 1);
    const SignalDescriptor* tri = osc->acquireOutput(AnalogOscillator::kTriangleOutput);
    const SignalDescriptor* uni = osc->acquireOutput(AnalogOscillator::kUnipolarOutput);
    osc->setVoiceState(VoiceState::kSounding);
    for (int b = 0; b < 300; ++b)
    {
        osc->process();
        for (int i = 0; i < kBlock; ++i)
        {
            ASSERT_GE(tri->buffer->samples[i], -0.5f - 1e-4f);
            ASSERT_LE(tri->buffer->samples[i], 0.5f + 0.1f);
            if (b > 0)
            {
                ASSERT_EQ(uni->buffer->samples[i], tri->buffer->samples[i]);
            }
        }
    }
}

TEST_F(AnalogOscillatorTest, SineHasUnitAmplitudeAndTheRoutedFrequency)
{
    auto osc = make(1000.0f);
    const SignalDescriptor* sine = osc->acquireOutput(AnalogOscillator::kSineOutput);
    osc->setVoiceState(VoiceState::kSounding);
    run(*osc, sine, 60);
    const auto out = run(*osc, sine, 1378); // one second
    // A sine changes sign twice per cycle, so 1000 Hz gives 2000 changes in the 44096 samples.
    int crossings = 0;
    for (size_t i = 1; i < out.size(); ++i)
        crossings += (out[i - 1] < 0.0f) != (out[i] < 0.0f) ? 1 : 0;
    EXPECT_NEAR(crossings, 2000, 4);
    // A cycle is 44.1 samples, so the samples land on slightly different phases from cycle to
    // cycle, and some come close enough to the crest for a margin of 0.001.
    EXPECT_NEAR(*std::max_element(out.begin(), out.end()), 1.0f, 1e-3f);
    EXPECT_NEAR(*std::min_element(out.begin(), out.end()), -1.0f, 1e-3f);
}

} // namespace
} // namespace vrtx
