#pragma once

#include "protocol/ParameterIds.h"
#include "synth/panels/MachineSubController.h"

#include "platform/ui/TableView.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace platform::ui
{
class Popover;
class TextField;
} // namespace platform::ui

namespace orvane
{

/** The wave picker of one oscillator: a searchable list of the 96 waves with the current one marked.
    Choosing a wave sends the oscillator's wave parameter and closes the popover; the mark follows the
    engine's echo (selectWave). The oscillator and the wave may be given before the view loads.
    Main thread. */
class VorthelVSWaveSelectionPopover : public MachineSubController,
                                      public platform::ui::TableView::DataSource,
                                      public platform::ui::TableView::Delegate
{
public:
    /** The picker's size. The background lets the content run 10 points past the popover's right edge,
        where it is cut off, so the picker keeps that strip empty; at this height the background's arrow
        points at the middle of the side. */
    static constexpr float contentWidth = 320.0f;
    static constexpr float contentHeight = 326.0f;
    static constexpr float hiddenRightStrip = 10.0f;
    /** Between the frame's edge and the search field and table. */
    static constexpr float margin = 8.0f;
    static constexpr float searchBarHeight = 30.0f;
    static constexpr float rowHeight = 44.0f;

    using MachineSubController::MachineSubController;
    ~VorthelVSWaveSelectionPopover() override;

    /** The popover that shows the picker; the parent owns it. */
    platform::ui::Popover* popover() const { return mPopover; }
    void setPopover(platform::ui::Popover* popover) { mPopover = popover; }

    /** A popover showing this picker in the wave pickers' frame, at the picker's size, and set as this
        picker's popover. The caller owns it and keeps it no longer than the picker. */
    std::unique_ptr<platform::ui::Popover> makePopover();

    /** The oscillator's wave parameter: 5, 8, 11 or 14. */
    void selectOscillator(int parameter) { mCurrentOscSignal = parameter; }
    int currentOscSignal() const { return mCurrentOscSignal; }

    /** The engine's wave value for this oscillator: marks that wave and scrolls to it. */
    void selectWave(int controllerValue);
    int currentWave() const { return mCurrentWave; }
    const juce::String& currentWaveName() const { return mCurrentWaveName; }

    /** Send the previous or next wave (held at the ends); nothing changes here until the echo. */
    void prevWave();
    void nextWave();

    /** The search text changed: narrows the list to the waves whose names hold the text, in any case;
        an empty text shows them all. */
    void searchBarTextDidChange(const juce::String& text);
    bool usesFilteredData() const { return mUseFilteredData; }
    /** The waves the filter lets through, in wave order. */
    const std::vector<int>& filteredList() const { return mOscFilteredList; }

    /** Valid once the view has loaded. */
    platform::ui::TextField* searchBar() const { return mSearchBar.get(); }
    platform::ui::TableView* oscTable() const { return mOscTable.get(); }

    // The table's data source and delegate.
    int numberOfRows(platform::ui::TableView& table, int section) override;
    platform::ui::TableViewCell& cellForRow(platform::ui::TableView& table,
                                            platform::ui::IndexPath indexPath) override;
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath indexPath) override;

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillDisappear(bool animated) override;

private:
    /** The wave shown on a row of the table as it is now. */
    int waveForRow(int row) const;
    /** The row showing the current wave, -1 when the filter hides it. */
    int rowOfCurrentWave() const;
    /** Reloads the table and gives the table's selection to the current wave's row. */
    void reloadMarkingCurrent(bool scrollToCurrent);
    void postWave(int waveIndex) const;

    platform::ui::Popover* mPopover = nullptr;
    std::unique_ptr<platform::ui::TextField> mSearchBar;
    std::unique_ptr<platform::ui::TableView> mOscTable;
    bool mUseFilteredData = false;
    std::vector<int> mOscFilteredList;
    int mCurrentOscSignal = vrtx::ParameterId::kWaveANumber;
    int mCurrentWave = 0;
    juce::String mCurrentWaveName;
};

} // namespace orvane
