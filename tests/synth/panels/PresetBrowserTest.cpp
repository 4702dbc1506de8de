/*
 * Drives the synthesizer panel's preset browser, its preset saver and its bank file import,
 * against a small preset store on disk. Touches are scripted into a window and time moves on
 * through a clock the tests advance, so a check after an animation or a delay has to advance it
 * first. PresetScreens holds the window, the touch helpers and the snapshots of the user's bank;
 * PresetSaving adds a saver whose delegate merely records what it is told. Results are checked in
 * what the screen shows, in the store's names and files, and in the messages posted to the
 * instrument. The store outlives a single test, so TearDown imports the first export of the user's
 * bank again whenever its files differ.
 */
#include "tests/synth/panels/FakePanelServices.h"
#include "tests/synth/panels/PresetStoreFixture.h"
#include "tests/synth/panels/SynthPanelFixture.h"

#include "platform/StoragePaths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "synth/panels/VorthelVSKeyboardTextField.h"
#include "synth/panels/VorthelVSPresetBrowser.h"
#include "synth/panels/VorthelVSPresetBrowserBackgroundView.h"
#include "synth/panels/VorthelVSPresetSaver.h"
#include "synth/presets/vrtxCIOSFileIO.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetManager.h"
#include "ui/controls/BlackTableViewCell.h"

#include <map>
#include <string>

namespace orvane
{
namespace
{

using platform::ui::TableView;
using platform::ui::View;

/** The synthesizer panel of the small store in a window, with touches, its documents folder emptied after
    each test and the user's bank put back as it was (the store lives as long as the process). */
class PresetScreens : public SynthPanelPresets
{
protected:
    // The order matters: the documents folder is emptied before use, the snapshot and the export
    // of the user's bank are taken before the test body can change anything, and the posted
    // messages are cleared last because landing on a program posts some.
    void SetUp() override
    {
        SynthPanelPresets::SetUp();
        // A fatal failure in the base SetUp returns from that function only, so it has to be asked
        // for here before the panel is used.
        if (HasFatalFailure())
            return;
        window.setWindowRoot(true);
        window.addSubview(loaded().view());
        documents().deleteRecursively();
        ASSERT_TRUE(documents().createDirectory());
        // The user's bank as the store holds it at first, to put it back after each test.
        (void)originalFiles(); // taken before any test of this process changed the bank
        if (!original().existsAsFile())
        {
            // The export call names just a file, no bank, so the tests land in the user's bank
            // before calling it. The file is made once and then found by the following tests,
            // which keeps it a copy of the bank as it was first seen.
            landOn(userBank, 0, 0);
            ASSERT_TRUE(machine->exportBankFile(original().getFullPathName()).wasOk());
        }
        machine->posted.clear();
    }

    void TearDown() override
    {
        // SetUp empties the same folder again, so a test does not depend on the one before it
        // having come this far.
        documents().deleteRecursively();
        if (original().existsAsFile() && userBankFiles() != originalFiles())
        {
            // Also brings the bank back after a test deleted it whole: userBankFiles() is then an
            // empty map, which differs from the first snapshot.
            EXPECT_TRUE(machine->importBankFile(original().getFullPathName()).wasOk());
        }
        // Only the user's bank is restored above. A test that adds other banks has to delete them
        // itself, or this check fails.
        EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }));
    }

    static juce::File documents() { return juce::File(platform::StoragePaths::documentsFolder()); }
    static juce::File original() { return smallStore().getChildFile("MyPresets-as-made.vortbank"); }

    /** The user's bank as it lies in the store: every file under its folder, by relative path. */
    std::map<juce::String, std::string> userBankFiles() const
    {
        // An absent user bank gives an empty map, not a failure, so the result can still be
        // compared with an earlier one.
        std::map<juce::String, std::string> files;
        const int bank = machine->indexOfUserBank();
        if (bank < 0)
            return files;
        // The folder is named after the bank's present index, for example "P2" while the user's
        // bank is the third one. The index is asked for at each call because added banks can move
        // it.
        const auto folder = smallStore()
                                .getChildFile("Caches")
                                .getChildFile(vrtx::vrtxFileSettings::instrumentBaseFolderName)
                                .getChildFile("save")
                                .getChildFile("P" + juce::String(bank));
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*"))
        {
            files[file.getRelativePathFrom(folder)] = contents(file);
        }
        return files;
    }
    std::map<juce::String, std::string> originalFiles() const
    {
        // The static is filled by the first call in the process and keeps that value, whatever the
        // bank holds later. That is why SetUp calls this before a test body has run.
        static const auto files = userBankFiles();
        return files;
    }

    /** The user's bank as names: "sub-bank/preset" for every preset. */
    juce::StringArray userPresets() const
    {
        // Follows the order in which the store lists sub-banks and presets, so the expected lists
        // have to be written in that order too: "Leads/Solo" comes before "Pads/Mine". Without a
        // user bank the list is empty.
        juce::StringArray names;
        const int bank = machine->indexOfUserBank();
        if (bank < 0)
            return names;
        const auto subBanks = machine->getSubBankNames(bank);
        for (int s = 0; s < subBanks.size(); ++s)
            for (const auto& preset : machine->getPresetNames(bank, s))
                names.add(subBanks[s] + "/" + preset);
        return names;
    }

    static std::string contents(const juce::MemoryBlock& bytes)
    {
        // An empty block may have no data pointer, so it becomes an empty string without the
        // pointer being read.
        return bytes.isEmpty() ? std::string()
                               : std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
    }
    static std::string contents(const juce::File& file)
    {
        // The result of the load is dropped on purpose: a file that cannot be opened reads like an
        // empty one. Where the difference matters, the test checks existsAsFile() as well.
        juce::MemoryBlock bytes;
        (void)file.loadFileAsData(bytes);
        return contents(bytes);
    }

    /** The user's bank written out as a bank file, as a save writes it. */
    juce::MemoryBlock exportedUserBank()
    {
        // Moves the current program to the first preset of the user's bank and posts the messages
        // of that landing, so call it after any check of the selection or of the posted messages.
        landOn(machine->indexOfUserBank(), 0, 0);
        const auto file = smallStore().getChildFile("exported.vortbank");
        juce::MemoryBlock bytes;
        EXPECT_TRUE(machine->exportBankFile(file.getFullPathName()).wasOk());
        EXPECT_TRUE(file.loadFileAsData(bytes));
        (void)file.deleteFile();
        return bytes;
    }

    void save(const juce::String& subBank, const juce::String& preset)
    {
        // A failed assertion here leaves this helper only, not the test that called it. A test
        // that cannot go on without the preset has to ask HasFatalFailure() afterwards.
        ASSERT_TRUE(machine->saveUserPreset(subBank, preset).wasOk()) << subBank << "/" << preset;
    }

    void tap(const View& view)
    {
        // The touch is played at a point of the window through the dispatcher, not handed to the
        // view, so the way from the window to the view is tested along with the reaction.
        platform::ui::TouchScript()
            .tap(view.convertPointTo(view.bounds().getCentre(), nullptr))
            .play(dispatcher, clock);
        // Lets half a second pass, so that what the touch set off over time has moved on before
        // the caller looks.
        clock.advance(0.5);
    }

    VorthelVSPresetBrowser& openBrowser()
    {
        // The load button toggles the popover, so pressing it while the browser is open would
        // close it. Asking first makes this helper usable at any point of a test.
        if (!panel->presetBrowserPopover()->isVisible())
            panel->loadPresetPressed();
        clock.advance(1.0);
        return *panel->presetBrowser();
    }

    /** A finger taps a row of a list; the row is scrolled into view first. */
    void tapRow(TableView& table, int row)
    {
        // The scroll is not animated, so the cell can be fetched right away without advancing the
        // clock.
        table.scrollToRow({ 0, row }, TableView::ScrollPosition::middle, false);
        auto* cell = table.cellForRowAtIndexPath({ 0, row });
        ASSERT_NE(cell, nullptr) << "row " << row;
        tap(*cell);
    }

    static juce::StringArray texts(TableView& table)
    {
        // Scrolls through the whole list to reach every cell and leaves the table at its last row.
        // A row without a cell is listed as "?", so it shows up as a difference instead of being
        // skipped.
        juce::StringArray shown;
        for (int row = 0; row < table.numberOfRows(0); ++row)
        {
            table.scrollToRow({ 0, row }, TableView::ScrollPosition::middle, false);
            auto* cell = table.cellForRowAtIndexPath({ 0, row });
            shown.add(cell != nullptr ? cell->textLabel().text() : "?");
        }
        return shown;
    }

    /** The rows whose tick shows. */
    static std::vector<int> ticked(TableView& table)
    {
        std::vector<int> rows;
        for (int row = 0; row < table.numberOfRows(0); ++row)
        {
            table.scrollToRow({ 0, row }, TableView::ScrollPosition::middle, false);
            auto* cell = table.cellForRowAtIndexPath({ 0, row });
            // A cell may have no accessory view, or have one that is hidden; neither counts as a
            // tick. All matching rows are collected, so a second tick left behind by mistake would
            // be seen.
            if (cell != nullptr && cell->accessoryView() != nullptr && !cell->accessoryView()->isHidden())
                rows.push_back(row);
        }
        return rows;
    }

    // Valid while the banks are Beta, Delta, MyPresets and All. Once banks are added or removed
    // the index can change, and tests then ask indexOfUserBank() instead.
    static constexpr int userBank = 2;
    View window{ { 0, 0, 1024, 768 } };
    // Built from the window, so it has to be declared after it: members are constructed in the
    // order of their declaration and destroyed in reverse.
    platform::ui::TouchDispatcher dispatcher{ window };
};

