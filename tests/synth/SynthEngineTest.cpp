/*
 * Tests the synth engine from the outside at three levels: the note event ring, the frame-pulling
 * core above it, and the rendering of voices. Posted events wait in the ring until a block is
 * prepared, so the tests post, then prepare or pull, and only then look at the voice allocator or
 * at the samples. The core renders blocks of 32 frames and queues what a pull did not take, which
 * is why frame counts and queue fill matter throughout. Expected figures are mostly derived from
 * the sample rate, the 40 ms gain glide or the 440 Hz test tone. Separate engines are also
 * compared with each other, to show that they share no rate and that voices rendered together
 * match voices rendered singly.
 */
#include "synth/SynthCore.h"

#include "synth/EngineController.h"
#include "synth/RateValues.h"
#include "synth/SynthEngine.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vrtx
{
namespace
{

using testsupport::AllocationCounter;

// --- Note ring ---------------------------------------------------------------------------------------

class NoteRingTest : public ::testing::Test
{
protected:
    // Gives layer 0 two voices by hand, since no core is there to lay them out. Held keys are
    // counted apart from voices, so these tests can hold far more than two notes.
    void SetUp() override
    {
        engine->init();
        engine->getVoiceManager().addVoice(0, 0);
        engine->getVoiceManager().addVoice(0, 1);
    }

    const VoiceAllocator& layer() const { return engine->getVoiceManager().getLayer(0); }

    std::unique_ptr<SynthEngine> engine = std::make_unique<SynthEngine>();
};

// One posted event and the pair of numbers the ring must hold for it. The sign of the stored note
// carries the on or off state, so no separate kind is read back.
struct RingCase
{
    int kind;
    int note;
    int value;
    int32_t storedNote;
    int32_t storedValue;
};

// The fixture base already is a gtest Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class NoteRingEncodingTest : public NoteRingTest, public ::testing::WithParamInterface<RingCase>
{
};

TEST_P(NoteRingEncodingTest, StoresClampedNotesNegatedForNoteOff)
{
    const RingCase& c = GetParam();
    ASSERT_TRUE(engine->postNoteEvent(c.kind, c.note, c.value));
    EXPECT_EQ(engine->getRingNote(0), c.storedNote);
    EXPECT_EQ(engine->getRingValue(0), c.storedValue);
    EXPECT_EQ(engine->pendingNoteEvents(), 1);
}

// Notes are limited to 21..127 before a note-off is negated: off 10 becomes -21 and off 300
// becomes -127. Because the lowest note is above zero, the sign is never lost. Note -1 with an off
// kind escapes the limit and stays -1, a value that no limited note can produce.
INSTANTIATE_TEST_SUITE_P(Events, NoteRingEncodingTest,
                         ::testing::Values(RingCase{ SynthEngine::kNoteOnKind, 60, 100, 60, 100 },
                                           RingCase{ SynthEngine::kNoteOnKind, 10, 90, 21, 90 },
                                           RingCase{ SynthEngine::kNoteOnKind, 20, 90, 21, 90 },
                                           RingCase{ SynthEngine::kNoteOnKind, 200, 90, 127, 90 },
                                           RingCase{ 2, 64, 0, -64, 0 }, RingCase{ 2, 10, 0, -21, 0 },
                                           RingCase{ 2, 300, 0, -127, 0 }, RingCase{ 2, -1, 0, -1, 0 }));

// The on and the off must pass through the same limit. Both say 10, are stored as 21 and -21, and
// so meet on the same key; if only one were limited, note 21 would hang.
TEST_F(NoteRingTest, ALowNoteSoundsAndReleasesAsNote21)
{
    engine->postNoteEvent(SynthEngine::kNoteOnKind, 10, 100);
    engine->prepareBlock();
    EXPECT_GE(layer().getNoteAge(21), 0);
    engine->postNoteEvent(0, 10, 0);
    engine->prepareBlock();
    EXPECT_EQ(layer().getNoteAge(21), VoiceAllocator::kNotHeld);
    EXPECT_EQ(layer().getHeldCount(), 0);
}

TEST_F(NoteRingTest, AFullRingRefusesNewEventsAndKeepsTheEarlierOnes)
{
    // The ring accepts one event fewer than its size. Each event needs its own note for the held
    // count to equal the capacity, and note 100 must stay out of the series 21 + i, so this test
    // works only while the capacity is at most 79.
    const int capacity = SynthEngine::kRingSize - 1;
    for (int i = 0; i < capacity; ++i)
        ASSERT_TRUE(engine->postNoteEvent(SynthEngine::kNoteOnKind, 21 + i, 100)) << i;
    EXPECT_FALSE(engine->postNoteEvent(SynthEngine::kNoteOnKind, 100, 100));
    EXPECT_EQ(engine->refusedNoteEvents(), 1u);
    EXPECT_EQ(engine->pendingNoteEvents(), capacity);

    // Preparing a block empties the ring in one go, and the refused note 100 must not turn up
    // among the held keys.
    engine->prepareBlock();
    EXPECT_EQ(layer().getHeldCount(), capacity);
    EXPECT_EQ(layer().getNoteAge(100), VoiceAllocator::kNotHeld);
    EXPECT_EQ(engine->pendingNoteEvents(), 0);
    EXPECT_TRUE(engine->postNoteEvent(SynthEngine::kNoteOnKind, 100, 100)) << "room again once read";
}

TEST_F(NoteRingTest, EventsWrapAroundTheRingInOrder)
{
    // Each round posts 60 events before the ring is read, so the ring must have room for 60. The
    // five rounds make 300 events, which carries the positions past the end of the ring several
    // times. An off read ahead of its on would leave a held key and fail the round.
    for (int round = 0; round < 5; ++round)
    {
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(engine->postNoteEvent(SynthEngine::kNoteOnKind, 30 + i, 100));
        for (int i = 0; i < 30; ++i)
            ASSERT_TRUE(engine->postNoteEvent(0, 30 + i, 0));
        engine->prepareBlock();
        EXPECT_EQ(layer().getHeldCount(), 0) << "round " << round;
    }
}

// All notes off takes a place in the event order instead of acting at once: note 60, posted before
// it, is released, while note 64, posted after it, stays held although all three are handled in
// the same block.
TEST_F(NoteRingTest, AllNotesOffActsAtItsPlaceAmongTheEvents)
{
    engine->postNoteEvent(SynthEngine::kNoteOnKind, 60, 100);
    engine->allNotesOff();
    engine->postNoteEvent(SynthEngine::kNoteOnKind, 64, 100);
    EXPECT_EQ(layer().getHeldCount(), 0) << "nothing happens before the block";
    engine->prepareBlock();
    EXPECT_EQ(layer().getNoteAge(60), VoiceAllocator::kNotHeld);
    EXPECT_GE(layer().getNoteAge(64), 0);
    EXPECT_EQ(layer().getHeldCount(), 1);

    engine->postNoteEvent(0, SynthEngine::kAllNotesOff, 0); // the same through the ring
    engine->prepareBlock();
    EXPECT_EQ(layer().getHeldCount(), 0);
}

// --- Core ---------------------------------------------------------------------------------------------

class SynthCoreTest : public ::testing::Test
{
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs on a core that did not
    // initialise.
    void SetUp() override { ASSERT_EQ(core->init(), 0); }
    void TearDown() override { core->release(); }

    EngineController& controller() { return *core->getController(); }
    const VoiceAllocator& layer0() const { return core->getEngine().getVoiceManager().getLayer(0); }

    /** Pulls exactly n frames the way the plug-in does (repeated pulls until the request is met). */
    void pullFrames(int n, std::vector<float>& left, std::vector<float>& right)
    {
        left.assign((std::size_t)n, 0.0f);
        right.assign((std::size_t)n, 0.0f);
        int done = 0;
        while (done < n)
        {
            // The count goes in as the number of frames wanted and comes back as the number
            // delivered, which may be smaller. The write position therefore moves by the returned
            // value.
            int count = n - done;
            int more = 0;
            core->pullReplacing(left.data() + done, right.data() + done, &count, &more);
            // Stops the loop from spinning forever if a pull delivers nothing. It leaves only this
            // helper, so the caller carries on with zeros in the rest of the buffers.
            ASSERT_GT(count, 0);
            done += count;
        }
    }

    // Many tests ignore the result and call this just to let n frames of engine time pass, so that
    // posted events and settings take effect.
    std::vector<float> pullLeft(int n)
    {
        std::vector<float> l, r;
        pullFrames(n, l, r);
        return l;
    }

    // Starting at a later index leaves out a lead-in such as a release tail. An empty range gives
    // 0, which a silence check would accept.
    static float peak(const std::vector<float>& x, std::size_t from = 0)
    {
        float p = 0.0f;
        for (std::size_t i = from; i < x.size(); ++i)
            p = std::max(p, std::fabs(x[i]));
        return p;
    }

    // Sums in double to keep precision over thousands of samples. The input must not be empty, as
    // the division would be 0 by 0.
    static float rms(const std::vector<float>& x)
    {
        double sum = 0.0;
        for (float v : x)
            sum += double(v) * v;
        return (float)std::sqrt(sum / double(x.size()));
    }

    /** A plain lead on the Vor5 path: saw of Osc A through the open filter, fast attack, full sustain, a
        short release. */
    void setUpPlainPatch()
    {
        EngineController& c = controller();
        c.setModel(EngineController::kModelVor5, EngineController::kAllVoices);
        c.setOscWaveforms(0, EngineController::kAllVoices, 1, 0, 0);
        c.setVor5MixerOscA(1.0f, EngineController::kAllVoices);
        c.setFilterCutoff(0, EngineController::kAllVoices, 8000.0f);
        c.setFilterResonance(0, EngineController::kAllVoices, 0.5f);
        c.setEnvAttack(0, EngineController::kAllVoices, 2.0f);
        c.setEnvDecay(0, EngineController::kAllVoices, 100.0f);
        c.setEnvSustain(0, EngineController::kAllVoices, 1.0f);
        c.setEnvRelease(0, EngineController::kAllVoices, 50.0f);
        // Needed for any output at all: the master gain stays at zero until a volume is set.
        core->setMasterVolume(1.0f);
    }

    std::unique_ptr<SynthCore> core = std::make_unique<SynthCore>();
};

// One frame is wanted but a block of 32 is rendered, so 31 wait and the more flag is set. The
// second pull takes exactly those 31, which empties the queue and clears the flag.
TEST_F(SynthCoreTest, APullForOneFrameRendersABlockAndLeaves31)
{
    float l[64] = {}, r[64] = {};
    int count = 1, more = 0;
    EXPECT_EQ(core->pullReplacing(l, r, &count, &more), 0);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(more, 1);
    EXPECT_EQ(core->getQueueFill(), 31);

    count = 31;
    core->pullReplacing(l, r, &count, &more);
    EXPECT_EQ(count, 31) << "served from the queue";
    EXPECT_EQ(more, 0);
    EXPECT_EQ(core->getQueueFill(), 0);
}

// The more flag starts at 1 to show that the pull really writes it. The event still pending proves
// that no block was prepared, since preparing one would have read the ring.
TEST_F(SynthCoreTest, APullForNothingRendersNothing)
{
    core->getEngine().postNoteEvent(SynthEngine::kNoteOnKind, 60, 100);
    float l[1] = {}, r[1] = {};
    int count = 0, more = 1;
    core->pullReplacing(l, r, &count, &more);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(core->getEngine().pendingNoteEvents(), 1) << "no block was prepared";
}

// A large request is not met in one call: each pull gives one block, and 512 / 32 = 16. The loop
// ends on a further pull that asks for 0 and gets 0.
TEST_F(SynthCoreTest, A512FrameRequestIsMetBySixteenPulls)
{
    std::vector<float> l(512), r(512);
    int remaining = 512, pulls = 0, delivered = 0;
    std::vector<int> sizes;
    for (;;)
    {
        int count = remaining, more = 0;
        core->pullReplacing(l.data() + delivered, r.data() + delivered, &count, &more);
        if (count == 0)
            break;
        sizes.push_back(count);
        EXPECT_LT(core->getQueueFill(), 32) << "between pulls the queue holds less than a block";
        delivered += count;
        remaining -= count;
        ++pulls;
    }
    EXPECT_EQ(pulls, 16);
    EXPECT_EQ(delivered, 512);
    EXPECT_EQ(sizes, std::vector<int>(16, 32));
}

TEST_F(SynthCoreTest, OddRequestsAreServedInOrderWithoutLosingFrames)
{
    core->setMasterVolume(1.0f);
    core->setTestTone(1);
    auto reference = std::make_unique<SynthCore>();
    ASSERT_EQ(reference->init(), 0);
    reference->setMasterVolume(1.0f);
    reference->setTestTone(1);

    std::vector<float> expected, ignored;
    // The pull helper works on the fixture's core, so the second engine is swapped in while the
    // reference is recorded and swapped back afterwards. Both engines have the same settings from
    // a fresh start, so their gain glide and tone phase agree and the frames can be compared
    // exactly.
    std::swap(core, reference);
    pullFrames(1000, expected, ignored);
    std::swap(core, reference);

    std::vector<float> l(1000), r(1000);
    int done = 0, i = 0;
    const int requests[] = { 1, 7, 45, 13, 64, 100, 3 };
    while (done < 1000)
    {
        int count = std::min(requests[i++ % 7], 1000 - done), more = 0;
        core->pullReplacing(l.data() + done, r.data() + done, &count, &more);
        done += count;
    }
    for (int k = 0; k < 1000; ++k)
        ASSERT_EQ(l[(std::size_t)k], expected[(std::size_t)k]) << "frame " << k;
    // TearDown releases only the fixture's core, so this one has to be released here.
    reference->release();
}

TEST_F(SynthCoreTest, PullAccumulatingAddsIntoTheDestination)
{
    core->setMasterVolume(1.0f);
    core->setTestTone(1);
    // The channels start at different values while the tone is equal on both. Adding keeps their
    // difference at 1; overwriting would make it 0.
    std::vector<float> l(32, 1.0f), r(32, 2.0f);
    int count = 32, more = 0;
    core->pullAccumulating(l.data(), r.data(), &count, &more);
    EXPECT_EQ(count, 32);
    float tone = 0.0f;
    for (int i = 0; i < 32; ++i)
    {
        EXPECT_FLOAT_EQ(r[(std::size_t)i] - l[(std::size_t)i], 1.0f);
        tone = std::max(tone, std::fabs(l[(std::size_t)i] - 1.0f));
    }
    EXPECT_GT(tone, 0.0f);
}

// 1024 frames are 32 whole blocks, so the queue is empty before the pull of 12, which leaves 32 -
// 12 = 20. The reset keeps those 20 frames in the queue but blanks them, so the frame count seen
// by the caller does not jump.
TEST_F(SynthCoreTest, AResetSilencesTheFramesStillWaiting)
{
    core->setMasterVolume(1.0f);
    core->setTestTone(1);
    pullLeft(1024);
    float l[12], r[12];
    int count = 12, more = 0;
    core->pullReplacing(l, r, &count, &more);
    ASSERT_EQ(core->getQueueFill(), 20);
    core->reset();
    std::vector<float> rest(20, 1.0f), restRight(20, 1.0f);
    count = 20;
    core->pullReplacing(rest.data(), restRight.data(), &count, &more);
    EXPECT_EQ(count, 20);
    EXPECT_EQ(more, 0);
    EXPECT_EQ(peak(rest), 0.0f);
    EXPECT_EQ(peak(restRight), 0.0f);
    EXPECT_GT(peak(pullLeft(64)), 0.1f) << "the tone goes on after the silent frames";
}

TEST_F(SynthCoreTest, SilentUntilTheMasterVolumeIsSetThenRisesWith40Ms)
{
    // The tone has to run before the volume is set, because over silence the gain would go
    // straight to its target and there would be no rise to measure.
    core->setTestTone(1);
    EXPECT_EQ(peak(pullLeft(4410)), 0.0f);

    core->setMasterVolume(1.0f);
    // 0.025 is 1 / 40 ms and 44.1 is the number of frames per millisecond, so the time constant is
    // 40 * 44.1 = 1764 frames. After 32 frames the gain is about 0.018, and after 1764 it is 1 -
    // 1/e, about 0.632.
    const float c = 1.0f - std::exp(-0.025f / 44.1f);
    EXPECT_FLOAT_EQ(core->getMasterCoefficient(), c);
    pullLeft(32);
    EXPECT_NEAR(core->getMasterGain(), 1.0f - std::pow(1.0f - c, 32.0f), 1e-5);
    pullLeft(1764 - 32); // one time constant
    EXPECT_NEAR(core->getMasterGain(), 1.0f - std::exp(-1.0f), 2e-3);
}

TEST_F(SynthCoreTest, AVolumeThatArrivesOverSilenceIsThereAtOnceForTheNextSound)
{
    pullLeft(256);
    core->setMasterVolume(0.8f);
    pullLeft(64);
    EXPECT_EQ(core->getMasterGain(), 0.8f) << "nothing sounded while it rose";
    core->setTestTone(1);
    // A 440 Hz period is about 100 frames at 44100 Hz, so 64 frames always include a peak,
    // whatever the phase.
    const std::vector<float> first = pullLeft(64);
    EXPECT_NEAR(peak(first), 0.8f * SynthCore::kTestToneLevel, 0.01f) << "the first sound is not faded in";

    // After 64 of 1764 frames the gain has moved only about 3.6 % of the way: 0.4 + 0.4 * 0.964 is
    // about 0.786, still above 0.75.
    core->setMasterVolume(0.4f);
    pullLeft(64);
    EXPECT_GT(core->getMasterGain(), 0.75f) << "while it sounds, the gain still glides";
}

TEST_F(SynthCoreTest, WhileSoundPlaysTheGainGlidesAndStandsOnItsTargetASecondAfterAChange)
{
    struct Case
    {
        float from, to;
    };
    const Case cases[] = { { 1.0f, 0.8f }, { 0.8f, 1.0f },  { 1.0f, 3.0f },    { 3.0f, 1.0f },
                           { 3.0f, 0.0f }, { 0.0f, 0.25f }, { 0.5f, 0.50001f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
        // The tone is switched off first so that the starting volume is taken over at once. With
        // the tone still sounding from the case before, the gain would glide and the assertion on
        // it would fail.
        core->setTestTone(0);
        pullLeft(64);
        core->setMasterVolume(c.from);
        pullLeft(64);
        ASSERT_EQ(core->getMasterGain(), c.from) << "set over silence, it is there at once";
        core->setTestTone(1);
        pullLeft(64);

        core->setMasterVolume(c.to);
        pullLeft(32);
        // A change within the tolerance may land in the first block, so only larger ones are
        // checked for a glide. In 32 frames these cover about 1.8 % of the distance, within the 5
        // % allowed.
        if (std::fabs(c.to - c.from) > SynthCore::kMasterGainTolerance)
        {
            EXPECT_NE(core->getMasterGain(), c.to) << "no jump while it sounds";
            EXPECT_LT(std::fabs(core->getMasterGain() - c.from), 0.05f * std::fabs(c.to - c.from));
        }
        pullLeft(44100 - 32);
        // Equality is exact on purpose. One second is 25 time constants, and going from 3.0 to 0.0
        // the exponential alone would still leave about 4e-11, so the glide has to end by setting
        // the target itself.
        EXPECT_EQ(core->getMasterGain(), c.to);
        const std::vector<float> settled = pullLeft(64);
        EXPECT_NEAR(peak(settled), c.to * SynthCore::kTestToneLevel, 1e-3f);
    }
}

TEST_F(SynthCoreTest, TheTestToneIsA440HzSineOfAQuarterOnBothChannels)
{
    core->setMasterVolume(1.0f);
    core->setTestTone(1);
    std::vector<float> l, r;
    pullFrames(44100, l, r); // master gain settles
    pullFrames(44100, l, r);
    EXPECT_EQ(l, r);
    EXPECT_NEAR(peak(l), 0.25f, 1e-3);
    int crossings = 0;
    for (std::size_t i = 1; i < l.size(); ++i)
        if ((l[i - 1] < 0.0f) != (l[i] < 0.0f))
            ++crossings;
    // 440 cycles cross zero twice each, giving 880; the tolerance covers the phase at both ends of
    // the second.
    EXPECT_NEAR(crossings, 880, 2);

    core->setTestTone(2); // only 1 switches it on
    pullFrames(64, l, r);
    // The 88200 frames pulled so far end 8 frames into a block, so 24 frames of tone are still
    // queued when it is switched off. The check starts at 32 to leave them out.
    EXPECT_EQ(peak(l, 32), 0.0f);
}

// --- Voice assignment ----------------------------------------------------------------------------------

struct AssignmentCase
{
    int voiceCount;
    int unison;
    int playMode;
    int expectedMode;
    // Number of voice blocks the layer ends up with, which can differ from the voice count asked
    // for.
    int expectedBlocks;
};

class VoiceAssignmentTest : public SynthCoreTest, public ::testing::WithParamInterface<AssignmentCase>
{
};

TEST_P(VoiceAssignmentTest, VoiceCountUnisonAndPlayModeGiveTheLayout)
{
    const AssignmentCase& c = GetParam();
    // In the order a program load applies them: unison, play mode, voice count.
    core->setUnison(c.unison);
    core->setPlayMode(c.playMode);
    core->setVoiceCount(c.voiceCount);
    pullLeft(32);
    EXPECT_EQ(layer0().getMode(), c.expectedMode);
    ASSERT_EQ(layer0().getVoiceCount(), c.expectedBlocks);
    for (int s = 0; s < c.expectedBlocks; ++s)
        EXPECT_EQ(layer0().getSlotVoice(s), s);
    // The core reports the count asked for, limited to 4, not the blocks in use: 4 voices in play
    // mode 3 give one block but still report 4.
    EXPECT_EQ(core->getVoiceCount(), std::min(c.voiceCount, 4));
}

// A voice count of 1, unison, or play modes 3 to 5 lead to a unison mode: high for play mode 4,
// last for 5, low otherwise. Without unison those play modes use one block; with it, all counted
// voices up to 4 are used. The remaining rows are polyphonic, round robin for play mode 0 and
// first free for 1.
INSTANTIATE_TEST_SUITE_P(Layouts, VoiceAssignmentTest,
                         ::testing::Values(AssignmentCase{ 1, 0, 0, VoiceAllocator::kModeUnisonLow, 1 },
                                           AssignmentCase{ 1, 0, 4, VoiceAllocator::kModeUnisonHigh, 1 },
                                           AssignmentCase{ 4, 0, 0, VoiceAllocator::kModeRoundRobin, 4 },
                                           AssignmentCase{ 3, 0, 1, VoiceAllocator::kModeFirstFree, 3 },
                                           AssignmentCase{ 4, 1, 0, VoiceAllocator::kModeUnisonLow, 4 },
                                           AssignmentCase{ 2, 1, 1, VoiceAllocator::kModeUnisonLow, 2 },
                                           AssignmentCase{ 4, 0, 3, VoiceAllocator::kModeUnisonLow, 1 },
                                           AssignmentCase{ 4, 0, 4, VoiceAllocator::kModeUnisonHigh, 1 },
                                           AssignmentCase{ 4, 0, 5, VoiceAllocator::kModeUnisonLast, 1 },
                                           AssignmentCase{ 3, 1, 4, VoiceAllocator::kModeUnisonHigh, 3 },
                                           AssignmentCase{ 8, 0, 0, VoiceAllocator::kModeRoundRobin, 4 },
                                           AssignmentCase{ 16, 0, 1, VoiceAllocator::kModeFirstFree, 4 },
                                           AssignmentCase{ 32, 1, 5, VoiceAllocator::kModeUnisonLast, 4 }));

// A single voice is laid out as unison without unison being set. The mode must be worked out anew
// on each change, or it would stick when the count rises again.
TEST_F(SynthCoreTest, GoingFromOneVoiceToFourLeavesUnison)
{
    core->setVoiceCount(1);
    pullLeft(32);
    ASSERT_EQ(layer0().getMode(), VoiceAllocator::kModeUnisonLow);
    core->setVoiceCount(4);
    pullLeft(32);
    EXPECT_EQ(layer0().getMode(), VoiceAllocator::kModeRoundRobin);
    EXPECT_EQ(layer0().getVoiceCount(), 4);
}

TEST_F(SynthCoreTest, ReassignmentReleasesEveryNoteAndGatesOffDroppedBlocks)
{
    core->setVoiceCount(4);
    pullLeft(32);
    for (int note : { 60, 64, 67 })
        core->getEngine().postNoteEvent(SynthEngine::kNoteOnKind, note, 100);
    pullLeft(64);
    ASSERT_EQ(layer0().getHeldCount(), 3);
    core->setVoiceCount(2);
    pullLeft(64);
    EXPECT_EQ(layer0().getHeldCount(), 0);
    // Blocks 2 and 3 have left the layer after the change to two voices, so the manager is asked
    // about all four blocks rather than the layer about its own.
    const VoiceManager& vm = core->getEngine().getVoiceManager();
    for (int v = 0; v < 4; ++v)
        EXPECT_FALSE(vm.isVoiceBusy(v)) << "block " << v;
}

/** A layout change between two blocks and the notes around it. */
struct LayoutChangeCase
{
    const char* name;
    // A plain function pointer is enough because the lambdas below capture nothing.
    void (*change)(SynthCore&);
};

class LayoutChangeTest : public SynthCoreTest, public ::testing::WithParamInterface<LayoutChangeCase>
{
};

// The layout is rebuilt at the next block, but the release belongs to the moment of the change: a note
// played after it, before that block, must survive.
TEST_P(LayoutChangeTest, ReleasesOnlyTheNotesPlayedBeforeTheChange)
{
    // The first layout is applied and done with before note 60 is played, so only the change under
    // test can release that note.
    core->setVoiceCount(4);
    pullLeft(32);
    core->getEngine().postNoteEvent(SynthEngine::kNoteOnKind, 60, 100);
    pullLeft(32);
    ASSERT_EQ(layer0().getHeldCount(), 1);

    GetParam().change(*core);
    core->getEngine().postNoteEvent(SynthEngine::kNoteOnKind, 67, 100);
    pullLeft(32);
    EXPECT_EQ(layer0().getNoteAge(60), VoiceAllocator::kNotHeld);
    EXPECT_GE(layer0().getNoteAge(67), 0);
    EXPECT_EQ(layer0().getHeldCount(), 1);
}

INSTANTIATE_TEST_SUITE_P(Changes, LayoutChangeTest,
                         ::testing::Values(LayoutChangeCase{ "VoiceCount",
                                                             [](SynthCore& c) { c.setVoiceCount(2); } },
                                           LayoutChangeCase{ "Unison", [](SynthCore& c) { c.setUnison(1); } },
                                           LayoutChangeCase{ "PlayMode", [](SynthCore& c)
                                                             { c.setPlayMode(c.kPlayModeFirstFree); } }),
                         [](const ::testing::TestParamInfo<LayoutChangeCase>& info)
                         { return std::string(info.param.name); });

// --- End to end ------------------------------------------------------------------------------------------

TEST_F(SynthCoreTest, ANoteSoundsAndDecaysToSilenceAfterItsRelease)
{
    setUpPlainPatch();
    EXPECT_EQ(peak(pullLeft(4410)), 0.0f) << "silent with no note";

    core->getEngine().postNoteEvent(SynthEngine::kNoteOnKind, 60, 127);
    std::vector<float> l, r;
    pullFrames(8820, l, r);
    EXPECT_GT(rms(l), 0.02f);
    EXPECT_GT(rms(r), 0.02f);
    EXPECT_TRUE(core->getEngine().getVoice(0).isActive());

    core->getEngine().postNoteEvent(0, 60, 0);
    // The release is 50 ms, and the check begins at frame 22050, 500 ms after the note-off. The
    // voices must also have gone inactive, not merely quiet.
    pullFrames(44100, l, r);
    EXPECT_LT(peak(l, 22050), 1e-4f);
    EXPECT_LT(peak(r, 22050), 1e-4f);
    for (int v = 0; v < 4; ++v)
        EXPECT_FALSE(core->getEngine().getVoice(v).isActive()) << "block " << v;
}

TEST_F(SynthCoreTest, NotesSoundAtTheirPitch)
{
    setUpPlainPatch();
    // A lone triangle crosses zero twice per cycle, so half the crossings in one second is the
    // frequency in Hz.
    controller().setOscWaveforms(0, EngineController::kAllVoices, 0, 0, 1); // triangle only
    controller().setOscCoarse(0, false, EngineController::kAllVoices, 0.5f);
    for (const auto& [note, hz] :
         { std::pair<int, float>{ 69, 440.0f }, std::pair<int, float>{ 57, 220.0f } })
    {
        core->getEngine().postNoteEvent(SynthEngine::kNoteOnKind, note, 127);
        pullLeft(4410);
        const std::vector<float> second = pullLeft(44100);
        int crossings = 0;
        for (std::size_t i = 1; i < second.size(); ++i)
            if ((second[i - 1] < 0.0f) != (second[i] < 0.0f))
                ++crossings;
        EXPECT_NEAR(crossings / 2.0f, hz, hz * 0.01f) << "note " << note;
        core->getEngine().postNoteEvent(0, note, 0);
        // Lets the released note die away, as its tail would otherwise add crossings to the next
        // measurement.
        pullLeft(44100);
    }
}

TEST_F(SynthCoreTest, AllNotesOffSilencesHeldNotes)
{
    setUpPlainPatch();
    core->getEngine().postNoteEvent(SynthEngine::kNoteOnKind, 60, 127);
    pullLeft(4410);
    core->allNotesOff();
    std::vector<float> l, r;
    pullFrames(44100, l, r);
    EXPECT_LT(peak(l, 22050), 1e-4f);
    EXPECT_EQ(layer0().getHeldCount(), 0);
}

TEST_F(SynthCoreTest, RenderingAllocatesNothing)
{
    setUpPlainPatch();
    core->setVoiceCount(4);
    controller().setChorusOn(1);
    controller().setDelayOn(1);
    core->setTestTone(1);
    pullLeft(4410); // let set-up edits and the first blocks settle outside the count

    std::vector<float> l(512), r(512);
    AllocationCounter counter;
    for (int buffer = 0; buffer < 200; ++buffer)
    {
        if (buffer % 10 == 0)
            core->getEngine().postNoteEvent(SynthEngine::kNoteOnKind, 48 + buffer / 10, 100);
        // A note started at buffer 10k is released at buffer 10k + 15, so neighbouring notes
        // overlap. The first off, at buffer 5, is for note 47, which was never started, so an
        // unmatched off is covered too.
        if (buffer % 10 == 5)
            core->getEngine().postNoteEvent(0, 48 + buffer / 10 - 1, 0);
        if (buffer == 150)
            core->allNotesOff();
        if (buffer == 170)
            core->setVoiceCount(2); // relayout and all notes off on the audio thread
        if (buffer == 180)
            core->setUnison(1);
        // Pulls straight into buffers made before the counter started. The pull helpers would not
        // do here, since they build or refill vectors while allocations are being counted.
        int done = 0;
        while (done < 512)
        {
            int count = 512 - done, more = 0;
            core->pullReplacing(l.data() + done, r.data() + done, &count, &more);
            done += count;
        }
    }
    EXPECT_EQ(counter.count(), 0);
}

// Counterpart of the test above: a counter that saw nothing would let that test pass whatever the
// engine did.
TEST_F(SynthCoreTest, TheAllocationCounterSeesAllocations)
{
    static volatile const int* sink = nullptr;
    AllocationCounter counter;
    std::vector<int> block(100);
    sink = block.data();
    EXPECT_NE(sink, nullptr);
    EXPECT_GE(counter.count(), 1);
}

// ---- Rates per engine ------------------------------------------------------------------------------------

/** Rising zero crossings of the left channel over whole 32-frame blocks; last carries the sample before. */
int risingCrossings(SynthCore& core, int blocks, float& last)
{
    int crossings = 0;
    const int frames = blocks * SynthCore::kBlockFrames;
    for (int done = 0; done < frames; done += SynthCore::kBlockFrames)
    {
        float l[SynthCore::kBlockFrames];
        float r[SynthCore::kBlockFrames];
        int count = SynthCore::kBlockFrames;
        int more = 0;
        core.pullReplacing(l, r, &count, &more);
        for (int i = 0; i < count; ++i)
        {
            // A sample of exactly zero counts as below, so a cycle passing through zero is counted
            // once. Progress is by whole blocks whatever count comes back, so the caller must
            // leave no partial block queued.
            if (last <= 0.0f && l[i] > 0.0f)
                ++crossings;
            last = l[i];
        }
    }
    return crossings;
}

TEST(SynthCoreRates, TwoEnginesAtDifferentRatesKeepTheirOwn)
{
    constexpr float kFastRate = 96000.0f;
    constexpr float kSlowRate = 22050.0f;
    constexpr float kAttackMs = 100.0f;
    auto fast = std::make_unique<SynthCore>();
    ASSERT_EQ(fast->init(), 0);
    fast->setSampleRate(kFastRate);
    auto slow = std::make_unique<SynthCore>();
    ASSERT_EQ(slow->init(), 0); // writes its own defaults, not the other engine's
    slow->setSampleRate(kSlowRate);

    EXPECT_EQ(fast->getEngine().getPool().rates().sampleRate, kFastRate);
    EXPECT_EQ(slow->getEngine().getPool().rates().sampleRate, kSlowRate);

    // A setting derives its coefficient from its own engine's rate, whichever engine changed rate last.
    fast->getController()->setEnvAttack(0, EngineController::kAllVoices, kAttackMs);
    slow->getController()->setEnvAttack(0, EngineController::kAllVoices, kAttackMs);
    // 100 ms is 9600 frames at 96000 Hz and 2205 at 22050 Hz, so a rate shared between the engines
    // would give one of them a clearly wrong step. Voice 3 is read to show that a setting for all
    // voices reaches it.
    for (const auto& [core, rate] :
         { std::pair{ fast.get(), kFastRate }, std::pair{ slow.get(), kSlowRate } })
        EXPECT_NEAR(core->getEngine().getVoice(3).adsr(0).attackStep(),
                    1.0 - std::exp(-1.0 / (double(kAttackMs) * rate * 0.001)), 1e-9)
            << rate;

    // The 440 Hz test tone of each, rendered in turns: 440 cycles a second at either rate.
    for (SynthCore* core : { fast.get(), slow.get() })
    {
        core->setTestTone(1);
        core->setMasterVolume(1.0f);
    }
    constexpr int kTurns = 8;
    // Whole blocks per turn: 96000 / 8 / 32 = 375, and 22050 / 8 / 32 rounds down to 86. The slow
    // engine thus renders 22016 frames, not a full second, and the expected figure of about 439.3
    // cycles is computed from the frames really rendered.
    const int fastBlocks = int(kFastRate) / kTurns / SynthCore::kBlockFrames;
    const int slowBlocks = int(kSlowRate) / kTurns / SynthCore::kBlockFrames;
    int fastCrossings = 0;
    int slowCrossings = 0;
    float fastLast = 0.0f;
    float slowLast = 0.0f;
    for (int turn = 0; turn < kTurns; ++turn)
    {
        fastCrossings += risingCrossings(*fast, fastBlocks, fastLast);
        // Rendering in turns would expose tone state shared between the engines. No settling time
        // is needed, because the rising gain changes the size of the samples but not their sign.
        slowCrossings += risingCrossings(*slow, slowBlocks, slowLast);
    }
    const auto cycles = [](int blocks, float rate)
    { return SynthCore::kTestToneHz * float(kTurns * blocks * SynthCore::kBlockFrames) / rate; };
    EXPECT_NEAR(fastCrossings, cycles(fastBlocks, kFastRate), 1.5);
    EXPECT_NEAR(slowCrossings, cycles(slowBlocks, kSlowRate), 1.5);
    fast->release();
    slow->release();
}

// --- Voices side by side ------------------------------------------------------------------------------

/** Both filters sounding, the VS filter feeding the Vor5 filter, envelope and LFO sweeping the cutoffs. */
void setUpBothFilters(EngineController& c)
{
    constexpr int all = EngineController::kAllVoices;
    c.setModel(EngineController::kModelBoth, all);
    c.setMixerRouting(all, EngineController::kMixOscA, EngineController::kMixOscB,
                      EngineController::kMixWaveC, EngineController::kMixWaveD, 1, 1);
    c.setOscWaveforms(0, all, 1, 1, 1);
    c.setOscWaveforms(1, all, 1, 1, 1);
    c.setVor5MixerOscA(0.7f, all);
    c.setVor5MixerOscB(0.7f, all);
    c.setVsFilterToVor5Filter(all, 1);
    c.setFilterType(1, all, 0);
    for (int filter = 0; filter < 2; ++filter)
    {
        // Gives 1500 for filter 0 and 2400 for filter 1, so that mixing up the two would change
        // the samples.
        c.setFilterCutoff(filter, all, 1500.0f + 900.0f * (float)filter);
        c.setFilterResonance(filter, all, 2.5f);
    }
    c.setPolyMod(all, 1, 0, 1, 0.2f, 0.2f);
    c.setLfoFrequency(1, 3.0f, 1.0f);
    c.setLfoAmplitude(1, 1.0f);
    c.setLfoShape(1, 0);
    c.setMatrixLine(all, 0, (1u << 4) | (1u << 14) | (1u << 22), 0.1f);
    for (int env = 0; env < 2; ++env)
    {
        c.setEnvAttack(env, all, 3.0f);
        c.setEnvDecay(env, all, 60.0f);
        c.setEnvSustain(env, all, 0.6f);
        c.setEnvRelease(env, all, 20.0f);
    }
    c.setFilterEnvelopeLevel(all, 0.8f, 1);
}

// The engine runs the voices' ladders side by side; each voice block must render exactly what it renders
// when the blocks are rendered one after another, while voices start, are released, fall silent mid-run
// and are stolen by new notes.
TEST(VoicesSideBySide, EveryVoiceRendersWhatItRendersAlone)
{
    auto together = std::make_unique<SynthCore>();
    auto oneByOne = std::make_unique<SynthCore>();
    // Both engines get the same set-up and the same first pull, so they enter the comparison in
    // the same state.
    for (SynthCore* core : { together.get(), oneByOne.get() })
    {
        ASSERT_EQ(core->init(), 0);
        setUpBothFilters(*core->getController());
        core->setVoiceCount(SynthEngine::kVoiceCount);
        core->setMasterVolume(1.0f);
        float left[64];
        float right[64];
        int count = 64;
        int more = 0;
        core->pullReplacing(left, right, &count, &more); // applies the set-up
    }

    struct NoteAt
    {
        int block, kind, note, velocity;
    };
    constexpr int on = SynthEngine::kNoteOnKind;
    // Four notes fill the four voices by block 9. Releasing 55 at block 40 makes room for 67, but
    // 71 at block 61 finds 48, 60, 64 and 67 held and has to steal. The offs at 120 and 121 leave
    // time for voices to fall silent before 72 arrives.
    const NoteAt notes[] = { { 0, on, 48, 100 }, { 3, on, 55, 90 },   { 5, on, 60, 110 }, { 9, on, 64, 70 },
                             { 40, 0, 55, 0 },   { 60, on, 67, 120 }, { 61, on, 71, 80 }, { 120, 0, 48, 0 },
                             { 121, 0, 60, 0 },  { 160, on, 72, 100 } };
    int lanesSeenSounding = 0;
    for (int block = 0; block < 220; ++block)
    {
        for (const NoteAt& n : notes)
        {
            if (n.block != block)
                continue;
            for (SynthCore* core : { together.get(), oneByOne.get() })
                ASSERT_TRUE(core->getEngine().postNoteEvent(n.kind, n.note, n.velocity));
        }

        SynthEngine& a = together->getEngine();
        SynthEngine& b = oneByOne->getEngine();
        // Blocks are driven directly, past the queue and the master gain, so the filter buffers
        // can be read after each one. Events posted above are taken in by this call, in the same
        // block for both engines.
        a.prepareBlock();
        a.renderVoices();
        b.prepareBlock();
        for (int v = 0; v < SynthEngine::kVoiceCount; ++v)
            b.renderVoice(v);

        int sounding = 0;
        for (int v = 0; v < SynthEngine::kVoiceCount; ++v)
        {
            SynthVoice& va = a.getVoice(v);
            SynthVoice& vb = b.getVoice(v);
            ASSERT_EQ(va.isActive(), vb.isActive()) << "voice " << v << ", block " << block;
            sounding += va.isActive() ? 1 : 0;
            for (int f = 0; f < 2; ++f)
            {
                // Without running filters, equal buffers would prove nothing, so this is required
                // of every voice, sounding or not.
                ASSERT_TRUE(va.filter(f).isActive());
                const float* x = va.filter(f).getOutput().buffer->samples;
                const float* y = vb.filter(f).getOutput().buffer->samples;
                for (int n = 0; n < kModBufferFrames; ++n)
                    ASSERT_EQ(x[n], y[n]) << "voice " << v << ", filter " << f << ", block " << block;
            }
        }
        lanesSeenSounding = std::max(lanesSeenSounding, sounding);
    }
    // Shows that all four voices did sound in the same block at some point; otherwise the
    // comparison might have covered mostly idle voices.
    EXPECT_EQ(lanesSeenSounding, 4);
    for (int v = 0; v < SynthEngine::kVoiceCount; ++v)
        EXPECT_TRUE(together->getEngine().getVoice(v).isActive()) << "the last notes still sound";
    together->release();
    oneByOne->release();
}

} // namespace
} // namespace vrtx
