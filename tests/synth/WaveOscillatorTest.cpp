/*
 * Drives a WaveOscillator block by block and checks the samples, phase, frequency and pool count
 * it reports. The fixture owns the buffer pool and one pitch input; start builds a fresh
 * oscillator wired to both, setPitch writes the modulation, and render runs process and collects
 * the output. The wave choice is taken over when the voice goes to kSounding, so tests that change
 * it later pass through kSilent first. Spectral checks go through componentAt, which assumes 44100
 * Hz, and the timing figures assume blocks of 32 frames.
 */
#include "synth/WaveOscillator.h"

#include "synth/ModBufferPool.h"
#include "synth/RateValues.h"
#include "synth/VoiceState.h"
#include "synth/WaveRom.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace vrtx
{
namespace
{

constexpr int kPitchKey = 7;
constexpr int kCosine = 0;
constexpr int kSquare = 2;
constexpr int kSineFourOctaves = 86;

// Aims at the middle of one of 95 equal steps, so float rounding cannot tip the choice into a
// neighbour: wave 2 gives 2.5 / 95, about 0.0263, between 2 / 95 and 3 / 95.
float waveParameter(int wave)
{
    return (static_cast<float>(wave) + 0.5f) / 95.0f;
}

// GoogleTest builds a new fixture for each test, so a changed sample rate or pitch amount in one
// test does not reach the next.
class WaveOscillatorTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The descriptor points at pitchBlock, so a later setPitch changes the modulation without
        // attaching the input again.
        pitch.buffer = &pitchBlock;
        pitch.rate = SignalDescriptor::kSingleValue;
        std::fill(std::begin(pitchBlock.samples), std::end(pitchBlock.samples), 0.0f);
        start(kCosine, 100.0f);
    }

    /** A sounding oscillator on the given wave and base frequency, drift off. */
    void start(int wave, float hz)
    {
        osc = std::make_unique<WaveOscillator>();
        osc->init(1, *pool);
        osc->setDrift(0.0f, 0.0f);
        out = osc->acquireOutput();
        osc->attachPitchInput(&pitch, kPitchKey);
        osc->setPitchAmount(kPitchKey, 1.0f);
        osc->setWaveNumber(waveParameter(wave));
        osc->setBaseFrequencyDirect(hz);
        // This comes last because going to kSounding takes over the wave number and jumps the
        // smoothed frequency to the base; a wave set afterwards would wait for the next start and
        // a new base would glide in.
        osc->setVoiceState(VoiceState::kSounding);
    }

    void setPitch(float semitones)
    {
        std::fill(std::begin(pitchBlock.samples), std::end(pitchBlock.samples), semitones);
    }

    std::vector<float> render(int blocks)
    {
        std::vector<float> result;
        for (int b = 0; b < blocks; ++b)
        {
            osc->process();
            // The samples are copied because the next process call writes into the same buffer.
            result.insert(result.end(), out->buffer->samples, out->buffer->samples + kModBufferFrames);
        }
        return result;
    }

    // Declared before osc because members are destroyed in reverse order: the oscillator goes
    // first, while the pool it was given still exists.
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    std::unique_ptr<WaveOscillator> osc;
    SignalDescriptor* out = nullptr;
    ModBuffer pitchBlock{};
    SignalDescriptor pitch;
};

/** Amplitude of the component at hz in y (a full-scale sine gives 1). */
double componentAt(const std::vector<float>& y, double hz)
{
    // Correlating with both a cosine and a sine makes the result independent of the tone's
    // starting phase.
    double re = 0.0;
    double im = 0.0;
    const double w = 2.0 * M_PI * hz / 44100.0;
    for (size_t n = 0; n < y.size(); ++n)
    {
        re += y[n] * std::cos(w * n);
        im += y[n] * std::sin(w * n);
    }
    // A sine of amplitude A sums to about A * N / 2 over N samples, hence the factor 2 / N. The
    // input must not be empty, or this divides zero by zero.
    return 2.0 * std::sqrt(re * re + im * im) / y.size();
}

