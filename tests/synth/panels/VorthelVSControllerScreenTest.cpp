/*
 * Shows the controller's panel in a window and works it as a player would, then reads back the
 * page in front, the open popovers, the button titles and the messages the machine was sent.
 * Touches go through the window's hit test, so an open popover shields whatever it does not let
 * through, and usable() tells whether a view can still be reached. Where a popover would shield a
 * button, tests call the panel's method directly. Fades and closing animations follow the test
 * clock, so a test that needs their end has to advance it past their duration.
 */
#include "synth/panels/VorthelVSController.h"

#include "PanelInWindow.h"
#include "host/MidiLearnMarker.h"
#include "sequencer/pianoroll/SequencerViewController.h"
#include "synth/panels/VorthelVSEffectsPanel.h"
#include "synth/panels/VorthelVSEnvelopeEditViewController.h"
#include "synth/panels/VorthelVSMainPanel.h"
#include "synth/panels/VorthelVSMatrixPanel.h"
#include "synth/panels/VorthelVSPresetBrowser.h"
#include "synth/panels/VorthelVSVectorPanel.h"
#include "synth/panels/VorthelVSWaveSelectionPopover.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessage.h"
#include "platform/Clock.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/CenteringRubControl.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/KeyboardPictures.h"
#include "ui/controls/MusicTheoryMenuViewController.h"
#include "ui/controls/PianoKey.h"
#include "ui/controls/PianoKeyboard.h"
#include "ui/controls/RubControl.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::Button;
using platform::ui::ManualToolkitClock;
using platform::ui::Popover;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;
using Rect = juce::Rectangle<float>;
using Point = juce::Point<float>;

/** The panel in a window, with the keyboard's pictures. */
struct Screen : PanelInWindow
{
    // The base class is constructed first, so its constructor runs before these pictures are
    // registered. GoogleTest's SetUp comes after.
    Screen() { registerKeyboardPictures(platform::ui::ImageLibrary::shared()); }
    /** Whether a touch there would land on the view (or inside it). */
    bool usable(const View& view)
    {
        // Asks the window rather than the view, so anything lying on top counts. A hit on a
        // subview is accepted too, which lets a container such as the keyboard's area be tested by
        // its centre.
        auto* hit = window.hitTest(centreOf(view));
        return hit != nullptr && (hit == &view || hit->isDescendantOf(view));
    }
    MusicTheoryMenuViewController& menuOf(Popover& popover)
    {
        // Meant for the scale, key and polyphony popovers, whose content is this menu. With other
        // content the cast gives null and there is nothing to refer to.
        return *dynamic_cast<MusicTheoryMenuViewController*>(popover.contentController());
    }
    void chooseRow(Popover& popover, int row)
    {
        auto& table = menuOf(popover).tableView();
        // A row outside the visible part has no place to be touched, and the scale menu has 26
        // rows. Scrolling without animation puts the cell in its final place before it is tapped.
        table.scrollToRow({ 0, row }, platform::ui::TableView::ScrollPosition::middle, false);
        auto* cell = table.cellForRowAtIndexPath({ 0, row });
        // ASSERT_NE returns from this function only, so a test goes on after a missing cell and
        // reports its own mismatches as well.
        ASSERT_NE(cell, nullptr);
        tap(*cell);
    }
};

// Building
// ------------------------------------------------------------------------------------------------------

TEST_F(Screen, PagesAreStackedInTheirOrderAtTheOriginAndTheMainPageShows)
{
    const auto pages = panel->subpanelView()->subviews();
    ASSERT_EQ(pages.size(), 4u);
    for (auto* page : { &panel->mainPanel()->view(), &panel->vectorPanel()->view(),
                        &panel->matrixPanel()->view(), &panel->effectsPanel()->view() })
    {
        EXPECT_NE(std::find(pages.begin(), pages.end(), page), pages.end());
        EXPECT_EQ(page->frame().getPosition(), Point());
    }
    EXPECT_EQ(panel->selectedView(), &panel->mainPanel()->view());
    // Subviews are ordered from back to front, so the last one is the page that shows. The other
    // three stay in place underneath.
    EXPECT_EQ(pages.back(), &panel->mainPanel()->view());
    EXPECT_TRUE(panel->pageButton(1)->isSelected());

    auto& editor = panel->envelopeEditor()->view();
    EXPECT_TRUE(editor.isHidden());
    // The editor belongs to the front view, not to the stack of four pages, so bringing a page
    // forward does not reorder it.
    EXPECT_EQ(editor.superview(), panel->frontView());
}

TEST_F(Screen, KeyboardHasSeventyThreeKeysFromNote24AndStartsOnOctaveTwo)
{
    auto* keyboard = panel->keyboard();
    ASSERT_NE(keyboard, nullptr);
    // Six octaves of 12 keys and a closing C: notes 24 to 96.
    EXPECT_EQ(keyboard->keys().size(), 73u);
    EXPECT_EQ(keyboard->noteStart(), 24);
    EXPECT_EQ(keyboard->whiteKeyWidth(), 55.0f);
    // A white key takes 56 points, its width of 55 and a gap of 1. The keyboard scrolls by at most
    // four octaves of 7 white keys, 28 in all. Of its 43 white keys, 15 then remain from the left
    // edge on.
    EXPECT_EQ(keyboard->maxScroll(), -56.0f * 28.0f);
    EXPECT_EQ(keyboard->currentOctave(), 2);
    EXPECT_EQ(keyboard->delegate(), panel.get());
    EXPECT_EQ(panel->midiChannel(), 0);
    EXPECT_EQ(keyboard->backgrounds().size(), 4u);
}

