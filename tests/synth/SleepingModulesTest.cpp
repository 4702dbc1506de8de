// Silent voice blocks, the chorus and the delay lines stop computing and wake at the next note or input.
// Each case renders twice, once with sleeping allowed and once with it switched off, and asks three
// things: the work stopped while all was silent, it started again at once, and the two renders agree
// to -120 dBFS (bit for bit where the skipped work could not have changed anything).

#include "synth/ChorusUnit.h"
#include "synth/DelayLine.h"
#include "synth/EngineController.h"
#include "synth/SynthCore.h"
#include "tools/render/RenderPatches.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace vrtx
{
namespace
{

// All signals below are handed over in blocks of 32 frames, so block counts in the checks are
// frame counts divided by 32.
constexpr float kRate = 44100.0f;
constexpr int kBlock = 32;
// 20 * log10(1e-6) = -120, with full scale at 1.0.
constexpr float kMinus120dB = 1.0e-6f;

/** Uniform noise of the given amplitude, reproducible. */
std::vector<float> noise(int frames, float amplitude, unsigned seed)
{
    std::mt19937 generator(seed);
    std::uniform_real_distribution<float> uniform(-amplitude, amplitude);
    std::vector<float> out((size_t)frames);
    for (float& s : out)
        s = uniform(generator);
    return out;
}

// Compares up to the end of the shorter vector, starting at from. A NaN difference leaves the
// result as it was, because std::max keeps its first argument when the comparison fails; the NaN
// case further down therefore counts NaNs instead.
float largestDifference(const std::vector<float>& a, const std::vector<float>& b, size_t from = 0)
{
    float largest = 0.0f;
    for (size_t i = from; i < a.size() && i < b.size(); ++i)
        largest = std::max(largest, std::fabs(a[i] - b[i]));
    return largest;
}

// ---- Chorus ----------------------------------------------------------------------------------------

struct ChorusCase
{
    float wet;
    int voices;
    float depth;
    float rate;
};

// Two units get the same settings and the same input and differ only in whether they may sleep, so
// whatever differs in their outputs comes from sleeping.
class ChorusSleepTest : public ::testing::TestWithParam<ChorusCase>
{
protected:
    void SetUp() override
    {
        for (ChorusUnit* unit : { &sleeper, &waker })
        {
            ASSERT_EQ(unit->init(kRate), 0);
            unit->setParameters(GetParam().wet, GetParam().voices, 20.0f, GetParam().depth, GetParam().rate,
                                0.02f, 0.2f);
        }
        waker.setSleepAllowed(false);
    }
    void TearDown() override
    {
        sleeper.release();
        waker.release();
    }

    /** Both units over the same stereo input, block by block; outputs appended. */
    void run(const std::vector<float>& left, const std::vector<float>& right)
    {
        // Frames that do not fill a whole block are dropped: 44100 frames run as 1378 blocks,
        // leaving 4 out.
        for (size_t s = 0; s + kBlock <= left.size(); s += kBlock)
        {
            // process() writes over its input here, so each unit needs its own copy of the block.
            float l[2][kBlock], r[2][kBlock];
            for (int u = 0; u < 2; ++u)
            {
                std::copy_n(&left[s], kBlock, l[u]);
                std::copy_n(&right[s], kBlock, r[u]);
            }
            sleeper.process(l[0], r[0], l[0], r[0], kBlock);
            waker.process(l[1], r[1], l[1], r[1], kBlock);
            // Each block is appended as 32 left samples followed by 32 right ones. Both outputs
            // use the same layout, which is all the comparison needs, but an index into them is
            // not a frame number.
            sleeperOut.insert(sleeperOut.end(), l[0], l[0] + kBlock);
            sleeperOut.insert(sleeperOut.end(), r[0], r[0] + kBlock);
            wakerOut.insert(wakerOut.end(), l[1], l[1] + kBlock);
            wakerOut.insert(wakerOut.end(), r[1], r[1] + kBlock);
        }
    }

    ChorusUnit sleeper;
    ChorusUnit waker;
    std::vector<float> sleeperOut, wakerOut;
};

TEST_P(ChorusSleepTest, SleepsOnceItsTapsReadSilenceAndWakesWithTheNextInputWhereItWouldHaveBeen)
{
    run(noise(4096, 0.5f, 1), noise(4096, 0.5f, 2));
    // A noise floor far below -120 dBFS is silence too.
    run(noise(44100, 1e-9f, 3), noise(44100, 1e-9f, 4));
    ASSERT_TRUE(sleeper.isAsleep());
    // The counter is read once the unit sleeps; if it stands still from here on, no block was
    // computed.
    const uint64_t asleepAt = sleeper.renderedBlockCount();
    run(noise(22050, 1e-9f, 5), noise(22050, 1e-9f, 6));
    EXPECT_TRUE(sleeper.isAsleep());
    EXPECT_EQ(sleeper.renderedBlockCount(), asleepAt) << "an asleep chorus computed taps";
    // The runs give 128 + 1378 + 689 = 2195 blocks, and 70246 / 32 rounds down to the same number.
    // This shows that the unit kept awake really computed every block.
    EXPECT_EQ(waker.renderedBlockCount(), (4096u + 44100u + 22050u) / kBlock);
    EXPECT_LE(largestDifference(sleeperOut, wakerOut), kMinus120dB) << "asleep, the output drifted";

    // Marks where the loud input begins. From here the outputs must match exactly, while up to
    // here a difference of -120 dBFS is allowed.
    const size_t wokeAt = sleeperOut.size();
    run(noise(kBlock, 0.5f, 7), noise(kBlock, 0.5f, 8));
    EXPECT_FALSE(sleeper.isAsleep()) << "the first loud block must be rendered";
    EXPECT_EQ(sleeper.renderedBlockCount(), asleepAt + 1);
    run(noise(8192, 0.5f, 9), noise(8192, 0.5f, 10));
    // Ring and LFOs moved on while asleep exactly as they would have, so the wet sound is the same.
    EXPECT_EQ(largestDifference(sleeperOut, wakerOut, wokeAt), 0.0f);
}

TEST_P(ChorusSleepTest, ASettingChangedWhileAsleepWakesItToGlideAsUsual)
{
    run(noise(4096, 0.5f, 1), noise(4096, 0.5f, 2));
    run(std::vector<float>(44100, 0.0f), std::vector<float>(44100, 0.0f));
    ASSERT_TRUE(sleeper.isAsleep());
    const uint64_t asleepAt = sleeper.renderedBlockCount();

    // Both units get the change at the same point. In the case with a wet share of 0.5 that value
    // stays the same, so there only the step from 20 to 30 asks for a glide.
    for (ChorusUnit* unit : { &sleeper, &waker })
        unit->setParameters(1.0f - GetParam().wet, GetParam().voices, 30.0f, GetParam().depth,
                            GetParam().rate, 0.02f, 0.2f);
    // The input is still silent, so only the changed settings can be what wakes the unit for this
    // block.
    run(std::vector<float>(kBlock, 0.0f), std::vector<float>(kBlock, 0.0f));
    EXPECT_EQ(sleeper.renderedBlockCount(), asleepAt + 1) << "the glide toward new settings was skipped";
    run(std::vector<float>(44100, 0.0f), std::vector<float>(44100, 0.0f));
    EXPECT_TRUE(sleeper.isAsleep()) << "settled again on silence, it should sleep again";
    // Loud input at the end makes the new settings audible; after silence alone the comparison
    // would say little about them.
    run(noise(8192, 0.5f, 7), noise(8192, 0.5f, 8));
    EXPECT_LE(largestDifference(sleeperOut, wakerOut), kMinus120dB);
}

INSTANTIATE_TEST_SUITE_P(Settings, ChorusSleepTest,
                         ::testing::Values(ChorusCase{ 0.5f, 0, 0.3f, 1.0f },
                                           ChorusCase{ 1.0f, 2, 1.0f, 5.0f },
                                           ChorusCase{ 0.2f, 1, 0.0f, 0.1f }));

TEST(ChorusSleep, AntiPhaseInputLeavesTheRingSilentSoItSleepsAndPassesTheDrySignal)
{
    ChorusUnit sleeper, waker;
    ASSERT_EQ(sleeper.init(kRate), 0);
    ASSERT_EQ(waker.init(kRate), 0);
    waker.setSleepAllowed(false);
    for (ChorusUnit* unit : { &sleeper, &waker })
        unit->setParameters(0.4f, 2, 20.0f, 0.5f, 1.0f, 0.02f, 0.2f);
    const std::vector<float> signal = noise(44100, 0.5f, 11);
    float largest = 0.0f;
    for (size_t s = 0; s + kBlock <= signal.size(); s += kBlock)
    {
        float l[2][kBlock], r[2][kBlock];
        for (int u = 0; u < 2; ++u)
            for (int i = 0; i < kBlock; ++i)
            {
                // Left and right cancel when added, which leaves the ring silent although both
                // inputs are loud. Sleep must follow what the ring holds, not the level of the
                // input.
                l[u][i] = signal[s + (size_t)i];
                r[u][i] = -signal[s + (size_t)i];
            }
        sleeper.process(l[0], r[0], l[0], r[0], kBlock);
        waker.process(l[1], r[1], l[1], r[1], kBlock);
        for (int i = 0; i < kBlock; ++i)
            largest = std::max({ largest, std::fabs(l[0][i] - l[1][i]), std::fabs(r[0][i] - r[1][i]) });
    }
    EXPECT_TRUE(sleeper.isAsleep());
    // The sleeping unit still has to pass the loud dry signal at the gain of the unit that keeps
    // computing.
    EXPECT_LE(largest, kMinus120dB);
    sleeper.release();
    waker.release();
}

// ---- Delay -----------------------------------------------------------------------------------------

struct DelayCase
{
    float ms;
    // May be negative, which turns each echo upside down. The cases stay below 1 in size, so the
    // echoes die away and the line can come to rest.
    float feedback;
    float mix;
};

/** Two lines with the same settings, one never sleeping. */
class DelayPair : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(sleeper.init(kRate), 0);
        ASSERT_EQ(waker.init(kRate), 0);
        waker.setSleepAllowed(false);
    }
    void TearDown() override
    {
        sleeper.release();
        waker.release();
    }

    void run(const std::vector<float>& signal)
    {
        for (size_t s = 0; s + kBlock <= signal.size(); s += kBlock)
            runBlock(&signal[s]);
    }

    void runBlock(const float* in)
    {
        // The lines process in place, so each works on its own copy of the block.
        float a[kBlock], b[kBlock];
        std::copy_n(in, kBlock, a);
        std::copy_n(in, kBlock, b);
        sleeper.process(a, a, kBlock);
        waker.process(b, b, kBlock);
        sleeperOut.insert(sleeperOut.end(), a, a + kBlock);
        wakerOut.insert(wakerOut.end(), b, b + kBlock);
    }

    /** Silence (a floor far below -120 dBFS) until the sleeper sleeps; false when it never does. */
    bool runUntilAsleep(int mostFrames)
    {
        // An amplitude of 1e-9 is -180 dBFS. The same 32 samples are repeated, which is enough
        // because only their level matters.
        const std::vector<float> floor = noise(kBlock, 1e-9f, 3);
        for (int done = 0; done < mostFrames; done += kBlock)
        {
            runBlock(floor.data());
            // Stops after the first block that leaves the line asleep. The other line has run just
            // as many blocks, so the outputs stay aligned.
            if (sleeper.isAsleep())
                return true;
        }
        return false;
    }

    // Settings go to both lines together; setting only one would make them differ for reasons
    // other than sleep.
    void set(float ms, float feedback, float mix)
    {
        for (DelayLine* line : { &sleeper, &waker })
        {
            line->setTime(false, ms, 0.0f);
            line->setFeedback(feedback);
            line->setMix(mix);
        }
    }

    DelayLine sleeper;
    DelayLine waker;
    std::vector<float> sleeperOut, wakerOut;
};

