/*
 * Drives loop cells through labels, selection, pulsing, dragging and renaming, and checks what
 * they show and what they tell their delegate. The fixture puts two cells side by side in one
 * window, logs delegate calls as text and touch-downs as cell numbers, and supplies a clock the
 * tests advance by hand. Touches go through a dispatcher on that window, while names go either
 * through the cell's setter or through the text field's editor. The last test builds a different
 * cell without the fixture.
 */
#include "sequencer/LoopCell.h"

#include "platform/Clock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "sequencer/LoopCellPictures.h"
#include "sequencer/NewCell.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using Rect = juce::Rectangle<float>;

/** Keeps what the cells tell. */
struct CellListener final : LoopCellDelegate
{
    void cellMoved(LoopCell& cell) override { told.push_back("moved " + std::to_string(cell.gridIndex())); }
    void cellRelease(LoopCell& cell) override
    {
        told.push_back("release " + std::to_string(cell.gridIndex()));
    }
    void didChangeCellLabel(LoopCell& cell, const juce::String& from, const juce::String& to) override
    {
        told.push_back("label " + std::to_string(cell.gridIndex()) + " " + from.toStdString() + ">" +
                       to.toStdString());
    }
    std::vector<std::string> told;
};

// Members are built in the order declared: the GUI initialiser comes before every view, and the
// toolkit clock before the two scoped objects that take it or its time.
class LoopCellView : public ::testing::Test
{
protected:
    LoopCellView()
    {
        registerLoopCellPictures(platform::ui::ImageLibrary::shared());
        window.setWindowRoot(true);
        for (int i = 0; i < 2; ++i)
        {
            // Index 0 goes to the left cell and 1 to the right one. The touch-down handler
            // captures the index by value because it runs long after the loop variable is gone.
            auto& cell = *cells[static_cast<size_t>(i)];
            cell.setGridIndex(i);
            cell.setDelegate(&listener);
            window.addSubview(cell);
            touchDowns.push_back(cell.addTarget(
                [this, i](platform::ui::Control&, platform::ui::Control::Event) { downs.push_back(i); },
                platform::ui::Control::touchDown));
        }
    }
    // This body runs before the members are destroyed, so the remaining animations are finished
    // while the cells and the clock still exist.
    ~LoopCellView() override { platform::ui::Animator::finishAll(); }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock{ 1000.0 };
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    platform::ui::View window{ Rect(0, 0, 1024, 768) };
    // Filled by a lambda because an initialiser list can only copy its elements and a unique_ptr
    // can only be moved. The cells meet at x = 123, so x = 60 touches the first and x = 180 the
    // second.
    std::vector<std::unique_ptr<LoopCell>> cells = []
    {
        std::vector<std::unique_ptr<LoopCell>> made;
        made.push_back(std::make_unique<LoopCell>(Rect(0, 0, 123, 80)));
        made.push_back(std::make_unique<LoopCell>(Rect(123, 0, 123, 80)));
        return made;
    }();
    CellListener listener;
    std::vector<platform::ui::Control::TargetAttachment> touchDowns;
    std::vector<int> downs;
};

//==============================================================================
// Labels

TEST_F(LoopCellView, ThePositionLabelIsTheRowLetterAndTheColumnAndTheLengthIsInBars)
{
    struct Case
    {
        int index;
        const char* position;
    };
    // Rows hold eight cells: 13 is 1 * 8 + 5, hence row B and column 5, and 55 is 6 * 8 + 7, hence
    // G.7. Indexes 7 and 8 check both sides of a row change.
    const Case cases[] = { { 0, "A.0" }, { 7, "A.7" }, { 8, "B.0" }, { 13, "B.5" }, { 55, "G.7" } };
    auto& cell = *cells.front();
    for (const auto& c : cases)
    {
        cell.setGridIndex(c.index);
        EXPECT_EQ(cell.positionLabel().text(), c.position) << c.index;
    }
    EXPECT_EQ(cell.length(), 2) << "a new cell is two bars long";
    EXPECT_EQ(cell.lengthLabel().text(), "2 BARS");
    cell.setLength(17);
    EXPECT_EQ(cell.lengthLabel().text(), "17 BARS");
}

//==============================================================================
// States

TEST_F(LoopCellView, SelectionTurnsTheTextWhiteAndTheIndicatorBright)
{
    auto& cell = *cells.front();
    EXPECT_EQ(cell.positionLabel().textColour(), LoopCell::unselectedTextColour);
    EXPECT_EQ(cell.playImage(), nullptr) << "the indicator is made on first use";

    // Playing creates the indicator, and its picture is kept from before the selection for the
    // comparison below. Stopping later hides the indicator but does not remove it.
    cell.setPlaying(true);
    ASSERT_NE(cell.playImage(), nullptr);
    const auto dark = cell.playImage()->image();
    cell.setSelected(true);
    EXPECT_TRUE(cell.isSelected());
    for (auto colour : { cell.positionLabel().textColour(), cell.lengthLabel().textColour(),
                         cell.nameField().textColour() })
        EXPECT_EQ(colour, juce::Colours::white);
    EXPECT_FALSE(cell.playImage()->image() == dark) << "the selected block shows the bright indicator";

    cell.setPlaying(false);
    EXPECT_TRUE(cell.playImage()->isHidden());
}