// The browser
// --------------------------------------------------------------------------------------------------

TEST_F(PresetScreens, ABankTapListsItsSubBanksAndASubBankTapItsPresets)
{
    auto& browser = openBrowser();
    auto& banks = *browser.bankTable();
    auto& subBanks = *browser.subbankTable();
    auto& presets = *browser.presetTable();
    EXPECT_EQ(texts(banks), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }));
    EXPECT_EQ(banks.rectForRow({ 0, 0 }).getHeight(), 62.0f);
    // The user's bank wears the user's icon, every other bank the factory's; lit ones on a chosen row.
    auto& pictures = platform::ui::ImageLibrary::shared();
    for (int row = 0; row < banks.numberOfRows(0); ++row)
    {
        auto* cell = banks.cellForRowAtIndexPath({ 0, row });
        ASSERT_NE(cell, nullptr);
        // Row 2 is thus expected to show "UserIconOff" and, when highlighted, "UserIconOn"; rows
        // 0, 1 and 3 the two "FactoryIcon" pictures.
        const juce::String icon = row == userBank ? "UserIcon" : "FactoryIcon";
        const float scale = platform::ui::ImageLibrary::controlPictureScale;
        EXPECT_TRUE(cell->imageView().image() == pictures.image(icon + "Off", scale)) << row;
        EXPECT_TRUE(cell->imageView().highlightedImage() == pictures.image(icon + "On", scale)) << row;
    }

    tapRow(banks, 1);
    EXPECT_EQ(texts(subBanks), juce::StringArray({ "Keys", "Pads" }));
    EXPECT_EQ(presets.numberOfRows(0), 0) << "no sub-bank chosen yet";
    tapRow(subBanks, 1);
    EXPECT_EQ(texts(presets), juce::StringArray({ "Air", "Warm", "Wide" }));
    EXPECT_EQ(presets.rectForRow({ 0, 0 }).getHeight(), 54.0f);

    // Another bank empties the preset list until one of its sub-banks is chosen.
    tapRow(banks, 0);
    // Both lists have to change with the bank: the sub-banks become those of Beta, while the three
    // presets of Delta's Pads must not stay on view.
    EXPECT_EQ(texts(subBanks), juce::StringArray({ "Bass" }));
    EXPECT_EQ(presets.numberOfRows(0), 0);
    EXPECT_TRUE(machine->posted.empty()) << "browsing sends nothing";
}

TEST_F(PresetScreens, TheBrowserHangsUnderTheLoadButtonInItsOwnFrame)
{
    openBrowser();
    auto& popover = *panel->presetBrowserPopover();
    auto* frame = dynamic_cast<VorthelVSPresetBrowserBackgroundView*>(popover.backgroundView());
    // The cast gives null when the popover has another kind of background, and the checks below
    // would then have nothing to look at.
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(popover.arrowDirection(), platform::ui::ArrowDirection::up);
    EXPECT_EQ(frame->contentViewInsets(), juce::BorderSize<float>());
    EXPECT_EQ(frame->arrowView().frame(), juce::Rectangle<float>(373, 0, 32, 16));
    // The arrow reaches from 0 down to 16 and the border starts at 14, so the two overlap by two
    // points and leave no gap between them.
    EXPECT_EQ(frame->borderView().frame(), juce::Rectangle<float>(0, 14, 771, 455));
    EXPECT_EQ(popover.contentFrame().getWidth(), VorthelVSPresetBrowser::viewWidth);
    EXPECT_EQ(popover.contentFrame().getHeight(), VorthelVSPresetBrowser::viewHeight);
}

