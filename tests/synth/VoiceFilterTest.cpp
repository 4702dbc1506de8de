/*
 * Drives VoiceFilter with hand-filled sources and measures what comes out: clamped settings,
 * silence, self-oscillation, frequency response and the stability of extreme modulation. The
 * fixture builds a filter with start(), the test adds routes and settings, sound() starts the
 * voice, and render() fills the audio source, processes and collects the output block by block.
 * Later tests compare two ways of computing the same ladder: coefficients drawn as lines against
 * exact ones, and several filters run together against each one run alone. Filter state and the
 * sample clock carry over between render() calls, so measurements let the filter settle first.
 */
#include "synth/VoiceFilter.h"

#include "synth/ModBufferPool.h"
#include "synth/RateValues.h"
#include "synth/VoiceState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

// Keys name routes within a list, and attach, amount and detach calls must agree on them. Tests
// that need more than one route in a list add a small offset, as in kCutoffKey + 1.
constexpr int kAudioKey = 1;
constexpr int kCutoffKey = 2;
constexpr int kResonanceKey = 3;

/** A hand-driven signal source: one block the test fills before every filter block. */
struct TestSource
{
    explicit TestSource(int32_t rate, int32_t mapping = SignalDescriptor::kPlain)
    {
        // The descriptor points into this very object, so a source has to stay where it was built:
        // a copy's descriptor would still refer to the original's samples.
        descriptor.buffer = &buffer;
        descriptor.rate = rate;
        descriptor.mapping = mapping;
        std::fill(std::begin(buffer.samples), std::end(buffer.samples), 0.0f);
    }
    void fill(float v) { std::fill(std::begin(buffer.samples), std::end(buffer.samples), v); }

    ModBuffer buffer{};
    SignalDescriptor descriptor;
};

class VoiceFilterTest : public ::testing::Test
{
protected:
    void SetUp() override { start(44100.0f, VoiceFilter::vor5Variant, VoiceFilter::lowPassLadder); }

    /** A sounding filter fed by the audio source at gain 1, drift off. */
    void start(float rate, int variant, int model, bool withInput = true)
    {
        sampleRate = rate;
        // A new filter is the only reset used here: it drops the routes, histories and glides of
        // the previous one. Tests that loop over variants or models call start() again for that
        // reason, and must attach their modulation sources again too.
        filter = std::make_unique<VoiceFilter>();
        filter->init(rate, *pool);
        filter->setVariant(variant);
        filter->setModel(model);
        // With the drift off, the cutoff can be compared with exact figures; the drift test turns
        // it back on.
        filter->setDrift(0.0f, 0.0f);
        // Every start() replaces this descriptor, so a pointer or block taken from the earlier
        // filter must not be used for the new one.
        out = filter->acquireOutput();
        if (withInput)
        {
            filter->attachInput(VoiceFilter::audioList, &audio.descriptor, kAudioKey);
            filter->setRouteAmount(kAudioKey, 1.0f, VoiceFilter::audioList);
        }
    }

    // Called after the routes and amounts are set, because a voice start snaps the audio gain to
    // its target. Setting an amount on a voice that already sounds makes the gain ramp instead.
    void sound() { filter->setVoiceState(VoiceState::kSounding); }

    /** Runs blocks with the audio source given by f(sample index); returns the output. */
    std::vector<float> render(int blocks, const std::function<float(long)>& f = nullptr)
    {
        std::vector<float> result;
        for (int b = 0; b < blocks; ++b)
        {
            for (int n = 0; n < kModBufferFrames; ++n)
                audio.buffer.samples[n] = f ? f(clock + n) : 0.0f;
            // The clock is never reset, so a sine stays continuous from one render() call to the
            // next. Without that, the measuring run in gainAt() would begin with a jump in phase
            // and a fresh transient.
            clock += kModBufferFrames;
            filter->process(scratch);
            result.insert(result.end(), out->buffer->samples, out->buffer->samples + kModBufferFrames);
        }
        return result;
    }

    /** Steady-state gain for a sine at hz (RMS ratio after the filter settles). */
    double gainAt(double hz, double amplitude = 0.05)
    {
        const double w = 2.0 * M_PI * hz / sampleRate;
        // Settling takes 0.15 s, which is 206 blocks at 44.1 kHz. It also flushes the previous
        // frequency, since a sweep measures many tones on one filter.
        const int settle = static_cast<int>(0.15 * sampleRate) / kModBufferFrames;
        // At least 20 periods are measured, so that a cut-off last period hardly changes the RMS.
        // At 62.5 Hz that is 14112 samples, or 441 blocks; at 1 kHz the 0.1 s minimum applies and
        // gives 137 blocks.
        const int measure =
            static_cast<int>(std::max(0.1 * sampleRate, 20.0 * sampleRate / hz)) / kModBufferFrames;
        const auto sine = [&](long n) { return static_cast<float>(amplitude * std::sin(w * n)); };
        render(settle, sine);
        const auto y = render(measure, sine);
        double sum = 0.0;
        for (float v : y)
            sum += static_cast<double>(v) * v;
        // A sine's RMS is its amplitude over the square root of 2, so the quotient is 1 for a
        // filter that passes the tone unchanged.
        return std::sqrt(sum / y.size()) / (amplitude / std::sqrt(2.0));
    }

    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    std::unique_ptr<VoiceFilter> filter;
    SignalDescriptor* out = nullptr;
    TestSource audio{ SignalDescriptor::kAudioRate };
    float scratch[VoiceFilter::scratchFloats] = {};
    float sampleRate = 44100.0f;
    long clock = 0;
};

bool allFinite(const std::vector<float>& v)
{
    return std::all_of(v.begin(), v.end(), [](float x) { return std::isfinite(x); });
}

// A NaN is skipped here, because std::max keeps the running peak when the comparison with NaN is
// false. Where that matters, the tests check allFinite() as well. An empty vector gives 0.
float peakOf(const std::vector<float>& v)
{
    float peak = 0.0f;
    for (float x : v)
        peak = std::max(peak, std::fabs(x));
    return peak;
}

TEST_F(VoiceFilterTest, SettersClampCutoffAndResonance)
{
    filter->setCutoff(2.0f);
    EXPECT_EQ(filter->getCutoff(), 6.0);
    filter->setCutoff(12000.0f);
    EXPECT_EQ(filter->getCutoff(), 12000.0);
    filter->setResonance(9.0f);
    EXPECT_EQ(filter->getResonance(), 4.5);
    filter->setResonance(-2.0f); // no lower bound here; the models apply their own
    EXPECT_EQ(filter->getResonance(), -2.0);
}

