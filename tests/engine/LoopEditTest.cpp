// The interface's sequence operations while an audio thread plays and records into the loops: the block
// applies them between its blocks, so it neither waits, nor allocates, nor keeps a block for later.

#include "EngineRig.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

using testing::at;
using testing::EngineRig;
using testing::ListeningMachine;
using testsupport::AllocationCounter;
using testsupport::LockCounter;

constexpr int blockSize = 256;
constexpr int sequencesInUse = 4;
constexpr int warmUpBlocks = 40;
constexpr int blocksAfterTheEdit = 8;
/** Loops compared: those in use and one beyond. */
constexpr int loopsCompared = sequencesInUse + 1;

/** The loops as the test compares them: every event's time, bytes and linked note-off time. */
struct LoopsSnapshot
{
    std::vector<std::vector<std::string>> notes;
    std::vector<std::vector<std::string>> controls;
    std::vector<float> lengths;
    std::vector<bool> flags; ///< controller 11 recorded in each loop's notes; controllers 7 and 20 enabled
    int currentSequence = -1;

    bool operator==(const LoopsSnapshot& o) const
    {
        return notes == o.notes && controls == o.controls && lengths == o.lengths && flags == o.flags &&
               currentSequence == o.currentSequence;
    }
};

std::vector<std::string> describe(const MidiMessageSequence& events)
{
    std::vector<std::string> result;
    for (const auto& e : events)
    {
        std::ostringstream line;
        line << e->message.getTimeStamp() << ':';
        for (int i = 0; i < e->message.getRawDataSize(); ++i)
            line << ' ' << static_cast<int>(e->message.getRawData()[i]);
        if (e->noteOffObject != nullptr)
            line << " -> " << e->noteOffObject->message.getTimeStamp();
        result.push_back(line.str());
    }
    return result;
}

LoopsSnapshot snapshot(ListeningMachine& machine)
{
    LoopsSnapshot result;
    for (int s = 0; s < loopsCompared; ++s)
    {
        result.notes.push_back(describe(machine.getSequence(s).notes));
        result.controls.push_back(describe(machine.getSequence(s).controls));
        result.lengths.push_back(machine.getSequence(s).length);
        result.flags.push_back(machine.controllerInNotesAt(s, 11, 1));
    }
    result.flags.push_back(machine.isControllerEnabled(1, 7));
    result.flags.push_back(machine.isControllerEnabled(1, 20));
    result.currentSequence = machine.currentSequence.load();
    return result;
}

/** A long first loop (copying it takes a while), with pitch wheel and recorded controller 11; a short
    second one; a controller value in every loop and in the initial controls. */
void prepareLoops(EngineRig& rig)
{
    rig.transport.setLoopWrite(false); // a controller that arrives goes into every loop in use
    auto& machine = rig.machine;
    machine.keepHeard = false;
    auto& first = machine.getSequence(0);
    for (int i = 0; i < 600; ++i)
        first.notes.addNotePair(at(MidiMessage::noteOn(1, 36 + i % 48, std::uint8_t(90)), i * 6.0 + 1.0),
                                at(MidiMessage::noteOff(1, 36 + i % 48), i * 6.0 + 41.0));
    for (int i = 0; i < 12; ++i)
        first.notes.addEvent(at(MidiMessage::pitchWheel(1, 1000 * i), i * 300.0 + 3.0));
    first.notes.addEvent(at(MidiMessage::controllerEvent(1, 11, 70), 100.0));
    machine.setControllerInNotes(0, 11, 1, true);
    auto& second = machine.getSequence(1);
    for (int i = 0; i < 20; ++i)
        second.notes.addNotePair(at(MidiMessage::noteOn(1, 60 + i % 12, std::uint8_t(80)), i * 190.0 + 7.0),
                                 at(MidiMessage::noteOff(1, 60 + i % 12), i * 190.0 + 100.0));
    second.controls.addEvent(MidiMessage::controllerEvent(1, 7, 10));
    machine.setControllerValueEverywhere(1, 74, 50);
    rig.transport.play(0);
}

