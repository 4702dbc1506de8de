/*
 * Shows the waves in a table that a search field can narrow, and sends the wave that is chosen.
 * While a filter is on, row numbers and wave indices differ, so waveForRow and rowOfCurrentWave
 * translate between them. A choice from a row, prevWave or nextWave goes out through postWave and
 * leaves the current wave alone; only selectWave changes it, after which the table reloads with
 * that wave's row selected.
 */
#include "synth/panels/VorthelVSWaveSelectionPopover.h"

#include "synth/panels/VorthelVSPanelServices.h"
#include "synth/panels/VorthelVSWaveSelectionBackgroundView.h"
#include "synth/panels/VorthelVSWaveformSelectorCell.h"
#include "synth/panels/WaveTable.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "platform/ui/TextField.h"

#include <algorithm>

namespace orvane
{

namespace
{
constexpr int waveChannel = 1;
// Filled with the wave's index, not with the number shown in the row: wave 0 asks for
// vrtx-wave-000 while its row reads 32.
constexpr const char* wavePictureFormat = "vrtx-wave-%03d";
const juce::Colour searchFieldFill{ 0xff0b0c0e };

} // namespace

// Takes this object out of the table and the search field before the members are destroyed, so
// neither can call back into a half-destroyed picker. Both pointers are null if the view never
// loaded.
VorthelVSWaveSelectionPopover::~VorthelVSWaveSelectionPopover()
{
    if (mOscTable != nullptr)
    {
        mOscTable->setDataSource(nullptr);
        mOscTable->setDelegate(nullptr);
    }
    if (mSearchBar != nullptr)
        mSearchBar->onTextChanged = nullptr;
}

std::unique_ptr<platform::ui::Popover> VorthelVSWaveSelectionPopover::makePopover()
{
    auto made = std::make_unique<platform::ui::Popover>(*this);
    made->setBackgroundFactory([] { return std::make_unique<VorthelVSWaveSelectionBackgroundView>(); });
    // The size is fixed, so the list (96 rows) is laid out only when the picker first opens.
    made->setPopoverContentSize({ contentWidth, contentHeight });
    // The picker keeps a plain pointer, which didSelectRow uses to close the popover; the caller
    // gets the owning one.
    setPopover(made.get());
    return made;
}

// The view --------------------------------------------------------------------------------------------------

void VorthelVSWaveSelectionPopover::loadView()
{
    setPreferredContentSize({ contentWidth, contentHeight });
    auto root =
        std::make_unique<platform::ui::View>(juce::Rectangle<float>(0.0f, 0.0f, contentWidth, contentHeight));
    // The 320 by 326 area loses 10 at the right and then 8 on every side, leaving 294 by 310. The
    // search field takes 30 and the gap 8, so the table gets 294 by 272, a little over six rows of
    // 44.
    auto inside = root->bounds().withTrimmedRight(hiddenRightStrip).reduced(margin);

    mSearchBar = std::make_unique<platform::ui::TextField>(inside.removeFromTop(searchBarHeight));
    mSearchBar->setPlaceholder("Search");
    mSearchBar->setFont(platform::ui::Fonts::system(platform::ui::Style::labelSize));
    mSearchBar->setBackgroundColour(searchFieldFill);
    mSearchBar->setCornerRadius(searchBarHeight / 2.0f);
    mSearchBar->setBorderColour(platform::ui::Style::border);
    mSearchBar->setBorderWidth(platform::ui::Style::borderWidth);

    inside.removeFromTop(margin);
    mOscTable = std::make_unique<platform::ui::TableView>(inside);
    mOscTable->setRowHeight(rowHeight);
    // Rows lie on the popover's frame.
    mOscTable->setBackgroundColour(juce::Colours::transparentBlack);
    mOscTable->registerCell(VorthelVSWaveformSelectorCell::selectorReuseIdentifier,
                            [](const juce::String&) { return VorthelVSWaveformSelectorCell::create(); });

    root->addSubview(*mSearchBar);
    root->addSubview(*mOscTable);
    setView(std::move(root));
}

void VorthelVSWaveSelectionPopover::viewDidLoad()
{
    MachineSubController::viewDidLoad();
    // The oscillator and the wave stay as the parent gave them: it may have done so before the view loaded.
    mSearchBar->setTextColour(juce::Colours::white);
    mSearchBar->onTextChanged = [this](platform::ui::TextField& field)
    { searchBarTextDidChange(field.text()); };
    mOscTable->setDataSource(this);
    mOscTable->setDelegate(this);
    // Comes after the data source is set, since the reload needs it to get its rows. A wave given
    // before the view loaded gets its mark here, because selectWave leaves the table out while it
    // is null.
    reloadMarkingCurrent(true);
}

void VorthelVSWaveSelectionPopover::viewWillDisappear(bool animated)
{
    MachineSubController::viewWillDisappear(animated);
    // Typing goes back to the panel once the list is gone; the text stays for the next opening.
    mSearchBar->resignFirstResponder();
}

// Operations ------------------------------------------------------------------------------------------------

void VorthelVSWaveSelectionPopover::selectWave(int controllerValue)
{
    // Snapping first turns a value that no wave has into the next one up, such as 4 into 5. If
    // there is still no index, the current wave, its name and its mark stay as they were.
    const auto index = mainController().oscFromMidi(WaveTable::snap(controllerValue));
    if (index < 0)
        return;
    mCurrentWave = index;
    mCurrentWaveName = mainController().oscNameList()[index];
    if (mOscTable != nullptr)
        reloadMarkingCurrent(true);
}

void VorthelVSWaveSelectionPopover::prevWave()
{
    // Steps from the last echoed wave, so two calls before the echo send the same neighbour. At
    // wave 0 the first wave is sent again.
    postWave(std::max(mCurrentWave - 1, 0));
}

void VorthelVSWaveSelectionPopover::nextWave()
{
    // Steps through the whole list even while a filter is on; the last wave repeats at the end.
    const auto last = static_cast<int>(mainController().oscMidiValueList().size()) - 1;
    postWave(std::min(mCurrentWave + 1, last));
}

void VorthelVSWaveSelectionPopover::postWave(int waveIndex) const
{
    // Callers pass a wave index; it becomes a controller value only here, on its way to the chosen
    // oscillator's parameter.
    postController(mCurrentOscSignal, waveChannel, mainController().midiFromOsc(waveIndex));
}

void VorthelVSWaveSelectionPopover::searchBarTextDidChange(const juce::String& text)
{
    // The text alone decides whether the filter is on, not the number of matches: a text that
    // matches nothing leaves an empty list in use, and the table shows no rows rather than all of
    // them.
    mUseFilteredData = text.isNotEmpty();
    mOscFilteredList.clear();
    if (mUseFilteredData)
    {
        const auto& names = mainController().oscNameList();
        for (int i = 0; i < names.size(); ++i)
            if (names[i].containsIgnoreCase(text))
                mOscFilteredList.push_back(i);
    }
    // The current wave is marked again if it is among the matches, but typing does not scroll the
    // list to it.
    if (mOscTable != nullptr)
        reloadMarkingCurrent(false);
}

// Rows ------------------------------------------------------------------------------------------------------

int VorthelVSWaveSelectionPopover::waveForRow(int row) const
{
    // The row must be one the table has now, as the filtered list is read without a range check.
    // If a search leaves waves 19 and 92, row 1 is wave 92.
    return mUseFilteredData ? mOscFilteredList[static_cast<size_t>(row)] : row;
}

int VorthelVSWaveSelectionPopover::rowOfCurrentWave() const
{
    if (!mUseFilteredData)
        return mCurrentWave;
    // With waves 19 and 92 left, a current wave of 92 gives row 1 and one of 50 gives -1.
    const auto found = std::find(mOscFilteredList.begin(), mOscFilteredList.end(), mCurrentWave);
    return found == mOscFilteredList.end() ? -1 : static_cast<int>(found - mOscFilteredList.begin());
}

void VorthelVSWaveSelectionPopover::reloadMarkingCurrent(bool scrollToCurrent)
{
    // A reload clears the table's selection, so the current row is selected after it.
    mOscTable->reloadData();
    const auto row = rowOfCurrentWave();
    if (row >= 0)
        mOscTable->selectRow({ 0, row }, false,
                             scrollToCurrent ? platform::ui::TableView::ScrollPosition::middle
                                             : platform::ui::TableView::ScrollPosition::none);
}

int VorthelVSWaveSelectionPopover::numberOfRows(platform::ui::TableView&, int)
{
    return mUseFilteredData ? static_cast<int>(mOscFilteredList.size())
                            : static_cast<int>(mainController().oscMidiValueList().size());
}

platform::ui::TableViewCell& VorthelVSWaveSelectionPopover::cellForRow(platform::ui::TableView& table,
                                                                       platform::ui::IndexPath indexPath)
{
    // The cast holds because loadView registers this cell class under the identifier.
    auto& cell = static_cast<VorthelVSWaveformSelectorCell&>(
        table.dequeueReusableCell(VorthelVSWaveformSelectorCell::selectorReuseIdentifier));
    const auto wave = waveForRow(indexPath.row);
    // A reused cell still carries its former row's content, so the index, text, picture and mark
    // are all set again, the mark also when it has to go.
    cell.setWaveIndex(wave);
    cell.setBackgroundColour(juce::Colours::transparentBlack);
    cell.oscNameLabel().setText(juce::String(wave + WaveTable::firstWaveNumber) + " " +
                                mainController().oscNameList()[wave]);
    cell.waveformImage().setImage(
        platform::ui::ImageLibrary::shared().imageIfKnown(juce::String::formatted(wavePictureFormat, wave)));
    // By index: a name stands twice in the list, and only one of those waves is the current one.
    cell.setCurrent(wave == mCurrentWave);
    return cell;
}

void VorthelVSWaveSelectionPopover::didSelectRow(platform::ui::TableView&, platform::ui::IndexPath indexPath)
{
    // The wave is sent even when no popover has been set; then there is just nothing to close.
    postWave(waveForRow(indexPath.row));
    if (mPopover != nullptr)
        mPopover->dismiss(true);
}

} // namespace orvane