TEST_F(PresetScreens, TheTickMarksOnlyTheProgramNowPlayingAndTheRowsShowIt)
{
    // Bank 1, sub-bank 1, preset 1 is Delta, Pads, "Warm". The three lists below are therefore
    // each expected to have row 1 selected.
    landOn(1, 1, 1);
    // Called by hand so that the panel takes up the program just landed on before the browser
    // opens and picks its rows from it.
    panel->programDoneChanging();
    auto& browser = openBrowser();
    EXPECT_EQ(browser.bankTable()->indexPathForSelectedRow(),
              std::optional<platform::ui::IndexPath>({ 0, 1 }));
    EXPECT_EQ(browser.subbankTable()->indexPathForSelectedRow(),
              std::optional<platform::ui::IndexPath>({ 0, 1 }));
    EXPECT_EQ(browser.presetTable()->indexPathForSelectedRow(),
              std::optional<platform::ui::IndexPath>({ 0, 1 }));
    EXPECT_EQ(ticked(*browser.presetTable()), std::vector<int>{ 1 });

    // Keys of the same bank: its first row is not the program playing.
    tapRow(*browser.subbankTable(), 0);
    EXPECT_EQ(ticked(*browser.presetTable()), std::vector<int>{});
    // Going back to Pads brings the tick back on row 1, so it depends on bank, sub-bank and preset
    // together and not on a row once marked.
    tapRow(*browser.subbankTable(), 1);
    EXPECT_EQ(ticked(*browser.presetTable()), std::vector<int>{ 1 });
}

TEST_F(PresetScreens, TappingTheTickedPresetClosesTheBrowserAndSendsNothing)
{
    landOn(1, 1, 2);
    panel->programDoneChanging();
    auto& browser = openBrowser();
    auto& popover = *panel->presetBrowserPopover();
    ASSERT_TRUE(popover.isVisible());
    machine->posted.clear(); // the landing's own messages
    // Row 2 is "Wide", the program landed on above and so the one with the tick.
    tapRow(*browser.presetTable(), 2);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_TRUE(machine->posted.empty());
}

TEST_F(PresetScreens, ATapOnAnotherPresetLoadsItAndTheTickFollowsTheInstrument)
{
    // This test needs the instrument to run, because the tick moves on the instrument's report and
    // not on the tap.
    startRendering();
    ASSERT_FALSE(HasFatalFailure());
    landOn(1, 1, 0);
    panel->programDoneChanging();
    auto& browser = openBrowser();
    auto& presets = *browser.presetTable();
    ASSERT_EQ(ticked(presets), std::vector<int>{ 0 });
    // Drops the messages of the landing, so that the comparison after the tap sees the tap's own
    // messages and nothing older.
    machine->posted.clear();

    tapRow(presets, 2);
    // The whole of what was posted is compared, byte for byte, with the selection of bank 1,
    // sub-bank 1, preset 2; an extra message would fail as well as a wrong one.
    EXPECT_EQ(bytesOf(machine->posted), bytesOf(selectionOf(1, 1, 2)));
    EXPECT_TRUE(panel->presetBrowserPopover()->isVisible()) << "a load keeps the browser open";
    EXPECT_EQ(ticked(presets), std::vector<int>{}) << "the old tick goes at once, the new one waits";

    // The instrument takes the selection, loads the preset and says so: the tick and labels follow.
    for (int pass = 0; pass < 200 && machine->getPresetPositions()->preset != 2; ++pass)
        render();
    // The loop before this gives up after 200 passes, so an instrument that never arrives fails in
    // the checks below instead of hanging the test. What was queued for the main thread has to run
    // before the labels and the tick can be expected to have changed.
    mainThread.runPending();
    clock.advance(0.1);
    const auto playing = machine->getPresetPositions();
    ASSERT_TRUE(playing.has_value());
    EXPECT_EQ(playing->bank, 1);
    EXPECT_EQ(playing->subBank, 1);
    EXPECT_EQ(playing->preset, 2);
    EXPECT_EQ(panel->presetLabel()->text(), "Wide");
    EXPECT_EQ(ticked(presets), std::vector<int>{ 2 });
}

TEST_F(PresetScreens, OnlyPresetsOfTheUserBankOfferDeletion)
{
    auto& browser = openBrowser();
    auto& banks = *browser.bankTable();
    struct Case
    {
        int bank;
        bool deletable;
    };
    for (const Case c : { Case{ 0, false }, Case{ 1, false }, Case{ userBank, true }, Case{ 3, false } })
    {
        tapRow(banks, c.bank);
        // A sub-bank has to be chosen first, since the preset list is empty after a bank tap and
        // would have no row 0 to ask about.
        tapRow(*browser.subbankTable(), 0);
        EXPECT_EQ(browser.canEditRow(*browser.presetTable(), { 0, 0 }), c.deletable) << "bank " << c.bank;
        EXPECT_FALSE(browser.canEditRow(banks, { 0, 0 }));
        EXPECT_FALSE(browser.canEditRow(*browser.subbankTable(), { 0, 0 }));
        EXPECT_EQ(!browser.editButton()->isHidden(), c.deletable) << "bank " << c.bank;
        if (!c.deletable) // not from code either
            browser.commitDelete(*browser.presetTable(), { 0, 0 });
    }
    // Looked at after all four banks, so it covers the direct commitDelete calls made on the three
    // banks that offer no deletion.
    EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }));
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine" }));
}