TEST_F(Screen, TheKeyboardShowsOnlyWholeWhiteKeysAtEveryOctave)
{
    auto* keyboard = panel->keyboard();
    auto* area = keyboard->superview();
    const auto shown = area->bounds();
    EXPECT_LE(area->convertPointTo({ shown.getRight(), 0.0f }, &panel->view()).x, 1024.0f);
    for (int octave = 0; octave <= 4; ++octave)
    {
        // Moved without animation, so the key frames read below are already the final ones.
        keyboard->setCurrentOctave(octave, false);
        const auto& black = keyboard->blackKeys();
        for (auto* key : keyboard->keys())
        {
            // Black keys sit across the joins between white ones, so the edge may cut them. Only
            // white keys are held to the rule.
            if (std::find(black.begin(), black.end(), key) != black.end())
                continue;
            const auto frame = key->convertRectTo(key->bounds(), area);
            const bool inside = shown.contains(frame);
            // The frame is shrunk by half a point on each side, so a key that just touches the
            // edge through rounding still counts as outside.
            const bool outside = !shown.intersects(frame.reduced(0.5f));
            EXPECT_TRUE(inside || outside)
                << "octave " << octave << ": a key is cut by the edge at " << frame.toString();
        }
    }
}

TEST_F(Screen, MenusListTheirItemsAndShowTheCurrentChoiceOnTheirButtons)
{
    struct Case
    {
        Popover* popover;
        int tag;
        int count;
        juce::String first, last;
    };
    // The counts are the valid ranges of the choices as well: scales 0 to 25, keys 0 to 11 and
    // play modes 0 to 4. The tag tells the three menus apart.
    for (const auto& c : { Case{ panel->scaleOptionPopover(), 1, 26, "Chromatic", "Half Diminished" },
                           Case{ panel->keyOptionPopover(), 2, 12, "C", "B" },
                           Case{ panel->polyphonyOptionPopover(), 3, 5, "Reset", "Last" } })
    {
        ASSERT_NE(c.popover, nullptr) << c.tag;
        auto& menu = menuOf(*c.popover);
        EXPECT_EQ(menu.view().tag(), c.tag);
        EXPECT_EQ(menu.itemNames().size(), c.count) << c.tag;
        EXPECT_EQ(menu.itemNames()[0], c.first) << c.tag;
        EXPECT_EQ(menu.itemNames()[c.count - 1], c.last) << c.tag;
    }
    EXPECT_EQ(panel->scaleOptionButton()->currentTitle(), "Chromatic");
    EXPECT_EQ(panel->keyOptionButton()->currentTitle(), "C");
}

TEST_F(Screen, ThePresetDisplayDrawsEveryLetterAndTheSeparatorOfTheNamesItShows)
{
    // What a face draws for one character; a face without the character draws its missing-glyph box.
    const auto outline = [](const juce::Font& font, juce::juce_wchar character)
    {
        juce::GlyphArrangement glyphs;
        glyphs.addLineOfText(font, juce::String::charToString(character), 0.0f, 0.0f);
        juce::Path path;
        glyphs.createPath(path);
        return path.toString();
    };
    for (auto* label : { panel->subbankLabel(), panel->presetLabel() })
    {
        const auto font = label->font();
        SCOPED_TRACE(font.getTypefaceName());
        // Seven segments draw V as U and h for H: every letter must read as itself.
        juce::StringArray seen;
        for (juce::juce_wchar letter = 'A'; letter <= 'Z'; ++letter)
        {
            const auto drawn = outline(font, letter);
            EXPECT_FALSE(drawn.isEmpty()) << char(letter);
            EXPECT_FALSE(seen.contains(drawn)) << char(letter) << " looks like another letter";
            seen.add(drawn);
        }
        // U+E000 is in Unicode's private use area, where a text face normally has no character, so
        // its drawing stands for the missing-glyph box.
        const auto missing = outline(font, 0xe000);
        EXPECT_NE(outline(font, ','), missing) << "the comma of \"Landscapes, Pads\" is drawn as a box";
        EXPECT_FALSE(outline(font, ',').isEmpty());
    }
}

// Pages
// ---------------------------------------------------------------------------------------------------------

TEST_F(Screen, PageButtonsBringTheirPageToTheFront)
{
    struct Case
    {
        int tag;
        View* page;
    };
    // The main page is already in front at the start, so it comes last: its tap then has to bring
    // it back and not merely leave it there.
    for (const auto& c :
         { Case{ 2, &panel->vectorPanel()->view() }, Case{ 3, &panel->matrixPanel()->view() },
           Case{ 4, &panel->effectsPanel()->view() }, Case{ 1, &panel->mainPanel()->view() } })
    {
        tap(*panel->pageButton(c.tag));
        EXPECT_EQ(panel->selectedView(), c.page) << c.tag;
        EXPECT_EQ(panel->subpanelView()->subviews().back(), c.page) << c.tag;
        // Checks all four buttons each time, so the button of the page before must have gone dark.
        for (int other = 1; other <= 4; ++other)
            EXPECT_EQ(panel->pageButton(other)->isSelected(), other == c.tag) << c.tag;
    }
}

TEST_F(Screen, AWavePickerOnTheMatrixPageLeavesNothingElseUsable)
{
    tap(*panel->pageButton(3));
    auto& picker = *panel->waveSelectionPopover(0);
    // Presented near the right edge and without animation, so it is fully up before anything is
    // tested.
    picker.presentFromRect({ 1000, 70, 4, 4 }, window, platform::ui::ArrowDirection::up, false);
    ASSERT_TRUE(picker.isVisible());

    auto& main = *panel->mainPanel();
    // Views of the page, the option buttons, a page button and a key: while the matrix page is in
    // front, the picker lets none of them through.
    for (View* view : std::initializer_list<View*>{ main.oscAWaveSelectButton(), main.filterTypeMenuButton(),
                                                    panel->scaleOptionButton(), panel->keyOptionButton(),
                                                    panel->polyphonyOptionButton(), panel->masterVolumeKnob(),
                                                    panel->pageButton(1), panel->keyboard()->keys()[30] })
        EXPECT_FALSE(usable(*view)) << view->getName();
}

