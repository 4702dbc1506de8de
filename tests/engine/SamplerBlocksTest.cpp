/*
 * Checks the four building blocks of a sampler voice one at a time: envelope, ring modulator, wave
 * shaper and filter. Each test builds its own object, sets it up, runs blocks of frames through it
 * and compares the samples, state or gains with values worked out by hand for 44100 frames a
 * second. The blocks keep their state between calls, so the order of calls within a test matters:
 * settings first, then note-on, then rendering. Several tests cut a run into pieces to show that
 * stage changes, phase and filter history carry over.
 */
#include "engine/ADSR.h"
#include "engine/Biquad.h"
#include "engine/RingModulator.h"
#include "engine/VoiceShaper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace orvane
{
namespace
{

// The buffer starts at -99, a value no envelope here gives, so a frame that render leaves
// unwritten shows up in the comparison. The envelope keeps its place, so calling this again
// continues the same note.
std::vector<float> renderFrames(ADSR& envelope, int frames, float gain = 1.0f)
{
    std::vector<float> out(static_cast<size_t>(frames), -99.0f);
    envelope.render(out.data(), frames, gain);
    return out;
}

//==================================================================================================
// Envelope

TEST(SamplerEnvelope, AZeroAttackStartsAtFullLevelAndFallsTowardTheSustain)
{
    ADSR envelope;
    envelope.setAttackTime(0.0f);
    // 0.01 s is 441 frames, so the 64 rendered below end while the decay is still under way.
    envelope.setDecayTime(0.01f);
    envelope.noteOn();
    const auto out = renderFrames(envelope, 64);
    EXPECT_FLOAT_EQ(out[0], 1.0f);
    EXPECT_LT(out[63], out[0]);
    EXPECT_EQ(envelope.getState(), ADSR::decay);
}

TEST(SamplerEnvelope, StagesFollowEachOtherWithinOneCall)
{
    ADSR envelope;
    envelope.setAttackRate(0.25f); // four frames up
    envelope.setDecayRate(0.1f);   // two frames down to 0.8
    envelope.setSustainLevel(0.8f);
    envelope.noteOn();
    // Each frame gives the level before it is stepped: 0, 0.25, 0.5, 0.75, then 1.0 as the first
    // decay frame, 0.9 and 0.8, all doubled by the gain. A stage change takes up no frame of its
    // own.
    const auto out = renderFrames(envelope, 10, 2.0f);
    const std::vector<float> expected{ 0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 1.8f, 1.6f, 1.6f, 1.6f, 1.6f };
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(out[i], expected[i], 1e-5f) << i;
    EXPECT_EQ(envelope.getState(), ADSR::sustain);
}

TEST(SamplerEnvelope, ReleaseRatesAndTimesMeasureAgainstTheSustainLevel)
{
    ADSR envelope;
    // A rate of 0 would never end and has no finite time, so it reads back as 100 s.
    envelope.setReleaseRate(0.0f);
    EXPECT_FLOAT_EQ(envelope.getReleaseTime(), 100.0f);
    envelope.setSustainLevel(0.8f);
    // Time is sustain level / (rate x 44100): 0.8 / (0.8 / 44100 x 44100) = 1 s. Measured from
    // full level the same rate would read as 1.25 s.
    envelope.setReleaseRate(0.8f / 44100.0f);
    EXPECT_NEAR(envelope.getReleaseTime(), 1.0f, 1e-5f);
    EXPECT_NEAR(envelope.getReleaseRate(), 0.8f / 44100.0f, 1e-9f);
    // The shortest release is 0.01 s, so a request for none still leaves a short fade.
    envelope.setReleaseTime(0.0f);
    EXPECT_FLOAT_EQ(envelope.getReleaseTime(), 0.01f);
}

TEST(SamplerEnvelope, AOneSecondReleaseLastsOneSecondFromAnyLevel)
{
    for (const float start : { 1.0f, 0.8f, 0.3f })
    {
        ADSR envelope;
        envelope.setAttackTime(0.0f);
        envelope.setDecayRate(0.0f); // stays where the attack left it
        // Set while the sustain is still the default one. The release must last one second after
        // the sustain changes below, so a rate fixed here once and for all would fail for 0.8 and
        // 0.3.
        envelope.setReleaseTime(1.0f);
        envelope.noteOn();
        renderFrames(envelope, 1);
        // Bring the level to the start value by a fresh sustain.
        envelope.setSustainLevel(start);
        // A step of 1.0 a frame covers any drop at once, so four frames are enough to settle on
        // the new sustain.
        envelope.setDecayRate(1.0f);
        renderFrames(envelope, 4);
        ASSERT_NEAR(envelope.getLevel(), start, 1e-6f);
        envelope.noteOff();
        std::vector<float> tail(44100 + 512);
        // One frame short of the second: the note must still be sounding at its last frame, index
        // 44098. The next call crosses the end, and its remaining frames must be silent.
        envelope.render(tail.data(), 44099, 1.0f);
        EXPECT_EQ(envelope.getState(), ADSR::release) << start;
        EXPECT_GT(tail[44098], 0.0f);
        envelope.render(tail.data(), 512, 1.0f);
        EXPECT_EQ(envelope.getState(), ADSR::off) << start;
        EXPECT_NEAR(tail[511], 0.0f, 1e-6f);
        EXPECT_EQ(envelope.getLevel(), 0.0f);
    }
}

TEST(SamplerEnvelope, AHoldTimeReleasesInTheCallThatPassesIt)
{
    ADSR envelope;
    envelope.setHoldTime(0.5f);
    envelope.setAttackTime(0.0f);
    envelope.setReleaseTime(1.0f);
    envelope.noteOn();
    int rendered = 0;
    // 0.5 s is 22050 frames. 43 calls of 512 make 22016 and must not release; the 44th reaches
    // 22528 and does.
    while (rendered + 512 <= 22050)
    {
        renderFrames(envelope, 512);
        rendered += 512;
        ASSERT_NE(envelope.getState(), ADSR::release) << rendered;
    }
    renderFrames(envelope, 512); // this call passes 22050 frames since note-on
    EXPECT_EQ(envelope.getState(), ADSR::release);
}

TEST(SamplerEnvelope, ARetriggerRampsFromWhereTheLevelIs)
{
    ADSR envelope;
    envelope.setAttackRate(0.01f);
    envelope.noteOn();
    renderFrames(envelope, 50);
    envelope.noteOff();
    renderFrames(envelope, 10);
    // The level the release has come down to. A note-on that restarted from 0 would make the
    // output jump, so the first new frame must repeat this level and the second add one attack
    // step of 0.01.
    const float before = envelope.getLevel();
    envelope.noteOn();
    const auto out = renderFrames(envelope, 2);
    EXPECT_NEAR(out[0], before, 1e-6f);
    EXPECT_NEAR(out[1], before + 0.01f, 1e-6f);
}

TEST(SamplerEnvelope, ACopyOfTheSoundsEnvelopePlaysLikeIt)
{
    // Voices take a copy of their sound's envelope at each note.
    ADSR sound;
    sound.setAttackTime(0.002f);
    sound.setDecayTime(0.01f);
    sound.setSustainLevel(0.5f);
    sound.setReleaseTime(0.5f);
    sound.setHoldTime(1.0f);
    ADSR voice;
    voice = sound;
    EXPECT_EQ(voice.getState(), ADSR::off);
    EXPECT_FLOAT_EQ(voice.getSustainLevel(), 0.5f);
    EXPECT_FLOAT_EQ(voice.getHoldTime(), 1.0f);
    sound.noteOn();
    voice.noteOn();
    // Exact equality is fair here, as both envelopes do the same arithmetic. 1024 frames cover the
    // 88 of the attack, the 441 of the decay and part of the sustain.
    EXPECT_EQ(renderFrames(voice, 1024, 0.7f), renderFrames(sound, 1024, 0.7f));
}

TEST(SamplerEnvelope, AnEnvelopeThatNeverStartedIsSilent)
{
    ADSR envelope;
    // Silence has to be written: an idle envelope that left the buffer alone would return the -99
    // fill.
    const auto out = renderFrames(envelope, 16);
    for (float v : out)
        EXPECT_EQ(v, 0.0f);
}

//==================================================================================================
// Ring modulator

TEST(SamplerRing, AtOneTableStepPerFrameItReadsTheTableItself)
{
    RingModulator ring;
    // 44100 / 128 = 344.53125, so the phase moves exactly one table entry a frame and no value
    // falls between two entries.
    ring.frequency = 344.53125f;
    std::vector<float> ones(300, 1.0f);
    ring.process(ones.data(), 300);
    const auto& table = RingModulator::sineTable();
    for (int k = 0; k < 300; ++k)
        EXPECT_NEAR(ones[size_t(k)], table[size_t(k % 128)], 1e-4f) << k;
    // The phase counts table entries and wraps at 128: after 300 frames it stands at 44.
    EXPECT_NEAR(ring.getPhase(), 300 % 128, 1e-3f);
    // The extra entry at 128 repeats the first, which gives entry 127 a right-hand neighbour
    // across the wrap.
    EXPECT_FLOAT_EQ(table[128], table[0]);
}

TEST(SamplerRing, OffLeavesTheSignalAndLongBuffersAreTakenInPieces)
{
    RingModulator ring;
    ring.off = true;
    std::vector<float> signal(2048, 0.5f);
    ring.process(signal.data(), 2048);
    EXPECT_FLOAT_EQ(signal[2047], 0.5f);

    ring.off = false;
    ring.frequency = 344.53125f;
    ring.process(signal.data(), 2048);
    // Frame 2047 is 15 whole cycles of 128 and 127 more, so a phase lost between pieces would show
    // here.
    EXPECT_NEAR(signal[2047], 0.5f * RingModulator::sineTable()[2047 % 128], 1e-4f);
}

//==================================================================================================
// Shaper

TEST(SamplerShaper, TablesHaveTheirShape)
{
    const auto& d = VoiceShaper::decayTable();
    EXPECT_FLOAT_EQ(d[127], 1.0f);
    EXPECT_FLOAT_EQ(d[126], 0.9583333f);
    EXPECT_FLOAT_EQ(d[0], 0.0f);
    for (const auto& curve : VoiceShaper::curves())
    {
        EXPECT_EQ(curve[128], 0.0f);
        // The negative half mirrors the positive one around 128, so entry 1 pairs with 255. Entry
        // 0 has no partner and repeats entry 1.
        EXPECT_FLOAT_EQ(curve[0], -curve[255]);
        EXPECT_FLOAT_EQ(curve[1], -curve[255]);
    }
    // Curve 0 at its top: 0.7 x (1/128 x 256 x sin(127 step) + (127/128)^2 x 256).
    const double b = 127.0 / 128.0;
    // In numbers: 0.7 x (2 x 0.3798 + 252.016) is about 176.94.
    const double top = 0.7 * ((1.0 - b) * 256.0 * std::sin(127 * 0.003067959) + b * 256.0 * b);
    EXPECT_NEAR(VoiceShaper::curves()[0][255], top, 1e-3);
}

TEST(SamplerShaper, ShapeAndAmountSetTargetsAndCurve)
{
    VoiceShaper shaper;
    // Shape and amount are kept as whole numbers from 0 to 127, rounded to the nearest: 0.2 x 127
    // = 25.4 gives 25.
    shaper.setShape(0.2f);
    EXPECT_EQ(shaper.getShape(), 25u);
    EXPECT_EQ(shaper.getCurveIndex(), 6u);
    shaper.setAmount(1.0f);
    EXPECT_FLOAT_EQ(shaper.getInputGainTarget(), (1.0f + 0.0625f) * 2048.0f);

    VoiceShaper corner;
    corner.setShape(0.003f); // rounds to 0: no change, targets untouched
    EXPECT_EQ(corner.getInputGainTarget(), 0.0f);
    // 0.01 x 127 = 1.27 rounds to 1, the first real change, so the targets are computed now. The
    // expected output gain is about 0.02295.
    corner.setAmount(0.01f); // 1
    EXPECT_NEAR(corner.getOutputGainTarget(),
                (1.2f * (1.0f - 3.999f / 127.0f) + 0.4f * 3.999f / 127.0f) * 5.0f / 256.0f, 1e-6f);
}

TEST(SamplerShaper, SilenceStaysSilentAndLoudInputClampsToTheCurveEnds)
{
    VoiceShaper shaper;
    shaper.setShape(0.5f);
    shaper.setAmount(0.7f);
    std::vector<float> left(256, 0.0f), right(256, 0.0f);
    // Zero input lands on entry 128, which is 0 in each curve, so the gliding gains cannot make it
    // audible.
    shaper.process(left.data(), right.data(), 256);
    for (float v : left)
        EXPECT_EQ(v, 0.0f);

    const auto& curve = VoiceShaper::curves()[shaper.getCurveIndex()];
    EXPECT_EQ(VoiceShaper::lookUp(curve, -5.0f), curve[0]);
    // Positions are held between 0 and 254, so the upper end gives entry 254, not 255.
    EXPECT_EQ(VoiceShaper::lookUp(curve, 400.0f), curve[254]);
    EXPECT_NEAR(VoiceShaper::lookUp(curve, 200.5f), 0.5f * (curve[200] + curve[201]), 1e-4f);

    std::vector<float> loud(64, 10.0f), loudRight(64, -10.0f);
    // The input gain has glided up over the four chunks before, so 10 and -10 land far past either
    // end of the curve. What remains is the end entry times the output gain.
    shaper.process(loud.data(), loudRight.data(), 64);
    EXPECT_FLOAT_EQ(loud[63], shaper.getOutputGain() * curve[254]);
    EXPECT_FLOAT_EQ(loudRight[63], shaper.getOutputGain() * curve[0]);
}

TEST(SamplerShaper, GainsGlideAChunkAtATimeAndResetKeepsShapeAndAmount)
{
    VoiceShaper shaper;
    shaper.setAmount(0.5f);
    std::vector<float> l(128, 0.0f), r(128, 0.0f);
    shaper.process(l.data(), r.data(), 64);
    // Each chunk of 64 frames covers a tenth of the distance left: 0.1 of the target, then 0.1 +
    // 0.9 x 0.1 = 0.19.
    EXPECT_NEAR(shaper.getInputGain(), 0.1f * shaper.getInputGainTarget(), 1e-3f);
    shaper.process(l.data(), r.data(), 64);
    EXPECT_NEAR(shaper.getInputGain(), 0.19f * shaper.getInputGainTarget(), 1e-3f);

    shaper.reset();
    EXPECT_EQ(shaper.getInputGain(), 0.0f);
    EXPECT_EQ(shaper.getAmount(), 64u);
    shaper.process(l.data(), r.data(), 64); // the first chunk recomputes the targets
    EXPECT_GT(shaper.getInputGainTarget(), 0.0f);
}

//==================================================================================================
// Filter

TEST(SamplerFilter, ANewFilterPassesItsInput)
{
    Biquad filter;
    std::vector<float> signal{ 0.1f, -0.5f, 0.9f, 0.0f };
    const auto copy = signal;
    filter.process(signal.data(), 4);
    EXPECT_EQ(signal, copy);
}

TEST(SamplerFilter, TheBandwidthTermUsesTheHyperbolicSine)
{
    Biquad filter;
    filter.setLowPass(44100.0, 1000.0, 0.707);
    const double w0 = 2.0 * 3.14159265358979323846 * 1000.0 / 44100.0;
    // With w0 about 0.1425, a0 comes to about 1.109. Using 0.5 / 0.707 = 0.7072 without the
    // hyperbolic sine would give about 1.100, which the second check rules out.
    EXPECT_NEAR(filter.getUnnormalisedA0(), 1.0 + std::sin(w0) * std::sinh(0.5 / 0.707), 1e-6);
    EXPECT_GT(std::abs(filter.getUnnormalisedA0() - (1.0 + std::sin(w0) * 0.7072)), 1e-4);
}

TEST(SamplerFilter, LowAndHighPassSeparateASlowAndAFastSine)
{
    auto levelAfter = [](bool lowPass, double frequency)
    {
        Biquad filter;
        if (lowPass)
            filter.setLowPass(44100.0, 500.0, 0.707);
        else
            filter.setHighPass(44100.0, 5000.0, 0.707);
        std::vector<float> signal(4096);
        for (size_t i = 0; i < signal.size(); ++i)
            signal[i] = float(std::sin(2.0 * 3.14159265358979323846 * frequency * double(i) / 44100.0));
        for (size_t at = 0; at < signal.size(); at += 1024)
            filter.process(signal.data() + at, 1024);
        double peak = 0;
        // The first 2048 frames are left out so that the filter's start-up does not count. The
        // rest still holds two periods of the slowest sine, 882 frames each at 50 Hz.
        for (size_t i = 2048; i < signal.size(); ++i)
            peak = std::max(peak, std::abs(double(signal[i])));
        return peak;
    };
    EXPECT_NEAR(levelAfter(true, 50.0), 1.0, 0.02);
    EXPECT_LT(levelAfter(true, 10000.0), 0.01);
    EXPECT_NEAR(levelAfter(false, 15000.0), 1.0, 0.05);
    EXPECT_LT(levelAfter(false, 100.0), 0.01);
}

TEST(SamplerFilter, AVoiceBlockOfAnyLengthFiltersAsOneRun)
{
    // The voice renders up to 1024 frames at once; the history carries the run across calls.
    std::vector<float> whole(3000), pieces;
    for (size_t i = 0; i < whole.size(); ++i)
        whole[i] = float(std::sin(0.05 * double(i)) + 0.3 * std::sin(1.3 * double(i)));
    // Copied before filtering, because process works in place.
    pieces = whole;

    Biquad a, b;
    a.setLowPass(44100.0, 2000.0, 2.0);
    b.setLowPass(44100.0, 2000.0, 2.0);
    a.process(whole.data(), 3000);
    for (const auto& [at, count] : { std::pair{ 0, 1024 }, { 1024, 1024 }, { 2048, 952 } })
        b.process(pieces.data() + at, count);
    // Compared bit for bit: history that was rounded, cleared or reordered at frames 1024 or 2048
    // would show.
    EXPECT_EQ(whole, pieces);
}

} // namespace
} // namespace orvane