TEST_F(VoiceFilterTest, StateVariableModelsClampTheStoredResonanceInPlace)
{
    struct Case
    {
        int model;
        float set;
        double stored;
    };
    const Case cases[] = { { VoiceFilter::highPass, 4.5f, 3.95 },  { VoiceFilter::bandPass, 4.5f, 3.95 },
                           { VoiceFilter::bandReject, 4.5f, 4.0 }, { VoiceFilter::bandPass, 0.0f, 1e-4 },
                           { VoiceFilter::highPass, -1.0f, 1e-4 }, { VoiceFilter::bandReject, 2.0f, 2.0 } };
    for (const auto& c : cases)
    {
        start(44100.0f, VoiceFilter::vsVariant, c.model);
        filter->setResonance(c.set);
        sound();
        render(1, [](long) { return 0.1f; });
        EXPECT_DOUBLE_EQ(filter->getResonance(), c.stored) << "model " << c.model << " resonance " << c.set;
    }
}

struct CutoffClampCase
{
    float rate;
    int variant;
    int model;
    bool perBlockPath; // a block-rate and a single-value cutoff source together
    // Added to a base cutoff of 1000 Hz. The values are chosen so far out that a bound, and not
    // the pitch ratio, decides the result.
    float semitones;
    double expected;
};

class VoiceFilterCutoffClampTest : public VoiceFilterTest,
                                   public ::testing::WithParamInterface<CutoffClampCase>
{
};

TEST_P(VoiceFilterCutoffClampTest, ModulatedCutoffStaysInsideItsBounds)
{
    const auto& c = GetParam();
    start(c.rate, c.variant, c.model);
    filter->setCutoff(1000.0f);
    TestSource single(SignalDescriptor::kSingleValue);
    TestSource block(SignalDescriptor::kBlockRate);
    single.fill(c.semitones);
    filter->attachInput(VoiceFilter::cutoffList, &single.descriptor, kCutoffKey);
    filter->setRouteAmount(kCutoffKey, 1.0f, VoiceFilter::cutoffList);
    // At amount 0 the extra source adds no semitones. It is there only to bring a block-rate and a
    // single-value source together, which moves the filter to the path whose bound differs: 19845
    // Hz instead of 19000 at 44.1 kHz.
    if (c.perBlockPath)
        filter->attachInput(VoiceFilter::cutoffList, &block.descriptor, kCutoffKey + 10); // amount 0
    sound();
    // The 200 blocks leave time for the cutoff to reach its bound; the input keeps the filter busy
    // there, so the check for finite output means something.
    const auto y = render(200, [](long n) { return 0.2f * static_cast<float>(std::sin(0.05 * n)); });
    EXPECT_NEAR(filter->getCurrentCutoff(), c.expected, 1e-3 * c.expected);
    EXPECT_TRUE(allFinite(y));
}

// Variant 4 is the vor5 one and 5 the vs one. The vs ladder stops at 0.45 of the rate or 33000 Hz,
// whichever is lower: 21600 at 48 kHz, but 33000 at 96 kHz, where 0.45 would give 43200. The other
// models keep the plain 0.45 share even there. Downwards, 1000 Hz times the table's lowest ratio
// is just under 1 Hz, so the floor of 10 Hz decides.
INSTANTIATE_TEST_SUITE_P(Bounds, VoiceFilterCutoffClampTest,
                         ::testing::Values(CutoffClampCase{ 44100.0f, 4, 0, false, 200.0f, 19000.0 },
                                           CutoffClampCase{ 96000.0f, 4, 0, false, 200.0f, 30000.0 },
                                           CutoffClampCase{ 44100.0f, 4, 0, true, 200.0f, 0.45 * 44100.0 },
                                           CutoffClampCase{ 44100.0f, 5, 0, false, 200.0f, 0.45 * 44100.0 },
                                           CutoffClampCase{ 96000.0f, 5, 0, false, 200.0f, 33000.0 },
                                           CutoffClampCase{ 48000.0f, 5, 0, false, 200.0f, 0.45 * 48000.0 },
                                           CutoffClampCase{ 44100.0f, 4, 0, false, -200.0f, 10.0 },
                                           CutoffClampCase{ 44100.0f, 5, 0, false, -130.0f, 10.0 },
                                           CutoffClampCase{ 44100.0f, 4, 1, false, 200.0f, 0.45 * 44100.0 },
                                           CutoffClampCase{ 44100.0f, 4, 2, false, -200.0f, 10.0 },
                                           CutoffClampCase{ 96000.0f, 4, 3, false, 200.0f, 0.45 * 96000.0 }));

// Beyond its ends the table holds its last values: -200 gives the ratio of -120 semitones, about
// 1/1024, and 250 gives the one of +192, close to 2 to the power 16.
TEST_F(VoiceFilterTest, PitchRatioFollowsTheTableAndExtrapolatesBelowUnison)
{
    EXPECT_NEAR(VoiceFilter::pitchRatio(0.0f), 1.0, 1e-9);
    EXPECT_NEAR(VoiceFilter::pitchRatio(12.0f), 2.0, 1e-5);
    EXPECT_NEAR(VoiceFilter::pitchRatio(-12.0f), 0.5, 1e-5);
    EXPECT_NEAR(VoiceFilter::pitchRatio(-200.0f), 0.000977, 1e-7);
    EXPECT_NEAR(VoiceFilter::pitchRatio(250.0f), 65534.88, 0.01);
    // -0.5 extends the pair 0..1 downwards rather than interpolating -1..0.
    const double up = VoiceFilter::pitchRatio(1.0f);
    // With a ratio of about 1.05946 for one semitone, the result is 1 - 0.5 x 0.05946, or 0.97027.
    // Interpolating between -1 and 0 would give 0.97194, far outside the tolerance.
    EXPECT_NEAR(VoiceFilter::pitchRatio(-0.5f), 1.5 - 0.5 * up, 1e-6);
}

TEST_F(VoiceFilterTest, SilentWithoutInputUpToResonanceThreeAndAHalf)
{
    for (int model = 0; model < 4; ++model)
    {
        start(44100.0f, VoiceFilter::vor5Variant, model, false);
        filter->setResonance(3.5f);
        // The block starts out at 0.7, so a peak of zero shows that the filter wrote silence and
        // did not merely leave the block alone.
        std::fill(out->buffer->samples, out->buffer->samples + kModBufferFrames, 0.7f);
        sound();
        const auto y = render(20);
        EXPECT_EQ(peakOf(y), 0.0f) << "model " << model;
    }
}