TEST_F(PresetScreens, DeletingAPresetTakesItsSubBankAndBankWhenTheyAreLeftEmpty)
{
    save("Pads", "Second");
    save("Leads", "Solo");
    // "Leads" sorts before "Pads", so saving into it moves Pads from sub-bank 0 to 1. Deleting its
    // one preset moves Pads back again.
    ASSERT_EQ(userPresets(), juce::StringArray({ "Leads/Solo", "Pads/Mine", "Pads/Second" }));
    auto& browser = openBrowser();

    // Each step through the screen: the bank, the sub-bank, Edit, then the row's delete button.
    const auto deleteRow = [&](const juce::String& subBank, const juce::String& preset)
    {
        // All three indexes are looked up anew at each call, because an earlier deletion may have
        // shifted them. A name that is not found stops the step before a wrong row is tapped.
        const int bank = machine->indexOfUserBank();
        ASSERT_GE(bank, 0);
        tapRow(*browser.bankTable(), bank);
        const int s = machine->getSubBankNames(bank).indexOf(subBank);
        const int p = machine->getPresetNames(bank, s).indexOf(preset);
        ASSERT_GE(p, 0) << subBank << "/" << preset;
        tapRow(*browser.subbankTable(), s);
        tap(*browser.editButton());
        // Edit has to be on before the row is fetched, because the row's delete button is what the
        // next step taps.
        ASSERT_TRUE(browser.isEditing());
        auto* row = dynamic_cast<BlackTableViewCell*>(browser.presetTable()->cellForRowAtIndexPath({ 0, p }));
        ASSERT_NE(row, nullptr);
        ASSERT_FALSE(row->deleteButton().isHidden());
        tap(row->deleteButton());
        auto* question = browser.deleteQuestion();
        ASSERT_NE(question, nullptr);
        // Button 0 is Cancel and button 1 is Delete.
        tap(question->button(1));
        // A confirmed deletion ends the editing, which is why each step can start by tapping Edit
        // again.
        EXPECT_FALSE(browser.isEditing());
    };

    deleteRow("Pads", "Second");
    EXPECT_EQ(userPresets(), juce::StringArray({ "Leads/Solo", "Pads/Mine" })) << "Pads still holds a preset";
    deleteRow("Leads", "Solo");
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine" })) << "the empty sub-bank goes";
    EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }));
    // The last preset of the last sub-bank: preset, sub-bank and bank go together. TearDown then
    // finds no files for the user's bank and imports it again.
    deleteRow("Pads", "Mine");
    EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "All" }))
        << "the empty bank goes";
}

TEST_F(PresetScreens, TheDeleteButtonAsksFirstAndOnlyDeleteDeletesWhileTheSoundStaysAsItWas)
{
    save("Pads", "Second");
    auto& browser = openBrowser();
    const int bank = machine->indexOfUserBank();
    tapRow(*browser.bankTable(), bank);
    tapRow(*browser.subbankTable(), machine->getSubBankNames(bank).indexOf("Pads"));
    tap(*browser.editButton());
    const int second =
        machine->getPresetNames(bank, machine->getSubBankNames(bank).indexOf("Pads")).indexOf("Second");
    ASSERT_GE(second, 0);
    // Taken before the first tap on a delete button, to show at the end that neither the cancelled
    // nor the confirmed deletion touched the program playing or its label.
    const auto playing = machine->getPresetPositions();
    const auto shown = panel->presetLabel()->text();
    machine->posted.clear();
    // Taps the delete button of the "Second" row. It relies on the browser being in editing mode,
    // and its assertions leave just this lambda, so the caller still checks that a question came
    // up.
    const auto minus = [&]
    {
        auto* row =
            dynamic_cast<BlackTableViewCell*>(browser.presetTable()->cellForRowAtIndexPath({ 0, second }));
        ASSERT_NE(row, nullptr);
        ASSERT_FALSE(row->deleteButton().isHidden());
        tap(row->deleteButton());
    };

    minus();
    auto* question = browser.deleteQuestion();
    ASSERT_NE(question, nullptr) << "one tap deleted without asking";
    EXPECT_EQ(question->title(), "Delete \"Second\"?");
    ASSERT_EQ(question->numberOfButtons(), 2);
    EXPECT_EQ(question->button(0).titleForState(platform::ui::Control::normal), "Cancel");
    EXPECT_EQ(question->button(1).titleForState(platform::ui::Control::normal), "Delete");
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine", "Pads/Second" }));
    tap(question->button(0));
    EXPECT_EQ(browser.deleteQuestion(), nullptr);
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine", "Pads/Second" })) << "Cancel keeps it";

    // Works without another tap on Edit, so it also shows that Cancel leaves the browser in
    // editing mode.
    minus();
    question = browser.deleteQuestion();
    ASSERT_NE(question, nullptr);
    tap(question->button(1));
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine" }));
    // Gives a message that might be sent with a delay the time to appear before the list is
    // checked for being empty.
    clock.advance(1.0);
    EXPECT_TRUE(machine->posted.empty()) << "nothing was sent to the instrument";
    EXPECT_EQ(machine->getPresetPositions(), playing);
    EXPECT_EQ(panel->presetLabel()->text(), shown);
}

/** The platform file layer with every folder move failing, as on a disk gone read-only part-way. */
class MovesFail : public vrtx::vrtxCIOSFileIO
{
public:
    using vrtxCIOSFileIO::vrtxCIOSFileIO;
    // Has the form the scoped factory takes, so that the store gets this layer wherever it asks
    // for file access during the scope.
    static std::unique_ptr<vrtx::vrtxCCPFileIO> make(const vrtx::vrtxFileSettings& settings)
    {
        return std::make_unique<MovesFail>(settings);
    }
    // Fails without touching the disk, whatever the names are. All other operations are inherited
    // and work as usual, so the refusal comes from the move alone.
    int rename(const char*, const char*, const char*) override { return operationFailed; }
};

TEST_F(PresetScreens, ADeleteTheStoreRefusesIsToldAndChangesNothing)
{
    save("Pads", "Second");
    const auto before = userPresets();
    const int bank = machine->indexOfUserBank();
    // Sub-bank 0 is Pads here, the one sub-bank the user's bank has at this point.
    const int second = machine->getPresetNames(bank, 0).indexOf("Second");
    ASSERT_GE(second, 0);
    {
        // The failing layer is in force only while this object lives. The braces end it before the
        // second attempt, which has to succeed with the normal layer.
        const vrtx::ScopedFileIOFactory failing(&MovesFail::make);
        // Called on the panel directly, past the browser and its question, since only the outcome
        // of the deletion matters here.
        panel->deletePresetBank(bank, 0, second);
    }
    EXPECT_EQ(userPresets(), before);
    auto* alert = panel->presetAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Not deleted");
    EXPECT_TRUE(alert->message().contains("\"Second\"")) << alert->message();
    // The alert has to go before the retry, because the test ends by expecting none after a
    // deletion that worked.
    alert->dismissWithButton(0);
    panel->deletePresetBank(bank, 0, second);
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine" }));
    EXPECT_EQ(panel->presetAlert(), nullptr);
}

// The saver
// ---------------------------------------------------------------------------------------------------

