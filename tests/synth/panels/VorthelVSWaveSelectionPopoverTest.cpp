/*
 * Drives a searchable list of 96 waves in a popover with scripted touches and key presses, and
 * reads back the messages that reach a recording machine. Data runs in a circle: a tap or a step
 * only posts a controller message, and the mark moves when selectWave is called with the echoed
 * value. Three numberings meet here: the MIDI value, the wave index and the row, which equals the
 * wave index only while no filter is on. The last tests check the geometry of the popover's frame
 * and arrow.
 */
#include "synth/panels/VorthelVSWaveSelectionPopover.h"

#include "FakePanelServices.h"
#include "RecordingMachine.h"

#include "synth/panels/VorthelVSWaveSelectionBackgroundView.h"
#include "synth/panels/VorthelVSWaveformSelectorCell.h"
#include "synth/panels/WaveTable.h"

#include "platform/Clock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::ArrowDirection;
using platform::ui::IndexPath;
using platform::ui::ManualToolkitClock;
using platform::ui::Popover;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;
using Cell = VorthelVSWaveformSelectorCell;
using Rect = juce::Rectangle<float>;

/** A picker in its popover, opened from a wave button of a 1024 x 768 window. */
struct WavePicker : ::testing::Test
{
    // Declared first so that JUCE is running before any view is built and is shut down after the
    // last one has gone.
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock toolkitClock{ 500.0 };
    ScopedToolkitClock scopedToolkitClock{ toolkitClock };
    // Separate from the toolkit clock: this one supplies the time stamps of posted messages, while
    // the other paces touches and fades.
    platform::ManualClock clock{ 800000123.5 };
    platform::ScopedClock scopedClock{ clock };

    View window{ Rect(0, 0, 1024, 768) };
    // Its centre lies at 364 + 20 = 384, halfway down the 768 high window.
    View waveButton{ Rect(150, 364, 60, 40) };
    TouchDispatcher dispatcher{ window };
    RecordingMachine machine;
    FakePanelServices services;
    VorthelVSWaveSelectionPopover picker{ services, machine };
    // Declared after the picker, so it is destroyed before the picker whose content it shows.
    std::unique_ptr<Popover> popover;

    WavePicker()
    {
        window.setWindowRoot(true);
        window.addSubview(waveButton);
    }

    // Makes the popover only if the test has not done so already, then presents that same one on
    // later calls. The rectangle is in the button's own coordinates, hence bounds and not frame.
    void open()
    {
        if (popover == nullptr)
            popover = picker.makePopover();
        popover->presentFromRect(waveButton.bounds(), waveButton, ArrowDirection::left, false);
    }

    // Needs the picker's view to be loaded, so tests call open() first.
    platform::ui::TableView& table() { return *picker.oscTable(); }

    // Taps a row of the list as currently shown, which under a filter is the position among the
    // matches. The row is scrolled into view before its centre is converted to window coordinates,
    // since scrolling moves that point.
    void tapRow(int row)
    {
        auto& t = table();
        t.scrollToRow({ 0, row }, platform::ui::TableView::ScrollPosition::middle, false);
        const auto at = t.convertPointTo(t.rectForRow({ 0, row }).getCentre(), nullptr);
        TouchScript().wait(0.5).tap(at).play(dispatcher, toolkitClock);
    }

    /** Types into the search field as the keyboard does; a backspace for each '\b'. */
    void type(const juce::String& characters)
    {
        auto& editor = picker.searchBar()->editor();
        for (auto c : characters)
        {
            // Backspace goes in as a key code, while other characters also carry their text.
            if (c == '\b')
                editor.keyPressed(juce::KeyPress(juce::KeyPress::backspaceKey));
            else
                editor.keyPressed(juce::KeyPress(static_cast<int>(c), 0, c));
        }
    }

    // Sends one backspace for each character present, so "saw" takes three. The length is read
    // before the first one is typed.
    void clearSearch() { type(juce::String::repeatedString("\b", picker.searchBar()->text().length())); }

    // The cast relies on the table holding no other type of cell. The row must be on screen if the
    // caller means to use the result.
    Cell* cellForRow(int row) { return static_cast<Cell*>(table().cellForRowAtIndexPath({ 0, row })); }