TEST_F(VoiceFilterTest, InputAttachedAtAmountZeroIsSilentUntilGivenAGain)
{
    start(44100.0f, VoiceFilter::vor5Variant, VoiceFilter::lowPassLadder, false);
    filter->attachInput(VoiceFilter::audioList, &audio.descriptor, kAudioKey);
    // At this cutoff the ladder follows a constant input within a few samples, so the slow rise
    // measured below is the gain ramp and not the filter.
    filter->setCutoff(15000.0f);
    sound();
    const auto dc = [](long) { return 0.5f; };
    EXPECT_EQ(peakOf(render(10, dc)), 0.0f);

    // The gain then ramps over about 40 ms: a third of the way in it is well short of its target.
    filter->setRouteAmount(kAudioKey, 1.0f, VoiceFilter::audioList);
    // This renders 17 blocks, about 12 ms. A 40 ms ramp is then some 31 per cent of the way up,
    // between the 0.1 and 0.45 limits that follow.
    const auto early = render(static_cast<int>(0.013 * 44100) / kModBufferFrames, dc);
    const auto settled = render(static_cast<int>(0.4 * 44100) / kModBufferFrames, dc);
    EXPECT_LT(early.back(), 0.45f * settled.back());
    EXPECT_GT(early.back(), 0.1f * settled.back());

    // A voice start snaps the gain to its target at once.
    filter->setRouteAmount(kAudioKey, 0.0f, VoiceFilter::audioList);
    // The amount changes while the voice is silent and a block passes in that state. Only the
    // following change to sounding counts as a voice start, and the same 12 ms are then enough to
    // reach the settled level.
    filter->setVoiceState(VoiceState::kSilent);
    filter->setRouteAmount(kAudioKey, 1.0f, VoiceFilter::audioList);
    render(1, dc);
    sound();
    const auto snapped = render(static_cast<int>(0.013 * 44100) / kModBufferFrames, dc);
    EXPECT_NEAR(snapped.back(), settled.back(), 0.02f * std::fabs(settled.back()));
}

TEST_F(VoiceFilterTest, FifthAudioInputIsStoredButNotHeard)
{
    // The fixture's own input is left out because it would occupy one of the four places that are
    // heard.
    start(44100.0f, VoiceFilter::vor5Variant, VoiceFilter::lowPassLadder, false);
    TestSource quiet[4] = { TestSource(0), TestSource(0), TestSource(0), TestSource(0) };
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(filter->attachInput(VoiceFilter::audioList, &quiet[i].descriptor, 10 + i), 0);
    // A result of 1 marks the route that came too late. Setting its amount succeeds in no audible
    // way, and freeing an earlier place followed by a new attach, which returns 0, is what brings
    // it into the sound.
    EXPECT_EQ(filter->attachInput(VoiceFilter::audioList, &audio.descriptor, kAudioKey), 1);
    filter->setRouteAmount(kAudioKey, 1.0f, VoiceFilter::audioList);
    sound();
    EXPECT_EQ(peakOf(render(20, [](long) { return 1.0f; })), 0.0f);

    filter->detachInput(VoiceFilter::audioList, 10);
    EXPECT_EQ(filter->attachInput(VoiceFilter::audioList, &audio.descriptor, kAudioKey), 0);
    filter->setRouteAmount(kAudioKey, 1.0f, VoiceFilter::audioList);
    EXPECT_GT(peakOf(render(40, [](long) { return 1.0f; })), 0.1f);
}

TEST_F(VoiceFilterTest, LadderSelfOscillatesFromSilenceAtItsCutoffAndStaysBounded)
{
    // The soft clip keeps the fed-back signal inside [-1, 1]; the decimator's taps sum in magnitude to
    // about 1.563, and the VS flavour adds its output gain of 1.7. The VS ladder sits just at the edge of
    // oscillation at full resonance, so it only hums quietly.
    const double tapMagnitude = 2 * 0.111 + 2 * 0.1032 + 2 * 0.3172 + 0.5;
    struct Case
    {
        int variant;
        float cutoff;
        double minimumRms;
    };
    const Case cases[] = {
        { VoiceFilter::vor5Variant, 200.0f, 0.3 },  { VoiceFilter::vor5Variant, 1000.0f, 0.3 },
        { VoiceFilter::vor5Variant, 8000.0f, 0.3 }, { VoiceFilter::vsVariant, 200.0f, 0.003 },
        { VoiceFilter::vsVariant, 1000.0f, 0.003 }, { VoiceFilter::vsVariant, 3000.0f, 0.003 }
    };
    for (const auto& c : cases)
    {
        start(44100.0f, c.variant, VoiceFilter::lowPassLadder, false);
        filter->setCutoff(c.cutoff);
        filter->setResonance(4.5f);
        sound();
        const auto y = render(2000);
        // Of the 64000 rendered samples only the last 8192 are judged, so the build-up from
        // silence affects neither the level nor the pitch.
        const std::vector<float> tail(y.end() - 8192, y.end());
        double mean = 0.0;
        for (float v : tail)
            mean += v;
        mean /= tail.size();
        double energy = 0.0;
        int crossings = 0;
        for (size_t n = 1; n < tail.size(); ++n)
        {
            energy += (tail[n] - mean) * (tail[n] - mean);
            // Counts crossings of the mean, not of zero, so an offset in the hum cannot hide any.
            // A cycle crosses twice: a 1000 Hz hum crosses about 372 times in this stretch, and
            // the halved count over its duration gives the frequency back.
            crossings += (tail[n - 1] < mean) != (tail[n] < mean);
        }
        const double limit = tapMagnitude * (c.variant == VoiceFilter::vsVariant ? 1.7 : 1.0);
        const double hz = crossings * 0.5 * 44100.0 / tail.size();
        EXPECT_TRUE(allFinite(y));
        EXPECT_LE(peakOf(y), limit + 1e-6) << "variant " << c.variant;
        EXPECT_GT(std::sqrt(energy / tail.size()), c.minimumRms) << "variant " << c.variant << " should sing";
        EXPECT_NEAR(hz, c.cutoff, 0.1 * c.cutoff) << "variant " << c.variant;
    }
}