TEST(PresetSaverNames, TrailingDigitsCountUpUntilTheNameIsFree)
{
    struct Case
    {
        const char* name;
        juce::StringArray taken;
        const char* unique;
    };
    // Trailing digits are read as a number and written back without leading zeros: "Lead07" is
    // split into "Lead" and 7 and gives "Lead7" even with nothing taken, or "Lead8" when that name
    // exists. A name without digits is tried as it is first and then with 1, 2 and so on, so "Pad"
    // with "Pad", "Pad1" and "Pad2" taken ends at "Pad3".
    const Case cases[] = {
        { "Pad", { "Pad" }, "Pad1" },
        { "Pad", {}, "Pad" },
        { "Pad", { "Pad", "Pad1", "Pad2" }, "Pad3" },
        { "Lead7", { "Lead7", "Lead8" }, "Lead9" },
        { "Lead07", {}, "Lead7" },
        { "Lead07", { "Lead7" }, "Lead8" },
        { "Strings 3", { "Strings 3" }, "Strings 4" },
        { "Strings 3", {}, "Strings 3" },
        // The scan stops at the start of a name of digits only: the whole name is the number.
        { "12", { "12" }, "13" },
        { "007", {}, "7" },
        { "0", { "0", "1" }, "2" },
        { "", {}, "" },
        { "", { "" }, "1" },
        // A number too long for an int keeps its front digits in the name.
        { "Pad12345678901", { "Pad12345678901" }, "Pad12345678902" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VorthelVSPresetSaver::findUniqueNameFrom(c.name, c.taken), c.unique)
            << "\"" << c.name << "\" with " << c.taken.joinIntoString(", ");
}

class NameEntry : public ::testing::Test
{
protected:
    // Declared before the entry so that JUCE's message system is up when the component is built
    // and still there when it is destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    std::unique_ptr<VorthelVSKeyboardTextField> entry = VorthelVSKeyboardTextField::create();

    std::vector<juce::String> chosen() const
    {
        // Returns every selected category and not just the first, so the comparisons also fail
        // when two buttons are lit at once or none is.
        std::vector<juce::String> names;
        for (int i = 0; i < VorthelVSKeyboardTextField::categoryCount; ++i)
            if (entry->subbankButton(i).isSelected())
                names.push_back(VorthelVSKeyboardTextField::categoryNames[size_t(i)]);
        return names;
    }
};

TEST_F(NameEntry, TheCategoryFollowsTheSubBankNameIgnoringCaseElseTheFirstIsChosen)
{
    EXPECT_EQ(chosen(), std::vector<juce::String>{ "Ambient" }) << "a new entry";
    struct Case
    {
        const char* subBank;
        bool found;
        const char* category;
    };
    // The order of the cases matters: "Bass" follows a case that chose "EFX", so the expected
    // "Ambient" shows that an unknown name resets the choice and does not keep the last one.
    for (const Case c : { Case{ "Strings", true, "Strings" }, Case{ "strings", true, "Strings" },
                          Case{ "EFX", true, "EFX" }, Case{ "Bass", false, "Ambient" },
                          Case{ "", false, "Ambient" }, Case{ "Woodwinds", true, "Woodwinds" } })
    {
        EXPECT_EQ(entry->setSubbankWithName(c.subBank), c.found) << c.subBank;
        EXPECT_EQ(chosen(), std::vector<juce::String>{ c.category }) << c.subBank;
        // The name comes back in the category's own spelling: "strings" is answered with
        // "Strings".
        EXPECT_EQ(entry->selectedSubbank(), c.category) << c.subBank;
    }
    // The last case left "Woodwinds" chosen, so pressing "Leads" has to release it as well as
    // light its own button.
    entry->subbankPressed(entry->subbankButton(7));
    EXPECT_EQ(chosen(), std::vector<juce::String>{ "Leads" });
    EXPECT_EQ(entry->selectedSubbank(), "Leads");
}

TEST_F(NameEntry, ALoneBlankA33rdCharacterAndSlashesAreRefused)
{
    auto& field = entry->textField();
    struct Case
    {
        juce::String text;
        // The characters the typed text would replace. An empty range such as { 3, 3 } is a plain
        // insertion at that place.
        juce::Range<int> range;
        juce::String typed;
        bool taken;
    };
    const juce::String thirtyOne = juce::String::repeatedString("a", 31);
    const juce::String thirtyTwo = thirtyOne + "b";
    // What counts is the length after the change, at most 32: 31 characters and one more make 32
    // and pass, 32 and one more make 33 and are refused, while 32 with one replaced stay 32. A
    // blank is refused when it is the whole typed text; " 2" passes.
    const Case cases[] = {
        { "Pad", { 3, 3 }, " ", false },       { "Pad", { 3, 3 }, " 2", true },
        { "Pad", { 3, 3 }, "2", true },        { thirtyOne, { 31, 31 }, "c", true }, // the 32nd
        { thirtyTwo, { 32, 32 }, "c", false },                                       // the 33rd
        { thirtyTwo, { 0, 1 }, "c", true },  // a replacement keeps the length
        { thirtyTwo, { 31, 32 }, "", true }, // deleting
        { "Pad", { 3, 3 }, "/", false },       { "Pad", { 3, 3 }, "a\\b", false },
    };
    for (const auto& c : cases)
    {
        field.setText(c.text);
        // This only asks whether the change would be allowed, so each case sets the text it starts
        // from itself.
        EXPECT_EQ(entry->shouldChangeCharacters(field, c.range, c.typed), c.taken)
            << "\"" << c.typed << "\" into " << c.text.length() << " characters";
    }
}

/** What the saver told its delegate. */
struct SaverRecorder final : VorthelVSPresetSaverDelegate
{
    void presetSaverDidSavePreset(VorthelVSPresetSaver&, const juce::String& name,
                                  const juce::String& subBank) override
    {
        // Joined as "sub-bank/preset", the same form userPresets() uses, although the name arrives
        // first.
        saved.add(subBank + "/" + name);
    }
    void dismissPresetSaver(VorthelVSPresetSaver&) override { ++dismissed; }
    void presetSaverDidCancel(VorthelVSPresetSaver&) override { ++cancelled; }
    juce::StringArray saved;
    int dismissed = 0, cancelled = 0;
};

class PresetSaving : public PresetScreens
{
protected:
    void SetUp() override
    {
        // The base has to come first, because the entry view set below is that of the panel it
        // loads.
        PresetScreens::SetUp();
        saver.setDelegate(&recorder);
        saver.setEntryView(&panel->view());
    }

    /** Names the preset in the entry and ends it, confirmed or not; the entry has gone when this returns. */
    void finishEntry(const juce::String& category, const juce::String& text, bool confirm)
    {
        auto* entry = saver.nameEntry();
        ASSERT_NE(entry, nullptr);
        entry->setSubbankWithName(category);
        entry->textField().setText(text);
        entry->dismissKeyboard(confirm);
        // The entry is taken away only after its hiding has run its time, so the clock goes a
        // little beyond that duration before the check for null.
        clock.advance(KeyboardTextField::hideDuration + 0.1);
        EXPECT_EQ(saver.nameEntry(), nullptr);
    }

    FakePanelServices services;
    SaverRecorder recorder;
    // Separate from the saver the panel owns. It is built with the fixture, before SetUp runs,
    // from the machine of the base class. The recorder is declared before it and so outlives it as
    // its delegate.
    VorthelVSPresetSaver saver{ services, *machine };
};

TEST_F(PresetSaving, ANameIsCheckedForBeingTakenThenForItsCharactersThenForBeingEmpty)
{
    // Put into the store directly, past the saver, whose character check refuses this name. That
    // gives a name which is both taken and invalid, to see which check comes first.
    save("Pads", juce::String::fromUTF8("Caf\xc3\xa9"));
    ASSERT_FALSE(HasFatalFailure());
    struct Case
    {
        const char* category;
        juce::String typed;
        bool confirmed;
        const char* alert; // nullptr: none
        const char* saved; // what reached the delegate, nullptr: nothing
    };
    // The typed text is trimmed before it is judged: three blanks count as empty, and "  Warm \n"
    // is passed on as "Warm". "Mine" is refused in Pads, where it exists, and accepted in Leads.
    const Case cases[] = {
        { "Pads", "Mine", true, VorthelVSPresetSaver::nameTakenMessage, nullptr },
        // Taken comes first, even for a name the character check would refuse.
        { "Pads", juce::String::fromUTF8("Caf\xc3\xa9"), true, VorthelVSPresetSaver::nameTakenMessage,
          nullptr },
        { "Leads", juce::String::fromUTF8("Caf\xc3\xa9"), true,
          VorthelVSPresetSaver::invalidCharactersMessage, nullptr },
        { "Leads", "..", true, VorthelVSPresetSaver::invalidCharactersMessage, nullptr },
        { "Leads", ".", true, VorthelVSPresetSaver::invalidCharactersMessage, nullptr },
        { "Pads", "   ", true, VorthelVSPresetSaver::emptyNameMessage, nullptr },
        { "Pads", "", true, VorthelVSPresetSaver::emptyNameMessage, nullptr },
        { "Leads", "Mine", true, nullptr, "Leads/Mine" }, // taken in another category only
        { "Pads", "  Warm \n", true, nullptr, "Pads/Warm" },
        { "Pads", "42", true, nullptr, "Pads/42" },
        { "Pads", "Other", false, nullptr, nullptr },
    };
    for (const auto& c : cases)
    {
        // Assigning an empty value keeps the object at its address, so the saver's delegate stays
        // valid while the counts start at zero.
        recorder = {};
        // Sub-bank and preset name have to be set before the entry is shown, because it opens on
        // them.
        saver.setSubBankName("Pads");
        saver.setInstrumentName("Mine");
        saver.showKeyboard();
        finishEntry(c.category, c.typed, c.confirmed);
        auto* alert = saver.alert();
        const auto name = "\"" + c.typed + "\" in " + c.category;
        if (c.alert != nullptr)
        {
            ASSERT_NE(alert, nullptr) << name;
            EXPECT_EQ(alert->title(), "Oops!");
            EXPECT_EQ(alert->message(), c.alert) << name;
            // Dismissed here so that a following case which expects no alert does not find this
            // one.
            alert->dismissWithButton(0);
        }
        else
            EXPECT_EQ(alert, nullptr) << name;
        EXPECT_EQ(recorder.saved, c.saved != nullptr ? juce::StringArray(c.saved) : juce::StringArray())
            << name;
        // Only an unconfirmed entry counts as cancelled. A confirmed name that is refused gives an
        // alert and no cancel call.
        EXPECT_EQ(recorder.cancelled, c.confirmed ? 0 : 1) << name;
    }
    EXPECT_EQ(userPresets(),
              juce::StringArray(juce::String::fromUTF8("Pads/Caf\xc3\xa9"), juce::String("Pads/Mine")))
        << "the saver itself stores nothing";
}

TEST_F(PresetSaving, TheEntryOpensOnTheCurrentCategoryWithANameFreeInTheUserBank)
{
    struct Case
    {
        const char* subBank;
        const char* preset;
        std::vector<std::pair<const char*, const char*>> userPresets;
        const char* category;
        const char* text;
    };
    // The name offered is checked against the whole user bank, unlike the confirmed name, which is
    // checked in its own category. With "Strings 3" saved under Pads the entry for Strings
    // therefore opens with "Strings 4". "Bass" is no category, so the first one, "Ambient", is
    // chosen.
    const Case cases[] = {
        { "strings", "Strings 3", {}, "Strings", "Strings 3" },
        // Taken in any category of the user's bank.
        { "strings", "Strings 3", { { "Pads", "Strings 3" } }, "Strings", "Strings 4" },
        { "Bass", "Deep", {}, "Ambient", "Deep" },
    };
    for (const auto& c : cases)
    {
        // Presets saved for one case stay for the later ones, so a new case has to reckon with the
        // names stored before it.
        for (const auto& [subBank, preset] : c.userPresets)
            save(subBank, preset);
        saver.setSubBankName(c.subBank);
        saver.setInstrumentName(c.preset);
        saver.showKeyboard();
        auto* entry = saver.nameEntry();
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->selectedSubbank(), c.category) << c.preset;
        EXPECT_EQ(entry->text(), c.text) << c.preset;
        EXPECT_TRUE(entry->isShowing() || entry->getParentComponent() != nullptr) << "shown over the panel";
        // Ended without confirming, so nothing is saved and the next case starts with no entry
        // open.
        finishEntry(c.category, c.text, false);
    }
}