// Counts neighbours that are exactly equal. Samples at 0.7 or beyond are left out, because on a
// square's flat tops equal neighbours are normal and say nothing about the edges.
int repeatedSamples(const std::vector<float>& y)
{
    int repeats = 0;
    for (size_t n = 1; n < y.size(); ++n)
        repeats += y[n] == y[n - 1] && std::fabs(y[n]) < 0.7f;
    return repeats;
}

TEST(WaveOscillatorReadMethod, ChosenByFrequency)
{
    using M = WaveOscillator::ReadMethod;
    // Each limit is tested from both sides and belongs to the faster method: 127.9 is still
    // sharpened, 128.0 is not. On a 128-sample wave, 344 Hz moves about 0.998 wave samples per
    // output sample and 688 Hz about twice that.
    const std::pair<float, M> cases[] = {
        { 100.0f, M::sharpenedCrossfade }, { 127.9f, M::sharpenedCrossfade }, { 128.0f, M::crossfade },
        { 257.9f, M::crossfade },          { 258.0f, M::splineStep1 },        { 300.0f, M::splineStep1 },
        { 343.9f, M::splineStep1 },        { 344.0f, M::splineStep2 },        { 500.0f, M::splineStep2 },
        { 687.9f, M::splineStep2 },        { 688.0f, M::splineStep4 },        { 1000.0f, M::splineStep4 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(WaveOscillator::readMethodFor(c.first), c.second) << c.first << " Hz";
}

// Only the sharpened crossfade holds a steep edge still: at 100 Hz consecutive samples across a square's
// edge come out identical, at every faster method they never do.
TEST_F(WaveOscillatorTest, LowNotesKeepSquareEdgesSteep)
{
    for (float hz : { 100.0f, 200.0f, 300.0f, 500.0f, 1000.0f })
    {
        start(kSquare, hz);
        // 200 blocks are 6400 samples, about 14.5 cycles or 29 edges at 100 Hz, so roughly one
        // repeat per edge clears the limit of 20.
        const auto y = render(200);
        if (hz < 128.0f)
            EXPECT_GT(repeatedSamples(y), 20) << hz << " Hz";
        else
            EXPECT_EQ(repeatedSamples(y), 0) << hz << " Hz";
    }
}

// Above 688 Hz the spline runs over every fourth sample: a wave of harmonics 1 and 16 loses its 16th
// harmonic there (it falls exactly on the coarser grid's Nyquist), while every second or every sample
// keeps it.
TEST_F(WaveOscillatorTest, HighNotesReadACoarserWave)
{
    struct Case
    {
        float hz;
        bool keepsSixteenth;
    };
    for (const Case& c : { Case{ 300.0f, true }, Case{ 500.0f, true }, Case{ 1000.0f, false } })
    {
        start(kSineFourOctaves, c.hz);
        const auto y = render(1000);
        const double fundamental = componentAt(y, c.hz);
        // At 1000 Hz the 16th harmonic lies at 16000 Hz, still below half the sample rate, so its
        // absence comes from the coarser reading and not from the output's own limit.
        const double sixteenth = componentAt(y, 16.0 * c.hz);
        EXPECT_GT(fundamental, 0.3) << c.hz << " Hz";
        if (c.keepsSixteenth)
            EXPECT_GT(sixteenth, 0.1 * fundamental) << c.hz << " Hz";
        else
            EXPECT_LT(sixteenth, 1e-3 * fundamental) << c.hz << " Hz";
    }
}

TEST_F(WaveOscillatorTest, PlaysTheBaseFrequency)
{
    for (float hz : { 100.0f, 200.0f, 440.0f, 1500.0f })
    {
        start(kCosine, hz);
        const auto y = render(1378); // about a second
        EXPECT_GT(componentAt(y, hz), 0.95) << hz << " Hz";
        // The probe 5 percent higher shows that the energy sits at the right pitch; even at 100 Hz
        // it is 5 Hz away, far enough over one second for the tone to nearly cancel.
        EXPECT_LT(componentAt(y, hz * 1.05), 0.1) << hz << " Hz";
    }
}

TEST_F(WaveOscillatorTest, BlankWaveIsSilentAtEveryPitch)
{
    // One frequency for each of the five read methods, since each has its own way of combining
    // samples and must give exact zeros from a blank wave.
    for (float hz : { 50.0f, 200.0f, 300.0f, 500.0f, 5000.0f })
    {
        start(WaveRom::silentWave, hz);
        const auto y = render(50);
        EXPECT_TRUE(std::all_of(y.begin(), y.end(), [](float v) { return v == 0.0f; })) << hz << " Hz";
    }
    // A setting just below the top selects the blank wave too, but only after the voice restarts.
    osc->setWaveNumber(0.99f);
    osc->setVoiceState(VoiceState::kSilent);
    osc->setVoiceState(VoiceState::kSounding);
    EXPECT_EQ(osc->getWave(), WaveRom::silentWave);
}

TEST_F(WaveOscillatorTest, TopWaveIsWhiteNoiseWhateverThePitch)
{
    std::vector<std::vector<float>> runs;
    for (float hz : { 60.0f, 5000.0f })
    {
        start(WaveRom::noiseWave, hz);
        // The very end of the range must select the noise as well, so the wave is set again to 1.0
        // and the voice restarted to take it over.
        osc->setWaveNumber(1.0f);
        osc->setVoiceState(VoiceState::kSilent);
        osc->setVoiceState(VoiceState::kSounding);
        ASSERT_EQ(osc->getWave(), WaveRom::noiseWave);
        const auto y = render(500);
        double sum = 0.0;
        double energy = 0.0;
        double lagged = 0.0;
        for (size_t n = 0; n < y.size(); ++n)
        {
            ASSERT_LE(std::fabs(y[n]), 0.6f);
            sum += y[n];
            energy += static_cast<double>(y[n]) * y[n];
            if (n > 0)
                lagged += static_cast<double>(y[n]) * y[n - 1];
        }
        EXPECT_NEAR(sum / y.size(), 0.0, 0.02) << hz << " Hz";
        // A uniform spread within +-a has an RMS of a / sqrt(3), here about 0.346. Over 16000
        // samples the chance error of the mean is about 0.003, so the limits leave ample room.
        EXPECT_NEAR(std::sqrt(energy / y.size()), 0.6 / std::sqrt(3.0), 0.02) << "uniform within +-0.6";
        EXPECT_LT(std::fabs(lagged / energy), 0.05) << "white: neighbours uncorrelated";
        runs.push_back(y);
    }
    // Exact equality also requires each fresh oscillator to begin the same noise sequence.
    EXPECT_EQ(runs[0], runs[1]) << "the pitch does not touch the noise";
}

TEST_F(WaveOscillatorTest, PitchModulationFollowsTheRatioTable)
{
    struct Case
    {
        float semitones;
        double ratio;
    };
    // Beyond 120 semitones the ratio is held, so 130 and 1e6 expect the same 1023.989 as 120. The
    // 10 Hz base keeps even that result, about 10240 Hz, below half the sample rate.
    const Case cases[] = { { 0.0f, 1.0 },         { 12.0f, 2.0 },       { -12.0f, 0.5 },
                           { 120.0f, 1023.989 },  { 130.0f, 1023.989 }, { 1e6f, 1023.989 },
                           { -130.0f, 0.000977 }, { 7.0f, 1.498307 } };
    for (const auto& c : cases)
    {
        start(kCosine, 10.0f);
        setPitch(c.semitones);
        // 40 blocks are 1280 samples, about 29 ms or 29 time constants of the 1 ms smoothing.
        render(40); // the smoothing settles
        EXPECT_NEAR(osc->getTargetFrequency(), 10.0 * c.ratio, 1e-4 * 10.0 * c.ratio) << c.semitones;
        EXPECT_NEAR(osc->getSmoothedFrequency(), 10.0 * c.ratio, 1e-3 * 10.0 * c.ratio) << c.semitones;
    }
}

TEST_F(WaveOscillatorTest, PlusOneHundredThirtySemitonesSoundsTenOctavesUp)
{
    start(kCosine, 10.0f);
    setPitch(130.0f);
    // The glide up from 10 Hz is rendered and dropped, so that only the settled tone is measured.
    render(40);
    const auto y = render(1378);
    // The ratio 1023.989 puts the tone about 0.11 Hz below this probe, which costs roughly 2
    // percent over a second; the limit of 0.9 allows for it.
    EXPECT_GT(componentAt(y, 10.0 * 1024.0), 0.9);
}

TEST_F(WaveOscillatorTest, VoiceStartJumpsToTheBaseWithoutGlide)
{
    start(kCosine, 100.0f);
    render(10);
    osc->setVoiceState(VoiceState::kSilent);
    osc->setBaseFrequencyDirect(1000.0f);
    osc->setVoiceState(VoiceState::kSounding);
    EXPECT_EQ(osc->getSmoothedFrequency(), 1000.0f);

    // While sounding the frequency is smoothed once per block with a 1 ms time constant.
    osc->setBaseFrequencyDirect(2000.0f);
    render(1);
    // One block of 32 samples at 44.1 per millisecond gives 1 - exp(-0.726), about 0.516, so the
    // frequency moves from 1000 to about 1516 Hz.
    const float coefficient = 1.0f - std::exp(-32.0f / 44.1f);
    EXPECT_NEAR(osc->getSmoothedFrequency(), 1000.0f + 1000.0f * coefficient, 0.01f);
}

TEST_F(WaveOscillatorTest, WaveChangesWaitForTheNextVoiceStart)
{
    start(kCosine, 100.0f);
    osc->setWaveNumber(waveParameter(kSquare));
    // A whole block is processed first, to show that running the voice does not pick up the new
    // wave either.
    render(1);
    EXPECT_EQ(osc->getWave(), kCosine);
    osc->setVoiceState(VoiceState::kSilent);
    osc->setVoiceState(VoiceState::kSounding);
    EXPECT_EQ(osc->getWave(), kSquare);
}

TEST_F(WaveOscillatorTest, SilentVoiceKeepsTheLastBlock)
{
    render(3);
    // This must be a copy: a view of the buffer would change along with it and the comparison
    // could not fail.
    const std::vector<float> last(out->buffer->samples, out->buffer->samples + kModBufferFrames);
    const float phase = osc->getPhase();
    osc->setVoiceState(VoiceState::kSilent);
    render(3);
    EXPECT_EQ(std::vector<float>(out->buffer->samples, out->buffer->samples + kModBufferFrames), last);
    EXPECT_EQ(osc->getPhase(), phase);
}

TEST_F(WaveOscillatorTest, SampleRateChangeKeepsTheInitSmoothing)
{
    start(kCosine, 1000.0f);
    // The pool's rate changes before the oscillator is told, and both after start has run init.
    // Smoothing recomputed for 96 kHz would give 1 - exp(-32 / 96), about 0.283, and end near 1283
    // Hz instead of 1516.
    pool->rates().setSampleRate(96000.0f);
    osc->setSampleRate(96000.0f);
    osc->setBaseFrequencyDirect(2000.0f);
    render(1);
    const float coefficient = 1.0f - std::exp(-32.0f / 44.1f);
    EXPECT_NEAR(osc->getSmoothedFrequency(), 1000.0f + 1000.0f * coefficient, 0.01f);
}

// A high note with coarse tuning and matrix pitch can ask for more than one cycle per sample. The phase
// must still wrap into the wave, so no read leaves it (the sanitizer build would catch one before wave 0).
TEST_F(WaveOscillatorTest, PhaseStaysInsideTheWaveAboveTheSampleRate)
{
    // The steps run from exactly one cycle per sample through 1.36 and 4.55 to about 227, so
    // taking off a single wave length would not be enough to wrap the phase.
    for (float hz : { 44100.0f, 60000.0f, 12543.0f * 16.0f, 1.0e7f })
    {
        start(kCosine, hz);
        for (int b = 0; b < 200; ++b)
        {
            const auto y = render(1);
            ASSERT_GE(osc->getPhase(), 0.0f) << hz << " Hz";
            ASSERT_LT(osc->getPhase(), 128.0f) << hz << " Hz";
            for (float v : y)
                ASSERT_LE(std::fabs(v), 1.0f + 1e-6f);
        }
    }
    // One cycle per sample exactly is standing still on the wave.
    start(kCosine, 44100.0f);
    const auto y = render(4);
    EXPECT_TRUE(std::all_of(y.begin(), y.end(), [&](float v) { return v == y[0]; }));
}

TEST_F(WaveOscillatorTest, NoNanOrInfUnderExtremeModulation)
{
    const float pitches[] = { 1e30f,
                              -1e30f,
                              119.999f,
                              -119.999f,
                              250.0f,
                              -250.0f,
                              std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity() };
    const float bases[] = { 0.01f, 27.5f, 4186.0f, 20000.0f };
    // The last two settings lie outside 0 to 1 and must still lead to a readable wave.
    const float waves[] = { 0.0f, waveParameter(kSquare), waveParameter(60), 1.0f, 1.5f, -0.5f };
    for (float base : bases)
        for (float wave : waves)
        {
            start(kCosine, base);
            osc->setWaveNumber(wave);
            osc->setDrift(0.1f, 0.5f);
            osc->setVoiceState(VoiceState::kSilent);
            osc->setVoiceState(VoiceState::kSounding);
            // The pitches follow each other on a running voice, so a NaN or infinity that stuck in
            // the smoothing or the phase would also spoil the ordinary values after it; hence no
            // restart between them.
            for (float m : pitches)
            {
                setPitch(m);
                const auto y = render(4);
                for (float v : y)
                    ASSERT_TRUE(std::isfinite(v) && std::fabs(v) <= 1.0f + 1e-6f)
                        << "base " << base << " wave " << wave << " pitch " << m;
                ASSERT_GE(osc->getPhase(), 0.0f);
                ASSERT_LT(osc->getPhase(), 128.0f);
            }
        }
}

TEST_F(WaveOscillatorTest, FullPitchListIgnoresTheExtraRoute)
{
    ModBuffer blocks[12]{};
    SignalDescriptor sources[12];
    start(kCosine, 100.0f);
    // Frees the slot taken by start, so that the list is empty and all eleven places can be
    // filled.
    osc->detachPitchInput(kPitchKey);
    for (int i = 0; i < 12; ++i)
    {
        sources[i].buffer = &blocks[i];
        sources[i].rate = SignalDescriptor::kSingleValue;
        blocks[i].samples[0] = 12.0f;
        // Zero means attached; the twelfth input finds the list full and gets 1.
        EXPECT_EQ(osc->attachPitchInput(&sources[i], 100 + i), i < 11 ? 0 : 1);
    }
    osc->setPitchAmount(111, 1.0f); // the spare slot: no effect
    render(2);
    // Eleven inputs already carry 12 semitones, yet the base is unchanged, because an attached
    // input counts only once its amount is set.
    EXPECT_EQ(osc->getTargetFrequency(), 100.0f);
    // Key 100 does hold a place, so its 12 semitones double 100 Hz to 200 Hz.
    osc->setPitchAmount(100, 1.0f);
    render(2);
    EXPECT_NEAR(osc->getTargetFrequency(), 200.0f, 0.01f);
}

TEST_F(WaveOscillatorTest, OutputIsSharedAndReturnedByTheLastUser)
{
    // The count is taken with one buffer already out, since start acquired the output once.
    const int freeBefore = pool->freeCount();
    SignalDescriptor* second = osc->acquireOutput();
    EXPECT_EQ(second, out);
    EXPECT_EQ(pool->freeCount(), freeBefore);
    osc->releaseOutput();
    EXPECT_TRUE(osc->isActive());
    // The second release matches the two acquires, and only now does the buffer go back to the
    // pool.
    osc->releaseOutput();
    EXPECT_FALSE(osc->isActive());
    EXPECT_EQ(pool->freeCount(), freeBefore + 1);
}

} // namespace
} // namespace vrtx
