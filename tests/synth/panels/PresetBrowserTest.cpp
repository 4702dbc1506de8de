#include "tests/synth/panels/PresetStoreFixture.h"
#include "tests/synth/panels/SynthPanelFixture.h"

#include "platform/StoragePaths.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "synth/panels/VorthelVSKeyboardTextField.h"
#include "synth/panels/VorthelVSPresetBrowser.h"
#include "synth/panels/VorthelVSPresetSaver.h"
#include "synth/presets/vrtxFileSettings.h"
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
    void SetUp() override
    {
        SynthPanelPresets::SetUp();
        if (HasFatalFailure())
            return;
        window.setWindowRoot(true);
        window.addSubview(loaded().view());
        documents().deleteRecursively();
        ASSERT_TRUE(documents().createDirectory());
        // The user's bank as the store holds it at first, to put it back after each test.
        if (!original().existsAsFile())
        {
            landOn(userBank, 0, 0);
            ASSERT_TRUE(machine->exportBankFile(original().getFullPathName()).wasOk());
        }
        machine->posted.clear();
    }

    void TearDown() override
    {
        documents().deleteRecursively();
        if (original().existsAsFile() && userBankFiles() != originalFiles())
        {
            EXPECT_TRUE(machine->importBankFile(original().getFullPathName()).wasOk());
        }
        EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }));
    }

    static juce::File documents() { return juce::File(platform::StoragePaths::documentsFolder()); }
    static juce::File original() { return smallStore().getChildFile("MyPresets-as-made.vortbank"); }

    /** The user's bank as it lies in the store: every file under its folder, by relative path. */
    std::map<juce::String, std::string> userBankFiles() const
    {
        std::map<juce::String, std::string> files;
        const int bank = machine->indexOfUserBank();
        if (bank < 0)
            return files;
        const auto folder = smallStore()
                                .getChildFile("Caches")
                                .getChildFile(vrtx::vrtxFileSettings::instrumentBaseFolderName)
                                .getChildFile("save")
                                .getChildFile("P" + juce::String(bank));
        for (const auto& file : folder.findChildFiles(juce::File::findFiles, true, "*"))
        {
            juce::MemoryBlock bytes;
            (void) file.loadFileAsData(bytes);
            files[file.getRelativePathFrom(folder)] =
                bytes.isEmpty() ? std::string() : std::string(static_cast<const char*>(bytes.getData()), bytes.getSize());
        }
        return files;
    }
    std::map<juce::String, std::string> originalFiles() const
    {
        static const auto files = userBankFiles(); // first asked before any test changed the bank
        return files;
    }

    /** The user's bank as names: "sub-bank/preset" for every preset. */
    juce::StringArray userPresets() const
    {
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

    void save(const juce::String& subBank, const juce::String& preset)
    {
        ASSERT_TRUE(machine->saveUserPreset(subBank, preset).wasOk()) << subBank << "/" << preset;
    }

    void tap(const View& view)
    {
        platform::ui::TouchScript().tap(view.convertPointTo(view.bounds().getCentre(), nullptr)).play(dispatcher, clock);
        clock.advance(0.5);
    }

    VorthelVSPresetBrowser& openBrowser()
    {
        if (!panel->presetBrowserPopover()->isVisible())
            panel->loadPresetPressed();
        clock.advance(1.0);
        return *panel->presetBrowser();
    }

    /** A finger taps a row of a list; the row is scrolled into view first. */
    void tapRow(TableView& table, int row)
    {
        table.scrollToRow({ 0, row }, TableView::ScrollPosition::middle, false);
        auto* cell = table.cellForRowAtIndexPath({ 0, row });
        ASSERT_NE(cell, nullptr) << "row " << row;
        tap(*cell);
    }

    static juce::StringArray texts(TableView& table)
    {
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
            if (cell != nullptr && cell->accessoryView() != nullptr && !cell->accessoryView()->isHidden())
                rows.push_back(row);
        }
        return rows;
    }

    static constexpr int userBank = 2;
    View window{ { 0, 0, 1024, 768 } };
    platform::ui::TouchDispatcher dispatcher{ window };
};

// The browser --------------------------------------------------------------------------------------------------

TEST_F(PresetScreens, ABankTapListsItsSubBanksAndASubBankTapItsPresets)
{
    auto& browser = openBrowser();
    auto& banks = *browser.bankTable();
    auto& subBanks = *browser.subbankTable();
    auto& presets = *browser.presetTable();
    EXPECT_EQ(texts(banks), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }));
    EXPECT_EQ(banks.rectForRow({ 0, 0 }).getHeight(), 62.0f);

    tapRow(banks, 1);
    EXPECT_EQ(texts(subBanks), juce::StringArray({ "Keys", "Pads" }));
    EXPECT_EQ(presets.numberOfRows(0), 0) << "no sub-bank chosen yet";
    tapRow(subBanks, 1);
    EXPECT_EQ(texts(presets), juce::StringArray({ "Air", "Warm", "Wide" }));
    EXPECT_EQ(presets.rectForRow({ 0, 0 }).getHeight(), 54.0f);

    // Another bank empties the preset list until one of its sub-banks is chosen.
    tapRow(banks, 0);
    EXPECT_EQ(texts(subBanks), juce::StringArray({ "Bass" }));
    EXPECT_EQ(presets.numberOfRows(0), 0);
    EXPECT_TRUE(machine->posted.empty()) << "browsing sends nothing";
}

