/*
 * Drives one VoiceAmp with hand-written signals and compares the block it publishes, and in places
 * its scratch area, with gains worked out by hand. The fixture initialises the amplifier with a
 * buffer pool, takes its output descriptor, attaches one input and makes the voice sound. A test
 * then writes samples into the sources, calls process() and reads the result through sample(). The
 * DC blocker's running mean and the gliding control gain live on from block to block, so the
 * tolerances and block counts allow for what earlier blocks leave behind.
 */
#include "synth/VoiceAmp.h"
#include "synth/RateValues.h"

#include "tests/synth/TestSignal.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vrtx
{
namespace
{

// Routes are addressed by key, so attachGainRoute and setGainRouteAmount must be given the same
// number; the value itself has no bearing on the results.
constexpr int32_t kEnvelopeKey = 71;

class AmpFixture : public ::testing::Test
{
protected:
    // The amplifier needs the pool before acquireOutput(), which draws its block from there. Mode
    // 4, where routes multiply, is the starting point for every test that does not set another
    // mode.
    void SetUp() override
    {
        amp.init(*pool);
        amp.setVoiceMode(4);
        out = amp.acquireOutput();
        amp.attachInput(VoiceAmp::kInputA, input.slot());
        amp.setVoiceState(VoiceState::kSounding);
        std::fill(std::begin(scratch), std::end(scratch), 12345.0f); // another module's leftovers
    }

    void process() { amp.process(scratch); }

    // The sources are not rewritten between blocks, so the same 32 samples repeat. That suits
    // constant signals; a waveform would jump at each block edge and has to be written block by
    // block instead.
    void processBlocks(int n)
    {
        for (int i = 0; i < n; ++i)
            process();
    }

    // The DC blocker every amplifier applies: a one-pole running mean subtracted from the input.
    struct DcBlocker
    {
        // This works out to about 0.99681, so one sample moves the mean by about 0.0032 of its
        // distance to the input. A lone click of 1.0 therefore comes out as about 0.997, which is
        // why the click tests can read a gain straight off one sample.
        double pole = std::pow(10.0, -61.2 / 44100.0);
        double mean = 0.0;
        double operator()(double x)
        {
            // The mean takes in the current sample before it is subtracted. Swapping the two lines
            // would let the first sample through whole and miss the tight tolerances below.
            mean = mean * pole + (1.0 - pole) * x;
            return x - mean;
        }
    };

    float sample(int i) const { return out->buffer->samples[i]; }

    // Declared before the amplifier because members are destroyed in reverse order: the pool is
    // still there while the amplifier initialised with it goes away.
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    VoiceAmp amp;
    TestSignal input;
    // A route source that lives as long as the amplifier holding it (an optimised build warns of a local).
    TestSignal audioRateSource{ SignalDescriptor::kAudioRate };
    SignalDescriptor* out = nullptr;
    float scratch[256];
};

TEST_F(AmpFixture, AudioRateEnvelopeRouteScalesTheDcBlockedInput)
{
    // A block-rate source still carries a value for each frame, and the expected gain below uses
    // them one by one. Reading only one value per block would fail on the ramp.
    TestSignal envelope(SignalDescriptor::kBlockRate);
    amp.attachGainRoute(envelope.slot(), kEnvelopeKey);
    amp.setGainRouteAmount(kEnvelopeKey, 1.0f, 0);
    DcBlocker reference;
    for (int block = 0; block < 20; ++block)
    {
        for (int i = 0; i < kModBufferFrames; ++i)
        {
            const int n = block * kModBufferFrames + i;
            input.samples()[i] = 0.3f + std::sin(0.05f * (float)n);
            // The ramp runs on across blocks, from 0 to 639/640 over 20 blocks of 32 samples, so a
            // gain that lagged or restarted at a block edge would show.
            envelope.samples()[i] = (float)n / 640.0f;
        }
        process();
        for (int i = 0; i < kModBufferFrames; ++i)
        {
            const double expected = envelope.samples()[i] * reference(input.samples()[i]);
            ASSERT_NEAR(sample(i), expected, 1e-5) << "block " << block << " sample " << i;
        }
    }
}

TEST_F(AmpFixture, DcIsRemovedAndTonesPass)
{
    input.fill(1.0f);
    // That is 1378 blocks, or 44096 samples. What is left of a constant 1.0 is the pole raised to
    // that power, about 10 to the minus 61, far below the limit.
    processBlocks(44100 / 32);
    EXPECT_LT(std::fabs(sample(31)), 1e-3f);
    float peak = 0.0f;
    for (int block = 0; block < 400; ++block)
    {
        for (int i = 0; i < kModBufferFrames; ++i)
            input.samples()[i] = std::sin(2.0f * (float)M_PI * 1000.0f * (float)(block * 32 + i) / 44100.0f);
        process();
        // The mean still stands near 1 from the constant input. Skipping blocks 0 to 200 gives it
        // 6432 samples to decay, which leaves about 1e-9 of it, so the peak belongs to the tone
        // alone.
        if (block > 200)
            for (int i = 0; i < kModBufferFrames; ++i)
                peak = std::fmax(peak, std::fabs(sample(i)));
    }
    EXPECT_NEAR(peak, 1.0f, 0.01f);
}

TEST_F(AmpFixture, WithoutGainRoutesTheAmplifierPassesAtUnity)
{
    DcBlocker reference;
    for (int i = 0; i < kModBufferFrames; ++i)
        input.samples()[i] = 0.5f * std::sin(0.2f * (float)i);
    process();
    for (int i = 0; i < kModBufferFrames; ++i)
        EXPECT_NEAR(sample(i), reference(input.samples()[i]), 1e-6) << i;
}

// Routes combine by the voice mode: mode 4 multiplies, any other mode adds.
TEST_F(AmpFixture, AudioRoutesMultiplyInModeFourAndAddOtherwise)
{
    // The two routes contribute 0.5 x 1.0 = 0.5 and 0.8 x 0.5 = 0.4. Mode 4 gives their product,
    // 0.2, and the other modes give their sum, 0.9.
    struct Case
    {
        int32_t mode;
        float expectedGain;
    };
    TestSignal first(SignalDescriptor::kAudioRate, 0.5f);
    TestSignal second(SignalDescriptor::kBlockRate, 0.8f);
    amp.attachGainRoute(first.slot(), 1);
    amp.attachGainRoute(second.slot(), 2);
    amp.setGainRouteAmount(1, 1.0f, 0);
    amp.setGainRouteAmount(2, 0.5f, 0);
    for (const Case c : { Case{ 4, 0.5f * 0.4f }, Case{ 0, 0.5f + 0.4f }, Case{ 1, 0.9f } })
    {
        amp.setVoiceMode(c.mode);
        input.fill(0.0f);
        input.samples()[7] = 1.0f; // a click: the DC path barely touches it
        // The mean is not reset between cases, so each earlier click takes a little more off this
        // one: the third comes out at about 0.991 of its gain, still inside the one per cent
        // allowed.
        process();
        EXPECT_NEAR(sample(7), c.expectedGain, 1e-2f * c.expectedGain) << "mode " << c.mode;
    }
}

// The gain is 10 to the power 8 x (amount x source - 1). Amount 1 with source 0.75 gives 10 to the
// minus 2, amount 0.5 with source 1 gives 10 to the minus 4, and source 0 ends at 1e-8 instead of
// true silence.
TEST_F(AmpFixture, ExponentialRoutesSpanEightDecades)
{
    struct Case
    {
        float amount;
        float source;
        float gain;
    };
    TestSignal& env = audioRateSource;
    amp.attachGainRoute(env.slot(), kEnvelopeKey);
    for (const Case c : { Case{ 1.0f, 1.0f, 1.0f }, Case{ 1.0f, 0.75f, 1e-2f }, Case{ 0.5f, 1.0f, 1e-4f },
                          Case{ 1.0f, 0.0f, 1e-8f } })
    {
        env.fill(c.source);
        amp.setGainRouteAmount(kEnvelopeKey, c.amount, 1);
        input.fill(0.0f);
        input.samples()[3] = 1.0f;
        process();
        EXPECT_NEAR(sample(3) / c.gain, 1.0f, 2e-2f) << c.amount << " x " << c.source;
    }
}

TEST_F(AmpFixture, ControlRateGainGlidesPerSample)
{
    TestSignal control(SignalDescriptor::kSingleValue, 0.5f);
    amp.attachGainRoute(control.slot(), 5);
    amp.setGainRouteAmount(5, 1.0f, 0);
    // 44.1 is the number of samples per millisecond, so the glide has a time constant of 5 ms, or
    // 220.5 samples, and k is about 0.0045. After the first block the gain has reached only about
    // 0.068 of its 0.5.
    const float k = 1.0f - std::exp(-0.2f / 44.1f);
    input.fill(0.0f);
    process();
    // The control gain starts at 0 and moves toward 0.5 by k per sample; the curve is in the scratch area.
    float g = 0.0f;
    for (int i = 0; i < kModBufferFrames; ++i)
    {
        g += (0.5f - g) * k;
        EXPECT_NEAR(scratch[i], g, 1e-6f) << i;
    }
    processBlocks(200);
    EXPECT_NEAR(scratch[31], 0.5f, 1e-5f);
}

TEST_F(AmpFixture, ControlAndRangedRoutesScaleTheAudioCurve)
{
    TestSignal env(SignalDescriptor::kAudioRate, 0.5f);
    TestSignal control(SignalDescriptor::kSingleValue, 0.5f);
    TestSignal ranged(SignalDescriptor::kBlockRate, 0.25f);
    // The ranged mapping takes this source out of the plain product: it contributes a factor built
    // from min and max, with 1 added, so at a source value equal to min it leaves the gain
    // unchanged.
    ranged.descriptor.mapping = SignalDescriptor::kRanged;
    ranged.descriptor.min = 0.0f;
    ranged.descriptor.max = 2.0f;
    amp.attachGainRoute(env.slot(), 1);
    amp.setGainRouteAmount(1, 1.0f, 0);
    amp.attachGainRoute(ranged.slot(), 2);
    amp.setGainRouteAmount(2, 1.0f, 0);
    input.fill(0.0f);

    // Ranged alone: target = (max - min) x (s - min) x amount + 1 = 1.5.
    processBlocks(400);
    EXPECT_NEAR(scratch[31], 0.5f * 1.5f, 1e-5f);

    // With a control value the target is its product times that: 0.5 x 1.5.
    amp.attachGainRoute(control.slot(), 3);
    amp.setGainRouteAmount(3, 1.0f, 0);
    processBlocks(400);
    EXPECT_NEAR(scratch[31], 0.5f * 0.75f, 1e-5f);

    // Without the audio route the curve is the control gain itself.
    amp.detachGainRoute(1);
    // Two blocks are enough because the control gain had already settled at 0.75; only the audio
    // factor of 0.5 drops out.
    processBlocks(2);
    EXPECT_NEAR(scratch[31], 0.75f, 1e-5f);
}

TEST_F(AmpFixture, GainListRefusesATwelfthRoute)
{
    // The refused route carries zeros on purpose. In mode 4 a single zero factor would silence the
    // output, so a click that comes through at full level proves the twelfth route is neither used
    // nor revived by setting its amount.
    TestSignal zero(SignalDescriptor::kAudioRate, 0.0f);
    TestSignal one(SignalDescriptor::kAudioRate, 1.0f);
    for (int k = 0; k < 11; ++k)
    {
        EXPECT_EQ(amp.attachGainRoute(one.slot(), k), 0);
        amp.setGainRouteAmount(k, 1.0f, 0);
    }
    EXPECT_EQ(amp.attachGainRoute(zero.slot(), 99), 1);
    amp.setGainRouteAmount(99, 1.0f, 0);
    input.fill(0.0f);
    input.samples()[0] = 1.0f;
    process();
    EXPECT_NEAR(sample(0), 1.0f, 1e-2f);
}

// A silent voice returns without writing, so its block holds the last samples it produced. The
// input changes to 0.5 to make sure that any processing would show.
TEST_F(AmpFixture, SilentVoiceKeepsTheLastBlock)
{
    input.fill(0.0f);
    input.samples()[2] = 1.0f;
    process();
    const float kept = sample(2);
    ASSERT_GT(kept, 0.9f);
    amp.setVoiceState(VoiceState::kSilent);
    input.fill(0.5f);
    processBlocks(3);
    EXPECT_EQ(sample(2), kept);
}

TEST_F(AmpFixture, BecomingInactiveZeroesTheOutputOnceAndClearsTheDcState)
{
    input.fill(1.0f);
    // After 320 samples of 1.0 the running mean has climbed to about 0.64, so the later check for
    // exactly 0 can only pass if the state was really cleared.
    processBlocks(10);
    ASSERT_TRUE(amp.isActive());
    ASSERT_TRUE(amp.hasProcessed());
    ASSERT_GT(amp.getDcState(), 0.0f);

    amp.detachInput(VoiceAmp::kInputA);
    EXPECT_FALSE(amp.isActive());
    process();
    for (int i = 0; i < kModBufferFrames; ++i)
        EXPECT_EQ(sample(i), 0.0f);
    EXPECT_FALSE(amp.hasProcessed());
    EXPECT_EQ(amp.getDcState(), 0.0f);

    // Zeroed once only: whatever is in the block afterwards is left alone.
    out->buffer->samples[0] = 0.25f;
    process();
    EXPECT_EQ(sample(0), 0.25f);

    amp.attachInput(VoiceAmp::kInputA, input.slot());
    EXPECT_TRUE(amp.isActive());
}

TEST_F(AmpFixture, ActivityFollowsInputsAndUsers)
{
    VoiceAmp fresh;
    fresh.init(*pool);
    EXPECT_FALSE(fresh.isActive());
    fresh.acquireOutput(); // no input yet
    EXPECT_FALSE(fresh.isActive());
    fresh.attachInput(VoiceAmp::kInputA, input.slot());
    EXPECT_TRUE(fresh.isActive());
    fresh.attachInput(VoiceAmp::kInputA, input.slot()); // a replacement is still one input
    EXPECT_EQ(fresh.inputCount(), 1);
    fresh.detachInput(VoiceAmp::kInputB); // nothing there
    EXPECT_EQ(fresh.inputCount(), 1);
    // Output users are counted: with two acquisitions, one release leaves the amplifier active and
    // the second one makes it inactive.
    fresh.acquireOutput();
    fresh.releaseOutput();
    EXPECT_TRUE(fresh.isActive());
    fresh.releaseOutput();
    EXPECT_FALSE(fresh.isActive());
    const int free = pool->freeCount();
    fresh.acquireOutput();
    EXPECT_TRUE(fresh.isActive());
    EXPECT_EQ(pool->freeCount(), free - 1);
}

TEST_F(AmpFixture, InputsSumByTheirLevelsAndInputBWorksAlone)
{
    TestSignal second;
    amp.attachInput(VoiceAmp::kInputB, second.slot());
    amp.setInputLevel(VoiceAmp::kInputA, 0.5f);
    amp.setInputLevel(VoiceAmp::kInputB, 0.25f);
    input.fill(0.0f);
    second.fill(0.0f);
    // The clicks sit on different samples so that each input's level can be read separately from
    // one block.
    input.samples()[1] = 1.0f;
    second.samples()[2] = 1.0f;
    process();
    EXPECT_NEAR(sample(1), 0.5f, 1e-2f);
    EXPECT_NEAR(sample(2), 0.25f, 1e-2f);

    amp.detachInput(VoiceAmp::kInputA);
    process();
    EXPECT_NEAR(sample(2), 0.25f, 1e-2f);

    amp.setInputLevel(VoiceAmp::kInputB, 0.0f); // no usable input: silence
    process();
    for (int i = 0; i < kModBufferFrames; ++i)
        EXPECT_EQ(sample(i), 0.0f);
}

TEST_F(AmpFixture, ExtremeSettingsNeverProduceNanOrInf)
{
    const std::vector<float> sweep = { -1e30f, -1e6f, -100.0f, -1.0f,  -0.5f, 0.0f, 0.25f,
                                       0.5f,   1.0f,  1.5f,    100.0f, 1e6f,  1e30f };
    TestSignal audioEnv(SignalDescriptor::kAudioRate, 1.0f);
    TestSignal control(SignalDescriptor::kSingleValue, 1.0f);
    for (int which = 0; which < 6; ++which)
    {
        for (float v : sweep)
        {
            // Starting again for each value keeps a state reached under one extreme from leaking
            // into the next. The output descriptor has to be fetched again as well, or sample()
            // would read through the old one.
            amp.init(*pool);
            amp.setVoiceMode(4);
            out = amp.acquireOutput();
            amp.attachInput(VoiceAmp::kInputA, input.slot());
            amp.setVoiceState(VoiceState::kSounding);
            amp.attachGainRoute(audioEnv.slot(), 1);
            amp.attachGainRoute(control.slot(), 2);
            amp.setGainRouteAmount(1, 1.0f, 0);
            amp.setGainRouteAmount(2, 1.0f, 0);
            switch (which)
            {
            case 0:
                amp.setGainRouteAmount(1, v, 0);
                break;
            case 1:
                amp.setGainRouteAmount(1, v, 1);
                break;
            case 2:
                amp.setGainRouteAmount(2, v, 0);
                break;
            case 3:
                amp.setGainRouteAmount(2, v, 1);
                break;
            case 4:
                amp.setInputLevel(VoiceAmp::kInputA, v);
                break;
            default:
                // The same signal feeds both inputs, so the extreme level is applied to B while A
                // stays at its usual level and the two are summed.
                amp.attachInput(VoiceAmp::kInputB, input.slot());
                amp.setInputLevel(VoiceAmp::kInputB, v);
                break;
            }
            for (int block = 0; block < 40; ++block)
            {
                for (int i = 0; i < kModBufferFrames; ++i)
                    input.samples()[i] = std::sin(0.1f * (float)(block * 32 + i));
                process();
                for (int i = 0; i < kModBufferFrames; ++i)
                    ASSERT_TRUE(std::isfinite(sample(i))) << which << " = " << v;
            }
        }
    }
}

} // namespace
} // namespace vrtx