/** One block as the device runs it, with a controller arriving from outside. */
void runBlockWithController(EngineRig& rig)
{
    rig.play(rig.machine, MidiMessage::controllerEvent(1, 20, 33));
    rig.runBlock();
}

struct LoopOperation
{
    const char* name;
    std::function<void(MachineAudioProcessor&)> run;
};

/** A panel's values as it loads, with an operation among them that changes what the later ones do. */
void setPanelValues(MachineAudioProcessor& m)
{
    for (int number = 30; number < 70; ++number)
        m.setControllerValueEverywhere(1, number, number);
    m.setControllerValueEverywhere(1, 11, 64); // replaces the automation recorded in the notes
    m.setControllerEnabled(1, 7, false);
    m.setControllerValueEverywhere(1, 7, 5); // disabled: no loop takes it
    m.setControllerValueEverywhere(1, 30, 127);
}

void setPanelValuesInOneBatch(MachineAudioProcessor& m)
{
    const MachineAudioProcessor::ControllerValueBatch batch(m);
    setPanelValues(m);
}

const std::vector<LoopOperation>& loopOperations()
{
    static const std::vector<LoopOperation> operations{
        { "set a loop's controller", [](MachineAudioProcessor& m)
          { m.setSequenceController(0, MidiMessage::controllerEvent(1, 11, 99)); } },
        { "set a controller everywhere",
          [](MachineAudioProcessor& m) { m.setControllerValueEverywhere(1, 11, 64); } },
        { "a panel's values in one batch", setPanelValuesInOneBatch },
        { "clear pitch wheel", [](MachineAudioProcessor& m) { m.clearPitchWheelEvents(0); } },
        { "disable a controller", [](MachineAudioProcessor& m) { m.setControllerEnabled(1, 20, false); } },
        { "clear the note table", [](MachineAudioProcessor& m) { m.clearNoteTable(); } },
        { "insert a loop", [](MachineAudioProcessor& m) { m.insertSequence(0); } },
        { "copy a loop", [](MachineAudioProcessor& m) { m.copySequence(0, 2u); } },
        { "move the played loop", [](MachineAudioProcessor& m) { m.moveSequence(0, 2); } },
        { "clear a loop's notes", [](MachineAudioProcessor& m) { m.clearSequenceNotes(0); } },
        { "reset a loop's controls", [](MachineAudioProcessor& m) { m.resetSequenceControls(1); } },
        { "copy the previous loop's controls and notes",
          [](MachineAudioProcessor& m)
          {
              m.copyNotesWithControls = true;
              m.copyPreviousSequenceControls(1);
          } },
        { "quantize a loop's notes",
          [](MachineAudioProcessor& m) { m.quantizeSequenceNotes(0, 120.0, 0.5); } },
        { "replace loops' lists",
          [](MachineAudioProcessor& m)
          {
              std::vector<MachineAudioProcessor::LoopReplacement> loops(3);
              loops[0].index = 0;
              loops[0].notes.emplace();
              for (int i = 0; i < 50; ++i)
                  loops[0].notes->addNotePair(
                      at(MidiMessage::noteOn(1, 40 + i % 10, std::uint8_t(70)), i * 30.0),
                      at(MidiMessage::noteOff(1, 40 + i % 10), i * 30.0 + 20.0));
              loops[1].index = 1;
              loops[1].controls.emplace();
              loops[1].controls->addEvent(MidiMessage::controllerEvent(1, 7, 99));
              loops[2].index = 3;
              loops[2].automation.push_back(makeKey(11, 1));
              m.replaceLoops(loops, true);
          } },
        { "quantize every loop",
          [](MachineAudioProcessor& m)
          {
              m.quantizeGrid = 120.0f;
              m.quantizeStrength = 1.0f;
              m.quantizeAllSequences();
          } },
    };
    return operations;
}

/** The operation done by the thread that runs the blocks, between two of them. */
LoopsSnapshot applyBetweenOwnBlocks(const LoopOperation& operation)
{
    EngineRig rig(sequencesInUse, blockSize);
    prepareLoops(rig);
    for (int i = 0; i < warmUpBlocks; ++i)
        runBlockWithController(rig);
    operation.run(rig.machine);
    for (int i = 0; i < blocksAfterTheEdit; ++i)
        runBlockWithController(rig);
    return snapshot(rig.machine);
}