TEST_F(VoiceFilterTest, StaysFiniteUnderExtremeModulation)
{
    TestSource cutoffMod(SignalDescriptor::kBlockRate);
    TestSource resonanceMod(SignalDescriptor::kSingleValue);
    TestSource audioRateMod(SignalDescriptor::kAudioRate);
    // The values straddle the ends of the pitch table: -121 lies just below its start at -120 and
    // 191.5 just inside its end at 192, while -500 and 400 are far outside.
    const float sweeps[] = { -500.0f, -121.0f, 0.0f, 150.0f, 191.5f, 400.0f };
    const float resonances[] = { -3.0f, 0.0f, 2.0f, 4.0f, 50.0f };
    for (int variant : { VoiceFilter::vor5Variant, VoiceFilter::vsVariant })
        for (int model = 0; model < 4; ++model)
        {
            start(44100.0f, variant, model);
            filter->setResonance(4.5f);
            filter->attachInput(VoiceFilter::cutoffList, &cutoffMod.descriptor, kCutoffKey);
            filter->setRouteAmount(kCutoffKey, 1.0f, VoiceFilter::cutoffList);
            filter->attachInput(VoiceFilter::cutoffList, &audioRateMod.descriptor, kCutoffKey + 1);
            filter->setRouteAmount(kCutoffKey + 1, 100.0f, VoiceFilter::cutoffList);
            filter->attachInput(VoiceFilter::resonanceList, &resonanceMod.descriptor, kResonanceKey);
            filter->setRouteAmount(kResonanceKey, 1.0f, VoiceFilter::resonanceList);
            sound();
            for (float m : sweeps)
                for (float r : resonances)
                {
                    // The filter is not restarted between combinations, so each one begins with
                    // the state the previous extreme left behind, and the jumps themselves are
                    // tested too.
                    cutoffMod.fill(m);
                    resonanceMod.fill(r);
                    // The source flips sign on each sample and its route has an amount of 100, so
                    // the cutoff is asked to move as violently as an audio-rate route of that
                    // depth can ask.
                    for (int n = 0; n < kModBufferFrames; ++n)
                        audioRateMod.buffer.samples[n] = (n % 2) ? 1.0f : -1.0f;
                    const auto y = render(8, [](long n) { return (n % 7) < 3 ? 1.0f : -1.0f; });
                    ASSERT_TRUE(allFinite(y))
                        << "variant " << variant << " model " << model << " m " << m << " r " << r;
                }
        }
}

TEST_F(VoiceFilterTest, KeyPitchIsOffsetByHalfASemitoneAndAudioRateSourcesAreNot)
{
    filter->setCutoff(1000.0f);
    TestSource keyPitch(SignalDescriptor::kSingleValue, SignalDescriptor::kKeyPitch);
    keyPitch.fill(0.0f);
    filter->attachInput(VoiceFilter::cutoffList, &keyPitch.descriptor, kCutoffKey);
    // The source sits at 0, yet the key-pitch mapping adds a half before the amount applies: (0 +
    // 0.5) x 12 = 6 semitones, which puts the cutoff near 1414 Hz. The plain audio-rate source
    // further down adds nothing at 0.
    filter->setRouteAmount(kCutoffKey, 12.0f, VoiceFilter::cutoffList);
    sound();
    render(300, [](long) { return 0.0f; });
    EXPECT_NEAR(filter->getCurrentCutoff(), 1000.0 * VoiceFilter::pitchRatio(6.0f), 1.0);

    start(44100.0f, VoiceFilter::vor5Variant, VoiceFilter::lowPassLadder);
    filter->setCutoff(1000.0f);
    TestSource audioRate(SignalDescriptor::kAudioRate);
    filter->attachInput(VoiceFilter::cutoffList, &audioRate.descriptor, kCutoffKey);
    filter->setRouteAmount(kCutoffKey, 12.0f, VoiceFilter::cutoffList);
    sound();
    render(300, [](long) { return 0.0f; });
    EXPECT_NEAR(filter->getCurrentCutoff(), 1000.0, 1e-3);
}

// Audio-rate cutoff sources pass through one 11-tap half-band history, shared by the sources in list order
// and carried across blocks; the modulation block the filter works from is the scratch area's second half.
TEST_F(VoiceFilterTest, AudioRateCutoffSourcesShareOneHalfBandHistoryAcrossBlocks)
{
    constexpr double halfBand[11] = {
        0.111, 0.0, -0.1032, 0.0, 0.3172, 0.5, 0.3172, 0.0, -0.1032, 0.0, 0.111
    };
    TestSource first(SignalDescriptor::kAudioRate);
    TestSource second(SignalDescriptor::kAudioRate);
    filter->attachInput(VoiceFilter::cutoffList, &first.descriptor, kCutoffKey);
    filter->setRouteAmount(kCutoffKey, 2.0f, VoiceFilter::cutoffList);
    filter->attachInput(VoiceFilter::cutoffList, &second.descriptor, kCutoffKey + 1);
    filter->setRouteAmount(kCutoffKey + 1, -0.5f, VoiceFilter::cutoffList);
    sound();

    // Each block appends 32 values of the first source and then 32 of the second. The second
    // source's first output thus reaches back into the first one's samples: with 33 values pushed,
    // tap 1 reads index 31.
    std::vector<double> pushed; // every value in the order it enters the history
    for (int block = 0; block < 5; ++block)
    {
        for (int n = 0; n < kModBufferFrames; ++n)
        {
            first.buffer.samples[n] = static_cast<float>(std::sin(0.37 * (block * 32 + n)));
            second.buffer.samples[n] = static_cast<float>(block * 32 + n) * 0.01f;
        }
        render(1, [](long) { return 0.1f; });

        float expected[kModBufferFrames] = {};
        for (const TestSource* source : { &first, &second })
        {
            const float amount = source == &first ? 2.0f : -0.5f;
            for (int n = 0; n < kModBufferFrames; ++n)
            {
                pushed.push_back(source->buffer.samples[n]);
                double y = 0.0;
                for (int tap = 0; tap < 11; ++tap)
                {
                    const long age = static_cast<long>(pushed.size()) - 1 - tap;
                    // Places before the first push count as 0, which matches a history that starts
                    // out cleared.
                    y += halfBand[tap] * (age >= 0 ? pushed[(size_t)age] : 0.0);
                }
                // The comparison below is exact, so the rounding has to happen in the same places
                // as in the filter: the taps are summed in double, narrowed to float, and only
                // then multiplied by the amount.
                const float v = amount * static_cast<float>(y);
                // The first source overwrites the block and later ones add to it, so nothing of
                // the previous block's modulation survives.
                expected[n] = source == &first ? v : expected[n] + v;
            }
        }
        for (int n = 0; n < kModBufferFrames; ++n)
            ASSERT_EQ(scratch[kModBufferFrames + n], expected[n] + 0.0f)
                << "block " << block << ", sample " << n;
    }
}

