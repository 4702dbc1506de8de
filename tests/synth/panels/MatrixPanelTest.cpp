/*
 * Drives the matrix page alone in a window with simulated fingers and reads back both the raw
 * bytes it posts and what its buttons and labels show. The lines table is the expected layout that
 * the tests check the rows against. Without an answer the machine only records, so the page works
 * from its own stored state; with one, each post is fed straight back as an echo, as in a running
 * engine. Gestures need the toolkit clock to move, while message stamps come from a separate clock
 * that stands still.
 */
#include "PageFixture.h"
#include "synth/panels/VorthelVSMatrixPanel.h"

#include "FakePanelServices.h"
#include "RecordingMachine.h"

#include "engine/MidiMessage.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace orvane
{
namespace
{

using platform::ui::Button;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;
using Point = juce::Point<float>;
using Bytes = std::vector<std::uint8_t>;

// Builds the expected bytes through the same message class the machine receives, so comparisons
// cover channel, controller and mask together without spelling out the encoding.
Bytes routing(int controller, std::uint32_t mask)
{
    const auto message = MidiMessage::extendedControllerEvent(2, controller, mask);
    return { message.getRawData(), message.getRawData() + message.getRawDataSize() };
}

/** A machine that can answer what is posted, as the engine's echo would. */
struct AnsweringMachine : RecordingMachine
{
    std::function<void(const MidiMessage&)> answer;

    void postMessageToEngine(const MidiMessage& message) override
    {
        // Recording comes first, so posted stays in order even if the answer leads the page to
        // post again.
        RecordingMachine::postMessageToEngine(message);
        if (answer)
            answer(message);
    }
};

/** The eight lines as the page shows them, top to bottom: the slots each offers, the extended controller
    of its routing, the controller of its amount and what a tap resets the amount to. */
struct Line
{
    const char* source;
    std::set<int> slots;
    int routingController;
    int amountParameter;
    int amountController;
    int resetValue;
};
// The numbers are tied together: the page's parameter is 128 plus the controller, so LFO 1's
// amount is 145 = 128 + 17 and its routing 198 = 128 + 70. Lines that reset to 64 are the bipolar
// ones, whose middle is 64; the plain ones reset to 0.
const Line lines[] = {
    { "LFO 1", { 0, 1, 2, 3, 4, 5, 6, 10, 11, 12, 14 }, 70, 145, 17, 0 },
    { "LFO 2", { 0, 1, 2, 3, 4, 5, 6, 8, 9, 12, 14 }, 71, 146, 18, 0 },
    { "keyboard", { 4, 5, 6, 14 }, 74, 149, 21, 64 },
    { "filter envelope", { 0, 1, 2, 3, 4, 5, 8, 9, 10, 11, 14 }, 75, 150, 22, 64 },
    { "amplifier envelope", { 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 14 }, 76, 151, 23, 0 },
    { "modulation wheel", { 6, 8, 9, 10, 11, 14 }, 77, 152, 24, 0 },
    { "motion X", { 0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13, 14 }, 72, 147, 19, 64 },
    { "motion Y", { 0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 13, 14 }, 73, 148, 20, 64 },
};

/** The matrix page in a window under a 64-point top bar, as the panel places it. */
struct MatrixPage : PageInWindow<VorthelVSMatrixPanel, FakePanelServices, AnsweringMachine>
{
    MatrixPage() : PageInWindow(800000321.5) {}

    /** Drags a finger vertically on a row's amount label at a steady speed (points per second, down
        positive), one move every 20 ms. */
    void dragAmount(int row, float speed, int moves)
    {
        constexpr double interval = 0.02;
        auto at = centreOf(*page.amountLabel(row));
        dispatcher.fingerDown(1, at);
        for (int i = 0; i < moves; ++i)
        {
            // The clock moves before the finger, so each move has 20 ms behind it from which a
            // speed can be worked out; at -300 points per second that is 6 points up a move.
            clock.advance(interval);
            at.y += speed * float(interval);
            dispatcher.fingerMove(1, at);
        }
        clock.advance(interval);
        dispatcher.fingerUp(1, at);
        clock.advance(1.0);
    }

    /** The values of the amount controller posted so far, checking each is that controller on channel 2. */
    std::vector<int> amountsPosted(int controller) const
    {
        std::vector<int> values;
        for (const auto& posted : machine.posted)
        {
            EXPECT_EQ(posted.bytes.size(), 3u);
            // An ASSERT cannot be used in a function that returns a value, so a message of the
            // wrong size is reported and skipped before its bytes are indexed.
            if (posted.bytes.size() != 3u)
                continue;
            // Status byte 0xB0 is a controller message on the first channel, so 0xB1 is channel 2.
            EXPECT_EQ(posted.bytes[0], 0xB1) << "channel 2";
            EXPECT_EQ(posted.bytes[1], controller);
            values.push_back(posted.bytes[2]);
        }
        return values;
    }

    /** The row's slots whose buttons are lit. */
    std::set<int> lit(int row) const
    {
        std::set<int> slots;
        for (int s = 0; s < VorthelVSMatrixPanel::slotCount; ++s)
            if (auto* node = page.node(row, s); node != nullptr && node->isSelected())
                slots.insert(s);
        return slots;
    }
};

//==================================================================================================
// Routing rows

TEST_F(MatrixPage, EachRowOffersItsOwnDestinationsTaggedWithTheirBits)
{
    for (int row = 0; row < VorthelVSMatrixPanel::rowCount; ++row)
        for (int s = 0; s < VorthelVSMatrixPanel::slotCount; ++s)
        {
            auto* node = page.node(row, s);
            const bool offered = lines[row].slots.count(s) != 0;
            ASSERT_EQ(node != nullptr, offered) << lines[row].source << " slot " << s;
            if (node == nullptr)
                continue;
            // Tags start at 1 while slots and mask bits start at 0, so slot 14 carries tag 15 and
            // bit 14.
            EXPECT_EQ(node->tag(), s + 1) << lines[row].source << " slot " << s;
            const auto* collection = page.matrixNodeCollectionFromNode(*node);
            ASSERT_NE(collection, nullptr);
            EXPECT_EQ(page.signalForCollection(*collection), 128 + lines[row].routingController);
            EXPECT_EQ(root.hitTest(centreOf(*node)), node) << "reachable by a finger";
        }
}

TEST_F(MatrixPage, PressingButtonsSendsTheWholeRowAsOneMaskOnItsExtendedController)
{
    for (int row = 0; row < VorthelVSMatrixPanel::rowCount; ++row)
    {
        const auto& line = lines[row];
        // The set is sorted, so these are the row's lowest and highest slots; for the keyboard
        // they are 4 and 14, giving masks 0x0010 and then 0x4010.
        const int first = *line.slots.begin();
        const int last = *line.slots.rbegin();
        machine.posted.clear();

        tap(*page.node(row, first));
        tap(*page.node(row, last));
        // No answer is set here, so the second mask can hold both bits only if the page keeps the
        // first press itself.
        ASSERT_EQ(machine.posted.size(), 2u) << line.source;
        EXPECT_EQ(machine.posted[0].bytes, routing(line.routingController, 1u << first)) << line.source;
        EXPECT_EQ(machine.posted[1].bytes, routing(line.routingController, (1u << first) | (1u << last)))
            << line.source;
        EXPECT_EQ(machine.posted[1].timeStamp, time.now());
        EXPECT_EQ(lit(row), (std::set<int>{ first, last })) << "a pressed button lights at once";

        // Lifting the last selected button sends an empty mask, not nothing.
        tap(*page.node(row, first));
        tap(*page.node(row, last));
        ASSERT_EQ(machine.posted.size(), 4u) << line.source;
        EXPECT_EQ(machine.posted[2].bytes, routing(line.routingController, 1u << last)) << line.source;
        EXPECT_EQ(machine.posted[3].bytes, routing(line.routingController, 0)) << line.source;
    }
}

TEST_F(MatrixPage, SlotsZeroAndFourteenOfTheFirstRowSendMask4001)
{
    tap(*page.node(0, 0));
    tap(*page.node(0, 14));
    ASSERT_EQ(machine.posted.size(), 2u);
    EXPECT_EQ(machine.posted[1].bytes, routing(70, 0x4001));
}

TEST_F(MatrixPage, AnEchoedMaskLightsTheRowsButtonsOfItsBitsOnly)
{
    struct Case
    {
        int parameter;
        std::uint32_t mask;
        int row;
        std::set<int> lit;
    };
    const Case cases[] = {
        { 202, 0x0007, 2, {} }, // the keyboard row has no slots 0-2
        { 202, 0x0070, 2, { 4, 5, 6 } },
        { 202, 0xFFFFFFFF, 2, { 4, 5, 6, 14 } },
        { 198, 0x4001, 0, { 0, 14 } },
        { 201, 0x0080, 7, { 7 } },
        { 200, 0x0080, 6, {} }, // motion X has no slot 7
        { 198, 0, 0, {} },
    };
    for (const auto& c : cases)
    {
        // The mask 0xFFFFFFFF becomes -1 as an int with all its bits kept; bits without a button
        // in the row are passed over.
        page.setMatrixSelections(c.parameter, int(c.mask));
        EXPECT_EQ(lit(c.row), c.lit) << c.parameter << " mask " << c.mask;
    }

    // Numbers outside the eight lines change nothing.
    page.setMatrixSelections(198, 0x4001);
    // 197 and 206 lie just outside the range 198 to 205, and 70 is the first row's bare controller
    // without the 128 that a parameter number adds.
    for (int parameter : { 197, 206, 208, 70 })
        page.setMatrixSelections(parameter, 0);
    EXPECT_EQ(lit(0), (std::set<int>{ 0, 14 }));
}

TEST_F(MatrixPage, APressSendsTheRowAsShownSoTheEchoDecidesTheRestOfTheRow)
{
    // The engine holds slots 4 and 14 of the keyboard row; pressing slot 5 adds it to them.
    page.setMatrixSelections(202, 0x4010);
    // The answer runs inside the post itself, so the echo changes the row before the tap is over.
    // Controller 74 comes back as parameter 128 + 74 = 202.
    machine.answer = [this](const MidiMessage& m)
    {
        if (m.isExtendedController())
            page.setMatrixSelections(128 + m.getExtendedControllerData().controllerNumber,
                                     int(m.getExtendedControllerData().value));
    };
    tap(*page.node(2, 5));
    ASSERT_EQ(machine.posted.size(), 1u);
    EXPECT_EQ(machine.posted[0].bytes, routing(74, 0x4030));
    EXPECT_EQ(lit(2), (std::set<int>{ 4, 5, 14 }));
}

TEST_F(MatrixPage, AFactoryPresetClearsBothMotionRowsAndTheirRoutes)
{
    // 0x7FFF sets bits 0 to 14, so each row lights every slot it offers.
    for (int parameter = 198; parameter <= 205; ++parameter)
        page.setMatrixSelections(parameter, 0x7FFF);
    machine.posted.clear();

    page.turnOffAccelerometerNodes();

    ASSERT_EQ(machine.posted.size(), 2u);
    EXPECT_EQ(machine.posted[0].bytes, routing(72, 0));
    EXPECT_EQ(machine.posted[1].bytes, routing(73, 0));
    EXPECT_EQ(machine.posted[0].timeStamp, time.now());
    EXPECT_TRUE(lit(6).empty());
    EXPECT_TRUE(lit(7).empty());
    for (int row = 0; row < 6; ++row)
        EXPECT_EQ(lit(row), lines[row].slots) << "other lines keep their routes: " << lines[row].source;
}

TEST_F(MatrixPage, EchoesThatComeBeforeThePageIsBuiltShowWhenItIs)
{
    VorthelVSMatrixPanel later(parent, machine);
    later.setLabelAmounts(149, 0);
    later.setMatrixSelections(202, 0x0070);
    later.setLabelAmounts(149, 127);
    // The page must still be unbuilt here, or the test would only show that a built page takes
    // echoes.
    ASSERT_FALSE(later.isViewLoaded());

    later.view();
    EXPECT_EQ(later.amountLabel(2)->text(), "1.00");
    EXPECT_EQ(later.amountLabel(0)->text(), "0.00") << "nothing received reads as 0";
    for (int slot : { 4, 5, 6 })
        EXPECT_TRUE(later.node(2, slot)->isSelected()) << slot;
    EXPECT_FALSE(later.node(2, 14)->isSelected());
}

//==================================================================================================
// Amounts

TEST_F(MatrixPage, AmountLabelsShowPlainLinesFromZeroAndBipolarLinesAboutTheMiddle)
{
    struct Case
    {
        int parameter;
        int value;
        const char* shown;
    };
    // A plain line shows value / 127: 32 gives 0.252, shown as 0.25. The bipolar texts fit value *
    // 2 / 127 - 1: 63 gives -0.008, shown as -0.01, and 96 gives 0.512. The middle is the
    // exception: 64 would give 0.008 and read 0.01, but shows 0.00.
    const Case cases[] = {
        { 145, 0, "0.00" },  { 145, 64, "0.50" }, { 145, 127, "1.00" }, { 152, 32, "0.25" },
        { 149, 0, "-1.00" }, { 149, 64, "0.00" }, { 149, 127, "1.00" }, { 147, 63, "-0.01" },
        { 148, 65, "0.02" }, { 150, 96, "0.51" }, { 151, 64, "0.50" },  { 146, 1, "0.01" },
    };
    for (const auto& c : cases)
    {
        page.setLabelAmounts(c.parameter, c.value);
        int row = 0;
        // The search has no end check, so a parameter added to the cases must be one of the
        // table's amount parameters.
        while (lines[row].amountParameter != c.parameter)
            ++row;
        EXPECT_EQ(page.amountLabel(row)->text(), c.shown) << c.parameter << " at " << c.value;
        EXPECT_EQ(page.amount(c.parameter), c.value);
    }
}

TEST_F(MatrixPage, AmountDragsStepByTheirSpeedAndDirection)
{
    struct Case
    {
        float speed; // points per second, down positive
        int step;
    };
    // Speeds just past a threshold count as below it: the speed is cut to whole points per second.
    const Case cases[] = {
        { -20.0f, 0 }, { 28.0f, 0 },  { -30.6f, 0 }, { -35.0f, 1 },  { 50.0f, -1 },
        { 60.5f, -1 }, { -60.5f, 1 }, { 70.0f, -4 }, { -200.0f, 4 }, { 400.0f, -4 },
    };
    // Up raises the amount and down lowers it. A speed of 35 steps by 1 and 70 by 4; 30.6 is cut
    // to 30 and sends nothing, and 60.5 is cut to 60 and still steps by 1.
    for (const auto& c : cases)
    {
        page.setLabelAmounts(145, 64);
        machine.posted.clear();
        dragAmount(0, c.speed, 40);
        const auto values = amountsPosted(17);
        if (c.step == 0)
        {
            EXPECT_TRUE(values.empty()) << "a slow drag at " << c.speed << " sends nothing";
            continue;
        }
        ASSERT_FALSE(values.empty()) << c.speed;
        // Without an echo every update steps from the same stored value.
        for (int v : values)
            EXPECT_EQ(v, 64 + c.step) << c.speed;
    }
}

TEST_F(MatrixPage, AFastUpwardDragFollowingTheEchoClimbsByFourUpTo127)
{
    page.setLabelAmounts(150, 100);
    machine.answer = [this](const MidiMessage& m)
    { page.setLabelAmounts(128 + m.getControllerNumber(), m.getControllerValue()); };

    dragAmount(3, -300.0f, 12);

    const auto values = amountsPosted(22);
    // Twelve moves need not give twelve posts; nine are enough to see the climb from 100 pass 124
    // and stay at 127, where 128 would be the next step.
    ASSERT_GE(values.size(), 9u);
    const std::vector<int> climb(values.begin(), values.begin() + 9);
    EXPECT_EQ(climb, (std::vector<int>{ 104, 108, 112, 116, 120, 124, 127, 127, 127 }));
    EXPECT_EQ(page.amountLabel(3)->text(), "1.00");
    EXPECT_EQ(machine.posted.back().timeStamp, time.now());
}

TEST_F(MatrixPage, AFastDownwardDragStopsAtZero)
{
    page.setLabelAmounts(146, 6);
    machine.answer = [this](const MidiMessage& m)
    { page.setLabelAmounts(128 + m.getControllerNumber(), m.getControllerValue()); };
    dragAmount(1, 300.0f, 6);
    const auto values = amountsPosted(18);
    ASSERT_GE(values.size(), 3u);
    // 6 - 4 is 2; the next step would be -2 and is held at 0, and a further update still posts 0.
    EXPECT_EQ(values[0], 2);
    EXPECT_EQ(values[1], 0);
    EXPECT_EQ(values[2], 0);
}

TEST_F(MatrixPage, TappingAnAmountResetsItToTheLinesNeutralValue)
{
    for (int row = 0; row < VorthelVSMatrixPanel::rowCount; ++row)
    {
        page.setLabelAmounts(lines[row].amountParameter, 100);
        machine.posted.clear();
        tap(*page.amountLabel(row));
        EXPECT_EQ(amountsPosted(lines[row].amountController), (std::vector<int>{ lines[row].resetValue }))
            << lines[row].source;
    }
}

TEST_F(MatrixPage, ADragIsNoTapAndATapIsNoDrag)
{
    page.setLabelAmounts(149, 100);
    dragAmount(2, -300.0f, 8);
    // Without an echo the stored amount stays 100, so this drag's own steps go to 104; a 64 could
    // come only from the tap reset.
    for (const auto& posted : machine.posted)
        EXPECT_NE(posted.bytes, RecordingMachine::controller(2, 21, 64)) << "the drag reset the amount";

    machine.posted.clear();
    tap(*page.amountLabel(2));
    EXPECT_EQ(amountsPosted(21), (std::vector<int>{ 64 }));
}

} // namespace
} // namespace orvane