// Adds the parameter to DelayPair without making DelayPair itself parameterised, so the single
// cases below can use the same pair of lines through TEST_F.
class DelaySleepTest : public DelayPair, public ::testing::WithParamInterface<DelayCase>
{
};

TEST_P(DelaySleepTest, SleepsOnceItsEchoesFallBelowMinus120dBAndWakesWithTheNextInput)
{
    set(GetParam().ms, GetParam().feedback, GetParam().mix);
    run(std::vector<float>(4096, 0.0f)); // the settings glide in
    run(noise(2048, 0.9f, 1));
    // Thirty seconds leave room for the slowest case: at a feedback of 0.99 it takes about 1375
    // passes to lose 120 dB, which at 10 ms each is nearly 14 seconds.
    ASSERT_TRUE(runUntilAsleep(30 * (int)kRate)) << "the echoes never came to rest";
    const uint64_t asleepAt = sleeper.renderedBlockCount();
    run(noise(44100, 1e-9f, 4));
    EXPECT_TRUE(sleeper.isAsleep());
    EXPECT_EQ(sleeper.renderedBlockCount(), asleepAt) << "an asleep line read its tap";

    run(noise(kBlock, 0.9f, 5));
    EXPECT_FALSE(sleeper.isAsleep()) << "the first loud block must be rendered";
    // Exactly one block more: the loud block itself is computed, not just the one after it.
    EXPECT_EQ(sleeper.renderedBlockCount(), asleepAt + 1);
    // Long enough for the new burst's echoes to come round several times.
    run(noise(2048, 0.9f, 6));
    // Five delay times and a little more; at 200 ms that is 44100 + 4096 frames.
    run(std::vector<float>(size_t(5 * GetParam().ms * kRate / 1000.0f) + 4096, 0.0f));
    EXPECT_LE(largestDifference(sleeperOut, wakerOut), kMinus120dB);
}