TEST_F(LoopCellView, AQueuedCellFlashesOnEveryClockAndShowsTheSteadyIndicatorOnlyOnceItPlays)
{
    auto& cell = *cells.front();
    // A pulse on a cell that is not queued must not even create the indicator, so the pointer is
    // still null afterwards.
    cell.pulse();
    EXPECT_EQ(cell.playImage(), nullptr) << "a cell that waits for nothing does not flash";

    cell.setQueued(true);
    for (int tick = 0; tick < 3; ++tick)
    {
        SCOPED_TRACE(tick);
        cell.pulse();
        ASSERT_NE(cell.playImage(), nullptr);
        EXPECT_FALSE(cell.playImage()->isHidden());
        EXPECT_FLOAT_EQ(cell.playImage()->presentation().alpha, 1.0f) << "each clock lights it again";
        // Moves exactly one fade length, so the light has just reached zero when the next round
        // pulses. The following full alpha therefore comes from the new pulse and not from the old
        // one.
        clock.advance(LoopCell::pulseFadeDuration);
        EXPECT_FLOAT_EQ(cell.playImage()->presentation().alpha, 0.0f) << "and it fades out";
        EXPECT_FALSE(cell.playing());
    }

    // The last pulse has already faded to zero here, so the full alpha checked below has to come
    // from the change to playing. The extra second gives any leftover fade time to show.
    cell.setPlaying(true);
    cell.setQueued(false);
    clock.advance(1.0);
    EXPECT_FALSE(cell.playImage()->isHidden());
    EXPECT_FLOAT_EQ(cell.playImage()->presentation().alpha, 1.0f) << "the playing loop's indicator stays";
}

//==============================================================================
// Dragging

TEST_F(LoopCellView, ADraggedCellFollowsTheFingerAndTellsEachStepAndTheRelease)
{
    TouchDispatcher dispatcher{ window };
    // The finger travels 40 right and 20 down in two steps, so a cell that began at the origin
    // ends at (40, 20). Each step gives one "moved" and lifting the finger gives one "release".
    TouchScript()
        .down(0, { 60, 40 })
        .move(0, { 80, 50 })
        .move(0, { 100, 60 })
        .up(0, { 100, 60 })
        .play(dispatcher, clock);

    EXPECT_EQ(downs, std::vector<int>{ 0 });
    EXPECT_EQ(listener.told, (std::vector<std::string>{ "moved 0", "moved 0", "release 0" }));
    EXPECT_EQ(cells[0]->frame().getPosition(), juce::Point<float>(40, 20));
    EXPECT_EQ(LoopCell::grabbedCell(), nullptr);

    // The cell lets go of the touch: the next one is tracked again.
    TouchScript().tap({ 60, 60 }).play(dispatcher, clock);
    // The dragged cell now covers x from 40 to 163 and y from 20 to 100, so the tap at (60, 60)
    // lands on it again and adds a second 0.
    EXPECT_EQ(downs, (std::vector<int>{ 0, 0 }));
}

TEST_F(LoopCellView, ASecondFingerOnAnotherCellWhileOneIsDraggedDoesNothing)
{
    TouchDispatcher dispatcher{ window };
    // The second finger goes down, moves and lifts entirely within the first finger's drag. Cell 1
    // must report no touch-down and stay at x = 123, while cell 0 still gets its own move and
    // release.
    TouchScript()
        .down(0, { 60, 40 })
        .down(1, { 180, 40 })
        .move(1, { 220, 60 })
        .move(0, { 70, 40 })
        .up(1, { 220, 60 })
        .up(0, { 70, 40 })
        .play(dispatcher, clock);

    EXPECT_EQ(downs, std::vector<int>{ 0 });
    EXPECT_EQ(cells[1]->frame().getPosition(), juce::Point<float>(123, 0));
    EXPECT_EQ(listener.told, (std::vector<std::string>{ "moved 0", "release 0" }));
}

TEST_F(LoopCellView, ACancelledDragLeavesTheCellWhereItWasDraggedWithoutTellingTheDelegate)
{
    TouchDispatcher dispatcher{ window };
    // Cancelling neither moves the cell back nor counts as a release: it stays 30 to the right,
    // and only the earlier move is in the log.
    TouchScript().down(0, { 60, 40 }).move(0, { 90, 40 }).cancel(0).play(dispatcher, clock);

    EXPECT_EQ(listener.told, std::vector<std::string>{ "moved 0" });
    EXPECT_EQ(cells[0]->frame().getPosition(), juce::Point<float>(30, 0));
    EXPECT_EQ(LoopCell::grabbedCell(), nullptr);
}