TEST_F(PresetSaving, ATypedSpaceIsLeftOutAndTheEntrySaysSoBesideTheName)
{
    saver.setSubBankName("Pads");
    saver.setInstrumentName("Mine");
    saver.showKeyboard();
    auto* entry = saver.nameEntry();
    ASSERT_NE(entry, nullptr);
    auto& field = entry->textField();
    // The entry opens with a proposed name in it, which would otherwise stand in front of the
    // typed letters.
    field.setText("");
    // Sends the letters one by one as key presses to the editor, since the test is about what the
    // entry does with each typed key. Setting the text as a whole would not go that way.
    const auto type = [&field](const juce::String& keys)
    {
        for (auto c : keys)
            field.editor().keyPressed(juce::KeyPress(static_cast<int>(c), 0, c));
    };
    const auto& hint = entry->spaceHint();

    type("My");
    EXPECT_TRUE(hint.isHidden()) << "nothing to say before a space";
    type(" ");
    EXPECT_FALSE(hint.isHidden());
    EXPECT_EQ(hint.text(), VorthelVSKeyboardTextField::spaceHintText);
    EXPECT_EQ(hint.displayedLines(), std::vector<juce::String>{ VorthelVSKeyboardTextField::spaceHintText })
        << "the hint is drawn whole, not cut";
    EXPECT_TRUE(entry->bounds().contains(hint.frame()));
    EXPECT_FALSE(hint.frame().intersects(field.frame())) << "the name stays readable beside it";
    type("Pad");
    EXPECT_FALSE(hint.isHidden()) << "it stays while the entry is up";
    // "My", the blank and "Pad" were typed; the blank is dropped and the letters around it join.
    EXPECT_EQ(entry->text(), "MyPad");

    entry->dismissKeyboard(true);
    clock.advance(KeyboardTextField::hideDuration + 0.1);
    EXPECT_EQ(recorder.saved, juce::StringArray("Pads/MyPad")) << "saved as the hint said";
}