TEST_F(Screen, AWavePickerOnTheMainPageLeavesTheWaveFilterPanAndOptionButtonsUsable)
{
    auto& picker = *panel->waveSelectionPopover(1);
    picker.presentFromRect({ 1000, 70, 4, 4 }, window, platform::ui::ArrowDirection::up, false);
    ASSERT_TRUE(picker.isVisible());

    auto& main = *panel->mainPanel();
    // These nine pass through the picker when the main page is in front. What passes depends on
    // the page shown, as the test above gives the opposite result for the same kind of picker.
    std::vector<View*> listed{ main.oscAWaveSelectButton(),   main.oscBWaveSelectButton(),
                               main.oscCWaveSelectButton(),   main.oscDWaveSelectButton(),
                               main.filterTypeMenuButton(),   main.panEditMenuButton(),
                               panel->scaleOptionButton(),    panel->keyOptionButton(),
                               panel->polyphonyOptionButton() };
    int checked = 0;
    for (auto* view : listed)
    {
        ASSERT_NE(view, nullptr);
        // The picker's own box may cover a listed button, and a touch there rightly goes to the
        // picker.
        if (picker.boxFrame().contains(centreOf(*view)))
            continue; // under the picker itself
        EXPECT_TRUE(usable(*view));
        ++checked;
    }
    // Keeps the loop from passing by skipping: at least five of the nine buttons must really have
    // been tested.
    EXPECT_GE(checked, 5);
    for (View* view : std::initializer_list<View*>{ panel->masterVolumeKnob(), panel->pageButton(2),
                                                    panel->slideLockButton(), panel->keyboard()->keys()[30] })
        EXPECT_FALSE(usable(*view));

    // Choosing an option closes the picker: the menu opens alone.
    tap(*panel->keyOptionButton());
    EXPECT_FALSE(picker.isVisible());
    EXPECT_TRUE(panel->keyOptionPopover()->isVisible());
}

TEST_F(Screen, TheEnvelopeEditorTakesThePageUntilItIsClosed)
{
    panel->activateEnvelopeEditor();
    auto& editor = panel->envelopeEditor()->view();
    EXPECT_FALSE(editor.isHidden());
    // The editor counts as the selected view while it shows, although it is not one of the pages.
    EXPECT_EQ(panel->selectedView(), &editor);
    EXPECT_EQ(panel->frontView()->subviews().back(), &editor);

    // While it shows, a menu leaves the editor's loop and repeat buttons usable, a wave picker nothing.
    panel->scaleOptionPressed();
    EXPECT_TRUE(usable(*panel->envelopeEditor()->loopMenuButton()));
    EXPECT_TRUE(usable(*panel->envelopeEditor()->repeatMenuButton()));
    // The set is chosen for the view in front: with the editor up, the scale menu lets five views
    // through, and the wave picker, which lets buttons through on the main page, lets none.
    EXPECT_TRUE(panel->scaleOptionPopover()->passthroughViews().size() == 5u);
    EXPECT_TRUE(panel->waveSelectionPopover(0)->passthroughViews().empty());

    panel->closeEnvelopeEditor();
    EXPECT_TRUE(editor.isHidden());
    EXPECT_EQ(panel->selectedView(), &panel->mainPanel()->view());
}

TEST_F(Screen, AnEnvelopePictureOfTheMainPageOpensTheEditorOnThatEnvelope)
{
    // The filter and amplifier pictures are the main page's buttons tagged 1 and 2.
    const auto pictureButton = [this](int tag) -> View*
    {
        // A depth-first search, held in a std::function so that the lambda can call itself. It
        // starts at the main page's view because tags repeat elsewhere: the page buttons also use
        // 1 and 2.
        std::function<View*(View&)> find = [&](View& v) -> View*
        {
            for (auto* child : v.subviews())
            {
                if (auto* button = dynamic_cast<platform::ui::Button*>(child);
                    button != nullptr && button->tag() == tag)
                    return button;
                if (auto* found = find(*child))
                    return found;
            }
            return nullptr;
        };
        return find(panel->mainPanel()->view());
    };
    using Envelope = VorthelVSEnvelopeEditViewController::Envelope;
    // Both envelopes are opened in the same editor, one after the other, so the second opening has
    // to replace what the first one showed.
    for (const auto& [tag, envelope] :
         { std::pair{ 2, Envelope::amplifier }, std::pair{ 1, Envelope::filter } })
    {
        auto* picture = pictureButton(tag);
        ASSERT_NE(picture, nullptr) << tag;
        tap(*picture);
        EXPECT_EQ(panel->envelopeEditor()->shownEnvelope(), envelope) << tag;
        EXPECT_EQ(panel->selectedView(), &panel->envelopeEditor()->view()) << tag;
        // The editor covers the page, so it must be closed before the next picture can be tapped.
        panel->closeEnvelopeEditor();
    }
}

TEST_F(Screen, TheEditorsCloseButtonBringsTheKeyboardAndTheMainPageBack)
{
    // Starts from the vector page to show that closing leads to the main page and not back to the
    // page that was there before.
    panel->showVectorPanel();
    panel->activateEnvelopeEditor();
    auto& editor = panel->envelopeEditor()->view();
    // The button is found by its place in the editor's own coordinates. The cast fails if
    // something else lies there.
    auto* close = dynamic_cast<Button*>(editor.hitTest({ 950, 222 }));
    ASSERT_NE(close, nullptr);
    tap(*close);
    EXPECT_TRUE(editor.isHidden());
    EXPECT_EQ(panel->selectedView(), &panel->mainPanel()->view());
    EXPECT_TRUE(usable(*panel->keyboard()->superview()));
}