TEST_F(VoiceFilterTest, DriftWandersWithinItsDepthAndNeverSticks)
{
    filter->setCutoff(1000.0f);
    // A depth of 0.2 allows 20 per cent either way, which turns the base of 1000 Hz into the 800
    // to 1200 Hz checked below.
    filter->setDrift(0.2f, 0.05f);
    sound();
    double lowest = 1e9;
    double highest = 0.0;
    for (int b = 0; b < 20000; ++b)
    {
        render(1, [](long) { return 0.0f; });
        const double u = filter->getLogistic();
        // A logistic map that lands on 0 or 1 yields 0 from then on, and the drift would stop.
        // Both ends are therefore excluded strictly, on every one of the 20000 blocks.
        ASSERT_GT(u, 0.0);
        ASSERT_LT(u, 1.0);
        // The first 201 blocks are left out so that the range reflects the drift and not the way
        // the cutoff gets there.
        if (b > 200)
        {
            lowest = std::min(lowest, filter->getCurrentCutoff());
            highest = std::max(highest, filter->getCurrentCutoff());
        }
    }
    EXPECT_GE(lowest, 800.0 - 1e-6);
    EXPECT_LE(highest, 1200.0 + 1e-6);
    EXPECT_GT(highest - lowest, 1.0) << "the cutoff should wander";

    start(44100.0f, VoiceFilter::vor5Variant, VoiceFilter::lowPassLadder);
    filter->setCutoff(1000.0f);
    sound();
    render(50, [](long) { return 0.0f; });
    EXPECT_NEAR(filter->getCurrentCutoff(), 1000.0, 1e-3) << "no drift at depth 0";
}

TEST_F(VoiceFilterTest, SilentVoiceAndReleasedOutputLeaveTheBlockAlone)
{
    sound();
    render(4, [](long n) { return std::sin(0.1f * n); });
    const std::vector<float> last(out->buffer->samples, out->buffer->samples + kModBufferFrames);
    filter->setVoiceState(VoiceState::kSilent);
    render(4, [](long) { return 1.0f; });
    EXPECT_EQ(std::vector<float>(out->buffer->samples, out->buffer->samples + kModBufferFrames), last);

    // An unknown model writes nothing either.
    sound();
    filter->setModel(7);
    render(4, [](long) { return 1.0f; });
    EXPECT_EQ(std::vector<float>(out->buffer->samples, out->buffer->samples + kModBufferFrames), last);

    // The block's address is kept before the release, since the pool still owns the memory
    // afterwards. The 0.25 written there shows whether process() still touches a block the filter
    // has given back.
    ModBuffer* held = out->buffer;
    const int freeBefore = pool->freeCount();
    filter->releaseOutput();
    EXPECT_FALSE(filter->isActive());
    EXPECT_EQ(pool->freeCount(), freeBefore + 1);
    std::fill(held->samples, held->samples + kModBufferFrames, 0.25f);
    filter->setModel(0);
    filter->process(scratch);
    EXPECT_EQ(held->samples[0], 0.25f);
}

// The rate values live in the pool and not in the filter, so both init() and setSampleRate() have
// to update them. The derived ones follow the rate: 48000 Hz gives 48 samples per millisecond.
TEST_F(VoiceFilterTest, InitWritesItsEnginesRateValues)
{
    start(48000.0f, VoiceFilter::vor5Variant, VoiceFilter::lowPassLadder);
    EXPECT_EQ(pool->rates().sampleRate, 48000.0f);
    EXPECT_FLOAT_EQ(pool->rates().inverseRate, 1.0f / 48000.0f);
    EXPECT_FLOAT_EQ(pool->rates().samplesPerMs, 48.0f);
    filter->setSampleRate(96000.0f);
    EXPECT_EQ(pool->rates().sampleRate, 96000.0f);
}

TEST_F(VoiceFilterTest, LiveFilterCountFollowsConstruction)
{
    // The fixture already holds a live filter, so the test compares with the count found here and
    // not with zero. The inner scope makes both destructors run before the last check.
    const int before = VoiceFilter::liveFilterCount();
    {
        VoiceFilter a;
        VoiceFilter b;
        EXPECT_EQ(VoiceFilter::liveFilterCount(), before + 2);
    }
    EXPECT_EQ(VoiceFilter::liveFilterCount(), before);
}

/** Scans from `from` towards `to` in 1/24-octave steps and returns where the gain first crosses `levelDb`
    (log-frequency interpolation between the two grid points), or 0 when it never does. */
double crossingFrequency(const std::function<double(double)>& gainDb, double from, double to, double levelDb)
{
    // One step is a factor of about 1.0293 upwards, or its inverse downwards. The loop condition
    // has to turn round with it, because a downward scan ends when hz falls below the target.
    const double step = std::pow(2.0, (to > from ? 1.0 : -1.0) / 24.0);
    double previousHz = from;
    double previousDb = gainDb(from);
    for (double hz = from * step; to > from ? hz <= to : hz >= to; hz *= step)
    {
        const double db = gainDb(hz);
        // The product is negative or zero when the two gains lie on opposite sides of the level,
        // so rising and falling edges are both found.
        if ((previousDb - levelDb) * (db - levelDb) <= 0.0)
        {
            // With -2.8 dB at the previous point, -3.3 dB here and a level of -3 dB, t is 0.4: the
            // result lies 40 per cent of the step along, counted in log frequency.
            const double t = (levelDb - previousDb) / (db - previousDb);
            return previousHz * std::pow(hz / previousHz, t);
        }
        previousHz = hz;
        previousDb = db;
    }
    return 0.0;
}

struct SweepCase
{
    const char* name;
    int variant;
    int model;
    float resonance;
    float cutoff;
    double tolerance; ///< share of the cutoff
};

class VoiceFilterSweepTest : public VoiceFilterTest, public ::testing::WithParamInterface<SweepCase>
{
protected:
    // The VS ladder spends single precision on its non-linearity, which leaves a noise floor about 50 dB
    // under full scale; a louder sweep keeps the stop band measurable.
    double gainDb(double hz) { return 20.0 * std::log10(gainAt(hz, GetParam().variant == 5 ? 0.5 : 0.05)); }