TEST_F(PresetSaving, AFactoryPresetGoesStraightToANewNameAndAUserPresetMayBeOverwritten)
{
    // A factory preset: the entry, no popover.
    landOn(1, 1, 1);
    panel->programDoneChanging();
    panel->savePresetPressed(*panel->presetSaveButton());
    // The saver owned by the panel, whose delegate calls do reach the store, and not the recording
    // one of this fixture.
    auto* own = panel->presetSaver();
    ASSERT_NE(own, nullptr);
    EXPECT_FALSE(panel->presetSaverPopover()->isVisible());
    ASSERT_NE(own->nameEntry(), nullptr);
    EXPECT_EQ(own->nameEntry()->selectedSubbank(), "Pads");
    // "Warm" exists in Delta, but names are compared with the user's bank alone, so it is offered
    // without a number.
    EXPECT_EQ(own->nameEntry()->text(), "Warm");
    own->nameEntry()->dismissKeyboard(true);
    clock.advance(1.0);
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine", "Pads/Warm" }));
    const auto file = documents().getChildFile(VorthelVSController::userBankFileName);
    EXPECT_TRUE(file.existsAsFile()) << "every save writes the user's bank out";

    // A preset of the user's bank: the popover, whose Overwrite saves under the same name.
    landOn(userBank, 0, 0);
    panel->programDoneChanging();
    ASSERT_EQ(panel->presetLabel()->text(), "Mine");
    (void)file.deleteFile();
    // The bank file was deleted just before this, so finding it again further down proves that
    // Overwrite wrote it.
    tap(*panel->presetSaveButton());
    auto& popover = *panel->presetSaverPopover();
    ASSERT_TRUE(popover.isVisible());
    EXPECT_EQ(own->nameEntry(), nullptr);
    tap(*own->overwriteButton());
    clock.advance(1.0);
    EXPECT_FALSE(popover.isVisible());
    // Same list as before: overwriting replaced "Mine" and added no second preset.
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine", "Pads/Warm" }));
    EXPECT_TRUE(file.existsAsFile());

    // New Name closes the popover and opens the entry with a free name.
    landOn(userBank, 0, 0);
    tap(*panel->presetSaveButton());
    ASSERT_TRUE(popover.isVisible());
    tap(*own->saveNewButton());
    clock.advance(1.0);
    EXPECT_FALSE(popover.isVisible());
    ASSERT_NE(own->nameEntry(), nullptr);
    // "Mine" is taken in the user's bank and has no digits at its end, so the first free name is
    // "Mine1".
    EXPECT_EQ(own->nameEntry()->text(), "Mine1");
    own->nameEntry()->dismissKeyboard(true);
    clock.advance(1.0);
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine", "Pads/Mine1", "Pads/Warm" }));
}

TEST_F(PresetSaving, ASaveWhoseBankFileCannotBeWrittenIsKeptAndTheUserIsTold)
{
    // A file where the documents folder should be: nothing can be written into it.
    ASSERT_TRUE(documents().deleteRecursively());
    ASSERT_TRUE(documents().replaceWithText("in the way"));
    landOn(userBank, 0, 0);
    // Calls the panel as a saver would after a confirmed name, so no entry has to be opened and
    // closed.
    panel->presetSaverDidSavePreset(saver, "Kept", "Pads");
    // The preset reaches the store even though the bank file could not be written; the alert has
    // to tell the user both.
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Kept", "Pads/Mine" }));
    auto* alert = panel->presetAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_TRUE(alert->message().contains("saved, but")) << alert->message();
    EXPECT_TRUE(alert->message().contains(VorthelVSController::userBankFileName)) << alert->message();
}

// Bank files
// ----------------------------------------------------------------------------------------------------

TEST_F(PresetScreens, ABankFileInTheDocumentsFolderReplacesTheUserBankAndIsRemoved)
{
    // A bank file of a user bank with one more preset, made by the export the saver uses.
    save("Leads", "Solo");
    landOn(machine->indexOfUserBank(), 0, 0);
    const auto live = documents().getChildFile("Live.vortbank");
    ASSERT_TRUE(machine->exportBankFile(live.getFullPathName()).wasOk());
    juce::MemoryBlock liveBytes;
    ASSERT_TRUE(live.loadFileAsData(liveBytes));
    // Leads sorts before Pads, so indexes 0 and 0 mean Leads/Solo. After this the bank differs
    // from the exported file, and the import has something to bring back.
    panel->deletePresetBank(machine->indexOfUserBank(), 0, 0); // Leads/Solo, and Leads with it
    ASSERT_EQ(userPresets(), juce::StringArray({ "Pads/Mine" }));
    // The user's own file is never imported, wherever it lies.
    const auto own = documents().getChildFile(VorthelVSController::userBankFileName);
    // Content that would fail to import: were this file read, the check below that no alert is up
    // would fail.
    ASSERT_TRUE(own.replaceWithText("not even a bank file"));

    // Pressing the button imports from the documents folder first and then opens the browser. A
    // single bank file takes the place of the user's bank.
    panel->loadPresetPressed();
    EXPECT_EQ(userPresets(), juce::StringArray({ "Leads/Solo", "Pads/Mine" }));
    EXPECT_FALSE(live.exists());
    // Exporting the imported bank gives the same bytes again, which covers the preset data and not
    // just the names.
    EXPECT_TRUE(exportedUserBank() == liveBytes) << "the user's bank is the file's";
    EXPECT_TRUE(own.existsAsFile());
    EXPECT_EQ(panel->presetAlert(), nullptr);
    EXPECT_TRUE(panel->presetBrowserPopover()->isVisible());
    EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }));
}