INSTANTIATE_TEST_SUITE_P(Settings, DelaySleepTest,
                         ::testing::Values(DelayCase{ 50.0f, 0.5f, 1.0f }, DelayCase{ 10.0f, 0.99f, 0.5f },
                                           DelayCase{ 200.0f, -0.7f, 0.3f }));

TEST_F(DelayPair, ALongerTimeSetWhileAsleepStillEchoesWhatTheLineHeld)
{
    set(20.0f, 0.0f, 1.0f);
    run(std::vector<float>(4096, 0.0f));
    // The burst lasts 100 ms while the tap sits 20 ms (882 frames) back. Without feedback each
    // sample is heard once, so the line can sleep soon after the burst although it still holds it.
    run(noise(4410, 0.9f, 1));
    ASSERT_TRUE(runUntilAsleep(22050));

    // Older than the short tap reached, the burst still sits in the line: a longer tap must find it.
    for (DelayLine* line : { &sleeper, &waker })
        line->setTime(false, 300.0f, 0.0f);
    const size_t from = wakerOut.size();
    // Half a second of silence is longer than the new 300 ms delay (13230 frames), so whatever the
    // longer tap finds has time to come out.
    run(std::vector<float>(22050, 0.0f));
    float echo = 0.0f;
    for (size_t i = from; i < wakerOut.size(); ++i)
        echo = std::max(echo, std::fabs(wakerOut[i]));
    // Proves on the line that never slept that the burst is really heard again; otherwise two
    // silent outputs would pass the comparison below.
    ASSERT_GT(echo, 0.5f);
    EXPECT_LE(largestDifference(sleeperOut, wakerOut), kMinus120dB);
}

