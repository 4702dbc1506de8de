#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/TableView.h"
#include "protocol/PresetPositionEvent.h"
#include "synth/panels/MachineSubController.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace platform::ui
{
class AlertView;
class Button;
class Label;
class Popover;
} // namespace platform::ui

namespace orvane
{

class VSTMachine;
class BlackTableViewCell;
struct BlackTableViewCellDelegate;

/** What the browser asks of the panel that shows it: the preset now playing, and selecting and deleting
    presets, which only the panel does (by messages to the machine, or through the instrument). */
struct VorthelVSPresetBrowserOwner
{
    virtual ~VorthelVSPresetBrowserOwner() = default;
    /** Bank, sub-bank and preset of the program now playing. */
    virtual PresetPositions currentProgramPositions() const = 0;
    virtual void selectPresetBank(int bank, int subBank, int preset) = 0;
    /** Deletes the preset, and its sub-bank and bank when they are left empty. */
    virtual void deletePresetBank(int bank, int subBank, int preset) = 0;
};

/** The preset browser shown in a popover from the preset load button: three linked lists of banks, sub-banks
    and presets. A tap on a bank lists its sub-banks, on a sub-bank its presets, on a preset loads it (the
    panel sends the selection; the tick moves to the row when the instrument says the preset landed). A tap
    on the ticked preset just closes the browser.

    Only the user's own bank offers deletion: while it is chosen the Edit button shows a delete button on
    every preset row, which asks before it deletes.

    Names come from the machine's lists, read again at every reload of a list. The popover is the panel's;
    the browser only closes it. Main thread. */
class VorthelVSPresetBrowser : public MachineSubController,
                               private platform::ui::TableView::DataSource,
                               private platform::ui::TableView::Delegate
{
public:
    /** The rows chosen in the three lists; -1 for none. */
    struct Position
    {
        int bank = -1, subBank = -1, preset = -1;
    };

    static constexpr float viewWidth = 771.0f;
    static constexpr float viewHeight = 453.0f;
    static constexpr float bankRowHeight = 62.0f;
    static constexpr float subBankRowHeight = 54.0f;
    static constexpr float presetRowHeight = 54.0f;
    static constexpr const char* bankCellId = "BankCellId";
    static constexpr const char* subBankCellId = "SubbankCellId";
    static constexpr const char* presetCellId = "PresetCellId";
    static constexpr const char* userBankName = "MyPresets";

    /** The owner (the panel) and the machine outlive the browser. */
    VorthelVSPresetBrowser(VorthelVSPanelServices& parent, MachineAudioProcessor& machine,
                           VorthelVSPresetBrowserOwner& owner);
    ~VorthelVSPresetBrowser() override;

    platform::ui::Popover* popover() const { return mPopover; }
    void setPopover(platform::ui::Popover* shownIn) { mPopover = shownIn; }

    /** Chooses the three rows (the preset the instrument now plays) and shows them, each list reloaded. */
    void highlightPresetFile(int bank, int subBank, int preset);
    Position highlightedPreset() const
    {
        return { mBankSelectedIndex, mSubbankSelectedIndex, mPresetSelectedIndex };
    }

    /** The bank lists changed: the three lists reload. */
    void refresh();
    int refreshCount() const { return refreshes; }

    /** Closes the browser's own popovers (it has none). */
    void dismissAllPopovers(bool /*animated*/) {}

    // The lists, null before the view loads.
    platform::ui::TableView* bankTable() const { return mBankTable; }
    platform::ui::TableView* subbankTable() const { return mSubbankTable; }
    platform::ui::TableView* presetTable() const { return mPresetTable; }
    platform::ui::Button* editButton() const { return mEditButton; }

    /** Whether a row of a list may be deleted: presets of the user's bank only. */
    bool canEditRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) const;
    /** A row's delete button: asks whether to delete its preset; Delete deletes it (commitDelete). */
    void askToDelete(platform::ui::IndexPath indexPath);
    /** The question askToDelete put while it is open, else nullptr. */
    platform::ui::AlertView* deleteQuestion() const;
    /** Deletes the preset of the row (in the chosen bank and sub-bank) and ends editing. */
    void commitDelete(platform::ui::TableView& table, platform::ui::IndexPath indexPath);
    /** Shows or hides the delete buttons of the preset list; only in the user's bank. */
    void setEditing(bool shouldEdit);
    bool isEditing() const { return editing; }

    /** Whether the preset row shows the tick of the program now playing. */
    bool rowShowsTick(int presetRow) const;

    // The lists' data source and delegate.
    int numberOfRows(platform::ui::TableView& table, int section) override;
    platform::ui::TableViewCell& cellForRow(platform::ui::TableView& table,
                                            platform::ui::IndexPath indexPath) override;
    float heightForRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    VSTMachine* machine() const;
    void reloadBanks();
    void reloadSubbanks();
    void reloadPresets();
    bool userBankChosen() const;
    void updateEditButton();
    void showTick(BlackTableViewCell& row) const;

    VorthelVSPresetBrowserOwner& owner;
    platform::ui::Popover* mPopover = nullptr;
    platform::ui::TableView* mBankTable = nullptr;
    platform::ui::TableView* mSubbankTable = nullptr;
    platform::ui::TableView* mPresetTable = nullptr;
    platform::ui::Button* mEditButton = nullptr;
    int mBankSelectedIndex = -1;
    int mSubbankSelectedIndex = -1;
    int mPresetSelectedIndex = -1;
    /** A tapped preset's tick is hidden until the instrument's answer moves it. */
    int hiddenTickRow = -1;
    bool editing = false;
    int refreshes = 0;

    // What the lists show, read at their last reload.
    juce::StringArray bankNames, subBankNames, presetNames;

    std::unique_ptr<BlackTableViewCellDelegate> deleteListener;
    std::unique_ptr<platform::ui::AlertView> mDeleteQuestion;
    std::vector<std::unique_ptr<platform::ui::View>> views;
    std::vector<platform::ui::Control::TargetAttachment> actions;

    JUCE_DECLARE_NON_COPYABLE(VorthelVSPresetBrowser)
};

} // namespace orvane