    // Starts the voice last, after the cutoff and resonance are in place, so the sweep begins with
    // the input gain at its target.
    void startSweep()
    {
        const SweepCase& c = GetParam();
        start(44100.0f, c.variant, c.model);
        filter->setCutoff(c.cutoff);
        filter->setResonance(c.resonance);
        sound();
    }
};

// The ladder at resonance 1 and the state-variable models with damping near sqrt 2 are meant to be
// 3 dB down at their cutoff (the band-pass at its peak, the band-reject at the centre of its notch).
// The heavily damped high-pass edge climbs above the cutoff as the cutoff rises, hence its wider margin.
TEST_P(VoiceFilterSweepTest, ThreeDecibelPointSitsNearTheCutoff)
{
    startSweep();
    const SweepCase& c = GetParam();
    const double fc = c.cutoff;
    const auto gain = [this](double hz) { return gainDb(hz); };
    switch (c.model)
    {
    case VoiceFilter::lowPassLadder:
    {
        // Four octaves below the cutoff, 62.5 Hz for a 1 kHz filter, stands for the passband. The
        // scan then comes down from the stop band, so the first crossing it meets is the outer
        // edge of the slope.
        const double passband = gainDb(fc / 16.0);
        const double edge = crossingFrequency(gain, fc * 4.0, fc / 4.0, passband - 3.0);
        EXPECT_NEAR(edge, fc, c.tolerance * fc) << c.name;
        EXPECT_LT(gainDb(fc * 4.0), passband - 40.0) << c.name << ": four poles fall 24 dB per octave";
        break;
    }
    case VoiceFilter::highPass:
    {
        // Sixteen times the cutoff would be 32 kHz for the 2 kHz case, above half the sample rate.
        // The cap at 0.4 of the rate puts the reference at 17640 Hz there, while the 1 kHz case
        // uses 16 kHz.
        const double passband = gainDb(std::min(fc * 16.0, 0.4 * sampleRate));
        const double edge = crossingFrequency(gain, fc / 4.0, fc * 4.0, passband - 3.0);
        EXPECT_NEAR(edge, fc, c.tolerance * fc) << c.name;
        EXPECT_LT(gainDb(fc / 4.0), passband - 20.0) << c.name;
        break;
    }
    case VoiceFilter::bandPass:
    {
        const double peak = gainDb(fc);
        EXPECT_GT(peak, gainDb(fc * 0.8)) << c.name;
        EXPECT_GT(peak, gainDb(fc * 1.25)) << c.name;
        // Both scans leave from the peak, one downwards and one upwards. The edges lie evenly
        // around the centre on a logarithmic scale, so their geometric mean is compared: edges at
        // 500 and 2000 Hz would give 1000 Hz.
        const double low = crossingFrequency(gain, fc, fc / 8.0, peak - 3.0);
        const double high = crossingFrequency(gain, fc, fc * 8.0, peak - 3.0);
        // A scan that finds no crossing returns 0. Stopping here reports that case directly,
        // instead of as a centre frequency of 0.
        ASSERT_GT(low, 0.0);
        ASSERT_GT(high, 0.0);
        EXPECT_NEAR(std::sqrt(low * high), fc, c.tolerance * fc) << c.name;
        break;
    }
    case VoiceFilter::bandReject:
    {
        const double passband = gainDb(fc / 16.0);
        EXPECT_LT(gainDb(fc), passband - 30.0) << c.name << ": notch at the cutoff";
        // Here the scans run inwards from both sides, towards the notch. Each one stops at the
        // outer edge, where the gain first falls 3 dB below the passband.
        const double low = crossingFrequency(gain, fc / 8.0, fc, passband - 3.0);
        const double high = crossingFrequency(gain, fc * 8.0, fc, passband - 3.0);
        ASSERT_GT(low, 0.0);
        ASSERT_GT(high, 0.0);
        EXPECT_NEAR(std::sqrt(low * high), fc, c.tolerance * fc) << c.name;
        break;
    }
    default:
        FAIL();
    }
}

INSTANTIATE_TEST_SUITE_P(Models, VoiceFilterSweepTest,
                         ::testing::Values(SweepCase{ "ladder vor5 1k", 4, 0, 1.0f, 1000.0f, 0.12 },
                                           SweepCase{ "ladder vor5 4k", 4, 0, 1.0f, 4000.0f, 0.12 },
                                           SweepCase{ "ladder vs 1k", 5, 0, 1.0f, 1000.0f, 0.12 },
                                           SweepCase{ "ladder vs 4k", 5, 0, 1.0f, 4000.0f, 0.12 },
                                           SweepCase{ "high-pass 1k", 4, 1, 0.0294f, 1000.0f, 0.08 },
                                           SweepCase{ "high-pass 2k", 4, 1, 0.0294f, 2000.0f, 0.15 },
                                           SweepCase{ "band-pass 1k", 4, 2, 0.0294f, 1000.0f, 0.08 },
                                           SweepCase{ "band-pass 2k", 4, 2, 0.0294f, 2000.0f, 0.08 },
                                           SweepCase{ "band-reject 1k", 4, 3, 0.0294f, 1000.0f, 0.08 },
                                           SweepCase{ "band-reject 2k", 4, 3, 0.0294f, 2000.0f, 0.08 }),
                         [](const auto& info)
                         {
                             std::string name = info.param.name;
                             // GoogleTest accepts only letters, digits and underscores in
                             // parameter names, so "high-pass 1k" becomes "high_pass_1k". The case
                             // names must still differ from each other after this replacement.
                             std::replace_if(
                                 name.begin(), name.end(), [](char ch) { return !std::isalnum(ch); }, '_');
                             return name;
                         });

