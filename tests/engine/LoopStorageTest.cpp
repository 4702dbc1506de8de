/*
 * Counts heap allocations while events go into a loop or while a block is processed, and expects
 * none. The parameterized test fills loop 0, lets a table entry make or rework a loop, and only
 * then counts around the insertions. The block tests drive an EngineRig and put the counter around
 * the processing call alone, so the buffers and messages they build themselves stay out of the
 * count. Setup therefore has to be finished before a counter is constructed.
 */
#include "EngineRig.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace orvane
{
namespace
{

using testing::at;
using testing::EngineRig;
using testsupport::AllocationCounter;

// The controller number wraps at 128 to stay a legal MIDI number while the tick keeps rising:
// event 299 becomes controller 43 at tick 299.
void fill(MidiMessageSequence& list, int numEvents)
{
    for (int i = 0; i < numEvents; ++i)
        list.addEvent(at(MidiMessage::controllerEvent(1, i % 128, 1), i));
}

struct LoopCase
{
    const char* what;
    /** Makes the loop's lists in the way under test, on the main thread; returns its index. */
    std::function<int(MachineAudioProcessor&)> make;
    // These two flags choose which lists the test records into. An entry that rebuilds only one
    // list turns the other off, because it says nothing about the room in a list it did not make.
    bool makesNotes = true;
    bool makesControls = true;

    // GoogleTest finds this through argument-dependent lookup when it prints a parameter; without
    // it the parameter would be shown as raw bytes.
    friend void PrintTo(const LoopCase& c, std::ostream* os) { *os << c.what; }
};

class LoopStorage : public ::testing::TestWithParam<LoopCase>
{
protected:
    EngineRig rig;
};

// Recording writes into the loops on the audio thread: however a loop came to be, its lists have room to
// grow without reallocating.
TEST_P(LoopStorage, RecordingIntoALoopDoesNotAllocate)
{
    auto& machine = rig.machine;
    // Loop 0 needs content first, so that copying, inserting and clearing start from lists that
    // already hold events.
    fill(machine.getSequence(0).notes, 300);
    fill(machine.getSequence(0).controls, 20);
    const int index = GetParam().make(machine);
    auto& loop = machine.getSequence(index);

    // Declared before the counter, so that entering the scope is not counted, and still in force
    // for both recording loops.
    const MidiMessageSequence::RealtimeAllocationScope holdersFromThePool;
    const AllocationCounter counter;
    // Adds notesRoom events on top of whatever the entry left in the list, so a filled copy needs
    // that much room beyond its content. With the flag off the body never runs.
    for (int i = 0; GetParam().makesNotes && i < Sequence::notesRoom; ++i)
        loop.notes.addEvent(at(MidiMessage::noteOn(1, 60, std::uint8_t(100)), i));
    for (int i = 0; GetParam().makesControls && i < Sequence::controlsRoom; ++i)
        loop.controls.addEvent(at(MidiMessage::controllerEvent(2, i % 128, 1), 0));
    EXPECT_EQ(counter.count(), 0) << GetParam().what;
}

// Each entry returns the index to record into. The first one makes nothing and names loop 5, which
// the test has not touched.
INSTANTIATE_TEST_SUITE_P(EveryWayToMakeALoop, LoopStorage,
                         ::testing::Values(LoopCase{ "new", [](MachineAudioProcessor&) { return 5; } },
                                           LoopCase{ "copied",
                                                     [](MachineAudioProcessor& m)
                                                     {
                                                         m.copySequence(0, 5u);
                                                         return 5;
                                                     } },
                                           LoopCase{ "inserted",
                                                     [](MachineAudioProcessor& m)
                                                     {
                                                         m.insertSequence(0);
                                                         return 0;
                                                     } },
                                           LoopCase{ "notes cleared",
                                                     [](MachineAudioProcessor& m)
                                                     {
                                                         m.clearSequenceNotes(0);
                                                         return 0;
                                                     },
                                                     true, false },
                                           LoopCase{ "controls reset",
                                                     [](MachineAudioProcessor& m)
                                                     {
                                                         m.resetSequenceControls(0);
                                                         return 0;
                                                     },
                                                     false, true },
                                           LoopCase{ "previous loop copied", [](MachineAudioProcessor& m)
                                                     {
                                                         // Without this flag only the controls would be
                                                         // copied, and the notes check would run on a list
                                                         // this entry did not make.
                                                         m.copyNotesWithControls = true;
                                                         m.copyPreviousSequenceControls(1);
                                                         return 1;
                                                     } }));

TEST(BlockAllocation, ABypassedBlockLongerThanTheLastDoesNotAllocate)
{
    EngineRig rig;
    rig.machine.bypassed = true;
    juce::MidiBuffer unused;
    // The lengths only grow, with no prepare call in between, so storage sized by the preceding
    // block would have to be enlarged inside processBlock and would be counted.
    for (const int numSamples : { 256, 512, 2048 })
    {
        juce::AudioBuffer<float> buffer(2, numSamples);
        buffer.clear();
        rig.clock.advance(numSamples / engineSampleRate);
        const AllocationCounter counter;
        rig.machine.processBlock(buffer, unused);
        EXPECT_EQ(counter.count(), 0) << numSamples << " samples";
    }
}

// Recording the matrix lines (extended controllers) and extended notes while the song records: their bodies
// are longer than a message keeps inline, and come from a pool made in advance.
TEST(BlockAllocation, RecordingExtendedControllersAndNotesDoesNotAllocate)
{
    EngineRig rig(1);
    rig.machine.keepHeard = false;
    rig.transport.setCountInLength(0.0f);
    rig.transport.setRecording(true);
    rig.transport.play(0);
    // Two blocks run uncounted, so that what the start of playing and recording allocates is not
    // in the sum.
    rig.runBlocks(2);

    long allocations = 0;
    for (int block = 0; block < 40; ++block)
    {
        for (int line = 0; line < 4; ++line)
            rig.play(rig.machine, MidiMessage::extendedControllerEvent(2, 70 + line, std::uint32_t(block)));
        rig.play(rig.machine, MidiMessage::extendedNoteOn(1, 40 + block % 12, 0.5f, { 1u, 2u, 3u, 4u }));
        rig.play(rig.machine, MidiMessage::noteOff(1, 40 + block % 12));
        // A new counter for each block leaves out the messages built just above.
        const AllocationCounter counter;
        rig.runBlock();
        allocations += counter.count();
    }
    EXPECT_EQ(allocations, 0);

    int extendedControllers = 0;
    int extendedNotes = 0;
    // A block that recorded nothing would also allocate nothing, so the recorded events are
    // counted too: 40 blocks of four controllers give 160, and one note each gives 40. Both kinds
    // are looked for in the notes list.
    for (const auto& e : rig.machine.getSequence(0).notes)
    {
        extendedControllers += e->message.isExtendedController() ? 1 : 0;
        extendedNotes += e->message.isExtendedNoteOn() ? 1 : 0;
    }
    EXPECT_EQ(extendedControllers, 40 * 4);
    EXPECT_EQ(extendedNotes, 40);
    EXPECT_EQ(rig.machine.getSequence(0).notes.getEventPointer(0)->message.getRawDataSize(),
              MidiMessage::extendedControllerSize);
}

} // namespace
} // namespace orvane