TEST_F(Screen, ChangingPagesClosesTheMainPagesPickerAndAScreenshotShowsTheMainPage)
{
    auto& picker = *panel->waveSelectionPopover(0);
    picker.presentFromRect({ 1000, 70, 4, 4 }, window, platform::ui::ArrowDirection::up, false);
    // Called directly because the open picker shields the page buttons from a tap.
    panel->selectSubPanel(*panel->pageButton(4));
    EXPECT_FALSE(picker.isVisible());
    EXPECT_EQ(panel->selectedView(), &panel->effectsPanel()->view());

    panel->beginScreenshot();
    // The effects page was selected just before, so the main page must have been brought forward
    // for the picture.
    EXPECT_EQ(panel->subpanelView()->subviews().back(), &panel->mainPanel()->view());
}

TEST_F(Screen, ShowingTheVectorPageClosesEveryPopover)
{
    tap(*panel->scaleOptionButton());
    ASSERT_TRUE(panel->scaleOptionPopover()->isVisible());
    // This closes a menu that belongs to no page, whereas the test above covers a picker of the
    // main page.
    panel->showVectorPanel();
    EXPECT_FALSE(panel->scaleOptionPopover()->isVisible());
    EXPECT_EQ(panel->selectedView(), &panel->vectorPanel()->view());
    EXPECT_TRUE(panel->pageButton(2)->isSelected());
}

// Menus
// -----------------------------------------------------------------------------------------------------------

TEST_F(Screen, TheScaleButtonPressedTwiceClosesItsMenuAnimatedAndNothingElse)
{
    tap(*panel->scaleOptionButton());
    auto& menu = *panel->scaleOptionPopover();
    ASSERT_TRUE(menu.isVisible());

    // Another popover opened meanwhile stays when the scale button closes its own.
    auto& browser = *panel->presetBrowserPopover();
    // Presented directly, since opening a popover through its button would close the scale menu
    // first.
    browser.presentFromRect({ 420, 50, 4, 4 }, window, platform::ui::ArrowDirection::up, false);
    panel->scaleOptionPressed();
    EXPECT_FALSE(menu.isVisible());
    // isVisible turns false as soon as closing starts, while the overlay stays in place until the
    // fade ends. Both states have to be told apart here.
    EXPECT_NE(menu.overlayView(), nullptr) << "closes with its fade";
    EXPECT_TRUE(browser.isVisible());
    // Just past the fade's end, when the overlay must be gone. The browser must not have been
    // taken along.
    clock.advance(Popover::fadeDuration + 0.01);
    EXPECT_EQ(menu.overlayView(), nullptr);
    EXPECT_TRUE(browser.isVisible());
}

TEST_F(Screen, TheScaleButtonsSecondTouchGoesThroughItsOwnMenuAndClosesIt)
{
    tap(*panel->scaleOptionButton());
    ASSERT_TRUE(panel->scaleOptionPopover()->isVisible());
    // Unlike the direct call in the test above, this touch has to get through the open menu's
    // overlay, so the scale button must be among the views the menu lets through.
    tap(*panel->scaleOptionButton());
    EXPECT_FALSE(panel->scaleOptionPopover()->isVisible());
}

TEST_F(Screen, OpeningAMenuClosesTheOthersFirst)
{
    tap(*panel->scaleOptionButton());
    // The polyphony button is reachable through the open scale menu. Its press closes that menu
    // before opening its own.
    tap(*panel->polyphonyOptionButton());
    EXPECT_FALSE(panel->scaleOptionPopover()->isVisible());
    EXPECT_TRUE(panel->polyphonyOptionPopover()->isVisible());
}

TEST_F(Screen, AKeyChosenInItsMenuMovesTheKeyboardToThatKeyInTheCurrentScale)
{
    struct Case
    {
        int scaleRow, keyRow;
        juce::String keyTitle;
        int noteStart;
    };
    // The keyboard's first note is 24 plus the key's row: Bb is row 10, so 34, and Eb is row 3, so
    // 27. The scale does not shift it, as Bb gives 34 in both scale 0 and scale 2.
    for (const auto& c :
         { Case{ 0, 10, "Bb", 34 }, Case{ 2, 10, "Bb", 34 }, Case{ 2, 0, "C", 24 }, Case{ 0, 3, "Eb", 27 } })
    {
        tap(*panel->scaleOptionButton());
        chooseRow(*panel->scaleOptionPopover(), c.scaleRow);
        tap(*panel->keyOptionButton());
        chooseRow(*panel->keyOptionPopover(), c.keyRow);

        EXPECT_EQ(panel->currentKey(), c.keyRow);
        EXPECT_EQ(panel->keyOptionButton()->currentTitle(), c.keyTitle);
        EXPECT_EQ(panel->keyboard()->noteStart(), c.noteStart) << c.keyTitle;
        EXPECT_EQ(panel->keyboard()->scale(), c.scaleRow) << c.keyTitle;
        // Closes what is open and lets the fades end, so no leftover overlay takes the next
        // round's first tap.
        panel->dismissAllPopovers(false);
        clock.advance(0.5);
    }
}

TEST_F(Screen, AScaleChosenInItsMenuTitlesItsButton)
{
    tap(*panel->scaleOptionButton());
    chooseRow(*panel->scaleOptionPopover(), 6);
    EXPECT_EQ(panel->currentScale(), 6);
    EXPECT_EQ(panel->scaleOptionButton()->currentTitle(), "Aeolian (Minor)");
    EXPECT_EQ(panel->keyboard()->scale(), 6);
    // The menu ticks the current scale when it opens again.
    panel->dismissAllPopovers(false);
    // The menu is opened anew because the tick is set on opening, from the current scale.
    tap(*panel->scaleOptionButton());
    EXPECT_EQ(menuOf(*panel->scaleOptionPopover()).selectedIndex(), 6);
}