    // Looks at visible cells only, so a marked row that is scrolled out of sight is not reported.
    // The result holds wave indices, not rows.
    std::vector<int> markedWaves()
    {
        std::vector<int> marked;
        for (auto* cell : table().visibleCells())
            if (static_cast<Cell*>(cell)->isCurrent())
                marked.push_back(static_cast<Cell*>(cell)->waveIndex());
        return marked;
    }

    // Turns each row into its wave index. Without a filter row 3 is wave 3; with "saw" typed, row
    // 1 is wave 83. A filter without matches gives no rows, so the empty list is never indexed.
    std::vector<int> shownWaves()
    {
        std::vector<int> waves;
        for (int row = 0; row < table().numberOfRows(0); ++row)
            waves.push_back(picker.filteredList().empty() && !picker.usesFilteredData()
                                ? row
                                : picker.filteredList()[std::size_t(row)]);
        return waves;
    }

    std::vector<std::uint8_t> sentLast() const
    {
        return machine.posted.empty() ? std::vector<std::uint8_t>{} : machine.posted.back().bytes;
    }
};

// Rows ------------------------------------------------------------------------------------------------------

TEST_F(WavePicker, TheEchoedWaveIsMarkedScrolledIntoViewAndReadsItsNumberAndName)
{
    struct Case
    {
        int value, row;
        const char* text;
    };
    // The value, the row and the number in the label all differ: value 61 marks row 45, whose
    // label reads 45 + 32 = 77. The cases jump between the ends and the middle, so each one also
    // shows that the former mark is cleared.
    open();
    for (const auto& c : { Case{ 0, 0, "32 cosine" }, Case{ 127, 95, "127 noise" }, Case{ 61, 45, "77 harm" },
                           Case{ 2, 1, "33 sawtooth" } })
    {
        SCOPED_TRACE(c.text);
        picker.selectWave(c.value);
        EXPECT_EQ(picker.currentWave(), c.row);
        auto* cell = cellForRow(c.row);
        ASSERT_NE(cell, nullptr) << "the current row is on screen";
        EXPECT_EQ(cell->oscNameLabel().text(), c.text);
        EXPECT_EQ(cell->waveIndex(), c.row);
        EXPECT_TRUE(cell->isSelected());
        ASSERT_NE(cell->backgroundView(), nullptr);
        EXPECT_EQ(cell->oscNameLabel().currentTextColour(), juce::Colours::black);
        EXPECT_EQ(markedWaves(), std::vector<int>{ c.row });
        EXPECT_EQ(table().indexPathForSelectedRow(), (IndexPath{ 0, c.row }));
        for (auto* other : table().visibleCells())
            if (other != cell)
            {
                EXPECT_FALSE(other->isSelected());
                EXPECT_EQ(other->backgroundView(), nullptr);
                EXPECT_EQ(static_cast<Cell*>(other)->oscNameLabel().currentTextColour(),
                          juce::Colours::white);
            }
    }
    // A row away from the ends sits in the middle of the list.
    picker.selectWave(61);
    // The loop ended on row 1, so the list had to scroll to get here. Subtracting the content
    // offset turns the row's centre into a height within the visible area.
    const auto rect = table().rectForRow({ 0, 45 });
    EXPECT_NEAR(rect.getCentreY() - table().contentOffset().y, table().bounds().getHeight() / 2.0f, 0.5f);
}

TEST_F(WavePicker, AWaveAndAnOscillatorGivenBeforeTheViewLoadsHoldWhenItOpens)
{
    // Both calls come before there is a list to mark, so the picker has to remember them and apply
    // them on loading. Value 126 is wave 94, the last but one.
    picker.selectOscillator(11);
    picker.selectWave(126);
    ASSERT_FALSE(picker.isViewLoaded());
    open();

    EXPECT_EQ(picker.currentOscSignal(), 11);
    EXPECT_EQ(picker.currentWave(), 94);
    EXPECT_EQ(picker.currentWaveName(), "blank");
    EXPECT_EQ(markedWaves(), std::vector<int>{ 94 });
}

