#include "sequencer/EditPatternMachineController.h"

#include "engine/Transport.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace orvane
{
namespace
{

using platform::ui::Button;
using platform::ui::Control;

/** The step-pattern machine's panel on a window, as the host shows it. */
struct StepPatternMachine : ::testing::Test
{
    StepPatternMachine()
    {
        window.setWindowRoot(true);
        panel.audioProcessor()->setTransport(&transport);
        window.addSubview(panel.view());
        clock.advance(1.0);
    }
    ~StepPatternMachine() override { platform::ui::Animator::finishAll(); }

    void press(Button& button)
    {
        button.sendActions(Control::touchDown);
        button.sendActions(Control::touchUpInside);
        clock.advance(1.0);
    }
    /** A finger on the grid's cell of the track and column. */
    void tapStep(int track, int column)
    {
        auto& grid = panel.stepGrid();
        const float width = grid.bounds().getWidth() / 16.0f;
        const float height = grid.bounds().getHeight() / 16.0f;
        const juce::Point<float> inGrid{ width * (static_cast<float>(column) + 0.5f),
                                         height * (15.5f - static_cast<float>(track)) };
        platform::ui::TouchScript().tap(grid.convertPointTo(inGrid, &window)).play(dispatcher, clock);
    }
    std::vector<int> noteTimes()
    {
        std::vector<int> times;
        auto& model = panel.pattern();
        for (const auto& e : model.getPatternEvents(model.getCurrentPatternId()))
            if (e->message.isNoteOn())
                times.push_back(static_cast<int>(e->message.getTimeStamp()));
        return times;
    }
    int loopTriggers(int sequence)
    {
        int count = 0;
        for (const auto& e : panel.audioProcessor()->getSequence(sequence).notes)
            count += e->message.isNoteOn() ? 1 : 0;
        return count;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    platform::ui::TouchDispatcher dispatcher{ window };
    Transport transport;
    EditPatternMachineController panel{ 512 };
};

TEST_F(StepPatternMachine, StepsTappedOnTheGridAreThePatternsNotes)
{
    tapStep(0, 3);
    EXPECT_TRUE(panel.stepIsOn(0, 3));
    EXPECT_EQ(noteTimes(), std::vector<int>{ 720 });
    tapStep(0, 3);
    EXPECT_FALSE(panel.stepIsOn(0, 3));
    EXPECT_TRUE(noteTimes().empty());
}

TEST_F(StepPatternMachine, ThePatternButtonOpensTheMenuWhoseChoicesActOnTheMachinesPattern)
{
    // Fresh, every loop strikes pattern 0 once a bar.
    EXPECT_EQ(loopTriggers(5), InstrumentPattern::triggersPerLoop);
    tapStep(2, 0);

    press(panel.patternButton());
    auto* menu = panel.patternMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(panel.patternMenuPopover()->isVisible());
    EXPECT_TRUE(menu->patternInterval1_8().isSelected()) << "the menu shows the machine's interval";

    press(menu->shiftRightButton());
    EXPECT_TRUE(panel.stepIsOn(2, 1));
    EXPECT_FALSE(panel.stepIsOn(2, 0));
    press(menu->shiftLeftButton());
    press(menu->shiftLeftButton());
    EXPECT_TRUE(panel.stepIsOn(2, 15)) << "shifting wraps round the bar";
    EXPECT_TRUE(panel.patternMenuPopover()->isVisible()) << "shifting keeps the menu open";

    // Half-bar patterns: the loops' triggers are refitted to twice as many.
    press(menu->patternInterval1_16());
    EXPECT_EQ(panel.pattern().getInterval(), 2);
    EXPECT_EQ(loopTriggers(5), 2 * InstrumentPattern::triggersPerLoop);

    press(menu->clearButton());
    EXPECT_TRUE(noteTimes().empty());
    EXPECT_FALSE(panel.patternMenuPopover()->isVisible()) << "clearing closes the menu";

    press(panel.patternButton());
    ASSERT_NE(panel.patternMenu(), nullptr);
    EXPECT_TRUE(panel.patternMenu()->patternInterval1_16().isSelected())
        << "opened again, it shows half bars";
}

} // namespace
} // namespace orvane