struct ThreadedRun
{
    LoopsSnapshot loops;
    long keptBlocks = -1;
    long blockingLocks = -1;
    long allocations = -1;
    long editsByBlock = 0;
    long editsHandedOver = 0;
};

/** The operation done by this thread while another one runs the blocks without pause. */
ThreadedRun applyWhileBlocksRun(const LoopOperation& operation)
{
    EngineRig rig(sequencesInUse, blockSize);
    prepareLoops(rig);
    ThreadedRun run;
    LockCounter locks;
    std::atomic<bool> warm{ false };
    std::atomic<bool> operationDone{ false };

    std::thread audio(
        [&]
        {
            const LockCounter::AudioThread flag;
            for (int i = 0; i < warmUpBlocks; ++i)
                runBlockWithController(rig);
            const long locksBefore = locks.audioThreadLocks();
            {
                const AllocationCounter counter;
                warm = true;
                while (!operationDone.load())
                    runBlockWithController(rig);
                for (int i = 0; i < blocksAfterTheEdit; ++i)
                    runBlockWithController(rig);
                run.allocations = counter.count();
            }
            run.blockingLocks = locks.audioThreadLocks() - locksBefore;
        });

    while (!warm.load())
        std::this_thread::yield();
    operation.run(rig.machine);
    operationDone = true;
    audio.join();

    run.loops = snapshot(rig.machine);
    run.keptBlocks = rig.machine.getNumKeptBlocks();
    run.editsByBlock = rig.machine.getNumLoopEditsByBlock();
    run.editsHandedOver = rig.machine.getNumLoopEditsHandedOver();
    EXPECT_FALSE(locks.overflowed());
    return run;
}

TEST(LoopEdits, OperationsWhileBlocksRunEndAsOnOneThreadWithoutWaitingAllocatingOrLateBlocks)
{
    long editsByBlock = 0;
    for (const auto& operation : loopOperations())
    {
        SCOPED_TRACE(operation.name);
        const LoopsSnapshot expected = applyBetweenOwnBlocks(operation);
        const ThreadedRun run = applyWhileBlocksRun(operation);
        EXPECT_TRUE(run.loops == expected);
        EXPECT_EQ(run.keptBlocks, 0) << "loop events played late";
        EXPECT_EQ(run.blockingLocks, 0);
        EXPECT_EQ(run.allocations, 0);
        editsByBlock += run.editsByBlock;
    }
    // The block applied them (only a thread stalled for a quarter of a second would leave one to the caller).
    EXPECT_GT(editsByBlock, 0);
}

// A panel that loads sets a value per control: batched, they wait for the blocks once, plus once for each
// other operation among them (which takes the values set before it first), and end as set one by one.
TEST(LoopEdits, ControllerValuesOfABatchWaitForTheBlocksOnceAndEndAsSetOneByOne)
{
    const LoopsSnapshot oneByOne = applyBetweenOwnBlocks({ "one by one", setPanelValues });
    const ThreadedRun run = applyWhileBlocksRun({ "in one batch", setPanelValuesInOneBatch });
    EXPECT_TRUE(run.loops == oneByOne);
    EXPECT_EQ(run.editsHandedOver, 3);
}

