/*
 * Opens the pattern menu in a popover, presses its buttons and checks what reaches the pattern
 * model and the machine's loops. The menu speaks to a delegate, here an editing object wrapped
 * round a four-pattern model, so a press runs from the button through the delegate to the model.
 * One test uses a delegate with nothing but the protocol's defaults, to show what the menu does
 * without a model behind it.
 */
#include "sequencer/EditPatternMenuController.h"
#include "sequencer/EditPatternProtocol.h"
#include "sequencer/InstrumentPattern.h"
#include "sequencer/InstrumentPatternEditing.h"

#include "engine/Transport.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ToolkitClock.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::Button;
using platform::ui::Control;

constexpr int menuNoteStart = 60;

struct PatternMachine final : MachineAudioProcessor
{
    // Drops what the model sends to the engine; these tests read the loops and the pattern events
    // instead.
    void postMessageToEngine(const MidiMessage&) override {}
};

/** Answers nothing: the protocol's defaults. */
struct SilentDelegate final : EditPatternProtocol
{
};

/** A four-pattern model on a machine, edited through the menu in a popover over a window. */
struct EditPatternMenu : ::testing::Test
{
    EditPatternMenu()
    {
        machine.setTransport(&transport);
        window.setWindowRoot(true);
    }
    ~EditPatternMenu() override { platform::ui::Animator::finishAll(); }