// The panel makes all four pickers' popovers as it loads, but lays a list out only when it first opens.
TEST_F(WavePicker, ThePopoverIsMadeWithoutTheListWhichIsLaidOutWhenItFirstOpens)
{
    // Made directly instead of through open(), which would also present it; the later open() then
    // reuses this popover.
    popover = picker.makePopover();
    picker.selectWave(61);
    EXPECT_FALSE(picker.isViewLoaded());
    EXPECT_EQ(popover->popoverContentSize(),
              (platform::ui::ContentSize{ VorthelVSWaveSelectionPopover::contentWidth,
                                          VorthelVSWaveSelectionPopover::contentHeight }));

    open();
    ASSERT_TRUE(picker.isViewLoaded());
    EXPECT_EQ(table().numberOfRows(0), 96);
    EXPECT_EQ(markedWaves(), std::vector<int>{ 45 });
    EXPECT_EQ(popover->contentFrame().getWidth(), VorthelVSWaveSelectionPopover::contentWidth);
    EXPECT_EQ(popover->contentFrame().getHeight(), VorthelVSWaveSelectionPopover::contentHeight);
}

// Choosing ------------------------------------------------------------------------------------------------

TEST_F(WavePicker, TappingARowSendsItsWaveOnTheOscillatorsControllerAndCloses)
{
    for (const int oscillator : { 5, 8, 11, 14 })
    {
        SCOPED_TRACE(oscillator);
        // The popover and the machine are shared by all four passes, so old messages must go for
        // the count of one to hold.
        machine.posted.clear();
        picker.selectOscillator(oscillator);
        picker.selectWave(0);
        open();
        clock.advance(1.25);
        tapRow(3);

        ASSERT_EQ(machine.posted.size(), 1u);
        EXPECT_EQ(machine.posted[0].bytes,
                  RecordingMachine::controller(1, oscillator, WaveTable::midiFromOsc(3)));
        EXPECT_EQ(machine.posted[0].timeStamp, clock.now());
        EXPECT_FALSE(popover->isVisible());
        // The popover stops counting as visible at once, but its overlay remains until the fade
        // has run, so time must pass before it is looked for.
        toolkitClock.advance(Popover::fadeDuration + 0.05);
        EXPECT_EQ(popover->overlayView(), nullptr) << "gone once faded";

        // The mark waits for the engine.
        EXPECT_EQ(picker.currentWave(), 0);
        EXPECT_EQ(markedWaves(), std::vector<int>{ 0 });
    }
}

TEST_F(WavePicker, SearchingIgnoresCaseKeepsWaveOrderAndAnEmptyTextShowsAll)
{
    open();
    const std::vector<int> saws{ 1, 83, 87, 88 };
    for (const auto* text : { "saw", "SAW", "sAw" })
    {
        SCOPED_TRACE(text);
        type(text);
        EXPECT_TRUE(picker.usesFilteredData());
        EXPECT_EQ(shownWaves(), saws);
        // Row 1 now holds wave 83, labelled 83 + 32 = 115, where the full list has wave 1.
        ASSERT_NE(cellForRow(1), nullptr);
        EXPECT_EQ(cellForRow(1)->oscNameLabel().text(), "115 sawtooth 3rd 5th");
        clearSearch();
        EXPECT_FALSE(picker.usesFilteredData());
        EXPECT_EQ(table().numberOfRows(0), 96);
    }
    type("oct+");
    EXPECT_EQ(shownWaves(), std::vector<int>{ 90 });
    // Added to the text already there, so the search is now for "oct+z".
    type("z");
    EXPECT_EQ(table().numberOfRows(0), 0) << "nothing matches";
}

TEST_F(WavePicker, WithAFilterTappingTheSecondRowSendsTheSecondMatch)
{
    open();
    auto& field = *picker.searchBar();
    // The field is tapped first so that it is really being edited, which gives the later check
    // that closing ends the typing something to prove.
    TouchScript()
        .tap(field.convertPointTo(field.bounds().getCentre(), nullptr))
        .play(dispatcher, toolkitClock);
    ASSERT_TRUE(field.isEditing());
    type("saw");
    tapRow(1);
    // No oscillator was selected, so the message goes out on the picker's initial controller, 5.
    EXPECT_EQ(sentLast(), RecordingMachine::controller(1, 5, WaveTable::midiFromOsc(83)));
    // If these two values were equal, the check above could not tell the second match from the
    // second row of the full list.
    EXPECT_NE(WaveTable::midiFromOsc(83), WaveTable::midiFromOsc(1));
    EXPECT_FALSE(field.isEditing()) << "closing ends the typing";
    EXPECT_EQ(field.text(), "saw");
}