TEST_F(PresetScreens, TheTickMarksOnlyTheProgramNowPlayingAndTheRowsShowIt)
{
    landOn(1, 1, 1);
    panel->programDoneChanging();
    auto& browser = openBrowser();
    EXPECT_EQ(browser.bankTable()->indexPathForSelectedRow(), std::optional<platform::ui::IndexPath>({ 0, 1 }));
    EXPECT_EQ(browser.subbankTable()->indexPathForSelectedRow(), std::optional<platform::ui::IndexPath>({ 0, 1 }));
    EXPECT_EQ(browser.presetTable()->indexPathForSelectedRow(), std::optional<platform::ui::IndexPath>({ 0, 1 }));
    EXPECT_EQ(ticked(*browser.presetTable()), std::vector<int>{ 1 });

    // Keys of the same bank: its first row is not the program playing.
    tapRow(*browser.subbankTable(), 0);
    EXPECT_EQ(ticked(*browser.presetTable()), std::vector<int>{});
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
    tapRow(*browser.presetTable(), 2);
    EXPECT_FALSE(popover.isVisible());
    EXPECT_TRUE(machine->posted.empty());
}

TEST_F(PresetScreens, ATapOnAnotherPresetLoadsItAndTheTickFollowsTheInstrument)
{
    startRendering();
    ASSERT_FALSE(HasFatalFailure());
    landOn(1, 1, 0);
    panel->programDoneChanging();
    auto& browser = openBrowser();
    auto& presets = *browser.presetTable();
    ASSERT_EQ(ticked(presets), std::vector<int>{ 0 });
    machine->posted.clear();

    tapRow(presets, 2);
    EXPECT_EQ(bytesOf(machine->posted), bytesOf(selectionOf(1, 1, 2)));
    EXPECT_TRUE(panel->presetBrowserPopover()->isVisible()) << "a load keeps the browser open";
    EXPECT_EQ(ticked(presets), std::vector<int>{}) << "the old tick goes at once, the new one waits";

    // The instrument takes the selection, loads the preset and says so: the tick and labels follow.
    for (int pass = 0; pass < 200 && machine->getPresetPositions()->preset != 2; ++pass)
        render();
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
        tapRow(*browser.subbankTable(), 0);
        EXPECT_EQ(browser.canEditRow(*browser.presetTable(), { 0, 0 }), c.deletable) << "bank " << c.bank;
        EXPECT_FALSE(browser.canEditRow(banks, { 0, 0 }));
        EXPECT_FALSE(browser.canEditRow(*browser.subbankTable(), { 0, 0 }));
        EXPECT_EQ(!browser.editButton()->isHidden(), c.deletable) << "bank " << c.bank;
        if (!c.deletable) // not from code either
            browser.commitDelete(*browser.presetTable(), { 0, 0 });
    }
    EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }));
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine" }));
}

TEST_F(PresetScreens, DeletingAPresetTakesItsSubBankAndBankWhenTheyAreLeftEmpty)
{
    save("Pads", "Second");
    save("Leads", "Solo");
    ASSERT_EQ(userPresets(), juce::StringArray({ "Leads/Solo", "Pads/Mine", "Pads/Second" }));
    auto& browser = openBrowser();

    // Each step through the screen: the bank, the sub-bank, Edit, then the row's delete button.
    const auto deleteRow = [&](const juce::String& subBank, const juce::String& preset)
    {
        const int bank = machine->indexOfUserBank();
        ASSERT_GE(bank, 0);
        tapRow(*browser.bankTable(), bank);
        const int s = machine->getSubBankNames(bank).indexOf(subBank);
        const int p = machine->getPresetNames(bank, s).indexOf(preset);
        ASSERT_GE(p, 0) << subBank << "/" << preset;
        tapRow(*browser.subbankTable(), s);
        tap(*browser.editButton());
        ASSERT_TRUE(browser.isEditing());
        auto* row = dynamic_cast<BlackTableViewCell*>(browser.presetTable()->cellForRowAtIndexPath({ 0, p }));
        ASSERT_NE(row, nullptr);
        ASSERT_FALSE(row->deleteButton().isHidden());
        tap(row->deleteButton());
        EXPECT_FALSE(browser.isEditing());
    };

    deleteRow("Pads", "Second");
    EXPECT_EQ(userPresets(), juce::StringArray({ "Leads/Solo", "Pads/Mine" })) << "Pads still holds a preset";
    deleteRow("Leads", "Solo");
    EXPECT_EQ(userPresets(), juce::StringArray({ "Pads/Mine" })) << "the empty sub-bank goes";
    EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }));
    deleteRow("Pads", "Mine");
    EXPECT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "All" })) << "the empty bank goes";
}

} // namespace
} // namespace orvane