// A cutoff that glides, as under an envelope's decay or release, gets its ladder coefficients drawn as lines
// through each block instead of computed sample by sample. What it plays must lie far below hearing from what
// exact coefficients play, the block where the glide starts included. A nudge of each block's middle sample,
// too rough for the lines and itself some 115 dB down, forces the exact ones.
TEST_F(VoiceFilterTest, GlidingCutoffPlaysWhatExactCoefficientsPlay)
{
    constexpr int kBlocks = 700; // half a second
    constexpr double kNudge = 3e-4;
    // 5000 is 156 x 32 + 8, so the release begins at the ninth sample of block 156. The lines have
    // to cope with a bend in the middle of that block.
    constexpr long kReleaseAt = 5000; // inside a block
    TestSource sweep{ SignalDescriptor::kBlockRate };
    const auto play = [this, &sweep](bool nudged)
    {
        // Both runs start from a new filter and the same sample number, so the nudge is the one
        // thing that differs between them.
        start(44100.0f, VoiceFilter::vor5Variant, VoiceFilter::lowPassLadder);
        filter->setCutoff(2500.0f);
        filter->setResonance(1.5f);
        filter->attachInput(VoiceFilter::cutoffList, &sweep.descriptor, kCutoffKey);
        filter->setRouteAmount(kCutoffKey, 1.0f, VoiceFilter::cutoffList);
        sound();
        uint32_t noise = 12345u;
        constexpr int middle = kModBufferFrames / 2;
        std::vector<float> result;
        for (long t = 0; t < static_cast<long>(kBlocks) * kModBufferFrames; ++t)
        {
            const int n = static_cast<int>(t % kModBufferFrames);
            // A fixed seed with wrapping 32-bit arithmetic gives the same sequence on each run. It
            // advances on every sample, and its top bit picks the sign of the nudge on sample 16
            // of a block.
            noise = noise * 1664525u + 1013904223u;
            const double nudge = nudged && n == middle ? ((noise >> 31) != 0 ? kNudge : -kNudge) : 0.0;
            // Two octaves above the cutoff, then down as a 300 ms release of the plain patch's envelope.
            const double released = static_cast<double>(std::max(0L, t - kReleaseAt));
            // 24 semitones take the 2500 Hz cutoff to 10 kHz. 13230 samples are 300 ms at 44.1
            // kHz, after which the offset is down to 24/e, about 8.8 semitones.
            sweep.buffer.samples[n] = static_cast<float>(24.0 * std::exp(-released / 13230.0) + nudge);
            // A sawtooth with a period of 100 samples, or 441 Hz, running from -0.25 to 0.25. Its
            // many harmonics let a wrong coefficient show across the spectrum.
            audio.buffer.samples[n] = static_cast<float>(0.5 * std::fmod(t * 0.01, 1.0) - 0.25);
            // The filter runs once the last frame is written, since process() consumes whole
            // blocks of both sources.
            if (n == kModBufferFrames - 1)
            {
                filter->process(scratch);
                result.insert(result.end(), out->buffer->samples, out->buffer->samples + kModBufferFrames);
            }
        }
        return result;
    };
    const std::vector<float> lines = play(false);
    const std::vector<float> exact = play(true);
    double signal = 0.0;
    double difference = 0.0;
    for (std::size_t i = 0; i < exact.size(); ++i)
    {
        signal += static_cast<double>(exact[i]) * exact[i];
        difference += (static_cast<double>(lines[i]) - exact[i]) * (static_cast<double>(lines[i]) - exact[i]);
    }
    ASSERT_GT(signal, 0.0);
    // This is a ratio of energies, so the limit of -105 dB means a difference of about 5.6
    // millionths of the signal's amplitude. Identical runs would give minus infinity, which passes
    // as well.
    const double nullDb = 10.0 * std::log10(difference / signal);
    std::printf("gliding cutoff: lines against exact coefficients null at %.1f dB\n", nullDb);
    EXPECT_LT(nullDb, -105.0);
}

// ---- Ladders side by side ------------------------------------------------------------------------------

/** One voice's filter with its own sources and scratch, as a voice block holds it. */
struct LadderRig
{
    LadderRig(ModBufferPool& pool, int variant, int voice, float audioRateDepth, double audioRateSpeed)
        : cutoffSpeed(audioRateSpeed)
    {
        filter.init(44100.0f, pool);
        filter.setVariant(variant);
        filter.setModel(VoiceFilter::lowPassLadder);
        filter.setCutoff(700.0f + 900.0f * static_cast<float>(voice));
        out = filter.acquireOutput();
        // Voice 3 gets no input and a resonance of 4.2, so it sounds by self-oscillation alone.
        // The others take 1.0, 1.7 and 2.4, which gives each lane different coefficients.
        const bool singing = voice == 3;
        filter.setResonance(singing ? 4.2f : 1.0f + 0.7f * static_cast<float>(voice));
        if (!singing)
        {
            filter.attachInput(VoiceFilter::audioList, &audio.descriptor, kAudioKey);
            filter.setRouteAmount(kAudioKey, 0.8f, VoiceFilter::audioList);
        }
        // Voice 0 follows an audio-rate cutoff source sample by sample, voice 1 takes the per-block path
        // (a block-rate source, then a single value), voice 2 a single value that moves once per block.
        if (voice == 0)
            attach(audioRateCutoff, audioRateDepth);
        if (voice == 1)
        {
            attach(blockRateCutoff, 1.0f);
            attach(singleCutoff, 1.0f, kCutoffKey + 1);
        }
        if (voice == 2)
            attach(singleCutoff, 3.0f);
    }

    void attach(TestSource& source, float amount, int key = kCutoffKey)
    {
        filter.attachInput(VoiceFilter::cutoffList, &source.descriptor, key);
        filter.setRouteAmount(key, amount, VoiceFilter::cutoffList);
    }

    /** The sources of block b, the same for both twins of a voice. */
    void feed(int voice, int block)
    {
        for (int n = 0; n < kModBufferFrames; ++n)
        {
            // Time comes from the block number and not from a counter in the rig, so twins receive
            // identical samples and the sources of a silent voice move on as if it were sounding.
            const long t = static_cast<long>(block) * kModBufferFrames + n;
            audio.buffer.samples[n] = static_cast<float>(0.6 * std::sin(0.031 * (voice + 1) * t) +
                                                         0.3 * std::sin(0.17 * t + voice));
            audioRateCutoff.buffer.samples[n] = static_cast<float>(std::sin(cutoffSpeed * t));
            // Steps through -3 to 3 semitones within the block, while the single value below moves
            // from -2 to 2 over five blocks.
            blockRateCutoff.buffer.samples[n] = static_cast<float>(n % 7) - 3.0f;
        }
        singleCutoff.fill(static_cast<float>(block % 5) - 2.0f);
    }

    double cutoffSpeed;
    VoiceFilter filter;
    SignalDescriptor* out = nullptr;
    TestSource audio{ SignalDescriptor::kAudioRate };
    TestSource audioRateCutoff{ SignalDescriptor::kAudioRate };
    TestSource blockRateCutoff{ SignalDescriptor::kBlockRate };
    TestSource singleCutoff{ SignalDescriptor::kSingleValue };
    float scratch[VoiceFilter::scratchFloats] = {};
};