TEST_F(Screen, APlayModeIsSentAndItsTitleWaitsForTheEcho)
{
    tap(*panel->polyphonyOptionButton());
    chooseRow(*panel->polyphonyOptionPopover(), 2); // "Low"

    // The choice sends one message, controller 63 on channel 2, with the row as its value: row 2
    // gives value 2.
    ASSERT_EQ(machine.posted.size(), 1u);
    const auto& sent = machine.posted.front();
    EXPECT_TRUE(sent.isControllerOfType(63));
    EXPECT_EQ(sent.getChannel(), 2);
    EXPECT_EQ(sent.getControllerValue(), 2);
    EXPECT_GT(sent.getTimeStamp(), 0.0) << "stamped when sent";
    EXPECT_LE(sent.getTimeStamp(), platform::absoluteTime());
    // The title is still empty and the mode still 0: the panel waits for the engine's word and
    // does not assume that the choice was taken.
    EXPECT_EQ(panel->polyphonyOptionButton()->currentTitle(), "");
    EXPECT_EQ(panel->currentPolyphonyOption(), 0);

    juce::MidiBuffer echo;
    // The same controller, channel and value coming back is what completes the choice.
    echo.addEvent(juce::MidiMessage::controllerEvent(2, 63, 2), 0);
    panel->handleMessages(echo);
    EXPECT_EQ(panel->polyphonyOptionButton()->currentTitle(), "Low");
    EXPECT_EQ(panel->currentPolyphonyOption(), 2);
}

TEST_F(Screen, ChoicesOutsideTheListsLeaveTheScaleAndPlayModeAndWrapTheKey)
{
    // A stored session or an engine echo may carry any number.
    panel->didSelectScaleOption(3);
    // The list has rows 0 to 25, so 26 is the first one past its end. None of the three may
    // disturb the Phrygian chosen before.
    for (int row : { -1, 26, 200 })
        panel->didSelectScaleOption(row);
    EXPECT_EQ(panel->currentScale(), 3);
    EXPECT_EQ(panel->scaleOptionButton()->currentTitle(), "Phrygian");

    // The key wraps around the 12 names: 14 - 12 = 2, which is D, and the keyboard starts on 24 +
    // 2 = 26.
    panel->didSelectKeyOption(14);
    EXPECT_EQ(panel->currentKey(), 2);
    EXPECT_EQ(panel->keyOptionButton()->currentTitle(), "D");
    EXPECT_EQ(panel->keyboard()->noteStart(), 26);

    panel->didSelectPolyphonyOption(4);
    // Five modes make 4 the last valid row, so 5 is ignored. This call sets mode and title at
    // once, while a choice in the menu waits for the echo.
    panel->didSelectPolyphonyOption(5);
    EXPECT_EQ(panel->currentPolyphonyOption(), 4);
    EXPECT_EQ(panel->polyphonyOptionButton()->currentTitle(), "Last");
}

TEST_F(Screen, MenuCellsAreWhiteOnClear)
{
    tap(*panel->keyOptionButton());
    auto& table = menuOf(*panel->keyOptionPopover()).tableView();
    auto* cell = table.cellForRowAtIndexPath({ 0, 1 });
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ(cell->textLabel().textColour(), juce::Colours::white);
    // Compared with a font made the same way and not with 16, because a font's height need not
    // equal the size it was asked for.
    EXPECT_EQ(cell->textLabel().font().getHeight(),
              platform::ui::Fonts::named("Helvetica", 16.0f).getHeight());
    EXPECT_EQ(cell->backgroundColour(), juce::Colours::transparentBlack);
}

// Keyboard controls
// -----------------------------------------------------------------------------------------------

TEST_F(Screen, OctaveButtonsScrollBySevenWhiteKeysAndTheLabelFollows)
{
    EXPECT_EQ(panel->octaveLabel()->text(), "2");
    const float before = panel->keyboard()->frame().getX();
    tap(*panel->octaveUpButton());
    // One octave is 7 white keys of 56 points, so the keyboard's frame moves 392 points to the
    // left.
    EXPECT_FLOAT_EQ(panel->keyboard()->frame().getX(), before - 7 * 56.0f);
    EXPECT_EQ(panel->octaveLabel()->text(), "3");
    tap(*panel->octaveDownButton());
    // Two steps down from 3 give 1, which shows that the label follows in both directions and past
    // the starting octave.
    tap(*panel->octaveDownButton());
    EXPECT_EQ(panel->octaveLabel()->text(), "1");
}

TEST_F(Screen, AKeyTouchedPlaysItsNoteOnThePanelsChannel)
{
    // Octave 2 at the left edge: the first white key shown plays C 48.
    auto* keyboard = panel->keyboard();
    // Keys are stored in note order from note 24, so note 48 is at index 24.
    auto* key = keyboard->keys()[size_t(48 - 24)];
    // Ten points above the lower end, where a white key is not overlapped by black ones.
    // Converting to nullptr gives window coordinates, which the touch script needs.
    const auto at =
        key->convertPointTo({ key->bounds().getCentreX(), key->bounds().getBottom() - 10 }, nullptr);
    TouchScript().down(0, at).play(dispatcher, clock);
    ASSERT_EQ(machine.posted.size(), 1u);
    EXPECT_TRUE(machine.posted[0].isNoteOn());
    EXPECT_EQ(machine.posted[0].getNoteNumber(), 48);
    // The panel counts its channels from 0 and the message from 1, so panel channel 0 is sent as
    // channel 1.
    EXPECT_EQ(machine.posted[0].getChannel(), 1);
    // The finger is lifted in a script of its own, so the note-on could be checked alone while the
    // key was held.
    TouchScript().up(0, at).play(dispatcher, clock);
    ASSERT_EQ(machine.posted.size(), 2u);
    EXPECT_TRUE(machine.posted[1].isNoteOff());
}