TEST_F(DelayPair, ANanCirculatingInTheLineKeepsItAwake)
{
    set(20.0f, 0.5f, 1.0f);
    run(std::vector<float>(4096, 0.0f));
    std::vector<float> poisoned(kBlock, 0.0f);
    // One NaN is enough: multiplied by the feedback and added to the input it stays NaN, so it
    // comes round with every pass and never decays.
    poisoned[5] = std::nanf("");
    run(poisoned);
    run(std::vector<float>(22050, 0.0f));
    // Comparisons with NaN are false, so a peak search built on them can take the line for silent.
    // It must count as sounding for as long as the NaN goes round.
    EXPECT_FALSE(sleeper.isAsleep());
    const auto nansInLastSecondHalf = [](const std::vector<float>& out)
    { return std::count_if(out.end() - 22050, out.end(), [](float s) { return std::isnan(s); }); };
    // Shows first that the NaN still plays in the line without sleep, since equal counts of zero
    // would prove nothing.
    EXPECT_GT(nansInLastSecondHalf(wakerOut), 0);
    EXPECT_EQ(nansInLastSecondHalf(sleeperOut), nansInLastSecondHalf(wakerOut))
        << "the line slept on a NaN the line without sleeping still plays";
}

// ---- Voices, through the whole core ------------------------------------------------------------------

struct SleepCase
{
    const char* name;
    // Sets the patch up on a core's controller; makeCore() calls it once for each of the two
    // cores.
    void (*setUp)(EngineController&);
    /** Chorus and delay add echoes that sleeping leaves out below -120 dBFS; voices alone are exact. */
    bool exact;
};

