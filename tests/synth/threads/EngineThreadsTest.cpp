// The engine driven from two threads at once: the main thread sets values, routes and whole programs while
// another thread renders. Built alone under ThreadSanitizer as well, which checks the hand-over itself; the
// ordinary build checks that the engine ends where the last settings put it.

#include "synth/EditQueue.h"
#include "synth/EngineController.h"
#include "synth/ParameterDispatch.h"
#include "synth/SynthCore.h"
#include "synth/SynthVoice.h"
#include "synth/VorthelV.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <set>
#include <thread>
#include <tuple>
#include <vector>

namespace vrtx
{
namespace
{

using C = EngineController;
using Route = std::tuple<int, int, float>;

constexpr int kHostVersion = 2400;
constexpr int kMinimumBlocks = 40;

// Stands in for the plug-in host: it answers the version request and returns 0 to every other
// opcode, which is all the instrument gets from its host in these tests.
intptr_t answerVersionOnly(platform::EffectRecord*, int32_t opcode, int32_t, intptr_t, void*, float)
{
    return opcode == platform::HostOpcode::version ? kHostVersion : 0;
}

// Collects a voice's routes without regard to their order, so two voices compare equal even if
// their routes were added in a different sequence. A multiset keeps duplicates, so a route that
// was added twice by mistake still shows.
std::multiset<Route> routesOf(const SynthVoice& voice)
{
    std::multiset<Route> set;
    for (int i = 0; i < voice.routeCount(); ++i)
        set.insert({ voice.routeAt(i).destination, voice.routeAt(i).key, voice.routeAt(i).amount });
    return set;
}

/** Renders on its own thread from construction until stop(), at least kMinimumBlocks blocks. */
template <typename RenderOne> class RenderThread
{
public:
    explicit RenderThread(RenderOne renderOne)
        : thread(
              [this, renderOne]() mutable
              {
                  // The minimum holds even if stop() comes early, so a fast main thread can't end
                  // the test before much has been rendered. stop() can therefore block until block
                  // 40 is done.
                  while (!stopping.load(std::memory_order_acquire) || blocks < kMinimumBlocks)
                  {
                      renderOne(blocks);
                      ++blocks;
                      rendered.store(blocks, std::memory_order_release);
                  }
              })
    {
    }
    ~RenderThread() { stop(); }

    /** Lets the other thread go on until it has rendered at least n blocks. */
    void waitFor(int n) const
    {
        // Call this only before stop(): once the thread has ended, rendered no longer grows and a
        // larger n would spin forever.
        while (rendered.load(std::memory_order_acquire) < n)
            std::this_thread::yield();
    }

    void stop()
    {
        // Makes a second call harmless, which is needed because the tests call stop() themselves
        // and the destructor calls it again.
        if (!thread.joinable())
            return;
        stopping.store(true, std::memory_order_release);
        thread.join();
    }

private:
    std::atomic<bool> stopping{ false };
    std::atomic<int> rendered{ 0 };
    // Plain int because only the render thread touches it; other threads read the count through
    // rendered. The thread member comes last so that this and the atomics are initialised before
    // it starts running.
    int blocks = 0;
    std::thread thread;
};

// Lets a test write RenderThread audio(lambda) although the type of a lambda can't be named.
template <typename RenderOne> RenderThread(RenderOne) -> RenderThread<RenderOne>;

/** The settings of one round, made through the controller as the parameter dispatch makes them. */
void applyRound(C& c, int round)
{
    // The settings depend on nothing but the round number, so replaying the same rounds on another
    // engine must lead to the same state. Round 59, for example, picks models[2], matrix amount
    // 0.59 and a voice count of 4.
    const int models[] = { C::kModelVs, C::kModelBoth, C::kModelVor5 };
    c.setModel(models[round % 3], C::kAllVoices);
    c.setMatrixLine(C::kAllVoices, round % C::kMatrixLineCount, 0xFFFFFFu >> (round % 7),
                    0.01f * float(round));
    c.setOscSync(C::kAllVoices, round % 2);
    c.setEnvAttack(0, C::kAllVoices, 1.0f + float(round));
    c.setEnvDecay(1, round % 4, 20.0f + float(round));
    // Rounds alternate between the two filters, so the final state mixes rounds: filter 1 ends
    // with 200 + 37 * 59 = 2383 from round 59, filter 0 with 2346 from round 58.
    c.setFilterCutoff(round % 2, C::kAllVoices, 200.0f + 37.0f * float(round));
    c.setFilterResonance(0, C::kAllVoices, float(round % 10) / 10.0f);
    c.setLfoFrequency(round % 3, 0.5f + 0.1f * float(round), 0.0f);
    c.setGlideTime(0, float(round % 50));
    c.setMixerPad(C::kAllVoices, 0, float(round % 5) / 4.0f, 0.5f);
    c.setMasterVolume(0.5f);
    c.setVoiceCount(1 + round % 4);
}

TEST(EngineThreads, EditQueueLosesNoLatestValueWhileTheConsumerRacesTheReplacing)
{
    // Producer and consumer race on the same waiting slots: each target's values must come in order and the
    // last one must arrive.
    struct Setting
    {
        int target = 0;
        int value = 0;
    };
    EditQueue<Setting> queue;
    constexpr int kEdits = 200000;
    constexpr int kTargets = 10;
    std::atomic<bool> done{ false };
    // Starts at -1 so that value 0, the first one for target 0, already counts as newer.
    std::vector<int> lastSeen(kTargets, -1);
    bool ordered = true;
    std::thread consumer(
        [&]
        {
            Setting s;
            for (;;)
            {
                // The flag has to be read before the queue is drained. If it is set, every push
                // has already happened and the drain below sees them all; read afterwards, it
                // could miss edits pushed between the last pop and the flag.
                const bool finished = done.load(std::memory_order_acquire);
                while (queue.pop(s))
                {
                    // Checks for larger, not for the next value: older values of a target may be
                    // replaced while they wait, but a value must never arrive after a newer one.
                    ordered = ordered && s.value > lastSeen[size_t(s.target)];
                    lastSeen[size_t(s.target)] = s.value;
                }
                if (finished)
                    return;
            }
        });
    for (int i = 0; i < kEdits; ++i)
    {
        EditQueue<Setting>::Target target;
        target.key = target.group = uint64_t(i % kTargets) + 1;
        queue.push({ i % kTargets, i }, target);
    }
    done.store(true, std::memory_order_release);
    // The join also makes ordered and lastSeen readable here, as they are plain variables written
    // by the consumer.
    consumer.join();

    EXPECT_TRUE(ordered);
    for (int t = 0; t < kTargets; ++t)
        EXPECT_EQ(lastSeen[size_t(t)], kEdits - kTargets + t) << "target " << t;
}

TEST(EngineThreads, ControllerSettingsFromTheMainThreadWhileAnotherThreadRenders)
{
    constexpr int kRounds = 60;
    SynthCore core;
    core.init();
    C& controller = *core.getController();
    controller.startHandOver();

    {
        RenderThread audio(
            [&core](int block)
            {
                float left[SynthCore::kBlockFrames];
                float right[SynthCore::kBlockFrames];
                // Posts a note every eighth block so that voices are in use while the settings
                // change. As block is a multiple of 8, the notes cycle through 48, 56 and 64.
                if (block % 8 == 0)
                    (void)core.getController()->postNoteEvent(SynthEngine::kNoteOnKind, 48 + block % 24, 100);
                int count = SynthCore::kBlockFrames;
                int more = 0;
                core.pullReplacing(left, right, &count, &more);
            });
        for (int round = 0; round < kRounds; ++round)
        {
            applyRound(controller, round);
            audio.waitFor(round / 2); // keeps the two sides interleaved whatever their speeds
        }
        audio.stop();
    }
    // This thread renders from here on: what still waits arrives with its first block.
    float left[SynthCore::kBlockFrames];
    float right[SynthCore::kBlockFrames];
    int count = SynthCore::kBlockFrames;
    int more = 0;
    core.pullReplacing(left, right, &count, &more);
    EXPECT_EQ(controller.pendingEdits(), 0u);

    SynthCore reference;
    reference.init();
    // The reference gets the same rounds on one thread with nothing rendering, so any difference
    // below comes from the hand-over between threads.
    for (int round = 0; round < kRounds; ++round)
        applyRound(*reference.getController(), round);
    for (int v = 0; v < SynthEngine::kVoiceCount; ++v)
    {
        SynthVoice& voice = core.getEngine().getVoice(v);
        SynthVoice& expected = reference.getEngine().getVoice(v);
        // Route edits can still be waiting inside a voice. They are applied on both sides first,
        // so the comparison sees finished routes and not how far each engine had got.
        expected.applyPendingRoutes();
        voice.applyPendingRoutes();
        EXPECT_EQ(routesOf(voice), routesOf(expected)) << "voice " << v;
        EXPECT_EQ(voice.adsr(0).attackTime(), expected.adsr(0).attackTime());
        EXPECT_EQ(voice.droppedRouteEdits(), 0u);
        EXPECT_EQ(controller.getModel(v), reference.getController()->getModel(v));
    }
    EXPECT_EQ(controller.droppedEdits(), 0u);
    core.release();
    reference.release();
}

/** A program chunk with some settings away from the default program. */
std::vector<uint8_t> chunkWith(const std::vector<std::pair<int, float>>& values)
{
    VorthelV instrument(&answerVersionOnly, nullptr);
    for (const auto& [id, value] : values)
        instrument.setParameter(id, value);
    void* data = nullptr;
    const int32_t size = instrument.getChunk(&data, false);
    // The bytes are copied while instrument is still alive, so the result doesn't depend on who
    // owns the buffer behind data.
    return std::vector<uint8_t>(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// Renders into buffers of its own and discards the sound; what counts is that rendering lets the
// instrument take over waiting settings.
void renderInstrument(VorthelV& instrument, int frames)
{
    std::vector<float> left(std::size_t(frames), 0.0f);
    std::vector<float> right(std::size_t(frames), 0.0f);
    float* outputs[2] = { left.data(), right.data() };
    instrument.processReplacing(nullptr, outputs, frames);
}

TEST(EngineThreads, ParametersAndProgramChunksFromTheMainThreadWhileTheInstrumentRenders)
{
    constexpr int kRounds = 24;
    constexpr int kFirstId = 0;
    constexpr int kLastId = 140;
    std::vector<std::vector<uint8_t>> chunks = {
        chunkWith({}),
        chunkWith({ { ParameterDispatch::kModWheelId, 0.7f }, { 122, 1.0f }, { 124, 1.0f } }),
    };

    VorthelV instrument(&answerVersionOnly, nullptr);
    {
        RenderThread audio([&instrument](int) { renderInstrument(instrument, 512); });
        for (int round = 0; round < kRounds; ++round)
        {
            // Sweeps ids 0 to 140 with values from 0.0 to 1.0 that shift each round: id 5 in round
            // 7 gets (12 % 11) / 10 = 0.1.
            for (int id = kFirstId; id <= kLastId; ++id)
                instrument.setParameter(id, float((id + round) % 11) / 10.0f);
            std::vector<uint8_t>& chunk = chunks[std::size_t(round % 2)];
            // The chunk comes after the parameter sweep on purpose: the last program set has to
            // win over the edits made just before it, even if those are still waiting when it
            // arrives.
            instrument.setChunk(chunk.data(), int32_t(chunk.size()), false);
            audio.waitFor(round);
        }
        audio.stop();
    }
    // The render thread has ended, so this thread may render now; the block picks up whatever the
    // last round left waiting before the voices are compared.
    renderInstrument(instrument, 64);

    // The last chunk set (round 23: the second) given on one thread gives the same engine.
    VorthelV fresh(&answerVersionOnly, nullptr);
    fresh.setChunk(chunks[1].data(), int32_t(chunks[1].size()), false);
    renderInstrument(fresh, 64);
    for (int v = 0; v < SynthEngine::kVoiceCount; ++v)
    {
        SynthVoice& voice = instrument.getSynthCore().getEngine().getVoice(v);
        SynthVoice& expected = fresh.getSynthCore().getEngine().getVoice(v);
        EXPECT_EQ(routesOf(voice), routesOf(expected)) << "voice " << v;
        EXPECT_EQ(voice.adsr(0).attackTime(), expected.adsr(0).attackTime());
        EXPECT_EQ(voice.filter(0).getModel(), expected.filter(0).getModel());
        EXPECT_EQ(voice.droppedRouteEdits(), 0u);
    }
}

} // namespace
} // namespace vrtx
