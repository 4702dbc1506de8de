#include "EngineRig.h"

#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace orvane
{
namespace
{

using testing::at;
using testing::EngineRig;
using testing::HeardEvent;
using testsupport::LockCounter;

// At this tempo one tick is exactly 64 samples: a 512-sample block is 8 ticks.
constexpr float exactTempo = 5512.5f / 64.0f;
constexpr int blockSize = 512;

/** Holds a machine's sequence lock from another thread, as an edit on the main thread does, until it goes.
    A block that waits for the lock (the fault under test) would wait for ever: the edit gives up after a
    great many turns, so that such a block fails the test instead of hanging it. */
class EditInProgress
{
public:
    explicit EditInProgress(MachineAudioProcessor& machine)
        : editor(
              [this, &machine]
              {
                  const juce::ScopedLock sl(machine.getSequenceLock());
                  held = true;
                  for (long turns = 0; !done.load() && turns < 50'000'000; ++turns)
                      std::this_thread::yield();
              })
    {
        while (!held.load())
            std::this_thread::yield();
    }
    ~EditInProgress()
    {
        done = true;
        editor.join();
    }

private:
    std::atomic<bool> held{ false };
    std::atomic<bool> done{ false };
    std::thread editor;
};

struct EditedRun
{
    std::vector<HeardEvent> heard;
    std::vector<std::pair<double, int>> recorded; ///< tick and note number of each recorded note-on
    long blockingLocksWhileHeld = 0;
};

/** Loop notes at ticks 20 and 30 (in blocks 2 and 3) and 100, a live key struck in block 2 and released in
    block 3 while recording; the loops are held by an edit during blocks 2 and 3 when asked. */
EditedRun playWithAnEdit(bool editDuringBlocks2And3)
{
    EngineRig rig(1, blockSize);
    rig.transport.setTempo(exactTempo);
    rig.transport.setCountInLength(0.0f);
    rig.transport.setRecording(true);
    auto& loop = rig.machine.getSequence(0);
    for (const int tick : { 20, 30, 100 })
        loop.notes.addNotePair(at(MidiMessage::noteOn(1, tick, std::uint8_t(90)), tick),
                               at(MidiMessage::noteOff(1, tick), tick + 40));
    rig.transport.play(0);

    EditedRun run;
    rig.runBlocks(2);
    {
        std::unique_ptr<EditInProgress> edit;
        if (editDuringBlocks2And3)
            edit = std::make_unique<EditInProgress>(rig.machine);
        LockCounter locks;
        const LockCounter::AudioThread flag;
        rig.play(rig.machine, MidiMessage::noteOn(1, 70, std::uint8_t(100)));
        rig.runBlock();
        rig.play(rig.machine, MidiMessage::noteOff(1, 70));
        rig.runBlock();
        run.blockingLocksWhileHeld = locks.audioThreadLocks();
    }
    rig.runBlocks(14);

    run.heard = rig.machine.heard;
    for (const auto& e : loop.notes)
        if (e->message.isNoteOn(false))
            run.recorded.emplace_back(e->message.getTimeStamp(), e->message.getNoteNumber());
    return run;
}

long long sampleOf(const std::vector<HeardEvent>& heard, int note, bool on)
{
    for (const auto& e : heard)
        if (e.message.getNoteNumber() == note && (on ? e.message.isNoteOn(false) : e.message.isNoteOff(true)))
            return e.sample;
    return -1;
}

TEST(SequenceLock, BlocksThatFindTheLoopsBeingEditedPlayThemLateAndLoseNothing)
{
    const EditedRun reference = playWithAnEdit(false);
    const EditedRun edited = playWithAnEdit(true);

    // The blocks under the edit wait for nothing.
    EXPECT_EQ(edited.blockingLocksWhileHeld, 0);

    // The live key sounds on time; the loop notes of the held blocks come with the first block after, in
    // their order, and end where they would have ended.
    ASSERT_EQ(sampleOf(reference.heard, 70, true), 2 * blockSize + blockSize - 1);
    EXPECT_EQ(sampleOf(edited.heard, 70, true), sampleOf(reference.heard, 70, true));
    EXPECT_EQ(sampleOf(edited.heard, 70, false), sampleOf(reference.heard, 70, false));
    ASSERT_EQ(sampleOf(reference.heard, 20, true), 20 * 64);
    ASSERT_EQ(sampleOf(reference.heard, 30, true), 30 * 64);
    EXPECT_EQ(sampleOf(edited.heard, 20, true), 4 * blockSize);
    EXPECT_EQ(sampleOf(edited.heard, 30, true), 4 * blockSize);
    for (const int note : { 20, 30 })
        EXPECT_EQ(sampleOf(edited.heard, note, false), sampleOf(reference.heard, note, false)) << note;
    EXPECT_EQ(sampleOf(edited.heard, 100, true), sampleOf(reference.heard, 100, true));
    EXPECT_EQ(edited.heard.size(), reference.heard.size());

    std::vector<int> editedOrder;
    for (const auto& e : edited.heard)
        if (e.message.isNoteOn(false))
            editedOrder.push_back(e.message.getNoteNumber());
    const std::vector<int> expectedOrder{ 70, 20, 30, 100 };
    EXPECT_EQ(editedOrder, expectedOrder);

    // The key is recorded at the tick it was struck, as if nothing had held the loops.
    EXPECT_EQ(edited.recorded, reference.recorded);
    EXPECT_EQ(edited.recorded.size(), 4u);
}

} // namespace
} // namespace orvane