TEST_F(Screen, LockButtonsFreeTheKeyboardAndLightWhileFree)
{
    auto* keyboard = panel->keyboard();
    ASSERT_TRUE(keyboard->scrollLock());
    ASSERT_TRUE(keyboard->zoomLock());
    tap(*panel->slideLockButton());
    EXPECT_FALSE(keyboard->scrollLock());
    // The light means free, not locked: the button is selected while scrollLock is false. Each
    // lock has its own button, and the second tap below locks scrolling again.
    EXPECT_TRUE(panel->slideLockButton()->isSelected());
    tap(*panel->zoomLockButton());
    EXPECT_FALSE(keyboard->zoomLock());
    EXPECT_TRUE(panel->zoomLockButton()->isSelected());
    tap(*panel->slideLockButton());
    EXPECT_TRUE(keyboard->scrollLock());
    EXPECT_FALSE(panel->slideLockButton()->isSelected());
}

// Hidden controls
// -------------------------------------------------------------------------------------------------

TEST_F(Screen, HiddenControlsFadeInAndOutOverSevenTenthsOfASecond)
{
    auto& controls = *panel->hiddenControls();
    ASSERT_TRUE(panel->controlsHidden());
    ASSERT_TRUE(controls.isHidden());

    TouchScript().tap(centreOf(*panel->hiddenControlsButton())).play(dispatcher, clock);
    EXPECT_FALSE(panel->controlsHidden());
    EXPECT_FALSE(controls.isHidden()) << "shown at once, so it can fade in";
    EXPECT_TRUE(panel->hiddenControlsButton()->isSelected());
    clock.advance(0.35);
    // The fade lasts 0.7 s, so after 0.35 s about half the opacity is reached. presentation()
    // gives the value on screen at that moment, and the tolerance leaves room for the shape of the
    // curve.
    EXPECT_NEAR(controls.presentation().alpha, 0.5f, 0.1f);
    // 0.35 + 0.4 = 0.75 s, just past the end of the fade.
    clock.advance(0.4);
    EXPECT_FLOAT_EQ(controls.presentation().alpha, 1.0f);
    EXPECT_FALSE(controls.isHidden());

    panel->hiddenControlsPressed();
    EXPECT_TRUE(panel->controlsHidden());
    clock.advance(0.35);
    // The view may be marked hidden only when the fade is over, or it would vanish at once without
    // fading.
    EXPECT_FALSE(controls.isHidden()) << "still fading out";
    EXPECT_NEAR(controls.presentation().alpha, 0.5f, 0.1f);
    clock.advance(0.4);
    EXPECT_TRUE(controls.isHidden());
}

TEST_F(Screen, APressDuringAFadeOutTurnsItBackWithoutHiding)
{
    auto& controls = *panel->hiddenControls();
    panel->hiddenControlsPressed();
    clock.advance(1.0);
    panel->hiddenControlsPressed();
    // Still inside the 0.7 s fade-out, so the third press meets a view that is partly transparent
    // and not yet hidden.
    clock.advance(0.3);
    panel->hiddenControlsPressed();
    // Long enough for the abandoned fade-out to have ended as well. Its completion must not hide
    // the view that the last press brought back.
    clock.advance(1.0);
    EXPECT_FALSE(panel->controlsHidden());
    EXPECT_FALSE(controls.isHidden());
    EXPECT_FLOAT_EQ(controls.presentation().alpha, 1.0f);
}

// Popovers of other screens
// ----------------------------------------------------------------------------------------

TEST_F(Screen, TopBarPopoversToggleAndCloseEachOther)
{
    auto* learn = panel->midiLearnButton();
    auto* interApp = panel->interAppInfo();
    ASSERT_NE(learn, nullptr);
    ASSERT_NE(interApp, nullptr);

    tap(*learn);
    // Asserted only after the first tap, as the popover need not exist before its button has been
    // used.
    ASSERT_NE(panel->startMidiLearnPopover(), nullptr);
    EXPECT_TRUE(panel->startMidiLearnPopover()->isVisible());
    // The learn popover leaves the panel usable: a second touch on its button closes it.
    tap(*learn);
    EXPECT_FALSE(panel->startMidiLearnPopover()->isVisible());

    tap(*learn);
    // The second button is reached through the open learn popover, and opening its own popover
    // closes the first.
    tap(*interApp);
    EXPECT_FALSE(panel->startMidiLearnPopover()->isVisible());
    EXPECT_TRUE(panel->interAppPopover()->isVisible());
    panel->dismissAllPopovers(false);
    EXPECT_FALSE(panel->interAppPopover()->isVisible());
}

TEST_F(Screen, TheIOPopoverNamesWhatPlaysTheSound)
{
    const juce::String silent = "No audio device: the instrument is silent";
    const juce::String jack =
        "Audio device: iVorthelVS, 48000 Hz (resampled from the engine's 44100 Hz, adds 1.9 ms)";
    // Set before the popover has been opened, so the panel must keep the text and hand it to the
    // label when the popover shows.
    panel->setAudioDeviceText(silent);
    tap(*panel->interAppInfo());
    ASSERT_TRUE(panel->interAppPopover()->isVisible());
    ASSERT_NE(panel->audioDeviceLabel(), nullptr);
    EXPECT_EQ(panel->audioDeviceLabel()->text(), silent);

    // A new device while the popover is open: it says so at once.
    panel->setAudioDeviceText(jack);
    EXPECT_EQ(panel->audioDeviceLabel()->text(), jack);
}