TEST_F(WavePicker, TheFilterMarksTheCurrentWaveOnlyWhereItIsShown)
{
    open();
    picker.selectWave(0); // cosine
    type("saw");
    EXPECT_TRUE(markedWaves().empty());
    EXPECT_FALSE(table().indexPathForSelectedRow().has_value());

    picker.selectWave(WaveTable::midiFromOsc(87));
    EXPECT_EQ(markedWaves(), std::vector<int>{ 87 });
    // Wave 87 is third among 1, 83, 87 and 88, so the selection is row 2; once the search is
    // cleared it moves to row 87.
    EXPECT_EQ(table().indexPathForSelectedRow(), (IndexPath{ 0, 2 }));

    clearSearch();
    EXPECT_EQ(table().indexPathForSelectedRow(), (IndexPath{ 0, 87 }));
}

TEST_F(WavePicker, OfTwoWavesWithTheSameNameOnlyTheCurrentOneIsMarked)
{
    open();
    picker.selectWave(WaveTable::midiFromOsc(62)); // the second "clarinet"
    type("clarinet");
    EXPECT_EQ(shownWaves(), (std::vector<int>{ 15, 38, 62 }));
    // Three waves match the text, so the mark has to be decided by index and not by name.
    EXPECT_EQ(markedWaves(), std::vector<int>{ 62 });
}

TEST_F(WavePicker, TheFilterStaysWhileThePopoverClosesAndOpensAgain)
{
    open();
    type("organ");
    popover->dismiss(false);
    open();
    EXPECT_EQ(picker.searchBar()->text(), "organ");
    EXPECT_EQ(shownWaves(), (std::vector<int>{ 5, 25, 26, 31 }));
}

TEST_F(WavePicker, APressedRowShowsItsNameDarkOnTheSelectionPictureUntilLetGo)
{
    open();
    auto* cell = cellForRow(2);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->oscNameLabel().currentTextColour(), juce::Colours::white);
    const auto at = table().convertPointTo(table().rectForRow({ 0, 2 }).getCentre(), nullptr);

    // The finger goes down and stays there, so the highlight can be read before any choice is
    // made.
    TouchScript().wait(0.5).down(0, at).wait(0.1).play(dispatcher, toolkitClock);
    EXPECT_TRUE(cell->isHighlighted());
    EXPECT_EQ(cell->oscNameLabel().currentTextColour(), juce::Colours::black);
    EXPECT_FALSE(cell->selectedBackgroundView()->isHidden());

    // Cancelled rather than lifted, because a completed tap would choose the row and post its
    // wave.
    TouchScript().cancel(0).play(dispatcher, toolkitClock);
    EXPECT_EQ(cell->oscNameLabel().currentTextColour(), juce::Colours::white);
    EXPECT_TRUE(cell->selectedBackgroundView()->isHidden());
    EXPECT_TRUE(machine.posted.empty());
}

// Stepping ------------------------------------------------------------------------------------------------

TEST_F(WavePicker, PreviousAndNextSendTheNeighbourAndHoldAtTheEnds)
{
    struct Case
    {
        int currentIndex;
        bool next;
        int sentIndex;
    };
    // The view is never opened in this test, so stepping has to work without a list.
    picker.selectOscillator(14);
    // At the ends the step still posts one message, repeating the wave it is on: 95 stays 95 and 0
    // stays 0.
    for (const auto& c : { Case{ 95, true, 95 }, Case{ 0, false, 0 }, Case{ 10, true, 11 },
                           Case{ 10, false, 9 }, Case{ 94, true, 95 }, Case{ 1, false, 0 } })
    {
        SCOPED_TRACE(::testing::Message() << c.currentIndex << (c.next ? " next" : " previous"));
        picker.selectWave(WaveTable::midiFromOsc(c.currentIndex));
        machine.posted.clear();
        c.next ? picker.nextWave() : picker.prevWave();
        ASSERT_EQ(machine.posted.size(), 1u);
        EXPECT_EQ(machine.posted[0].bytes,
                  RecordingMachine::controller(1, 14, WaveTable::midiFromOsc(c.sentIndex)));
        EXPECT_EQ(picker.currentWave(), c.currentIndex) << "nothing moves before the echo";
    }
}