TEST_F(PresetScreens, SeveralBankFilesEachBecomeABankOfTheirOwnAndTheUserIsTold)
{
    save("Leads", "Solo");
    landOn(machine->indexOfUserBank(), 0, 0);
    const auto gig = documents().getChildFile("Gig.vortbank");
    // Lies in a subfolder, so the test also shows that the search goes below the documents folder
    // itself.
    const auto studio = documents().getChildFile("More").getChildFile("Studio.vortbank");
    ASSERT_TRUE(studio.getParentDirectory().createDirectory());
    ASSERT_TRUE(machine->exportBankFile(gig.getFullPathName()).wasOk());
    // Both files have the same content, so the bank names expected below can only come from the
    // file names.
    ASSERT_TRUE(gig.copyFileTo(studio));
    panel->deletePresetBank(machine->indexOfUserBank(), 0, 0); // Leads/Solo
    ASSERT_EQ(userPresets(), juce::StringArray({ "Pads/Mine" }));

    panel->loadPresetPressed();
    // The new banks are sorted in by name with "All" staying last, which moves the user's bank
    // from index 2 to 3.
    EXPECT_EQ(machine->getBankNames(),
              juce::StringArray({ "Beta", "Delta", "Gig", "MyPresets", "Studio", "All" }));
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine" })) << "the user's bank stays";
    for (const auto* name : { "Gig", "Studio" })
    {
        const int bank = machine->getBankNames().indexOf(name);
        EXPECT_EQ(machine->getSubBankNames(bank), juce::StringArray({ "Leads", "Pads" })) << name;
    }
    EXPECT_FALSE(gig.exists());
    EXPECT_FALSE(studio.exists());
    auto* alert = panel->presetAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), "Banks added");
    EXPECT_TRUE(alert->message().contains("Gig.vortbank as \"Gig\"")) << alert->message();
    EXPECT_TRUE(alert->message().contains("Studio.vortbank as \"Studio\"")) << alert->message();
    alert->dismissWithButton(0);

    // Back to the shared store's banks.
    auto* store = vrtx::vrtxPresetManager::of(machine->instrument());
    // TearDown puts back only the user's bank, so the two added banks are deleted here. The index
    // is looked up for each name, because deleting one bank shifts those behind it.
    ASSERT_NE(store, nullptr);
    for (const auto* name : { "Studio", "Gig" })
        ASSERT_EQ(store->deleteBank(machine->getBankNames().indexOf(name)), 0) << name;
}

TEST_F(PresetScreens, ADamagedBankFileLeavesTheUserBankAndTheFileAsTheyWereAndTheUserIsTold)
{
    landOn(userBank, 0, 0);
    const auto good = documents().getChildFile("good.tmp");
    ASSERT_TRUE(machine->exportBankFile(good.getFullPathName()).wasOk());
    juce::MemoryBlock whole;
    ASSERT_TRUE(good.loadFileAsData(whole));
    ASSERT_TRUE(good.deleteFile());
    // Makes sure that dropping 9 bytes and keeping just 12 both give a truly shortened file.
    ASSERT_GT(whole.getSize(), 16u);

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
    };
    // Covers a file that ends too early, one with little more than a beginning, one with no bytes,
    // and 15 bytes that never were a bank file.
    const Case cases[] = {
        { "cut short", juce::MemoryBlock(whole.getData(), whole.getSize() - 9) },
        { "only its start", juce::MemoryBlock(whole.getData(), 12) },
        { "empty", juce::MemoryBlock() },
        { "not a bank file", juce::MemoryBlock("PK\x03\x04 an archive", 15) },
    };
    const auto before = userBankFiles();
    const auto broken = documents().getChildFile("Sub").getChildFile("Broken.vortbank");
    for (const auto& c : cases)
    {
        ASSERT_TRUE(broken.getParentDirectory().createDirectory());
        // (replaceWithData would remove the file for no bytes)
        ASSERT_TRUE(broken.deleteFile() && broken.create().wasOk());
        ASSERT_TRUE(broken.appendData(c.bytes.getData(), c.bytes.getSize()));
        panel->loadPresetPressed();
        // Compares the content of every file in the user's bank, so a half-finished import would
        // show even where the names stayed the same.
        EXPECT_EQ(userBankFiles(), before) << c.what;
        EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }))
            << c.what;
        EXPECT_TRUE(broken.existsAsFile()) << c.what << ": the file stays";
        EXPECT_EQ(contents(broken), contents(c.bytes)) << c.what;
        auto* alert = panel->presetAlert();
        ASSERT_NE(alert, nullptr) << c.what;
        EXPECT_TRUE(alert->message().contains("Broken.vortbank")) << alert->message();
        EXPECT_TRUE(alert->message().contains("left as they were")) << alert->message();
        // In front of the browser that opened with it, so it is read first.
        auto* front = window.hitTest(alert->boxFrame().getCentre());
        // The front view may be the alert itself or a part of it such as a label, so descendants
        // count too.
        EXPECT_TRUE(front == alert || (front != nullptr && front->isDescendantOf(*alert))) << c.what;
        alert->dismissWithButton(0);
        // The button toggles: without this press the next case would close the browser instead of
        // opening it.
        panel->loadPresetPressed(); // closes the browser again
    }
}

TEST_F(PresetSaving, TheBankFileASaveWritesIsReadBackEqual)
{
    landOn(userBank, 0, 0);
    panel->programDoneChanging();
    // Stores the preset and writes the bank file in one call, so the file read next is one made by
    // a real save and not by a test helper.
    panel->presetSaverDidSavePreset(saver, "Echo", "Leads");
    const auto written = documents().getChildFile(VorthelVSController::userBankFileName);
    juce::MemoryBlock savedBytes;
    ASSERT_TRUE(written.loadFileAsData(savedBytes));
    ASSERT_EQ(userPresets(), juce::StringArray({ "Leads/Echo", "Pads/Mine" }));

    // Back in under another name, after the user's bank changed.
    ASSERT_TRUE(written.moveFileTo(documents().getChildFile("Back.vortbank")));
    // The file had to be renamed because the import skips the user's own file name. Indexes 0 and
    // 0 are Leads/Echo, so the preset just saved is gone until the file brings it back.
    panel->deletePresetBank(machine->indexOfUserBank(), 0, 0);
    ASSERT_EQ(userPresets(), juce::StringArray({ "Pads/Mine" }));
    // Runs the import alone, without opening the browser as the load button would.
    panel->importCustomPresets();
    EXPECT_EQ(panel->presetAlert(), nullptr);
    EXPECT_EQ(userPresets(), juce::StringArray({ "Leads/Echo", "Pads/Mine" }));
    EXPECT_TRUE(exportedUserBank() == savedBytes) << "every name and parameter as the file has them";
}

} // namespace
} // namespace orvane