TEST(LoopEdits, AnEditWaitingWhenTheBlocksStopIsAppliedByTheCaller)
{
    const LoopOperation copy{ "copy a loop", [](MachineAudioProcessor& m) { m.copySequence(0, 3u); } };
    const LoopsSnapshot expected = applyBetweenOwnBlocks(copy);

    EngineRig rig(sequencesInUse, blockSize);
    prepareLoops(rig);
    std::atomic<bool> warm{ false };
    std::atomic<bool> operationDone{ false };
    // The device runs until the edit waits for it, then stops.
    std::thread audio(
        [&]
        {
            for (int i = 0; i < warmUpBlocks; ++i)
                runBlockWithController(rig);
            warm = true;
            while (!rig.machine.hasPendingLoopEdit() && !operationDone.load())
                runBlockWithController(rig);
        });
    while (!warm.load())
        std::this_thread::yield();
    copy.run(rig.machine);
    operationDone = true;
    audio.join();

    EXPECT_FALSE(rig.machine.hasPendingLoopEdit());
    EXPECT_EQ(rig.machine.getNumLoopEditsHandedOver(), 1);
    for (int i = 0; i < blocksAfterTheEdit; ++i)
        runBlockWithController(rig); // the device starts again, on this thread
    EXPECT_TRUE(snapshot(rig.machine) == expected);

    // With the blocks stopped, the next edit does not wait for them.
    std::thread([&rig] { rig.machine.clearSequenceNotes(3); }).join();
    EXPECT_EQ(rig.machine.getSequence(3).notes.getNumEvents(), 0);
    EXPECT_EQ(rig.machine.getNumKeptBlocks(), 0);
}

TEST(LoopEdits, WithoutBlocksOnAnotherThreadAnEditIsAppliedAtOnce)
{
    struct Case
    {
        const char* what;
        bool blocksOnThisThread;
    };
    for (const Case c : { Case{ "blocks run by the caller", true }, Case{ "no block ever ran", false } })
    {
        SCOPED_TRACE(c.what);
        EngineRig rig(sequencesInUse, blockSize);
        prepareLoops(rig);
        const auto edit = [&rig]
        {
            rig.machine.clearPitchWheelEvents(0);
            rig.machine.copySequence(0, 2u);
        };
        if (c.blocksOnThisThread)
        {
            rig.runBlocks(4);
            edit();
        }
        else
        {
            std::thread(edit).join();
        }
        EXPECT_EQ(rig.machine.getNumLoopEditsHandedOver(), 0);
        EXPECT_EQ(rig.machine.getSequence(2).notes.getNumEvents(), 1201);
        EXPECT_EQ(rig.machine.getSequence(0).notes.getNumEvents(), 1201);
    }
}

// A loader holds a machine while it reads what the machine plays: the blocks keep away from it, so its
// edits go in at once however fast the blocks come; released, it plays again and edits wait for its blocks.
TEST(LoopEdits, AHeldMachineTakesEditsAtOnceAndItsBlocksLeaveItAlone)
{
    EngineRig rig(sequencesInUse, blockSize);
    prepareLoops(rig);
    rig.machine.holdBlocks(true);
    const auto playWhile = [&rig](const std::function<void()>& edits)
    {
        std::atomic<long> blocks{ 0 };
        std::atomic<bool> done{ false };
        std::thread audio(
            [&]
            {
                while (!done.load() || blocks.load() < warmUpBlocks)
                {
                    rig.runBlock();
                    ++blocks;
                }
            });
        while (blocks.load() < warmUpBlocks)
            std::this_thread::yield();
        edits();
        done = true;
        audio.join();
    };

    playWhile(
        [&rig]
        {
            rig.machine.copySequence(0, 3u);
            rig.machine.setControllerValueEverywhere(1, 74, 90);
            EXPECT_EQ(rig.machine.getSequence(3).notes.getNumEvents(),
                      rig.machine.getSequence(0).notes.getNumEvents());
        });
    EXPECT_EQ(rig.machine.getNumLoopEditsHandedOver(), 0);
    EXPECT_EQ(rig.machine.getNumLoopEditsByBlock(), 0);
    EXPECT_EQ(rig.machine.hookCalls, 0) << "a held machine rendered";

    rig.machine.holdBlocks(false);
    playWhile([&rig] { rig.machine.clearSequenceNotes(3); });
    EXPECT_EQ(rig.machine.getSequence(3).notes.getNumEvents(), 0);
    EXPECT_EQ(rig.machine.getNumLoopEditsHandedOver(), 1);
    EXPECT_EQ(rig.machine.getNumLoopEditsByBlock(), 1);
    EXPECT_GT(rig.machine.hookCalls, 0);
}

} // namespace
} // namespace orvane