struct SideBySideCase
{
    // Used unchanged as the GoogleTest parameter name, so it may hold only letters, digits and
    // underscores, and must be unique in the list.
    const char* name;
    int variant;
    int voices;
    VoiceFilter::LaneCode code;
    /** Semitones the audio-rate cutoff source of voice 0 swings either way: beyond the pitch table's
        ends (-120 and +192) the ratio takes the table's end. */
    float audioRateDepth = 12.0f;
    /** Radians per sample of that swing: slow enough, and its blocks' coefficients are drawn as lines. */
    double audioRateSpeed = 0.002;
};

class LadderSideBySideTest : public ::testing::TestWithParam<SideBySideCase>
{
};

// Every lane must compute exactly what its filter computes alone, whichever lane it lands in: voices fall
// silent and come back, so a filter changes lanes between blocks.
TEST_P(LadderSideBySideTest, EveryLaneRendersWhatItsFilterRendersAlone)
{
    const SideBySideCase& c = GetParam();
    auto pool = std::make_unique<ModBufferPool>();
    // The rigs are held by pointer because their filters are attached to descriptors inside the
    // same rig: a vector that moved its elements while growing would leave those routes pointing
    // at the old place.
    std::vector<std::unique_ptr<LadderRig>> alone;
    std::vector<std::unique_ptr<LadderRig>> together;
    for (int v = 0; v < c.voices; ++v)
    {
        alone.push_back(std::make_unique<LadderRig>(*pool, c.variant, v, c.audioRateDepth, c.audioRateSpeed));
        together.push_back(
            std::make_unique<LadderRig>(*pool, c.variant, v, c.audioRateDepth, c.audioRateSpeed));
    }
    // Blocks during which a voice is silent; voice 0 leaves and comes back, voice 1 starts late.
    const auto sounding = [](int voice, int block)
    { return !(voice == 0 && block >= 20 && block < 26) && !(voice == 1 && block < 9); };

    for (int block = 0; block < 60; ++block)
    {
        std::vector<VoiceFilter*> pending;
        for (int v = 0; v < c.voices; ++v)
        {
            const int32_t state = sounding(v, block) ? VoiceState::kSounding : VoiceState::kSilent;
            for (auto* rig : { alone[(size_t)v].get(), together[(size_t)v].get() })
            {
                rig->filter.setVoiceState(state);
                rig->feed(v, block);
            }
            // The lone twin does the whole block in one call. The other twin splits it:
            // prepareBlock() does its part and reports whether a ladder is still to be run, and
            // runLadders() finishes the collected ones together.
            alone[(size_t)v]->filter.process(alone[(size_t)v]->scratch);
            LadderRig& rig = *together[(size_t)v];
            // Several blocks are prepared before any ladder runs, so each rig passes its own
            // scratch area; a shared one would be overwritten by the next voice.
            if (rig.filter.prepareBlock(rig.scratch))
                pending.push_back(&rig.filter);
        }
        // The position in this list changes as voices come and go. With four voices and each
        // sounding one pending, voice 2 is second in blocks 0 to 8, third from block 9, second
        // again in blocks 20 to 25 and third after that.
        VoiceFilter::runLadders(pending.data(), static_cast<int>(pending.size()), c.code);

        for (int v = 0; v < c.voices; ++v)
        {
            // Silent voices are compared too: both twins must have kept the same last block. The
            // match is exact, without a tolerance, so the lane code has to round just as the
            // single filter does.
            const float* expected = alone[(size_t)v]->out->buffer->samples;
            const float* actual = together[(size_t)v]->out->buffer->samples;
            for (int n = 0; n < kModBufferFrames; ++n)
                ASSERT_EQ(expected[n], actual[n]) << "voice " << v << ", block " << block << ", sample " << n;
            // The cutoff the filter keeps after its block, which the next block and the display read.
            ASSERT_EQ(alone[(size_t)v]->filter.getCurrentCutoff(),
                      together[(size_t)v]->filter.getCurrentCutoff())
                << "voice " << v << ", block " << block;
        }
    }
    // A swing past the table's low end leaves voice 0 at the lowest cutoff, too quiet to tell.
    const std::size_t firstHeard = c.audioRateDepth > 120.0f ? 1 : 0;
    for (std::size_t v = firstHeard; v < alone.size(); ++v)
    {
        // Guards against a hollow pass, since two silent twins would also agree on every sample.
        // By the last block all the voices are sounding again.
        const float* samples = alone[v]->out->buffer->samples;
        EXPECT_GT(peakOf(std::vector<float>(samples, samples + kModBufferFrames)), 1e-4f)
            << "voice " << v << " sounds at the end";
    }
}

constexpr auto kWidest = VoiceFilter::LaneCode::widest;
constexpr auto kBaseline = VoiceFilter::LaneCode::baseline;

// The widest code is AVX2 where the processor has it (else the same SSE2 code as the baseline).
INSTANTIATE_TEST_SUITE_P(
    Variants, LadderSideBySideTest,
    ::testing::Values(
        SideBySideCase{ "vor5_four_voices", VoiceFilter::vor5Variant, 4, kWidest },
        SideBySideCase{ "vs_four_voices", VoiceFilter::vsVariant, 4, kWidest },
        SideBySideCase{ "vor5_three_voices", VoiceFilter::vor5Variant, 3, kWidest },
        SideBySideCase{ "vs_two_voices", VoiceFilter::vsVariant, 2, kWidest },
        SideBySideCase{ "vor5_four_voices_sse2", VoiceFilter::vor5Variant, 4, kBaseline },
        SideBySideCase{ "vs_four_voices_sse2", VoiceFilter::vsVariant, 4, kBaseline },
        SideBySideCase{ "vor5_three_voices_sse2", VoiceFilter::vor5Variant, 3, kBaseline },
        SideBySideCase{ "vor5_past_the_pitch_table", VoiceFilter::vor5Variant, 4, kWidest, 250.0f },
        SideBySideCase{ "vor5_past_the_pitch_table_sse2", VoiceFilter::vor5Variant, 4, kBaseline, 250.0f },
        SideBySideCase{ "vor5_gliding_cutoff", VoiceFilter::vor5Variant, 4, kWidest, 12.0f, 0.0001 },
        SideBySideCase{ "vor5_gliding_cutoff_sse2", VoiceFilter::vor5Variant, 4, kBaseline, 12.0f, 0.0001 }),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace vrtx