    // Each call makes a new menu over the same window and lets a second of toolkit time pass, so
    // the popover has settled when the caller gets the pair.
    EditPatternMenuController::InPopover open(EditPatternProtocol& delegate)
    {
        auto made = EditPatternMenuController::editPatternControllerInPopoverForDelegate(delegate);
        made.popover->presentFromRect({ 500, 10, 40, 40 }, window, platform::ui::ArrowDirection::up, false);
        clock.advance(1.0);
        return made;
    }
    void press(Button& button)
    {
        button.sendActions(Control::touchDown);
        button.sendActions(Control::touchUpInside);
        clock.advance(1.0);
    }
    std::vector<int> noteTimes(int pattern)
    {
        std::vector<int> times;
        for (const auto& e : model.getPatternEvents(pattern))
            if (e->message.isNoteOn())
                times.push_back(static_cast<int>(e->message.getTimeStamp()));
        return times;
    }
    int loopTriggerCount(int sequence)
    {
        int count = 0;
        for (const auto& e : machine.getSequence(sequence).notes)
            count += e->message.isNoteOn() ? 1 : 0;
        return count;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    PatternMachine machine;
    Transport transport;
    // Holds pointers to the machine and the transport, so it is declared after them and destroyed
    // before them.
    InstrumentPattern model{ 4, &machine, &transport, menuNoteStart };
    InstrumentPatternEditing editing{ model };
};

TEST_F(EditPatternMenu, TheSegmentsShowAndSetTheModelsIntervalAndTheLoopsAreRefitted)
{
    model.reset();
    auto made = open(editing);
    auto& menu = *made.controller;
    EXPECT_FALSE(menu.patternInterval1_16().isSelected());
    EXPECT_TRUE(menu.patternInterval1_8().isSelected());
    EXPECT_EQ(loopTriggerCount(7), InstrumentPattern::triggersPerLoop);

    press(menu.patternInterval1_16());
    EXPECT_EQ(model.getInterval(), 2);
    EXPECT_TRUE(menu.patternInterval1_16().isSelected());
    EXPECT_FALSE(menu.patternInterval1_8().isSelected());
    // Each bar-long trigger is now two half-bar ones.
    EXPECT_EQ(loopTriggerCount(7), 2 * InstrumentPattern::triggersPerLoop);
    EXPECT_TRUE(made.popover->isVisible()) << "choosing the interval keeps the menu open";

    // Going back keeps the triggers that start on bar lines and drops those at half bars, so the
    // doubled count falls to where it began instead of staying doubled.
    press(menu.patternInterval1_8());
    EXPECT_EQ(model.getInterval(), 1);
    EXPECT_EQ(loopTriggerCount(7), InstrumentPattern::triggersPerLoop);
}

TEST_F(EditPatternMenu, SlidingOffASegmentRestoresTheModelsInterval)
{
    auto made = open(editing);
    auto& menu = *made.controller;
    // Touching down already selects the segment, but the model is not told until the finger lifts
    // inside. Sliding off therefore has to read the interval back from the model, which is still
    // 1.
    menu.patternInterval1_16().sendActions(Control::touchDown);
    EXPECT_TRUE(menu.patternInterval1_16().isSelected());
    menu.patternInterval1_16().sendActions(Control::touchDragExit);
    EXPECT_TRUE(menu.patternInterval1_8().isSelected());
    EXPECT_FALSE(menu.patternInterval1_16().isSelected());
    EXPECT_EQ(model.getInterval(), 1);
}

TEST_F(EditPatternMenu, ShiftingMovesTheCurrentPatternByAColumnAndKeepsTheMenuOpen)
{
    model.setState(true, 0, 0, 0);
    model.setState(true, 1, 15, 0);
    auto made = open(editing);
    press(made.controller->shiftRightButton());
    // The step at tick 0 moves to 240, and the one at 3600 reaches 3840, the bar's end, and wraps
    // to 0. Two shifts left then take 480 from each: 0 becomes 3360 and 240 becomes 3600.
    EXPECT_EQ(noteTimes(0), (std::vector<int>{ 0, 240 }));
    press(made.controller->shiftLeftButton());
    press(made.controller->shiftLeftButton());
    EXPECT_EQ(noteTimes(0), (std::vector<int>{ 3360, 3600 }));
    EXPECT_TRUE(made.popover->isVisible());
}

TEST_F(EditPatternMenu, CutAndPasteMoveAPatternToAnotherAndEachCloses)
{
    model.setState(true, 2, 4, 0);
    model.setState(true, 3, 9, 0);
    const auto before = noteTimes(0);
    {
        auto made = open(editing);
        press(made.controller->cutButton());
        EXPECT_FALSE(made.popover->isVisible());
    }
    EXPECT_TRUE(noteTimes(0).empty());
    // The paste goes to another pattern through a second menu, so what was cut has to outlast the
    // menu that cut it.
    model.setCurrentPattern(2);
    {
        auto made = open(editing);
        press(made.controller->pasteButton());
        EXPECT_FALSE(made.popover->isVisible());
    }
    EXPECT_EQ(noteTimes(2), before);
    {
        auto made = open(editing);
        press(made.controller->clearButton());
    }
    EXPECT_TRUE(noteTimes(2).empty());
}

TEST_F(EditPatternMenu, ADelegateThatAnswersNothingLeavesTheSegmentsAndTheButtonsStillClose)
{
    SilentDelegate silent;
    using Pick = std::function<Button&(EditPatternMenuController&)>;
    // The return type is spelled out because a lambda would otherwise deduce a Button by value,
    // not a reference to the menu's own.
    const Pick closers[] = {
        [](EditPatternMenuController& m) -> Button& { return m.cutButton(); },
        [](EditPatternMenuController& m) -> Button& { return m.copyButton(); },
        [](EditPatternMenuController& m) -> Button& { return m.pasteButton(); },
        [](EditPatternMenuController& m) -> Button& { return m.clearButton(); },
    };
    for (const auto& pick : closers)
    {
        // A press closes the popover, so each button gets a menu of its own.
        auto made = open(silent);
        EXPECT_FALSE(made.controller->patternInterval1_16().isSelected());
        EXPECT_FALSE(made.controller->patternInterval1_8().isSelected());
        press(pick(*made.controller));
        EXPECT_FALSE(made.popover->isVisible());
    }
}

} // namespace
} // namespace orvane
