/*
 * Checks how settings made on one thread reach an engine rendered on another, first on the bare
 * queue, then through a whole synth core. The queue tests push numbered edits and compare what
 * pops out with the expected order and values, for plain edits and for edits whose target lets
 * them replace one still waiting. The engine tests make controller calls, mostly from a
 * short-lived second thread, then render a block and read the voices. That thread is joined before
 * the block is rendered, so calls and rendering do not overlap and the outcome is repeatable.
 */
#include "synth/AdsrEnvelope.h"
#include "synth/EditQueue.h"
#include "synth/EngineController.h"
#include "synth/SynthCore.h"
#include "synth/SynthVoice.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace vrtx
{
namespace
{

using C = EngineController;
using testsupport::AllocationCounter;
using testsupport::LockCounter;

// ---- The queue ----------------------------------------------------------------------------------------

TEST(EditQueue, KeepsTheOrderAcrossChunksAndGrowsRatherThanRefuse)
{
    EditQueue<int> queue;
    const int chunks = queue.chunkCount();
    // Three chunks more than the queue starts with, plus 17 edits, so the burst cannot fit without
    // growth. These edits carry no target, so none may replace another and pending() must equal
    // the whole burst.
    const int burst = int(EditQueue<int>::kChunkEdits) * (EditQueue<int>::kInitialChunks + 3) + 17;
    for (int i = 0; i < burst; ++i)
        ASSERT_TRUE(queue.push(i));
    EXPECT_EQ(queue.pending(), uint32_t(burst));
    EXPECT_GT(queue.chunkCount(), chunks);

    int edit = -1;
    int expected = 0;
    while (queue.pop(edit))
        ASSERT_EQ(edit, expected++);
    EXPECT_EQ(expected, burst);
    EXPECT_EQ(queue.droppedCount(), 0u);
}

TEST(EditQueue, NeitherSideAllocatesWhileTheConsumerKeepsUp)
{
    // The audio thread is producer and consumer when it carries out the controller's calls into the voices'
    // queues: going round the chunks many times must never touch the heap.
    EditQueue<int> queue;
    // Results are gathered in plain variables and checked after the counter's scope, which keeps
    // the test framework's own work out of the count. Starting at -1 makes a count that was not
    // taken fail against zero.
    bool inOrder = true;
    long allocations = -1;
    {
        const AllocationCounter counter;
        int next = 0;
        int expected = 0;
        int edit = 0;
        // 200000 edits pass through, but no more than 100 wait at a time, since the inner loop
        // empties the queue before the next round.
        for (int round = 0; round < 2000; ++round)
        {
            for (int i = 0; i < 100; ++i)
                queue.push(next++);
            while (queue.pop(edit))
                inOrder = inOrder && edit == expected++;
        }
        allocations = counter.count();
    }
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(queue.chunkCount(), EditQueue<int>::kInitialChunks);
}

struct Setting
{
    int target = 0;
    int value = 0;
};
using SettingQueue = EditQueue<Setting>;

// Builds the target that decides which waiting edit a new one may replace. Adding 1 keeps key and
// group above zero even for target 0, and without a group the target forms its own: targetOf(3)
// gives key 4 and group 4, targetOf(9, 5, true) gives key 10 and group 6.
SettingQueue::Target targetOf(int target, int group = -1, bool wide = false)
{
    SettingQueue::Target t;
    t.key = uint64_t(target) + 1;
    t.group = uint64_t(group < 0 ? target : group) + 1;
    t.wide = wide;
    return t;
}

std::vector<Setting> drain(SettingQueue& queue)
{
    std::vector<Setting> out;
    Setting s;
    while (queue.pop(s))
        out.push_back(s);
    return out;
}

TEST(EditQueue, WhileNothingConsumesAMillionEditsOfTenTargetsStayTenAndTheLatestValuesCome)
{
    SettingQueue queue;
    constexpr int kEdits = 1000000;
    constexpr int kTargets = 10;
    std::vector<int> firstOrder;
    std::vector<int> latest(kTargets, -1);
    long allocations = -1;
    uint32_t mostWaiting = 0;
    {
        const AllocationCounter counter;
        for (int i = 0; i < kEdits; ++i)
        {
            // 7 and 10 share no factor, so the first ten edits reach all ten targets, in the order
            // 0, 7, 4, 1, 8, 5, 2, 9, 6, 3. From i = 13 the second term shifts the pattern: 91 + 1
            // gives target 2 where 91 alone would give 1.
            const int target = (i * 7 + i / 13) % kTargets; // an uneven mix, not a fixed round
            queue.push({ target, i }, targetOf(target));
            latest[size_t(target)] = i;
            mostWaiting = std::max(mostWaiting, queue.pending());
        }
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);
    EXPECT_LE(mostWaiting, uint32_t(kTargets));
    EXPECT_EQ(queue.chunkCount(), SettingQueue::kInitialChunks);

    const std::vector<Setting> out = drain(queue);
    ASSERT_EQ(out.size(), size_t(kTargets));
    // Replays the pushing formula from index 0 and skips indices whose target has come already,
    // which yields the order of first edits. A newer value takes over the place of the waiting
    // one, so this order holds however often a target was rewritten.
    int expectedFirst = 0;
    std::vector<bool> seen(kTargets, false);
    for (const Setting& s : out)
    {
        // The order of different targets is that of their first edit.
        while (seen[size_t((expectedFirst * 7 + expectedFirst / 13) % kTargets)])
            ++expectedFirst;
        const int first = (expectedFirst * 7 + expectedFirst / 13) % kTargets;
        EXPECT_EQ(s.target, first);
        seen[size_t(first)] = true;
        EXPECT_EQ(s.value, latest[size_t(s.target)]) << "target " << s.target;
    }
}

// Without a wide edit between, a newer value takes the waiting one's place: 1 for target 1, 2 for
// target 2, 3 for target 1 come out as 3, 2. With a wide edit of the same group between, that
// would be wrong: the voice would get 3 first and the group's older 2 after it. There the order 1,
// 2, 3 must stay.
TEST(EditQueue, AWaitingValueIsReplacedOnlyWhereTheOrderCannotMatter)
{
    struct Push
    {
        int target; ///< -1: an edit without a target
        int group;
        bool wide;
        int value;
    };
    struct Case
    {
        const char* what;
        std::vector<Push> pushes;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        { "same target, another between",
          { { 1, 1, false, 1 }, { 2, 2, false, 2 }, { 1, 1, false, 3 } },
          { 3, 2 } },
        { "an edit without target between",
          { { 1, 1, false, 1 }, { -1, 0, false, 2 }, { 1, 1, false, 3 } },
          { 1, 2, 3 } },
        { "one voice after the whole group",
          { { 9, 5, true, 1 }, { 1, 5, false, 2 }, { 9, 5, true, 3 } },
          { 1, 2, 3 } },
        { "the whole group after one voice",
          { { 1, 5, false, 1 }, { 9, 5, true, 2 }, { 1, 5, false, 3 } },
          { 1, 2, 3 } },
        { "two voices of one group",
          { { 1, 5, false, 1 }, { 2, 5, false, 2 }, { 1, 5, false, 3 } },
          { 3, 2 } },
        { "the whole group twice", { { 9, 5, true, 1 }, { 9, 5, true, 2 } }, { 2 } },
    };
    for (const Case& c : cases)
    {
        SettingQueue queue;
        for (const Push& p : c.pushes)
            if (p.target < 0)
                queue.push({ p.target, p.value });
            else
                queue.push({ p.target, p.value }, targetOf(p.target, p.group, p.wide));
        std::vector<int> values;
        for (const Setting& s : drain(queue))
            values.push_back(s.value);
        EXPECT_EQ(values, c.expected) << c.what;
    }
}

// Replacement works on waiting edits alone. Once the first value is popped there is nothing left
// to overwrite, so the second must be queued as a new edit.
TEST(EditQueue, AValueForAnEditAlreadyTakenComesAfterIt)
{
    SettingQueue queue;
    queue.push({ 1, 1 }, targetOf(1));
    Setting s;
    ASSERT_TRUE(queue.pop(s));
    queue.push({ 1, 2 }, targetOf(1));
    EXPECT_EQ(queue.pending(), 1u);
    ASSERT_TRUE(queue.pop(s));
    EXPECT_EQ(s.value, 2);
}

// ---- The controller's hand-over ------------------------------------------------------------------------

using Route = std::tuple<int, int, float>;

/** A started synth core whose audio thread is the test's own thread; other threads stand for the panels
    and the host. */
struct HandOverBench
{
    // With handOver false the controller carries out calls at once, which gives a reference to
    // compare with. One block is rendered in either case, so a test starts from an engine that has
    // run.
    explicit HandOverBench(bool handOver = true)
    {
        core.init();
        if (handOver)
            controller().startHandOver();
        render();
    }
    ~HandOverBench() { core.release(); }

    EngineController& controller() { return *core.getController(); }
    SynthVoice& voice(int v) { return core.getEngine().getVoice(v); }

    void render()
    {
        int count = SynthCore::kBlockFrames;
        int more = 0;
        core.pullReplacing(left, right, &count, &more);
    }

    // Runs the calls to their end before returning. The join makes their writes visible to the
    // test thread and lets the lambdas capture locals by reference; the edits stay waiting until
    // the test renders.
    template <typename Calls> static void fromAnotherThread(Calls calls)
    {
        std::thread other(calls);
        other.join();
    }

    // A multiset compares routes whatever order the voice holds them in, yet still tells one route
    // from two equal ones.
    std::multiset<Route> routes(int v)
    {
        std::multiset<Route> set;
        for (int i = 0; i < voice(v).routeCount(); ++i)
            set.insert(
                { voice(v).routeAt(i).destination, voice(v).routeAt(i).key, voice(v).routeAt(i).amount });
        return set;
    }

    SynthCore core;
    float left[SynthCore::kBlockFrames] = {};
    float right[SynthCore::kBlockFrames] = {};
};

TEST(EngineHandOver, ASettingFromAnotherThreadArrivesWholeAtTheNextBlock)
{
    HandOverBench b;
    const AdsrEnvelope& env = b.voice(2).adsr(0);
    const float timeBefore = env.attackTime();
    const double stepBefore = env.attackStep();

    HandOverBench::fromAnotherThread([&] { b.controller().setEnvAttack(0, C::kAllVoices, 750.0f); });
    EXPECT_EQ(env.attackTime(), timeBefore) << "no module field is written beside the render";
    EXPECT_EQ(env.attackStep(), stepBefore);
    EXPECT_EQ(b.controller().pendingEdits(), 1u);

    b.render();
    EXPECT_EQ(env.attackTime(), 750.0f);
    EXPECT_NE(env.attackStep(), stepBefore) << "time and coefficient change in the same block";
    EXPECT_EQ(b.controller().pendingEdits(), 0u);
}

TEST(EngineHandOver, OrderIsKeptAndTheLatestValueWins)
{
    HandOverBench b;
    HandOverBench::fromAnotherThread(
        [&]
        {
            C& c = b.controller();
            c.setEnvAttack(0, C::kAllVoices, 100.0f);
            c.setOscSync(C::kAllVoices, 1);
            c.setModel(C::kModelBoth, C::kAllVoices);
            c.setEnvAttack(0, C::kAllVoices, 200.0f);
            c.setOscSync(C::kAllVoices, 0);
            c.setModel(C::kModelVs, C::kAllVoices);
            c.setMatrixLine(C::kAllVoices, 3, 0x3u, 0.5f);
            c.setOscSync(C::kAllVoices, 1);
            c.setEnvAttack(0, 1, 300.0f);
            c.setMatrixLine(C::kAllVoices, 3, 0x1u, 0.25f);
        });
    b.render();

    // The same calls made at once on an engine nothing renders.
    HandOverBench reference(false);
    C& c = reference.controller();
    // The reference gets just the last call of each setting, with voice 1's attack after the one
    // for all voices. Equal routes then show that the superseded model and matrix calls left
    // nothing behind.
    c.setEnvAttack(0, C::kAllVoices, 200.0f);
    c.setEnvAttack(0, 1, 300.0f);
    c.setModel(C::kModelVs, C::kAllVoices);
    c.setOscSync(C::kAllVoices, 1);
    c.setMatrixLine(C::kAllVoices, 3, 0x1u, 0.25f);
    reference.render();

    for (int v = 0; v < 4; ++v)
    {
        EXPECT_EQ(b.voice(v).adsr(0).attackTime(), v == 1 ? 300.0f : 200.0f) << "voice " << v;
        EXPECT_EQ(b.routes(v), reference.routes(v)) << "voice " << v;
        EXPECT_EQ(b.controller().getModel(v), C::kModelVs);
        EXPECT_EQ(b.controller().getOscSync(v), 1);
        EXPECT_EQ(b.controller().getMatrixMask(v, 3), 0x1u);
    }
}

TEST(EngineHandOver, AnHourOfKnobsWhileNothingRendersKeepsOneCallPerSettingAndTheLatestValues)
{
    HandOverBench b;
    constexpr int kSettings = 10; // attack of envelopes 0..2 on voices 0..3, the first ten of them
    constexpr int kCalls = 1000000;
    uint32_t mostWaiting = 0;
    HandOverBench::fromAnotherThread(
        [&]
        {
            for (int i = 0; i < kCalls; ++i)
            {
                const int p = i % kSettings;
                b.controller().setEnvAttack(p / 4, p % 4, 1.0f + float(i % 5000));
                if (i % 1000 == 0)
                    mostWaiting = std::max(mostWaiting, b.controller().pendingEdits());
            }
        });
    EXPECT_LE(mostWaiting, uint32_t(kSettings));
    EXPECT_EQ(b.controller().pendingEdits(), uint32_t(kSettings));

    b.render();
    EXPECT_EQ(b.controller().pendingEdits(), 0u);
    for (int p = 0; p < kSettings; ++p)
    {
        // The index of the last call that set p. For p = 0 it is 999990, and 999990 % 5000 is
        // 4990, so the attack must read 4991.
        const int lastCall = kCalls - kSettings + p;
        EXPECT_EQ(b.voice(p % 4).adsr(p / 4).attackTime(), 1.0f + float(lastCall % 5000)) << "setting " << p;
    }
}

// A call from the rendering thread first carries out what waits and then acts, so nothing is
// pending afterwards. Were the waiting 100 left in the queue, the next block would apply it over
// the newer 200.
TEST(EngineHandOver, ACallOnTheAudioThreadActsAtOnceAfterWhatWaits)
{
    HandOverBench b;
    HandOverBench::fromAnotherThread([&] { b.controller().setEnvAttack(0, C::kAllVoices, 100.0f); });

    b.controller().setEnvAttack(0, C::kAllVoices, 200.0f); // MIDI within the block
    EXPECT_EQ(b.voice(0).adsr(0).attackTime(), 200.0f);
    EXPECT_EQ(b.controller().pendingEdits(), 0u);
    b.render();
    EXPECT_EQ(b.voice(0).adsr(0).attackTime(), 200.0f) << "the older call must not come after the newer";
}

TEST(EngineHandOver, CarryingOutAProgramsCallsAllocatesNothingAndTakesNoLock)
{
    HandOverBench b;
    HandOverBench::fromAnotherThread(
        [&]
        {
            C& c = b.controller();
            for (int round = 0; round < 3; ++round)
            {
                c.setModel(round % 2 == 0 ? C::kModelBoth : C::kModelVor5, C::kAllVoices);
                for (int line = 0; line < C::kMatrixLineCount; ++line)
                    c.setMatrixLine(C::kAllVoices, line, 0xFFFFFFu, 0.1f * float(line));
                c.setMixerRouting(C::kAllVoices, C::kMixOscA, C::kMixWaveB, C::kMixWaveC, C::kMixWaveD, 1, 1);
                c.setWheelMod(C::kAllVoices, 1, 1, 1, 1, 1, 0.5f, 0.5f);
                c.setPolyMod(C::kAllVoices, 1, 1, 1, 0.3f, 0.3f);
                c.setFilterCutoff(0, C::kAllVoices, 1200.0f);
                c.setEnvAttack(1, C::kAllVoices, 40.0f);
                c.setLfoFrequency(1, 3.0f, 0.0f);
                c.setGlideTime(0, 80.0f);
                c.setChorus(0.5f, 0.3f, 0.2f, 0.1f);
                c.setDelayTime(1, false, 0.25f, 120.0f);
            }
        });
    // Makes sure the load is really there before the block is measured: with an empty queue the
    // zero counts below would prove little.
    ASSERT_EQ(b.controller().pendingEdits(), 63u);

    long allocations = -1;
    long locks = -1;
    {
        // The lock counter outlives the inner scope and is read once the audio thread flag is
        // gone, while the allocation count is taken inside, right after the render. The test's own
        // checks stay out of both counts.
        const LockCounter lockCounter;
        {
            const LockCounter::AudioThread flag;
            const AllocationCounter counter;
            b.render();
            allocations = counter.count();
        }
        locks = lockCounter.audioThreadLocks();
    }
    EXPECT_EQ(b.controller().pendingEdits(), 0u);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(locks, 0);
    // Carrying out a controller call can leave route edits in the voices' own queues, so an empty
    // controller queue does not yet prove that the routes were made.
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(b.voice(v).pendingRouteEdits(), 0u) << "routes made in the same block";
}

} // namespace
} // namespace vrtx