TEST_F(WavePicker, AValueBetweenWavesMarksTheWaveAbove)
{
    picker.selectWave(4);
    EXPECT_EQ(picker.currentWave(), 3);
    // Above 127, the highest MIDI data value, so wave 3 from the call before must remain.
    picker.selectWave(300);
    EXPECT_EQ(picker.currentWave(), 3) << "a value outside the range changes nothing";
}

// The frame -----------------------------------------------------------------------------------------------

TEST(WaveSelectionBackground, PicturesLieAtFixedPlacesWithTheArrowFollowingItsOffset)
{
    // This test does not use the fixture and has to start JUCE itself.
    juce::ScopedJuceInitialiser_GUI gui;
    VorthelVSWaveSelectionBackgroundView background;
    EXPECT_EQ(background.arrowHeight(), 16.0f);
    EXPECT_EQ(background.arrowBase(), 32.0f);
    EXPECT_EQ(background.contentViewInsets(), juce::BorderSize<float>(0.0f, -2.0f, 0.0f, -10.0f));

    background.setFrame({ 40, 30, 324, 326 });
    for (const float offset : { 0.0f, -20.0f, 35.5f })
    {
        background.setArrowOffset(offset);
        // With no offset the arrow's centre is 147 + 16 = 163, half of the 326 height. An offset
        // is simply added, so -20 puts the top at 127.
        EXPECT_EQ(background.arrowView().frame(), Rect(-3, offset + 147, 16, 32)) << offset;
    }
    EXPECT_EQ(background.borderView().frame(), Rect(11, 0, 324, 326));
    background.setFrame({ 0, 0, 200, 100 });
    EXPECT_EQ(background.borderView().frame(), Rect(11, 0, 200, 100));

    background.setArrowDirection(ArrowDirection::up);
    EXPECT_EQ(background.arrowDirection(), ArrowDirection::up);
    // The height is 100 by now, yet 147 still applies: the arrow's place does not depend on the
    // frame.
    EXPECT_EQ(background.arrowView().frame(), Rect(-3, 35.5f + 147, 16, 32)) << "the direction is only kept";

    const auto order = background.subviews();
    ASSERT_EQ(order.size(), 2u);
    EXPECT_EQ(order[0], &background.borderView());
    EXPECT_EQ(order[1], &background.arrowView());
}

TEST_F(WavePicker, ThePopoverHoldsThePickerAtItsSizeWithTheArrowAtTheWaveButton)
{
    for (const float buttonY : { 364.0f, 150.0f, 560.0f })
    {
        SCOPED_TRACE(buttonY);
        // Moved before opening, as the popover takes its position from the button when it is
        // presented. The three button centres are 384, 170 and 580.
        waveButton.setFrame({ 150, buttonY, 60, 40 });
        open();
        ASSERT_EQ(popover->arrowDirection(), ArrowDirection::left);
        EXPECT_EQ(popover->contentFrame().getWidth(), VorthelVSWaveSelectionPopover::contentWidth);
        EXPECT_EQ(popover->contentFrame().getHeight(), VorthelVSWaveSelectionPopover::contentHeight);
        EXPECT_EQ(popover->contentFrame().getX(), popover->boxFrame().getX() + 14.0f);

        auto* background = dynamic_cast<VorthelVSWaveSelectionBackgroundView*>(popover->backgroundView());
        ASSERT_NE(background, nullptr);
        // Converted to window coordinates to match the button's frame, which is relative to the
        // window.
        const auto arrow = background->convertRectTo(background->arrowView().frame(), nullptr);
        EXPECT_NEAR(arrow.getCentreY(), waveButton.frame().getCentreY(), 0.5f);
        popover->dismiss(false);
    }
}

} // namespace
} // namespace orvane
