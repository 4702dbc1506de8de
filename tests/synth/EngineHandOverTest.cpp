#include "synth/AdsrEnvelope.h"
#include "synth/EditQueue.h"
#include "synth/EngineController.h"
#include "synth/SynthCore.h"
#include "synth/SynthVoice.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <tuple>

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
    bool inOrder = true;
    long allocations = -1;
    {
        const AllocationCounter counter;
        int next = 0;
        int expected = 0;
        int edit = 0;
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

// ---- The controller's hand-over ------------------------------------------------------------------------

using Route = std::tuple<int, int, float>;

/** A started synth core whose audio thread is the test's own thread; other threads stand for the panels
    and the host. */
struct HandOverBench
{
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

    template <typename Calls> static void fromAnotherThread(Calls calls)
    {
        std::thread other(calls);
        other.join();
    }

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
    ASSERT_EQ(b.controller().pendingEdits(), 63u);

    long allocations = -1;
    long locks = -1;
    {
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
    for (int v = 0; v < 4; ++v)
        EXPECT_EQ(b.voice(v).pendingRouteEdits(), 0u) << "routes made in the same block";
}

} // namespace
} // namespace vrtx