//==============================================================================
// Name

TEST_F(LoopCellView, AnEditedNameReachesTheDelegateWithTheOldOne)
{
    auto& cell = *cells[1];
    cell.setName("Verse");
    auto& field = cell.nameField();
    // Interaction has to be switched on first, since the field otherwise refuses to become first
    // responder. Ending the edit switches it off again, as the last check shows.
    field.setUserInteractionEnabled(true);
    ASSERT_TRUE(field.becomeFirstResponder());
    field.setText("Chorus");
    EXPECT_FALSE(cell.shouldReturn(field)) << "return does not end editing by itself";
    EXPECT_FALSE(cell.edit());
    // Giving up first responder is what ends the edit; the one label report carries the name from
    // before editing and the new text.
    ASSERT_TRUE(field.resignFirstResponder());

    EXPECT_EQ(listener.told, std::vector<std::string>{ "label 1 Verse>Chorus" });
    EXPECT_FALSE(field.isUserInteractionEnabled());
}

TEST_F(LoopCellView, TheNameFieldTakesNoKeysUntilARenameOpensIt)
{
    auto& cell = *cells[0];
    cell.setName("Morning Chorus");
    auto& field = cell.nameField();
    // What a mouse click on the name comes to: the field's editor is handed the keyboard.
    EXPECT_FALSE(field.becomeFirstResponder()) << "no rename runs, so the field does not begin editing";
    EXPECT_FALSE(field.isEditing());
    // Typing goes straight to the editor, past the field's refusal above, to show that the name
    // stays unchanged and no label report is sent even then.
    auto& keys = field.editor();
    keys.moveCaretToEnd(false);
    keys.insertTextAtCaret("zz");
    keys.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(cell.name(), "Morning Chorus");
    EXPECT_TRUE(listener.told.empty());
}

TEST_F(LoopCellView, ARenameInTheFieldKeepsToTheLimit)
{
    auto& cell = *cells[0];
    cell.setName("Morning Chorus");
    auto& field = cell.nameField();
    field.setUserInteractionEnabled(true);
    ASSERT_TRUE(field.becomeFirstResponder());
    auto& keys = field.editor();
    keys.moveCaretToEnd(false);
    keys.insertTextAtCaret("z");
    EXPECT_EQ(field.text(), "Morning Chorus") << "a fifteenth character is refused";
    keys.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
    EXPECT_EQ(field.text(), "Morning Choru") << "deleting is always allowed";
    // The text has 13 characters here and the limit is 14, so "zz" would make 15 and neither
    // letter is taken. Of the two single letters that follow, the first fits and the second is
    // refused.
    keys.insertTextAtCaret("zz");
    EXPECT_EQ(field.text(), "Morning Choru") << "a change that would grow past the limit is refused whole";
    keys.insertTextAtCaret("z");
    keys.insertTextAtCaret("z");
    EXPECT_EQ(field.text(), "Morning Choruz");
    ASSERT_TRUE(field.resignFirstResponder());
    EXPECT_EQ(listener.told, std::vector<std::string>{ "label 0 Morning Chorus>Morning Choruz" });
}

TEST_F(LoopCellView, ANameSetInCodeIsCutToTheLimitNeverInsideACharacter)
{
    const juce::String clef = juce::String::charToString(static_cast<juce::juce_wchar>(0x1D11E));
    struct Case
    {
        juce::String given;
        juce::String shown;
    };
    // The limit counts UTF-16 units, of which the clef needs two. After 13 letters it would end at
    // 15 and is dropped whole; after 12 it ends at exactly 14 and stays, and only the "x" is cut.
    const Case cases[] = {
        { "", "" },
        { "Morning Chorus", "Morning Chorus" },
        { "Morning Chorusz", "Morning Chorus" },
        { "A long name from a file", "A long name fr" },
        { "Thirteen char" + clef, "Thirteen char" },
        { "Twelve chars" + clef + "x", "Twelve chars" + clef },
    };
    auto& cell = *cells[0];
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.given);
        cell.setName(c.given);
        EXPECT_EQ(cell.name(), c.shown);
    }
}

TEST(NewCellView, ThePictureStaysInTheMiddleWhereverTheCellGoes)
{
    juce::ScopedJuceInitialiser_GUI gui;
    registerLoopCellPictures(platform::ui::ImageLibrary::shared());
    NewCell cell{ Rect(0, 0, 123, 80) };
    // Only the origin changes, not the size, so the picture's centre is compared with the cell's
    // own bounds and not with its frame in the parent.
    cell.setFrame({ 246, 80, 123, 80 });
    EXPECT_EQ(cell.imageView().center(), cell.bounds().getCentre());
    EXPECT_EQ(cell.backgroundColour(), juce::Colours::transparentBlack);
}

} // namespace
} // namespace orvane
