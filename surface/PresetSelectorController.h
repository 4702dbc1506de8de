#pragma once

#include "host/GetAudioCopyViewController.h"
#include "platform/ui/Control.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"
#include "ui/controls/BlackTableViewCell.h"

#include <climits>
#include <memory>
#include <vector>

namespace platform::ui
{
class AlertView;
class Button;
class Popover;
class SwipeRecognizer;
class ToolkitTimer;
} // namespace platform::ui

namespace orvane
{

class AnalyticsClient;
class ContentManager;
class LinkOpener;
class MachineViewController;

/** The optional second delegate, for pasting audio in place of a preset. */
class PresetSelectorControllerDelegate
{
public:
    virtual ~PresetSelectorControllerDelegate() = default;
    /** True keeps the list as it is when the popover shows. */
    virtual bool audioPasteActiveDoNotRefresh() { return false; }
    virtual void openAudioPaste() {}
};

/** Lists the factory and the user presets of a machine class, loads the tapped one into the machine (the
    popover stays, so presets can be tried one after another), loads one picked at random, and deletes user
    presets. Below the list, a button leads to the sounds store of the outside program AudioCopy.

    The user list is the store's own, so it is right after every deletion; when it is empty the factory list
    shows and the segments hide. The machine, the store, the opener and the analytics client must outlive
    the selector. Main thread. */
class PresetSelectorController final : public platform::ui::ViewController,
                                       private platform::ui::TableView::DataSource,
                                       private platform::ui::TableView::Delegate,
                                       private BlackTableViewCellDelegate,
                                       private GetAudioCopyViewControllerDelegate
{
public:
    static constexpr float width = 300.0f;
    static constexpr float height = 644.0f;
    static constexpr int noSelection = INT_MAX;
    static constexpr const char* storeScheme = "audiocopyv3app://";
    static constexpr const char* storeAddress = "audiocopyv3app://store?publisher=BREN";
    static constexpr const char* olderStoreScheme = "audiocopyapp://";
    static constexpr const char* storeEvent = "Loop Store Button - Sounds List";

    PresetSelectorController(MachineViewController& machine, ContentManager& store, LinkOpener& opener,
                             AnalyticsClient* analytics = nullptr);
    ~PresetSelectorController() override;

    struct InPopover
    {
        std::unique_ptr<PresetSelectorController> controller;
        std::unique_ptr<platform::ui::Popover> popover;
    };
    static InPopover presetSelectorInPopoverForDelegate(MachineViewController& machine,
                                                        const juce::String& machineClass,
                                                        ContentManager& store, LinkOpener& opener,
                                                        AnalyticsClient* analytics = nullptr);

    const juce::String& machine() const { return mMachine; }
    /** A different class refreshes the lists. */
    void setMachine(const juce::String& machineClass);
    void setPresetSelectorControllerDelegate(PresetSelectorControllerDelegate* second)
    {
        secondDelegate = second;
    }
    platform::ui::Popover* containingPopover() const { return mContainingPopover; }
    void setContainingPopover(platform::ui::Popover* popover) { mContainingPopover = popover; }

    void refresh();
    /** 0 while the factory list shows, else 1. */
    int presetType() const;
    void setPresetType(int type);
    void presetTypeSelected(bool byUser);
    void showSegmentedButtons(bool show);

    const juce::StringArray& factoryPresetList() const { return mFactoryPresetList; }
    const juce::StringArray& currentPresetList() const;
    int selectedPresetIndex() const { return mSelectedPresetIndex; }
    int selectedPresetListIndex() const { return mSelectedPresetListIndex; }

    /** Loads the row's preset into the machine. */
    void selectRow(int row);
    /** Deletes the user preset of the row; false when the store could not. */
    [[nodiscard]] bool deleteUserPresetAtRow(int row);

    /** Only user presets are deleted, and only while their list shows. */
    bool canEditRow(int row) const;
    /** A swipe across an editable row offers its delete button; any other swipe takes the offer back. */
    void swipeAcrossRow(int row, bool leftwards);
    /** The row offering its delete button, or -1. */
    int swipedRow() const { return mSwipedRow; }
    /** The swiped row's delete button was pressed: the store deletes the preset and the list follows;
        the offer is taken back a moment later, once the rows have settled. */
    [[nodiscard]] bool commitDeleteOfSwipedRow();
    /** The row last deleted by a swipe, or -1. */
    int lastDeletedCell() const { return mLastDeletedCell; }
    /** The alert saying why the last preset the store could not delete stayed; nullptr until then. */
    platform::ui::AlertView* notice() const { return mNotice.get(); }
    /** Loads a preset of the shown list other than the current one; the name, empty when none is left. */
    juce::String loadRandomPreset(juce::Random& random);
    void contentStoreButtonTapped();
    void audioPasteButtonTapped();

    // The parts, read by tests.
    platform::ui::TableView& tableView() const { return *mTableView; }
    platform::ui::Button& factorySegment() const { return *mFactorySegment; }
    platform::ui::Button& userSegment() const { return *mUserSegment; }
    platform::ui::Button& randomButton() const { return *mRandomButton; }
    platform::ui::Button& contentStoreButton() const { return *mContentStoreButton; }
    GetAudioCopyViewController* storePrompt() const { return prompt.get(); }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    int numberOfRows(platform::ui::TableView&, int section) override;
    platform::ui::TableViewCell& cellForRow(platform::ui::TableView& table,
                                            platform::ui::IndexPath path) override;
    void didSelectRow(platform::ui::TableView&, platform::ui::IndexPath path) override;
    bool answersSelectedCell() const override { return false; }
    void blackTableViewCellWillDelete(BlackTableViewCell& cell) override;
    void dismissGetAudioCopyViewController(GetAudioCopyViewController& shown) override;
    void load(const juce::String& name, bool factory);
    /** Shows the segment without changing the list. */
    void setPresetTypeSegment(int type);
    void swiped(platform::ui::SwipeRecognizer& swipe, bool leftwards);
    /** Takes the delete offer back from every row. */
    void setEditingDelayed();

    MachineViewController& panel;
    ContentManager& store;
    LinkOpener& opener;
    AnalyticsClient* analytics;
    PresetSelectorControllerDelegate* secondDelegate = nullptr;
    platform::ui::Popover* mContainingPopover = nullptr;
    juce::String mMachine;
    juce::StringArray mFactoryPresetList;
    bool showingUser = false;
    int segment = 0;
    int mSelectedPresetIndex = noSelection;
    int mSelectedPresetListIndex = 0;
    juce::Random ownRandom;

    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
    std::unique_ptr<platform::ui::TableView> mTableView;
    platform::ui::View* contentStoreContainerView = nullptr;
    platform::ui::Button* mFactorySegment = nullptr;
    platform::ui::Button* mUserSegment = nullptr;
    platform::ui::Button* mRandomButton = nullptr;
    platform::ui::Button* mContentStoreButton = nullptr;
    platform::ui::Button* mAudioPasteButton = nullptr;
    std::unique_ptr<GetAudioCopyViewController> prompt;
    int mSwipedRow = -1;
    int mLastDeletedCell = -1;
    std::unique_ptr<platform::ui::AlertView> mNotice;
    /** A delete the store refused: the preset stays in the list and the player hears why. */
    void showDeleteFailure(const juce::Result& failure);
    std::unique_ptr<platform::ui::ToolkitTimer> endEditing;
    struct SwipeRules;
    std::unique_ptr<SwipeRules> swipeRules;
};

} // namespace orvane