TEST_F(Screen, AboutClosesThePopoversAndShowsItsPageOverThePanel)
{
    tap(*panel->scaleOptionButton());
    panel->aboutPressed();
    EXPECT_FALSE(panel->scaleOptionPopover()->isVisible());
    auto* about = panel->presentedController();
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->title().startsWith("About iVorthel - Build "));
    // Lets the page finish its way in, so the hit test below finds its button at the final place.
    clock.advance(1.0);

    // Its own button takes it away again.
    auto& page = about->view();
    // The button is looked up 40 points left of the page's top right corner and 22 below it, and
    // its title then confirms that it is the right one.
    auto* done = dynamic_cast<Button*>(page.hitTest(page.bounds().getTopRight() + Point(-40, 22)));
    ASSERT_NE(done, nullptr);
    EXPECT_EQ(done->currentTitle(), "Done");
    tap(*done);
    EXPECT_EQ(panel->presentedController(), nullptr);
}

TEST_F(Screen, ThePresetBrowserLeavesOnlyTheKeyboardPlayable)
{
    // The button that opens the browser is found by its place in the window.
    auto* load = dynamic_cast<Button*>(window.hitTest({ 430, 32 }));
    ASSERT_NE(load, nullptr);
    tap(*load);
    auto& browser = *panel->presetBrowserPopover();
    ASSERT_TRUE(browser.isVisible());
    EXPECT_EQ(browser.contentController(), panel->presetBrowser());
    // Only the keyboard is let through, so a preset can be played while browsing. An option button
    // and a page button stand for the rest of the panel.
    EXPECT_TRUE(usable(*panel->keyboard()->superview()));
    EXPECT_FALSE(usable(*panel->scaleOptionButton()));
    EXPECT_FALSE(usable(*panel->pageButton(2)));
}

TEST_F(Screen, TheSequencerGetsSeventyThreeRowTitlesAndTheKeysShown)
{
    const auto titles = VorthelVSController::sequencerRowTitles();
    ASSERT_EQ(titles.size(), 73);
    // Natural notes are padded with a space, so each name takes two places before the octave
    // number and the titles line up.
    EXPECT_EQ(titles[0], "C  0");
    EXPECT_EQ(titles[1], "C# 0");
    EXPECT_EQ(titles[10], "Bb 0");
    EXPECT_EQ(titles[11], "B  0");
    // A title's index is 12 times the octave plus the step within it: 12 * 5 + 6 = 66 is F# 5.
    // Index 72 starts octave 6 with its one note, C.
    EXPECT_EQ(titles[12 * 5 + 6], "F# 5");
    EXPECT_EQ(titles[71], "B  5");
    EXPECT_EQ(titles[72], "C  6");

    panel->sequencerPressed(*panel->pageButton(1));
    const auto& request = panel->lastSequencerRequest();
    EXPECT_EQ(request.titles, titles);
    // Title 0 belongs to note 24, so the notes asked for are 24 above the title indices: note 48
    // has the title at index 24.
    EXPECT_EQ(request.begin, 48); // octave 2 at the left edge
    EXPECT_EQ(request.end, 72);
    EXPECT_EQ(request.lowest, 24);
    // One past the last note, as 24 + 73 = 97.
    EXPECT_EQ(request.highest, 97);
}

TEST_F(Screen, TheSequencerButtonOpensTheEditorOnTheCurrentLoopAndItFollowsLoopSwitches)
{
    panel->sequencerPressed(*panel->pageButton(1));
    auto* editor = panel->sequencerEditor();
    ASSERT_NE(editor, nullptr);
    auto& surface = editor->getSequencer();
    EXPECT_EQ(surface.getRowMin(), 24.0f);
    EXPECT_EQ(surface.getRowMax(), 97.0f);
    // The rows in view are fractional numbers that follow from the editor's zoom and scroll, hence
    // the small tolerance.
    EXPECT_NEAR(surface.getRowBegin(), 48.0f, 0.02f);
    EXPECT_NEAR(surface.getRowEnd(), 72.0f, 0.02f);
    ASSERT_EQ(editor->getLeftColumn().getTitles().size(), 73u);
    EXPECT_EQ(editor->getLeftColumn().getTitles()[24], "C  2");
    EXPECT_EQ(editor->getSequenceIndex(), 0);

    // The panel passes the loop switch on to the open editor, which must show the new loop without
    // being opened again.
    panel->sequenceChanged(3);
    EXPECT_EQ(editor->getSequenceIndex(), 3);
    // A second press while it is open opens no second editor.
    panel->sequencerPressed(*panel->pageButton(1));
    EXPECT_EQ(panel->sequencerEditor(), editor);

    editor->done();
    // The editor leaves with an animation, and the panel reports none only once that has ended.
    clock.advance(1.0);
    EXPECT_EQ(panel->sequencerEditor(), nullptr);
}

TEST_F(Screen, ThePianoRollClosesFromItsDoneButtonAndFromEachPageButton)
{
    // Without a host's transport bar the editor's own done button is the way back, and a page button asks
    // for the panel under it.
    const std::vector<std::pair<const char*, std::function<void(SequencerViewController&)>>> ways = {
        { "done", [](SequencerViewController& e)
          { e.doneButton()->sendActions(platform::ui::Control::touchUpInside); } },
        { "MAIN", [this](SequencerViewController&) { panel->selectSubPanel(*panel->pageButton(1)); } },
        { "VECTOR", [this](SequencerViewController&) { panel->selectSubPanel(*panel->pageButton(2)); } },
        { "EFFECTS", [this](SequencerViewController&) { panel->selectSubPanel(*panel->pageButton(4)); } },
        { "Escape", [](SequencerViewController& e) { EXPECT_TRUE(e.view().closeOnEscape()); } },
    };
    // Every round opens the editor again, so each way out has to leave the panel able to open a
    // new one.
    for (const auto& [name, close] : ways)
    {
        SCOPED_TRACE(name);
        panel->sequencerPressed(*panel->pageButton(1));
        auto* editor = panel->sequencerEditor();
        ASSERT_NE(editor, nullptr);
        ASSERT_NE(editor->doneButton(), nullptr);
        close(*editor);
        clock.advance(1.0);
        EXPECT_EQ(panel->sequencerEditor(), nullptr);
    }
}

