/*
 * Opens the preset save and preset selector popovers over a ContentManager whose folders lie in a
 * scratch directory, and compares what they show with what the store then lists. The fixture
 * writes three factory presets and presents each popover in a window, moving a manual clock on so
 * that timed work is over before the checks. A fake machine supplies the preset to save and counts
 * the presets loaded into it, while recorders keep what the delegate, the link opener and the
 * analytics are told. Taps are sent to the controls directly and swipes are played as touches on
 * the window.
 */
#include "surface/PresetSaveController.h"
#include "surface/PresetSelectorController.h"
#include "surface/PresetTableViewCell.h"

#include "host/MachineViewController.h"
#include "platform/AnalyticsClient.h"
#include "platform/PropertyList.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"
#include "sessions/ContentManager.h"
#include "tests/host/RecordingLinkOpener.h"
#include "tests/support/FileFaultSweep.h"
#include "ui/controls/BlackTableViewCell.h"

#include <gtest/gtest.h>

#include <cmath>

#include <juce_gui_basics/juce_gui_basics.h>

namespace orvane
{
namespace
{

using Names = juce::StringArray;
// Ties the machine, the factory files and the store queries together: LevelMachine answers with
// this class name, so the store looks for presets where the fixture wrote them.
constexpr const char* presetClass = "PresetTestMachine";

/** A machine whose preset is one level; it keeps what the store loads into it. */
struct LevelMachine final : MachineViewController
{
    juce::String machineClassName() const override { return presetClass; }
    // release() hands the new object to juce::var, which keeps it by reference count from then on,
    // so nothing here may delete it.
    juce::var getPreset() const override
    {
        auto preset = std::make_unique<juce::DynamicObject>();
        preset->setProperty("presetName", presetName());
        preset->setProperty("isFactory", isPresetFactory());
        preset->setProperty("level", level);
        return juce::var(preset.release());
    }
    // The base class takes the preset first, then the level is read out of it. A preset without a
    // level gives -1, which differs both from the starting 7 and from the factory files' 1.
    void setPreset(const juce::var& preset, const juce::var& context) override
    {
        MachineViewController::setPreset(preset, context);
        level = static_cast<int>(preset.getProperty("level", -1));
        ++loads;
    }
    // Starts at a value no factory file holds, so reading 1 after a row is chosen proves that the
    // file was loaded.
    int level = 7;
    // Counts setPreset calls. The swipe test compares it before and after to show that a swipe
    // does not load the row it touches.
    int loads = 0;
};

// Keeps the event names and drops their parameters; the store button test looks for storeEvent
// among them.
struct RecordingStoreAnalytics final : AnalyticsClient
{
    void startSession(const juce::String&) override {}
    void logError(const juce::String&, const juce::String&, const juce::String&) override {}
    void logEvent(const juce::String& name, const juce::StringPairArray&) override { events.add(name); }
    Names events;
};

// Tests declare it before the popover they open, so the controller that was given its address is
// destroyed first.
struct RecordingSaveDelegate final : PresetSaveControllerDelegate
{
    void presetSaveControllerDidCancel(PresetSaveController&) override { ++cancels; }
    void presetSaveControllerDidSavePreset(PresetSaveController&, const juce::String& name,
                                           MachineViewController&) override
    {
        saved.add(name);
    }
    int cancels = 0;
    Names saved;
};

/** A store over a scratch folder with three factory presets and a window for the popovers. */
struct PresetPopovers : ::testing::Test
{
    // Runs after the members are built, so the store can already tell where its factory folder is.
    // The window is made a root before a popover is presented in it.
    PresetPopovers()
    {
        window.setWindowRoot(true);
        for (const auto* name : { "Bright", "Dark", "Warm" })
            writeFactory(name, 1);
    }
    // The body runs before the members are destroyed, so animations still under way end while the
    // window, the store and the clock exist.
    ~PresetPopovers() override { platform::ui::Animator::finishAll(); }