class VoiceSleepTest : public ::testing::TestWithParam<SleepCase>
{
protected:
    /** Four seconds: the heavy patch's release and echoes take about two to fall below -120 dBFS. */
    static constexpr int kMostTailBlocks = 4 * 44100 / kBlock;

    void SetUp() override
    {
        // Both cores are built by the same steps and differ only in the sleep setting made
        // afterwards.
        sleeper = makeCore();
        waker = makeCore();
        waker->setSleepAllowed(false);
    }
    void TearDown() override
    {
        sleeper->release();
        waker->release();
    }

    std::unique_ptr<SynthCore> makeCore()
    {
        auto core = std::make_unique<SynthCore>();
        (void)core->init();
        EngineController& controller = *core->getController();
        // The patch comes first so that the delay, voice and volume settings below have the last
        // word over it.
        GetParam().setUp(controller);
        // Short echoes keep the tail, and with it the test, short.
        controller.setDelayTime(0, false, 60.0f, 120.0f);
        controller.setDelayTime(1, false, 90.0f, 120.0f);
        controller.setDelayFeedback(0, 0.2f);
        controller.setDelayFeedback(1, 0.2f);
        core->setPlayMode(VoiceAllocator::kModeRoundRobin);
        // One voice for each note of the chord, which the count of woken voice blocks relies on.
        core->setVoiceCount(4);
        core->setMasterVolume(0.8f);
        return core;
    }

    // Posts the four notes to both cores between the same two blocks, so they start and stop at
    // the same frame in each. The event kind 0 with velocity 0 releases a note.
    void chord(bool on)
    {
        for (int note : { 48, 55, 60, 64 })
            for (SynthCore* core : { sleeper.get(), waker.get() })
                core->getEngine().postNoteEvent(on ? SynthEngine::kNoteOnKind : 0, note, on ? 100 : 0);
    }

    // Advances both cores in step, one block each in turn, so that their outputs stay the same
    // length and can be compared by index.
    void runBlocks(int blocks)
    {
        for (int b = 0; b < blocks; ++b)
        {
            for (int c = 0; c < 2; ++c)
            {
                SynthCore& core = c == 0 ? *sleeper : *waker;
                float left[kBlock], right[kBlock];
                int count = kBlock, more = 0;
                // count is passed by address, and the value it holds after the call decides how
                // many frames are kept.
                core.pullReplacing(left, right, &count, &more);
                std::vector<float>& out = c == 0 ? sleeperOut : wakerOut;
                out.insert(out.end(), left, left + count);
                out.insert(out.end(), right, right + count);
            }
        }
    }

    // Asks every voice the core can have, not only the four in use. An effect that is switched off
    // counts as asleep, as it has nothing to compute; the delay needs both its lines at rest.
    bool allAsleep() const
    {
        for (int v = 0; v < SynthCore::kMaxVoiceCount; ++v)
            if (!sleeper->getEngine().getVoice(v).isAsleep())
                return false;
        return (sleeper->getChorusOn() == 0 || sleeper->getChorus().isAsleep()) &&
               (sleeper->getDelayOn() == 0 ||
                (sleeper->getDelay(0).isAsleep() && sleeper->getDelay(1).isAsleep()));
    }

    // Tests the same conditions as allAsleep() and names those that fail, for the failure message.
    // A condition added to one belongs in the other too.
    std::string whatIsAwake() const
    {
        std::string awake;
        for (int v = 0; v < SynthCore::kMaxVoiceCount; ++v)
            if (!sleeper->getEngine().getVoice(v).isAsleep())
                awake += "voice " + std::to_string(v) + " ";
        if (sleeper->getChorusOn() != 0 && !sleeper->getChorus().isAsleep())
            awake += "chorus ";
        for (int c = 0; c < 2; ++c)
            if (sleeper->getDelayOn() != 0 && !sleeper->getDelay(c).isAsleep())
                awake += "delay " + std::to_string(c) + " ";
        return awake;
    }

    // Adds up the blocks computed by all voices of the core that may sleep, so it stands still
    // only if none of them works.
    uint64_t voiceBlocks() const
    {
        uint64_t total = 0;
        for (int v = 0; v < SynthCore::kMaxVoiceCount; ++v)
            total += sleeper->getEngine().getVoice(v).renderedBlockCount();
        return total;
    }

