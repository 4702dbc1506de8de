/*
 * Checks that a bank, sub-bank and preset position survive being turned into three MIDI messages
 * and decoded one by one. Positions up to 127 travel as ordinary controller and program changes,
 * larger ones in a wide form that decode() reports as whole. The last test feeds decode() similar
 * messages that it must refuse.
 */
#include "engine/PresetCommand.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace orvane
{
namespace
{

using Which = PresetPositionEvent::Which;

std::string where(const PresetPositions& p)
{
    return std::to_string(p.bank) + "/" + std::to_string(p.subBank) + "/" + std::to_string(p.preset);
}

TEST(PresetCommand, EveryPositionComesBackFromItsMessagesInOrder)
{
    // The wide flags follow bank, sub-bank, preset and say which parts do not fit in seven bits.
    // Each part chooses its form alone: in 3, 300, 70000 only the last two are wide.
    struct Case
    {
        PresetPositions sent;
        PresetPositions received;
        bool wide[3];
    };
    // The rows with 127 and 128 sit on either side of the seven-bit limit. The lowest int is
    // written as a subtraction because 2147483648 does not fit in an int before the minus sign
    // applies.
    const Case cases[] = {
        { { 0, 0, 0 }, { 0, 0, 0 }, { false, false, false } },
        { { 2, 0, 65 }, { 2, 0, 65 }, { false, false, false } },
        { { 127, 127, 127 }, { 127, 127, 127 }, { false, false, false } },
        { { 128, 127, 128 }, { 128, 127, 128 }, { true, false, true } },
        { { 3, 300, 70000 }, { 3, 300, 70000 }, { false, true, true } },
        { { 0x7FFFFFFF, 1, 0x7FFFFFFF }, { 0x7FFFFFFF, 1, 0x7FFFFFFF }, { true, false, true } },
        // Below the first position is the first position.
        { { -1, -5, -2 }, { 0, 0, 0 }, { false, false, false } },
        { { -2147483647 - 1, 4, 5 }, { 0, 4, 5 }, { false, false, false } },
    };
    for (const auto& c : cases)
    {
        const auto messages = PresetCommand{ c.sent }.messages();
        const Which order[] = { Which::bank, Which::subBank, Which::preset };
        const int expected[] = { c.received.bank, c.received.subBank, c.received.preset };
        for (int i = 0; i < 3; ++i)
        {
            PresetCommand::Part part;
            ASSERT_TRUE(PresetCommand::decode(MidiBytes(messages[size_t(i)]), part))
                << where(c.sent) << " " << i;
            EXPECT_EQ(part.which, order[i]) << where(c.sent) << " " << i;
            EXPECT_EQ(part.position, std::uint32_t(expected[i])) << where(c.sent) << " " << i;
            EXPECT_EQ(part.whole, c.wide[i]) << where(c.sent) << " " << i;
        }
    }
}

TEST(PresetCommand, SevenBitPositionsTakeTheFormEveryMachineUnderstands)
{
    // Bank and sub-bank go out as controllers 82 and 83 on channel 2, the preset as a program
    // change on channel 1.
    const auto messages = PresetCommand{ { 3, 127, 65 } }.messages();
    EXPECT_EQ(messages[0].getChannel(), 2);
    EXPECT_EQ(messages[0].getControllerNumber(), 82);
    EXPECT_EQ(messages[0].getControllerValue(), 3);
    EXPECT_EQ(messages[1].getChannel(), 2);
    EXPECT_EQ(messages[1].getControllerNumber(), 83);
    EXPECT_EQ(messages[1].getControllerValue(), 127);
    EXPECT_TRUE(messages[2].isProgramChange());
    EXPECT_EQ(messages[2].getChannel(), 1);
    EXPECT_EQ(messages[2].getProgramChangeNumber(), 65);
}

TEST(PresetCommand, OtherMessagesAreNoPartOfACommand)
{
    // Several of these miss by one property only, such as controller 82 on channel 1 or a program
    // change on channel 2, so decode() has to check kind, channel and number together.
    const MidiMessage others[] = {
        MidiMessage::controllerEvent(1, 82, 3),
        MidiMessage::controllerEvent(2, 84, 3),
        MidiMessage::controllerEvent(2, 85, 3),
        MidiMessage::controllerEvent(3, 83, 3),
        MidiMessage::programChange(2, 5),
        MidiMessage::extendedControllerEvent(1, 84, 200),
        MidiMessage::extendedControllerEvent(3, 82, 200),
        MidiMessage::extendedControllerEvent(2, 85, 200),
        MidiMessage::noteOn(1, 60, 1.0f),
    };
    for (const auto& message : others)
    {
        PresetCommand::Part part;
        EXPECT_FALSE(PresetCommand::decode(MidiBytes(message), part)) << message.getDescription();
    }
}

} // namespace
} // namespace orvane
