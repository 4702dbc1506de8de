/*
 * Holds MidiBytes, which reads a message straight from its bytes, to the answers MidiMessage gives
 * for the same data. The cases run both through the same queries. Further tests write extended
 * controllers as bytes, turn them into plugin automation and back, and compare the result with the
 * message-based calls. The last two pass such bytes to a sequence's replaceEventsIf, checking
 * where the new value lands and that replacing a value of equal length takes nothing from the
 * heap.
 */
#include "engine/MidiBytes.h"
#include "engine/MidiMessageSequence.h"
#include "engine/PluginAutomation.h"

#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane
{
namespace
{

using testsupport::AllocationCounter;

struct Case
{
    const char* name;
    MidiMessage message;
};

// Mixes ordinary messages with edge cases: a velocity of 0, a channel argument of 99, and values
// such as 0x80FF7F01 whose bytes exceed the 127 that a MIDI data byte can hold.
std::vector<Case> cases()
{
    // These arrays end with the function while the returned cases live on, so the messages must
    // hold copies of the bytes.
    const std::uint8_t sysEx[] = { 0xF0, 0x43, 0x12, 0x00, 0x01, 0xF7 };
    // Carries the extended controller's kind byte at index 3 but stops there, so the kind alone
    // must not make a message extended.
    const std::uint8_t shortSysExWithKind[] = { 0xF0, 0x01, 0x02, MidiMessage::extendedControllerKind };
    return {
        { "note-on", MidiMessage::noteOn(3, 60, std::uint8_t(100)) },
        { "note-on of velocity 0", MidiMessage::noteOn(3, 60, std::uint8_t(0)) },
        { "note-off", MidiMessage::noteOff(16, 1, std::uint8_t(64)) },
        { "controller", MidiMessage::controllerEvent(2, 85, 127) },
        { "modulation wheel", MidiMessage::controllerEvent(1, 1, 5) },
        { "program change", MidiMessage::programChange(1, 7) },
        { "pitch wheel", MidiMessage::pitchWheel(5, 9000) },
        { "channel pressure", MidiMessage(juce::MidiMessage::channelPressureChange(4, 10)) },
        { "song position", MidiMessage::songPositionPointer(12) },
        { "clock", MidiMessage::midiClock() },
        { "tempo meta event", MidiMessage(juce::MidiMessage::tempoMetaEvent(500000)) },
        { "system exclusive", MidiMessage(sysEx, int(sizeof sysEx)) },
        { "system exclusive too short to be extended",
          MidiMessage(shortSysExWithKind, int(sizeof shortSysExWithKind)) },
        { "extended controller", MidiMessage::extendedControllerEvent(2, 70, 0x80FF7F01u) },
        { "extended controller, odd channel byte", MidiMessage::extendedControllerEvent(99, 3, 42u) },
        { "extended note", MidiMessage::extendedNoteOn(7, 64, 0.5f, { 1u, 0xFFFFFFFFu, 0x80000000u, 7u }) },
    };
}

TEST(MidiBytes, AnswersEveryQueryAsTheMessageDoes)
{
    for (const auto& c : cases())
    {
        SCOPED_TRACE(c.name);
        const auto& m = c.message;
        const MidiBytes b(m);
        EXPECT_EQ(b.isExtendedNoteOn(), m.isExtendedNoteOn());
        EXPECT_EQ(b.isExtendedController(), m.isExtendedController());
        EXPECT_EQ(b.getChannel(), m.getChannel());
        // In JUCE the flag decides how a note-on of velocity 0 is classed, so both settings are
        // compared for note-on and note-off.
        EXPECT_EQ(b.isNoteOn(false), m.isNoteOn(false));
        EXPECT_EQ(b.isNoteOn(true), m.isNoteOn(true));
        EXPECT_EQ(b.isNoteOff(true), m.isNoteOff(true));
        EXPECT_EQ(b.isNoteOff(false), m.isNoteOff(false));
        EXPECT_EQ(b.isNoteOnOrOff(), m.isNoteOnOrOff());
        EXPECT_EQ(b.getNoteNumber(), m.getNoteNumber());
        EXPECT_EQ(b.isController(), m.isController());
        // The qualified call reaches JUCE's own query, which knows nothing of extended
        // controllers. The plain isController() above counts those too, and isController70 below
        // depends on that.
        EXPECT_EQ(b.isPlainController(), m.juce::MidiMessage::isController());
        EXPECT_EQ(b.isControllerOfType(1), m.isControllerOfType(1));
        EXPECT_EQ(b.getControllerNumber(), m.getControllerNumber());
        EXPECT_EQ(b.getControllerValue(), m.getControllerValue());
        EXPECT_EQ(b.isPitchWheel(), m.isPitchWheel());
        EXPECT_EQ(b.isProgramChange(), m.isProgramChange());

        // Asked of each case, including messages that are not extended, so what comes back for the
        // wrong kind has to agree as well.
        const auto controller = b.getExtendedControllerData();
        const auto expectedController = m.getExtendedControllerData();
        EXPECT_EQ(controller.controllerNumber, expectedController.controllerNumber);
        EXPECT_EQ(controller.channel, expectedController.channel);
        EXPECT_EQ(controller.extra, expectedController.extra);
        EXPECT_EQ(controller.value, expectedController.value);
        EXPECT_EQ(b.getExtendedNoteData().values, m.getExtendedNoteData().values);

        EXPECT_EQ(PluginAutomation::isPluginEvent(b), PluginAutomation::isPluginEvent(m));
    }
}

TEST(MidiBytes, ExtendedControllersReadAndWrittenAsBytesTakeNothingFromTheHeap)
{
    // Counting starts before the first byte is written and is read before the vectors below are
    // built, since those do allocate.
    const AllocationCounter allocations;
    std::uint8_t bytes[MidiMessage::extendedControllerSize];
    // The four value bytes go least significant first: 0x78, 0x56, 0x34, 0x12 read back as
    // 0x12345678.
    MidiBytes::writeExtendedController(bytes, 2, 72, 0, { 0x78, 0x56, 0x34, 0x12 });
    const MidiBytes view(bytes, MidiMessage::extendedControllerSize);
    const auto change = PluginAutomation::changeForController(view);
    PluginAutomation::ControllerBytes back;
    const bool sentBack = PluginAutomation::controllerBytesForParameter(200, 12.0f, back);
    EXPECT_EQ(allocations.count(), 0);

    EXPECT_EQ(view.getExtendedControllerData().value, 0x12345678u);
    EXPECT_EQ(change.action, PluginAutomation::Action::setSelector);
    EXPECT_EQ(change.parameter, 200);
    // Stops the test on failure, because the bytes in back are compared below only on the strength
    // of this result.
    ASSERT_TRUE(sentBack);
    const auto expected = *PluginAutomation::controllerForParameter(200, 12.0f);
    EXPECT_EQ(
        std::vector<std::uint8_t>(back.data, back.data + back.size),
        std::vector<std::uint8_t>(expected.getRawData(), expected.getRawData() + expected.getRawDataSize()));
}

TEST(MidiBytes, AutomationBytesMatchTheAutomationMessagesForEveryParameter)
{
    // Covers 221 parameters with four values, 3.0 lying above the 0 to 1 range. A parameter may
    // send nothing, but then both forms must say so.
    for (int parameter = 0; parameter < 221; ++parameter)
        for (const float value : { 0.0f, 0.5f, 1.0f, 3.0f })
        {
            PluginAutomation::ControllerBytes bytes;
            const bool sent = PluginAutomation::controllerBytesForParameter(parameter, value, bytes);
            const auto message = PluginAutomation::controllerForParameter(parameter, value);
            // Must hold before the bytes are compared, as the optional message is dereferenced on
            // the strength of sent.
            ASSERT_EQ(sent, message.has_value()) << parameter;
            if (sent)
            {
                ASSERT_EQ(std::vector<std::uint8_t>(bytes.data, bytes.data + bytes.size),
                          std::vector<std::uint8_t>(message->getRawData(),
                                                    message->getRawData() + message->getRawDataSize()))
                    << parameter << " " << value;
            }
        }
}

//==============================================================================
bool isController70(const MidiMessage& m)
{
    // Matches controller 70 on channel 2 in both its plain three-byte form and its extended form,
    // so a replacement can take the place of either.
    return m.isController() && m.getControllerNumber() == 70 && m.getChannel() == 2;
}

TEST(MidiBytes, AReplacedControllerValueMovesToTheEndOfItsTimeWithoutAllocating)
{
    MidiMessageSequence controls;
    // Reserves room up front, so that growth of the sequence's storage cannot show up in the
    // count.
    controls.ensureStorageAllocated(16);
    controls.addEvent(MidiMessage::extendedControllerEvent(2, 70, 1u));
    controls.addEvent(MidiMessage::controllerEvent(2, 85, 10));
    controls.addEvent(MidiMessage::controllerEvent(1, 7, 3).withTimeStamp(5.0));

    // Built before counting starts, because a message this long does not fit inline in a
    // MidiMessage. It has the same length as the old value, which is the case expected not to
    // allocate.
    const auto replacement = MidiMessage::extendedControllerEvent(2, 70, 0xABCDEFu);
    const MidiBytes bytes(replacement);
    long allocations = 0;
    {
        // Opened before the counter so that its own setup is not counted. The inner block ends
        // both before the expectations run, and the count is carried out in allocations.
        const MidiMessageSequence::RealtimeAllocationScope pooled;
        const AllocationCounter counter;
        controls.replaceEventsIf(isController70, bytes, 0.0);
        allocations = counter.count();
    }
    EXPECT_EQ(allocations, 0);

    // As removing the old value and adding the new one at time 0 would leave it: after the other time-0
    // event, before the later one.
    ASSERT_EQ(controls.getNumEvents(), 3);
    EXPECT_TRUE(controls.getEventPointer(0)->message.isControllerOfType(85));
    EXPECT_EQ(controls.getEventPointer(1)->message.getExtendedControllerData().value, 0xABCDEFu);
    EXPECT_EQ(controls.getEventPointer(1)->message.getTimeStamp(), 0.0);
    EXPECT_EQ(controls.getEventPointer(2)->message.getTimeStamp(), 5.0);
}

TEST(MidiBytes, AReplacementOfAnotherLengthOrWithoutAnOldValueIsAdded)
{
    MidiMessageSequence controls;
    // Both old values match the predicate and are three bytes long, while the replacement has
    // twelve. One call must remove the two and leave a single new event.
    controls.addEvent(MidiMessage::controllerEvent(2, 70, 4)); // a plain controller 70 on channel 2
    controls.addEvent(MidiMessage::controllerEvent(2, 70, 5));

    const auto replacement = MidiMessage::extendedControllerEvent(2, 70, 9u);
    controls.replaceEventsIf(isController70, MidiBytes(replacement), 0.0);
    ASSERT_EQ(controls.getNumEvents(), 1);
    EXPECT_EQ(controls.getEventPointer(0)->message.getExtendedControllerData().value, 9u);

    // With nothing to replace, the value is still added.
    MidiMessageSequence empty;
    empty.replaceEventsIf(isController70, MidiBytes(replacement), 0.0);
    EXPECT_EQ(empty.getNumEvents(), 1);
}

} // namespace
} // namespace orvane