    // Writes a property list with nothing but the level; the preset's name is the file's name, so
    // "Bright" becomes Bright.plist and is listed as "Bright". createDirectory makes missing
    // parents and also succeeds when the folder is already there, as it is from the second preset
    // on.
    void writeFactory(const juce::String& name, int level)
    {
        auto preset = std::make_unique<juce::DynamicObject>();
        preset->setProperty("level", level);
        juce::String text;
        ASSERT_TRUE(platform::PropertyList::toXmlText(juce::var(preset.release()), text).wasOk());
        const auto file = store.factoryPresetPath(presetClass).getChildFile(name + ".plist");
        ASSERT_TRUE(file.getParentDirectory().createDirectory());
        ASSERT_TRUE(file.replaceWithText(text));
    }
    // Gives the same paths on each call because they all hang on root. A second ContentManager
    // built from it therefore reads the same disk, which is how tests check that a change really
    // reached the files.
    ContentManager::Folders folders()
    {
        ContentManager::Folders f;
        f.bundle = root.getChildFile("bundle");
        f.documents = root.getChildFile("documents");
        f.appSupport = root.getChildFile("support");
        f.caches = root.getChildFile("caches");
        f.openSessionFolder = [] { return juce::File(); };
        return f;
    }
    // Renames the machine as a side effect: after saving "Mine A" and then "Mine B", the machine's
    // preset name is "Mine B" until a test sets another. The factory flag is left as it was, so
    // tests that need a user preset clear it themselves.
    void saveUser(const juce::String& name)
    {
        machine.setPresetName(name);
        ASSERT_TRUE(store.savePreset(machine.getPresetForSaving(name), presetClass, name).wasOk());
    }
    // The clock moves only when told to, so a second is added here to let timed work of the
    // presentation end before the caller looks at the popover. The result carries both the popover
    // and its controller.
    PresetSaveController::InPopover openSaver()
    {
        auto made = PresetSaveController::presetSaveInPopoverForMachine(machine, "", store);
        made.popover->presentFromRect({ 384, 512, 1, 1 }, window, platform::ui::ArrowDirection::down, false);
        clock.advance(1.0);
        return made;
    }
    // The machine is the selector's delegate, so a chosen row loads into it. The opener and the
    // analytics passed along are the fixture's recorders, which keep their entries between calls
    // until a test clears them.
    PresetSelectorController::InPopover openSelector()
    {
        auto made = PresetSelectorController::presetSelectorInPopoverForDelegate(machine, presetClass, store,
                                                                                 opener, &analytics);
        made.popover->presentFromRect({ 500, 10, 40, 40 }, window, platform::ui::ArrowDirection::up, false);
        clock.advance(1.0);
        return made;
    }
    // Takes the row count from the table but the names from the controller's list, so a table that
    // was not reloaded after a change shows up as a wrong number of names. An index past the list
    // would give an empty string, as StringArray does.
    static Names rows(PresetSelectorController& selector)
    {
        Names names;
        auto& table = selector.tableView();
        for (int row = 0; row < table.numberOfRows(0); ++row)
            names.add(selector.currentPresetList()[row]);
        return names;
    }