TEST_F(Screen, ThePanelGoesWithItsPopoversOpenAndAFadeRunning)
{
    tap(*panel->midiLearnButton());
    panel->waveSelectionPopover(2)->presentFromRect({ 1000, 70, 4, 4 }, window,
                                                    platform::ui::ArrowDirection::up, false);
    // Starts a fade of 0.7 s. With the clock moved on by just 0.1 s, it is still running when the
    // panel goes.
    panel->hiddenControlsPressed();
    panel->octaveUp();
    clock.advance(0.1);

    panel.reset();
    // Runs the clock on after the panel's end, so an animation that still held on to one of its
    // views would be caught here.
    clock.advance(1.0);
    // Popover overlays are added to the window and not to the panel's view, so they do not go with
    // that view: the panel has to take them down itself.
    EXPECT_TRUE(window.subviews().empty()) << "no overlay left behind";
}

// MIDI-learn markers
// ------------------------------------------------------------------------------------------------

TEST_F(Screen, TheExtraKnobsGetMarkersOnlyWhileTheyShowVolumeAndBendRangeAlways)
{
    for (auto* knob : { panel->masterVolumeKnob(), panel->bendRangeKnob() })
    {
        auto marker = panel->makeMidiLearnOverlayForControl(*knob);
        ASSERT_NE(marker, nullptr);
        EXPECT_EQ(marker->superview(), knob);
        // The ring sits on the dial, which fills the knob's bounds.
        EXPECT_EQ(marker->center(), knob->bounds().getCentre());
        EXPECT_EQ(marker->shape(), MidiLearnMarker::Shape::circle);
    }
    // The glide and unison knobs are among the hidden controls, which start out hidden, and a
    // marker on a knob that cannot be seen would be of no use.
    EXPECT_EQ(panel->makeMidiLearnOverlayForControl(*panel->glideKnob()), nullptr);
    EXPECT_EQ(panel->makeMidiLearnOverlayForControl(*panel->unisonDetuneKnob()), nullptr);
    EXPECT_EQ(panel->makeMidiLearnOverlayForControl(*panel->portamentoKnob()), nullptr);

    panel->hiddenControlsPressed();
    EXPECT_NE(panel->makeMidiLearnOverlayForControl(*panel->glideKnob()), nullptr);
    EXPECT_NE(panel->makeMidiLearnOverlayForControl(*panel->unisonDetuneKnob()), nullptr);
    // The portamento knob gets no marker in either state, so revealing the hidden controls does
    // not change the answer for it.
    EXPECT_EQ(panel->makeMidiLearnOverlayForControl(*panel->portamentoKnob()), nullptr);
}

TEST_F(Screen, AKnobOfAPageNotShownGetsNoMarker)
{
    auto& vectorPage = panel->vectorPanel()->view();
    // A knob made by the test and put straight on the vector page, so the result depends only on
    // which page is shown.
    IndicatorKnob knob{ Rect(300, 200, 64, 64) };
    vectorPage.addSubview(knob);
    EXPECT_EQ(panel->makeMidiLearnOverlayForControl(knob), nullptr);
    panel->showVectorPanel();
    EXPECT_NE(panel->makeMidiLearnOverlayForControl(knob), nullptr);
    // A knob inside a group of the page shown counts as on it.
    auto* cutoff = panel->mainPanel()->lfo1WaveKnob();
    // Makes sure that this knob really sits inside a group. Otherwise the check would not prove
    // that the panel looks past the direct parent.
    ASSERT_NE(cutoff->superview(), &panel->mainPanel()->view());
    // The vector page is in front at this point, so a knob of the main page gets nothing until its
    // page returns.
    EXPECT_EQ(panel->makeMidiLearnOverlayForControl(*cutoff), nullptr);
    panel->selectSubPanel(*panel->pageButton(1));
    EXPECT_NE(panel->makeMidiLearnOverlayForControl(*cutoff), nullptr);
    // Buttons are learned without a marker, even on the page shown.
    EXPECT_EQ(panel->makeMidiLearnOverlayForControl(*panel->vectorPanel()->loopMenuButton()), nullptr);
}

TEST_F(Screen, TheKeyboardsMarkerCoversItsVisibleAreaAndTheWheelsGetTheirOwn)
{
    auto* area = panel->keyboard()->superview();
    auto marker = panel->makeMidiLearnOverlayForControl(*panel->keyboard());
    ASSERT_NE(marker, nullptr);
    // The keyboard is wider than the area that shows it and moves when scrolled, so a marker
    // placed on it would move too. It goes on the panel's view, with the centre of the area
    // converted to that view's coordinates.
    EXPECT_EQ(marker->superview(), &panel->view());
    EXPECT_EQ(marker->center(), area->convertPointTo(area->bounds().getCentre(), &panel->view()));
    EXPECT_EQ(marker->bounds().getWidth(), area->bounds().getWidth());
    EXPECT_EQ(marker->shape(), MidiLearnMarker::Shape::box);

    for (View* wheel : std::initializer_list<View*>{ panel->modWheel(), panel->pitchBendWheel() })
    {
        auto wheelMarker = panel->makeMidiLearnOverlayForControl(*wheel);
        ASSERT_NE(wheelMarker, nullptr);
        // A wheel does not scroll, so its marker can sit on the wheel itself and fill its bounds.
        EXPECT_EQ(wheelMarker->superview(), wheel);
        EXPECT_EQ(wheelMarker->frame(), wheel->bounds());
    }
}

} // namespace
} // namespace orvane
