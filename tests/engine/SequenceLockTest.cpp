#include "EngineRig.h"

#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <algorithm>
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
    ASSERT_EQ(sampleOf(reference.heard, 70, true), 2 * blockSize);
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

/** What the machine ends with after the interface does something while the loops may be held. */
struct Outcome
{
    int currentSequence = -1;
    bool transportPlaying = true;
    std::vector<std::vector<std::uint8_t>> messagesToInterface;
    std::vector<std::pair<double, bool>> recordedNotes; ///< tick, note-on
    long blockingLocksWhileHeld = 0;
    bool operator==(const Outcome& o) const
    {
        return currentSequence == o.currentSequence && transportPlaying == o.transportPlaying &&
               messagesToInterface == o.messagesToInterface && recordedNotes == o.recordedNotes;
    }
};

template <typename DuringEdit> Outcome runAround(bool withEdit, DuringEdit&& duringEdit)
{
    EngineRig rig(2, blockSize);
    rig.transport.setTempo(exactTempo);
    // Both loops at one tempo: a kept block's held key grows at the tempo its block started with.
    for (int s = 0; s < 2; ++s)
        rig.transport.getSequence(s).tempo = exactTempo;
    rig.transport.setCountInLength(0.0f);
    rig.transport.setRecording(true);
    // A loop note that is still sounding when the switch lands.
    rig.machine.getSequence(0).notes.addNotePair(at(MidiMessage::noteOn(1, 57, std::uint8_t(100)), 0.0),
                                                 at(MidiMessage::noteOff(1, 57), 3000.0));
    testing::MessageLog panel;
    rig.machine.registerPanel(&panel);
    rig.transport.play(0);
    Outcome outcome;
    rig.runBlocks(2);
    rig.play(rig.machine, MidiMessage::noteOn(1, 64, std::uint8_t(100))); // held across the edit
    rig.runBlock();
    {
        std::unique_ptr<EditInProgress> edit;
        if (withEdit)
            edit = std::make_unique<EditInProgress>(rig.machine);
        duringEdit(rig);
        LockCounter locks;
        const LockCounter::AudioThread flag;
        rig.runBlocks(3);
        outcome.blockingLocksWhileHeld = locks.audioThreadLocks();
    }
    rig.runBlocks(200);
    panel.pump(rig.machine);
    rig.machine.unregisterPanel(&panel);

    outcome.currentSequence = rig.machine.currentSequence.load();
    outcome.transportPlaying = rig.transport.isPlaying();
    for (const auto& m : panel.received)
        outcome.messagesToInterface.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
    for (int s = 0; s < 2; ++s)
        for (const auto& e : rig.machine.getSequence(s).notes)
            if (e->message.getNoteNumber() != 57) // the loop's own note
                outcome.recordedNotes.emplace_back(e->message.getTimeStamp() + 10000.0 * s,
                                                   e->message.isNoteOn());
    return outcome;
}

/** A switch request or a stop that arrives while the loops are held takes effect as it would have: the
    kept blocks' part runs, in order, before the block that got the loops. */
TEST(SequenceLock, ASwitchOrAStopWhileTheLoopsAreHeldEndsAsItWouldHave)
{
    const auto requestSwitch = [](EngineRig& rig) { rig.requestSwitch(1); };
    const auto stop = [](EngineRig& rig) { rig.transport.stop(); };

    const Outcome switchedReference = runAround(false, requestSwitch);
    const Outcome switchedEdited = runAround(true, requestSwitch);
    EXPECT_EQ(switchedReference.currentSequence, 1);
    const auto count = [](const Outcome& o, std::vector<std::uint8_t> bytes)
    { return std::count(o.messagesToInterface.begin(), o.messagesToInterface.end(), bytes); };
    EXPECT_EQ(count(switchedReference, { 0x90, 57, 100 }), 1);
    EXPECT_EQ(count(switchedReference, { 0x80, 57, 0 }), 1) << "the loop's note ends at the switch";
    EXPECT_TRUE(switchedEdited == switchedReference);
    EXPECT_EQ(switchedEdited.blockingLocksWhileHeld, 0);

    const Outcome stoppedReference = runAround(false, stop);
    const Outcome stoppedEdited = runAround(true, stop);
    EXPECT_FALSE(stoppedReference.transportPlaying);
    ASSERT_EQ(stoppedReference.recordedNotes.size(), 2u) << "the held key got its note-off at the stop";
    EXPECT_TRUE(stoppedEdited == stoppedReference);
    EXPECT_EQ(stoppedEdited.blockingLocksWhileHeld, 0);
}

} // namespace
} // namespace orvane