    // The order of these members matters. JUCE has to be running before the first view and until
    // the last one is gone, scopedClock refers to clock, root comes from scratch, and folders()
    // reads root while the store is being built.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    juce::TemporaryFile scratch;
    juce::File root = scratch.getFile();
    ContentManager store{ folders() };
    LevelMachine machine;
    test::RecordingLinkOpener opener;
    RecordingStoreAnalytics analytics;
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
};

//==================================================================================================
// The saver

TEST_F(PresetPopovers, TheSaverProposesTheCurrentNameMadeUniqueAndNeverOverwrites)
{
    saveUser("Pad");
    machine.setPresetName("Pad");
    machine.setIsPresetFactory(false);
    auto made = openSaver();
    // Asked after the popover opened but before anything is saved, so the store must give the same
    // free name that the saver put in its field.
    const auto proposed = store.getUniquePresetName("Pad", presetClass);
    EXPECT_NE(proposed, "Pad");
    EXPECT_EQ(made.controller->presetNameField().text(), proposed) << "the name exists: copy numbering";

    // Typing the taken name back in must not replace the first "Pad". The save goes to the free
    // name instead, the field shows that name, and the popover closes as after an ordinary save.
    made.controller->presetNameField().setText("Pad");
    machine.level = 9;
    ASSERT_TRUE(made.controller->donePressed().wasOk());
    EXPECT_EQ(store.userPresetsForMachine(presetClass), (Names{ "Pad", proposed }));
    EXPECT_EQ(made.controller->presetNameField().text(), proposed);
    EXPECT_FALSE(made.popover->isVisible());
}

// The field must be editing without a tap on it, and cancelling must end the editing, so that the
// keys do not stay with a closed popover.
TEST_F(PresetPopovers, TheSaversNameFieldTakesTheKeysOnceItShows)
{
    auto made = openSaver();
    EXPECT_TRUE(made.controller->presetNameField().isEditing()) << "a name can be typed straight away";
    made.controller->cancelButton().sendActions(platform::ui::Control::touchUpInside);
    EXPECT_FALSE(made.controller->presetNameField().isEditing());
}

TEST_F(PresetPopovers, ANewNameIsSavedListedAndToldToTheDelegate)
{
    RecordingSaveDelegate delegate;
    auto made = openSaver();
    made.controller->setDelegate(&delegate);
    made.controller->presetNameField().setText("Lead");
    // Goes through the button rather than donePressed(), so the wiring of the button is covered as
    // well.
    made.controller->doneButton().sendActions(platform::ui::Control::touchUpInside);
    EXPECT_EQ(store.userPresetsForMachine(presetClass), Names{ "Lead" });
    EXPECT_EQ(delegate.saved, Names{ "Lead" });

    // Reads the file straight from the user folder, past the store's own list. The name is looked
    // for in the XML as text, whatever key it stands under.
    const auto saved = juce::parseXML(store.userPresetPath(presetClass).getChildFile("Lead.plist"));
    ASSERT_NE(saved, nullptr);
    EXPECT_TRUE(saved->toString().contains("Lead"));
}

TEST_F(PresetPopovers, AnEmptyNameDoesNothingAndCancelSavesNothing)
{
    RecordingSaveDelegate delegate;
    auto made = openSaver();
    made.controller->setDelegate(&delegate);
    made.controller->presetNameField().setText("");
    // An empty name is not an error: the result is ok although nothing was saved, so an ok result
    // alone does not mean that a preset was written. The popover staying open is what tells the
    // two apart.
    ASSERT_TRUE(made.controller->donePressed().wasOk());
    EXPECT_TRUE(made.popover->isVisible());
    made.controller->cancelButton().sendActions(platform::ui::Control::touchUpInside);
    EXPECT_FALSE(made.popover->isVisible());
    EXPECT_EQ(delegate.cancels, 1);
    EXPECT_TRUE(store.userPresetsForMachine(presetClass).isEmpty());
}

// A case fails either through its name or, with breakTheFolder, through a disk that cannot take a
// perfectly good name.
struct FailedSaveCase
{
    const char* name;
    bool breakTheFolder;
};

// "a/b" holds a path separator and ".." means the parent folder, so neither can be a file name
// inside the preset folder. These refusals and the failed write must look the same from outside: a
// failed result, its message in the label, an open popover, and no word to the delegate.
TEST_F(PresetPopovers, ARefusedNameOrAFailedSaveListsNothingKeepsThePopoverAndSaysWhy)
{
    const FailedSaveCase cases[] = {
        { "a/b", false },
        { "..", false },
        { "Pad", true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto folder = store.userPresetPath(presetClass);
        if (c.breakTheFolder)
        {
            // The steps build on each other: the folder has to go, its parent has to exist, and
            // then a text file takes the folder's path, so that no preset file can be created
            // beneath it.
            ASSERT_TRUE(folder.deleteRecursively());
            ASSERT_TRUE(folder.getParentDirectory().createDirectory());
            ASSERT_TRUE(folder.replaceWithText("not a folder"));
        }
        RecordingSaveDelegate delegate;
        auto made = openSaver();
        made.controller->setDelegate(&delegate);
        made.controller->presetNameField().setText(c.name);
        const auto result = made.controller->donePressed();
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(store.userPresetsForMachine(presetClass).isEmpty());
        EXPECT_TRUE(made.popover->isVisible());
        EXPECT_EQ(made.controller->errorLabel().text(), result.getErrorMessage());
        // Comparing the label with the result would also succeed if both were empty, so the text
        // itself is checked too.
        EXPECT_TRUE(made.controller->errorLabel().text().isNotEmpty());
        EXPECT_TRUE(delegate.saved.isEmpty());
        made.popover->dismiss(false);
        // Takes the blocking file away again, so that a case added after this one starts with a
        // usable path.
        if (c.breakTheFolder)
            folder.deleteFile();
    }
}

//==================================================================================================
// The selector

TEST_F(PresetPopovers, WithoutUserPresetsOnlyTheFactoryListShowsOverTheWholeHeight)
{
    // No listed preset has this name, so the selector has no row to mark and reports noSelection.
    machine.setPresetName("Nowhere");
    auto made = openSelector();
    auto& selector = *made.controller;
    EXPECT_EQ(rows(selector), (Names{ "Bright", "Dark", "Warm" }));
    EXPECT_TRUE(selector.factorySegment().isHidden());
    // With the segments hidden the table begins at the very top; the next test shows it starting
    // below them.
    EXPECT_EQ(selector.tableView().frame().getY(), 0.0f);
    EXPECT_EQ(selector.selectedPresetIndex(), PresetSelectorController::noSelection);
    EXPECT_EQ(selector.presetType(), 0);
}

TEST_F(PresetPopovers, TheListFollowsTheSegmentsAndMarksTheCurrentPreset)
{
    // The current preset is a user preset, the second of two, so the selector must open on the
    // user list (type 1) with row 1 marked.
    saveUser("Mine A");
    saveUser("Mine B");
    machine.setPresetName("Mine B");
    machine.setIsPresetFactory(false);
    auto made = openSelector();
    auto& selector = *made.controller;
    EXPECT_FALSE(selector.userSegment().isHidden());
    EXPECT_GT(selector.tableView().frame().getY(), selector.factorySegment().frame().getBottom());
    EXPECT_EQ(selector.presetType(), 1);
    EXPECT_EQ(rows(selector), (Names{ "Mine A", "Mine B" }));
    EXPECT_EQ(selector.selectedPresetIndex(), 1);

    selector.factorySegment().sendActions(platform::ui::Control::touchUpInside);
    EXPECT_EQ(rows(selector), (Names{ "Bright", "Dark", "Warm" }));
    // Row 2 of the factory list is "Warm". Loading it changes the name, sets the factory flag that
    // was cleared above, and brings the level from 7 to 1.
    selector.selectRow(2);
    EXPECT_EQ(machine.presetName(), "Warm");
    EXPECT_TRUE(machine.isPresetFactory());
    EXPECT_EQ(machine.level, 1);
    EXPECT_TRUE(made.popover->isVisible()) << "presets can be tried one after another";
}

TEST_F(PresetPopovers, TheSegmentOfTheShownListIsDrawnChosen)
{
    saveUser("Mine");
    machine.setPresetName("Mine");
    machine.setIsPresetFactory(false);
    auto made = openSelector();
    auto& selector = *made.controller;
    // The fill beside the title, where no letter falls.
    const auto fill = [](platform::ui::Button& segment)
    { return segment.snapshot(1.0f).getPixelAt(8, int(segment.bounds().getHeight() / 2)); };

    // Both colours are sampled while the user list shows and must change places after the switch.
    // No colour is spelled out, so the test holds whatever the two colours are.
    const auto chosenUser = fill(selector.userSegment());
    const auto plainFactory = fill(selector.factorySegment());
    EXPECT_NE(chosenUser, plainFactory) << "the user list shows: its segment stands out";

    selector.factorySegment().sendActions(platform::ui::Control::touchUpInside);
    ASSERT_EQ(selector.presetType(), 0);
    EXPECT_EQ(fill(selector.factorySegment()), chosenUser) << "now the factory segment is the chosen one";
    EXPECT_EQ(fill(selector.userSegment()), plainFactory);
}

// Row 0 is deleted twice because "Mine B" moves up once "Mine A" is gone. The third call meets
// "Bright" in row 0 of the factory list and must answer false without touching the file.
TEST_F(PresetPopovers, DeletingTheLastUserPresetFallsBackToTheFactoryList)
{
    saveUser("Mine A");
    saveUser("Mine B");
    machine.setIsPresetFactory(false);
    auto made = openSelector();
    auto& selector = *made.controller;
    ASSERT_TRUE(selector.deleteUserPresetAtRow(0));
    EXPECT_EQ(rows(selector), Names{ "Mine B" });
    ASSERT_TRUE(selector.deleteUserPresetAtRow(0));
    EXPECT_EQ(rows(selector), (Names{ "Bright", "Dark", "Warm" }));
    EXPECT_TRUE(selector.userSegment().isHidden());
    EXPECT_FALSE(selector.deleteUserPresetAtRow(0)) << "factory presets are not deleted";
    EXPECT_EQ(store.factoryPresetsForMachine(presetClass).size(), 3);
}

/** Swipes across a row of the selector's list, as a finger on the window would. */
void swipeRow(PresetSelectorController& selector, platform::ui::View& window,
              platform::ui::ManualToolkitClock& clock, int row, bool leftwards)
{
    // The dispatcher works in window positions, so the row's rectangle is converted from the table
    // to the window before the finger's path is laid out.
    auto& table = selector.tableView();
    const auto area = table.convertRectTo(table.rectForRow({ 0, row }), &window);
    // The path runs from 100 points on one side of the row's centre to 100 on the other: with the
    // centre at x = 150, a leftward swipe goes from 250 to 50 at a constant height, and so stays
    // on its row.
    const auto from =
        leftwards ? area.getCentre().translated(100.0f, 0.0f) : area.getCentre().translated(-100.0f, 0.0f);
    const auto to =
        leftwards ? area.getCentre().translated(-100.0f, 0.0f) : area.getCentre().translated(100.0f, 0.0f);
    platform::ui::TouchDispatcher dispatcher(window);
    platform::ui::TouchScript().drag(from, to, 0.2).play(dispatcher, clock);
}

/** Which rows show their delete button. */
std::vector<int> offeringRows(PresetSelectorController& selector)
{
    // Looks at visible cells only and passes over those of another class. A row counts when it is
    // in editing state and its button is not hidden; one of the two is not enough.
    std::vector<int> rows;
    for (auto* cell : selector.tableView().visibleCells())
        if (auto* row = dynamic_cast<BlackTableViewCell*>(cell);
            row != nullptr && row->isEditing() && !row->deleteButton().isHidden())
            rows.push_back(row->index());
    return rows;
}

TEST_F(PresetPopovers, ASwipeOffersDeletionOnlyOnAUserRowAndOnlyItsDeleteButtonDeletes)
{
    saveUser("Mine A");
    saveUser("Mine B");
    saveUser("Mine C");
    machine.setPresetName("Mine A");
    machine.setIsPresetFactory(false);
    auto made = openSelector();
    auto& selector = *made.controller;
    // Taken after the selector opened, so a load made while opening would not be blamed on the
    // swipes.
    const int loadsBefore = machine.loads;

    struct Case
    {
        const char* what;
        int segment; // 0 factory, 1 user
        int row;
        bool leftwards;
        std::vector<int> offered;
    };
    // The cases share one selector and build on each other: the second takes back the offer made
    // by the first, and the fourth begins while the third's offer on row 2 may still stand. Their
    // order is part of the test.
    const Case cases[] = {
        { "a leftward swipe on a user row", 1, 1, true, { 1 } },
        { "a rightward swipe takes the offer back", 1, 1, false, {} },
        { "a leftward swipe on another user row", 1, 2, true, { 2 } },
        { "a swipe on a factory row", 0, 0, true, {} },
        { "a swipe on the last factory row", 0, 2, true, {} },
    };
    for (const auto& c : cases)
    {
        (c.segment == 0 ? selector.factorySegment() : selector.userSegment())
            .sendActions(platform::ui::Control::touchUpInside);
        swipeRow(selector, window, clock, c.row, c.leftwards);
        EXPECT_EQ(offeringRows(selector), c.offered) << c.what;
        // Whether a row can be edited depends on the shown list and not on the swipe: the second
        // case offers nothing, yet its row stays editable.
        EXPECT_EQ(selector.canEditRow(c.row), c.segment == 1) << c.what;
    }
    EXPECT_EQ(machine.loads, loadsBefore) << "a swipe loads nothing";
    EXPECT_EQ(store.userPresetsForMachine(presetClass), (Names{ "Mine A", "Mine B", "Mine C" }))
        << "a swipe alone deletes nothing: only the offered button does";
    EXPECT_EQ(store.factoryPresetsForMachine(presetClass).size(), 3);
}

TEST_F(PresetPopovers, TheOfferedDeleteButtonShowsItsWholeTitle)
{
    saveUser("Mine");
    machine.setPresetName("Mine");
    machine.setIsPresetFactory(false);
    auto made = openSelector();
    swipeRow(*made.controller, window, clock, 0, true);
    const auto cells = made.controller->tableView().visibleCells();
    ASSERT_FALSE(cells.empty());
    auto* row = dynamic_cast<BlackTableViewCell*>(cells.front());
    ASSERT_NE(row, nullptr);
    auto& button = row->deleteButton();
    ASSERT_FALSE(button.isHidden());
    const auto title = button.titleForState(platform::ui::Control::normal);
    // The text width is rounded up to a whole point, so a title 41.3 points wide needs a rectangle
    // of at least 42.
    EXPECT_GE(button.titleRect().getWidth(), std::ceil(button.font().getStringWidthFloat(title)))
        << title << " is cut short";
}

TEST_F(PresetPopovers, TheSwipedRowsDeleteButtonDeletesFromTheStoreAndTheListFollows)
{
    saveUser("Mine A");
    saveUser("Mine B");
    saveUser("Mine C");
    machine.setIsPresetFactory(false);
    auto made = openSelector();
    auto& selector = *made.controller;

    swipeRow(selector, window, clock, 1, true);
    ASSERT_EQ(offeringRows(selector), std::vector<int>{ 1 });
    auto* offered = dynamic_cast<BlackTableViewCell*>(selector.tableView().cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_NE(offered, nullptr);
    offered->deleteButton().sendActions(platform::ui::Control::touchUpInside);

    // "Mine C" moves from row 2 to row 1, the place just emptied. Its cell must not keep the offer
    // of the deleted one, while lastDeletedCell still holds the index that was removed.
    EXPECT_EQ(rows(selector), (Names{ "Mine A", "Mine C" }));
    EXPECT_EQ(selector.lastDeletedCell(), 1);
    EXPECT_TRUE(offeringRows(selector).empty()) << "the row now in its place offers nothing";
    clock.advance(0.2);
    EXPECT_EQ(selector.swipedRow(), -1);
    // The answer is the disk's: a store started again over the same folders finds the same.
    ContentManager restarted{ folders() };
    EXPECT_EQ(restarted.userPresetsForMachine(presetClass), (Names{ "Mine A", "Mine C" }));

    // Swiping the others away empties the user list: the factory list shows without the segments.
    for (int left = 2; left > 0; --left)
    {
        // Each pass works on row 0, first "Mine A" and then "Mine C". The clock is moved on after
        // each deletion so that its timed work is over before the next swipe begins.
        swipeRow(selector, window, clock, 0, true);
        auto* first = dynamic_cast<BlackTableViewCell*>(selector.tableView().cellForRowAtIndexPath({ 0, 0 }));
        ASSERT_NE(first, nullptr);
        first->deleteButton().sendActions(platform::ui::Control::touchUpInside);
        clock.advance(0.2);
    }
    EXPECT_EQ(rows(selector), (Names{ "Bright", "Dark", "Warm" }));
    EXPECT_TRUE(selector.userSegment().isHidden());
    EXPECT_TRUE(ContentManager{ folders() }.userPresetsForMachine(presetClass).isEmpty());
    EXPECT_EQ(ContentManager{ folders() }.factoryPresetsForMachine(presetClass).size(), 3);
}

// When the file cannot be deleted, the list must go on matching the disk: the row stays and a
// notice names the preset.
TEST_F(PresetPopovers, APresetTheDiskWillNotLetGoStaysListedAndIsSaid)
{
    saveUser("Mine A");
    saveUser("Mine B");
    machine.setIsPresetFactory(false);
    auto made = openSelector();
    auto& selector = *made.controller;

    swipeRow(selector, window, clock, 1, true);
    auto* offered = dynamic_cast<BlackTableViewCell*>(selector.tableView().cellForRowAtIndexPath({ 0, 1 }));
    ASSERT_NE(offered, nullptr);
    {
        // Lives just for this block, around the tap. The swipe before it and the new
        // ContentManager that reads the folders after it work without induced faults.
        testsupport::FileFaults faults;
        testsupport::FileFaults::failFromCall = 1;
        offered->deleteButton().sendActions(platform::ui::Control::touchUpInside);
    }

    EXPECT_EQ(rows(selector), (Names{ "Mine A", "Mine B" }));
    ASSERT_NE(selector.notice(), nullptr) << "the player hears why the preset stayed";
    EXPECT_TRUE(selector.notice()->message().contains("Mine B")) << selector.notice()->message();
    EXPECT_EQ(ContentManager{ folders() }.userPresetsForMachine(presetClass), (Names{ "Mine A", "Mine B" }));
}

// The seed is fixed, so the picks are the same in each run. A plain draw among three presets would
// escape repeating the current one over 20 rounds with a chance of (2/3)^20, about 0.0003, so
// leaving the current preset out is really tested.
TEST_F(PresetPopovers, ARandomPickIsAnotherPresetOfTheShownList)
{
    machine.setPresetName("Dark");
    auto made = openSelector();
    juce::Random random(1234);
    for (int i = 0; i < 20; ++i)
    {
        const auto before = machine.presetName();
        const auto picked = made.controller->loadRandomPreset(random);
        EXPECT_NE(picked, before);
        EXPECT_TRUE(made.controller->factoryPresetList().contains(picked));
        EXPECT_EQ(machine.presetName(), picked);
    }
}

TEST_F(PresetPopovers, TheRandomPickIsShownChosenInTheList)
{
    machine.setPresetName("Dark");
    auto made = openSelector();
    auto& selector = *made.controller;
    juce::Random random(99);
    for (int i = 0; i < 5; ++i)
    {
        const auto picked = selector.loadRandomPreset(random);
        const auto chosen = selector.tableView().indexPathForSelectedRow();
        // Stops the test here if no row is selected, because the next line reads through the
        // optional.
        ASSERT_TRUE(chosen.has_value()) << "the player sees which preset came";
        EXPECT_EQ(selector.currentPresetList()[chosen->row], picked);
    }
}

TEST_F(PresetPopovers, TheStoreButtonOpensAudioCopyOrOffersIt)
{
    // Three outcomes are told apart by the scheme that is installed: the newer app is opened at
    // the store address, the older one brings up the prompt in its update form, and with neither
    // the prompt takes its get form.
    struct StoreCase
    {
        const char* installed;
        Names opened;
        bool prompt;
    };
    const StoreCase cases[] = {
        { "audiocopyv3app", { PresetSelectorController::storeAddress }, false },
        { "audiocopyapp", {}, true },
        { "", {}, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.installed);
        // The recorders belong to the fixture and outlive a case, so they are emptied before the
        // next one; otherwise an earlier opening or event would be counted again.
        opener.installedSchemes.clear();
        opener.opened.clear();
        analytics.events.clear();
        if (juce::String(c.installed).isNotEmpty())
            opener.installedSchemes.insert(c.installed);
        auto made = openSelector();
        made.controller->contentStoreButton().sendActions(platform::ui::Control::touchUpInside);
        // The recorded vector is turned into a StringArray, so the comparison covers the
        // addresses, their order and their number.
        EXPECT_EQ(Names(opener.opened.data(), static_cast<int>(opener.opened.size())), c.opened);
        EXPECT_EQ(made.controller->storePrompt() != nullptr, c.prompt);
        EXPECT_EQ(analytics.events.contains(PresetSelectorController::storeEvent), c.prompt);
        if (auto* prompt = made.controller->storePrompt())
        {
            EXPECT_EQ(prompt->form(), juce::String(c.installed) == "audiocopyapp"
                                          ? GetAudioCopyViewController::Form::update
                                          : GetAudioCopyViewController::Form::get);
        }
    }
}

//==================================================================================================
// The row cell

TEST(PresetRowCell, ReuseClearsItAndEditingShowsTheDeleteButton)
{
    // This test uses no fixture, so it has to start JUCE itself before it creates the cell.
    juce::ScopedJuceInitialiser_GUI gui;
    auto cell = PresetTableViewCell::create();
    // Everything that reuse has to reset is first given a value other than its resting one;
    // otherwise the checks after prepareForReuse would prove nothing.
    cell->titleLbl().setText("Pad");
    cell->setPresetIndex(3);
    cell->setPresetListIndex(1);
    cell->checkmark().setHidden(false);
    cell->setEditing(true);
    EXPECT_FALSE(cell->deleteBtn().isHidden());
    cell->prepareForReuse();
    EXPECT_EQ(cell->titleLbl().text(), "");
    EXPECT_EQ(cell->presetIndex(), -1);
    EXPECT_EQ(cell->presetListIndex(), -1);
    EXPECT_TRUE(cell->checkmark().isHidden());
    EXPECT_TRUE(cell->deleteBtn().isHidden());
    // Three cells give a height of 132, which is 44 for each, at a width of 300.
    EXPECT_EQ(PresetTableViewCell::tableViewSizeWithNumCells(3), juce::Point<float>(300.0f, 132.0f));
}

} // namespace
} // namespace orvane