    std::unique_ptr<SynthCore> sleeper;
    std::unique_ptr<SynthCore> waker;
    std::vector<float> sleeperOut, wakerOut;
};

TEST_P(VoiceSleepTest, ASilentInstrumentStopsComputingAndTheNextChordSoundsAsIfItNeverSlept)
{
    // Four blocks for the set-up to take effect before the first note.
    runBlocks(4);
    chord(true);
    runBlocks(200);
    chord(false);
    int waited = 0;
    // Goes one block at a time to stop as soon as everything rests, and gives up after 4 * 44100 /
    // 32 = 5512 blocks.
    for (; waited < kMostTailBlocks && !allAsleep(); ++waited)
        runBlocks(1);
    ASSERT_TRUE(allAsleep()) << "still computing " << waited
                             << " blocks after the release: " << whatIsAwake();

    const uint64_t asleepAt = voiceBlocks();
    // The counters are read even when the patch has an effect switched off; they then simply have
    // to stay the same.
    const uint64_t chorusAt = sleeper->getChorus().renderedBlockCount();
    const uint64_t delayAt = sleeper->getDelay(0).renderedBlockCount();
    runBlocks(300);
    EXPECT_TRUE(allAsleep());
    EXPECT_EQ(voiceBlocks(), asleepAt) << "an asleep voice block computed a module";
    EXPECT_EQ(sleeper->getChorus().renderedBlockCount(), chorusAt);
    EXPECT_EQ(sleeper->getDelay(0).renderedBlockCount(), delayAt);

    // Marks the start of the second chord in the output, for the loudness check at the end.
    const size_t nextChordAt = sleeperOut.size();
    chord(true);
    runBlocks(1);
    // One block has run since the chord, so four voices add four. Fewer would mean a voice woke
    // late, more that a voice without a note was computing.
    EXPECT_EQ(voiceBlocks(), asleepAt + 4) << "the next chord must wake its four voice blocks at once";
    runBlocks(300);
    chord(false);
    runBlocks(200);
    ASSERT_EQ(sleeperOut.size(), wakerOut.size());
    // The comparison covers the whole run, from the first chord through the sleep to the release
    // of the second.
    if (GetParam().exact)
        EXPECT_EQ(largestDifference(sleeperOut, wakerOut), 0.0f);
    else
        EXPECT_LE(largestDifference(sleeperOut, wakerOut), kMinus120dB);
    // Looks only at what follows the sleep: two cores that both stayed silent would agree
    // perfectly.
    float loudest = 0.0f;
    for (size_t i = nextChordAt; i < sleeperOut.size(); ++i)
        loudest = std::max(loudest, std::fabs(sleeperOut[i]));
    EXPECT_GT(loudest, 0.01f) << "the next chord did not sound";
}

TEST_P(VoiceSleepTest, AResetOrAllNotesOffWhileAsleepChangesNothing)
{
    runBlocks(4);
    chord(true);
    runBlocks(100);
    chord(false);
    for (int waited = 0; waited < kMostTailBlocks && !allAsleep(); ++waited)
        runBlocks(1);
    ASSERT_TRUE(allAsleep());

    // Both cores get the same calls, but only one is asleep. What reset() clears and allNotesOff()
    // releases must leave the two in matching states, which the chord afterwards makes audible.
    for (SynthCore* core : { sleeper.get(), waker.get() })
    {
        core->reset();
        core->allNotesOff();
    }
    // Fifty blocks without a note would show a sound set off by the reset itself.
    runBlocks(50);
    chord(true);
    runBlocks(100);
    if (GetParam().exact)
        EXPECT_EQ(largestDifference(sleeperOut, wakerOut), 0.0f);
    else
        EXPECT_LE(largestDifference(sleeperOut, wakerOut), kMinus120dB);
}

// The last argument puts the patch name into the test name, so names must be unique and hold only
// letters and digits. Only the heavy patch is allowed a difference, up to -120 dBFS.
INSTANTIATE_TEST_SUITE_P(Patches, VoiceSleepTest,
                         ::testing::Values(SleepCase{ "plain", renderpatches::setUpPlain, true },
                                           SleepCase{ "vs", renderpatches::setUpVs, true },
                                           SleepCase{ "heavy", renderpatches::setUpHeavy, false }),
                         [](const ::testing::TestParamInfo<SleepCase>& info)
                         { return std::string(info.param.name); });

} // namespace
} // namespace vrtx
