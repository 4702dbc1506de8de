/*
 * Shows banks, categories and presets as three lists side by side, where a choice in one list
 * fills the next. The chosen indices, with -1 for none, and three cached name lists are the shared
 * state: a tap changes the indices, the reload methods fetch the names that fit them, and the
 * tables then ask for rows and cells. Names are reloaded from bank down to preset, because the
 * test for the user bank reads the bank names. Loading and deleting are handed to the owner, which
 * also says which preset is current and so carries the tick.
 */
#include "synth/panels/VorthelVSPresetBrowser.h"

#include "engine/VSTMachine.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "ui/controls/BlackTableViewCell.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::IndexPath;
using platform::ui::Label;
using platform::ui::Style;
using platform::ui::TableView;
using platform::ui::TableViewCell;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace browserRows
{

// Three lists side by side in the body's well, their captions above them.
constexpr float margin = 9.0f;
constexpr float captionHeight = 36.0f;
constexpr float bankWidth = 250.0f;
constexpr float subBankWidth = 240.0f;
const juce::String cellFontName{ "Helvetica" };
constexpr float cellFontSize = 16.0f;

/** A row of the preset list: the dark cell with its delete button, which the browser hears. */
class PresetCell final : public BlackTableViewCell
{
public:
    // The delete button starts hidden because a new row is not being edited; its look is set once
    // here and survives reuse of the cell.
    explicit PresetCell(const juce::String& identifier) : BlackTableViewCell(identifier)
    {
        deleteButton().setImage(
            ImageLibrary::shared().image("PresetDelete", ImageLibrary::controlPictureScale));
        deleteButton().setComponentID("delete-preset");
        deleteButton().setHidden(true);
    }

    void layoutSubviews() override
    {
        BlackTableViewCell::layoutSubviews();
        // The delete button takes the accessory's place, over the tick.
        const auto whole = bounds();
        // The strip is the last 44 of the row; the insets leave a button 32 wide and 20 lower than
        // the row. It is placed after the base layout so that this frame is the one that stays.
        deleteButton().setFrame(whole.withLeft(whole.getRight() - deleteWidth).reduced(6.0f, 10.0f));
    }

    static constexpr float deleteWidth = 44.0f;
};

/** Hears the delete buttons of the preset rows. */
struct DeleteListener final : BlackTableViewCellDelegate
{
    explicit DeleteListener(VorthelVSPresetBrowser& owner) : browser(owner) {}
    // Selection stays with the table: a row is chosen on release, not as the finger lands.
    bool answersSelectedCell() const override { return false; }
    // The press only opens the question through askToDelete; nothing is removed here. The list has
    // one section, so the cell's index serves as the row in section 0.
    void blackTableViewCellWillDelete(BlackTableViewCell& cell) override
    {
        browser.askToDelete({ 0, cell.index() });
    }
    VorthelVSPresetBrowser& browser;
};

// Applied each time a cell is handed out, since a dequeued cell may have served another row
// before.
void styleCell(TableViewCell& cell)
{
    cell.textLabel().setFont(Fonts::named(cellFontName, cellFontSize));
    cell.textLabel().setTextColour(juce::Colours::white);
    cell.textLabel().setHighlightedTextColour(juce::Colours::black);
    cell.setBackgroundColour(juce::Colours::transparentBlack);
}

// Makes a new view on each call, because every cell needs a picture of its own. It takes no
// touches, so a tap on the picture is left to the row.
std::unique_ptr<View> pictureView(const juce::String& name)
{
    auto view =
        std::make_unique<ImageView>(ImageLibrary::shared().image(name, ImageLibrary::controlPictureScale));
    view->setContentMode(platform::ui::ContentMode::scaleToFill);
    view->setUserInteractionEnabled(false);
    return view;
}

// Gives an empty string for an index outside the list, including the -1 that means nothing is
// chosen, so callers need no range check of their own.
juce::String nameAt(const juce::StringArray& names, int index)
{
    return juce::isPositiveAndBelow(index, names.size()) ? names[index] : juce::String();
}

} // namespace browserRows

VorthelVSPresetBrowser::VorthelVSPresetBrowser(VorthelVSPanelServices& parent, MachineAudioProcessor& machine,
                                               VorthelVSPresetBrowserOwner& browserOwner)
    : MachineSubController(parent, machine), owner(browserOwner),
      deleteListener(std::make_unique<browserRows::DeleteListener>(*this))
{
    setPreferredContentSize({ viewWidth, viewHeight });
}

// The question's callback captures this browser, so it is cleared before the alert is destroyed.
// The tables hold the browser as data source and delegate, and they are still null if the view was
// never loaded.
VorthelVSPresetBrowser::~VorthelVSPresetBrowser()
{
    // An open question goes with the browser it would answer.
    if (mDeleteQuestion != nullptr)
        mDeleteQuestion->onDismiss = nullptr;
    mDeleteQuestion.reset();
    // The lists go with the view; they must not ask a half-gone browser for rows.
    for (auto* table : { mBankTable, mSubbankTable, mPresetTable })
        if (table != nullptr)
        {
            table->setDataSource(nullptr);
            table->setDelegate(nullptr);
        }
}

// Gives nullptr when the main machine is of another type; the reload methods then show empty
// lists.
VSTMachine* VorthelVSPresetBrowser::machine() const
{
    return dynamic_cast<VSTMachine*>(&mainMachine());
}

void VorthelVSPresetBrowser::loadView()
{
    auto root = std::make_unique<View>(Rect(0.0f, 0.0f, viewWidth, viewHeight));
    root->setBackgroundColour(juce::Colours::transparentBlack);

    // Each caption is attached to the root and then moved into views, which keeps it alive as long
    // as the browser.
    const auto caption = [&](Rect frame, const juce::String& text)
    {
        auto label = std::make_unique<Label>(frame);
        label->setText(text);
        label->setFont(Fonts::named("HelveticaNeue-Bold", Style::labelSize));
        label->setTextColour(Style::dimText);
        root->addSubview(*label);
        views.push_back(std::move(label));
    };
    // The lists start at 9 + 36 = 45, below the captions. The preset list takes the width left by
    // the two fixed columns and the margins, which is viewWidth - 508.
    const float top = browserRows::margin + browserRows::captionHeight;
    const float height = viewHeight - top - browserRows::margin;
    const float presetWidth =
        viewWidth - 2.0f * browserRows::margin - browserRows::bankWidth - browserRows::subBankWidth;
    const Rect banks(browserRows::margin, top, browserRows::bankWidth, height);
    const Rect subBanks(banks.getRight(), top, browserRows::subBankWidth, height);
    const Rect presets(subBanks.getRight(), top, presetWidth, height);
    caption(banks.withY(browserRows::margin).withHeight(browserRows::captionHeight).reduced(12.0f, 0.0f),
            "BANK");
    caption(subBanks.withY(browserRows::margin).withHeight(browserRows::captionHeight).reduced(12.0f, 0.0f),
            "CATEGORY");
    // The trim keeps the caption clear of the Edit button: the text area ends 82 before the list's
    // right edge and the button starts 74 before it.
    caption(presets.withY(browserRows::margin)
                .withHeight(browserRows::captionHeight)
                .reduced(12.0f, 0.0f)
                .withTrimmedRight(70.0f),
            "PRESET");

    auto edit =
        std::make_unique<Button>(Button::Type::roundedRect,
                                 Rect(presets.getRight() - 74.0f, browserRows::margin + 5.0f, 64.0f, 26.0f));
    edit->setTitle("Edit");
    // The selected state carries the second title, so updateEditButton switches between Edit and
    // Done just by setting the selection.
    edit->setTitle("Done", Control::selected);
    edit->setFont(Fonts::named("HelveticaNeue-Bold", Style::bodySize));
    edit->setComponentID("edit-presets");
    actions.push_back(
        edit->addTarget([this](Control&, Control::Event) { setEditing(!editing); }, Control::touchUpInside));
    // The plain pointer stays good after the move below, since views then owns the same button.
    mEditButton = edit.get();
    root->addSubview(*edit);
    views.push_back(std::move(edit));

    // Makes one list with this browser as both data source and delegate. The callbacks tell the
    // lists apart by comparing addresses with the three table members, so the returned pointer has
    // to be stored in the matching one.
    const auto makeTable = [&](Rect frame, const char* identifier, float rowHeight)
    {
        auto table = std::make_unique<TableView>(frame);
        table->setBackgroundColour(juce::Colours::transparentBlack);
        table->setRowHeight(rowHeight);
        table->setSectionHeaderHeight(0.0f);
        table->setClipsToBounds(true);
        table->setComponentID(identifier);
        table->setDataSource(this);
        table->setDelegate(this);
        auto* made = table.get();
        root->addSubview(*table);
        views.push_back(std::move(table));
        return made;
    };
    mBankTable = makeTable(banks, "bank-list", bankRowHeight);
    mSubbankTable = makeTable(subBanks, "subbank-list", subBankRowHeight);
    mPresetTable = makeTable(presets, "preset-list", presetRowHeight);
    // The cast in cellForRow relies on this registration: rows dequeued under presetCellId have to
    // be PresetCell objects.
    mPresetTable->registerCell(presetCellId, [](const juce::String& id)
                               { return std::make_unique<browserRows::PresetCell>(id); });

    setView(std::move(root));
}

void VorthelVSPresetBrowser::viewDidLoad()
{
    MachineSubController::viewDidLoad();
    // The indices are cleared before the reloads read them, so the page opens with the banks
    // listed and the other two lists empty.
    mBankSelectedIndex = mSubbankSelectedIndex = mPresetSelectedIndex = -1;
    reloadBanks();
    reloadSubbanks();
    reloadPresets();
}

// Lists
// --------------------------------------------------------------------------------------------------------

void VorthelVSPresetBrowser::reloadBanks()
{
    auto* source = machine();
    bankNames = source != nullptr ? source->getBankNames() : juce::StringArray();
    if (mBankTable != nullptr)
        mBankTable->reloadData();
}

void VorthelVSPresetBrowser::reloadSubbanks()
{
    auto* source = machine();
    // Without a chosen bank the list is emptied, so the categories of an earlier bank cannot
    // linger.
    subBankNames = source != nullptr && mBankSelectedIndex >= 0 ? source->getSubBankNames(mBankSelectedIndex)
                                                                : juce::StringArray();
    if (mSubbankTable != nullptr)
        mSubbankTable->reloadData();
}

void VorthelVSPresetBrowser::reloadPresets()
{
    auto* source = machine();
    presetNames = source != nullptr && mBankSelectedIndex >= 0 && mSubbankSelectedIndex >= 0
                      ? source->getPresetNames(mBankSelectedIndex, mSubbankSelectedIndex)
                      : juce::StringArray();
    // A fresh list drops the tick suppression set by didSelectRow, and editing ends when the
    // chosen bank is not the user's. Both happen before reloadData, because the cells read these
    // values as they are made.
    hiddenTickRow = -1;
    if (!userBankChosen())
        editing = false;
    updateEditButton();
    if (mPresetTable != nullptr)
        mPresetTable->reloadData();
}

void VorthelVSPresetBrowser::refresh()
{
    // Counted even when the view is not loaded and nothing is reloaded.
    ++refreshes;
    if (!isViewLoaded())
        return; // the lists read the names when they are made
    reloadBanks();
    reloadSubbanks();
    reloadPresets();
}

// Stores a position and, once the view is loaded, walks down the three lists. Each list is
// reloaded before its row is selected, because the row is checked against the new row count. An
// index out of range, such as -1, selects nothing but is still stored.
void VorthelVSPresetBrowser::highlightPresetFile(int bank, int subBank, int preset)
{
    mBankSelectedIndex = bank;
    mSubbankSelectedIndex = subBank;
    mPresetSelectedIndex = preset;
    if (!isViewLoaded())
        return;
    const auto show = [](TableView* table, int row)
    {
        if (table != nullptr && juce::isPositiveAndBelow(row, table->numberOfRows(0)))
            table->selectRow({ 0, row }, false, TableView::ScrollPosition::middle);
    };
    reloadBanks();
    show(mBankTable, bank);
    reloadSubbanks();
    show(mSubbankTable, subBank);
    reloadPresets();
    show(mPresetTable, preset);
}

int VorthelVSPresetBrowser::numberOfRows(TableView& table, int)
{
    if (&table == mBankTable)
        return bankNames.size();
    if (&table == mSubbankTable)
        return mBankSelectedIndex >= 0 ? subBankNames.size() : 0;
    // Both indices have to be set; with only a bank chosen the list stays empty.
    if (&table == mPresetTable)
        return mBankSelectedIndex >= 0 && mSubbankSelectedIndex >= 0 ? presetNames.size() : 0;
    return 0;
}

float VorthelVSPresetBrowser::heightForRow(TableView& table, IndexPath)
{
    return &table == mBankTable ? bankRowHeight : presetRowHeight;
}

TableViewCell& VorthelVSPresetBrowser::cellForRow(TableView& table, IndexPath indexPath)
{
    const int row = indexPath.row;
    if (&table == mBankTable)
    {
        auto& cell = table.dequeueReusableCell(bankCellId);
        browserRows::styleCell(cell);
        cell.setBackgroundView(browserRows::pictureView("PresetCatBlockBackground"));
        cell.setSelectedBackgroundView(browserRows::pictureView("LoadCatListOn"));
        const auto name = browserRows::nameAt(bankNames, row);
        cell.textLabel().setText(name);
        // The name decides the icon: the user bank gets UserIconOff and UserIconOn, any other bank
        // FactoryIconOff and FactoryIconOn.
        const juce::String icon = name == userBankName ? "UserIcon" : "FactoryIcon";
        auto& pictures = ImageLibrary::shared();
        cell.imageView().setImage(pictures.image(icon + "Off", ImageLibrary::controlPictureScale));
        cell.imageView().setHighlightedImage(pictures.image(icon + "On", ImageLibrary::controlPictureScale));
        return cell;
    }
    if (&table == mSubbankTable)
    {
        auto& cell = table.dequeueReusableCell(subBankCellId);
        browserRows::styleCell(cell);
        cell.setSelectedBackgroundView(browserRows::pictureView("LoadSubCatListOn"));
        cell.textLabel().setText(browserRows::nameAt(subBankNames, row));
        return cell;
    }

    auto& cell = static_cast<BlackTableViewCell&>(table.dequeueReusableCell(presetCellId));
    browserRows::styleCell(cell);
    cell.setSelectedBackgroundView(browserRows::pictureView("LoadSubCatListOn"));
    cell.textLabel().setText(browserRows::nameAt(presetNames, row));
    cell.setAccessoryView(browserRows::pictureView("Tick"));
    cell.accessoryView()->setFrame({ 0.0f, 0.0f, 24.0f, 24.0f });
    cell.setCellPositionTypeForRow(row, presetNames.size());
    cell.setDelegate(deleteListener.get());
    // Rows that scroll into view during editing get their state here, as setEditing reaches only
    // the visible ones. It comes before showTick, which asks the cell whether it is being edited.
    cell.setEditing(editing);
    showTick(cell);
    return cell;
}

// The tick follows the owner's current program, not the row selected here. With the program at
// bank 2, category 1, preset 5, only row 5 shows it, and only while bank 2 and category 1 are
// chosen and hiddenTickRow is not 5.
bool VorthelVSPresetBrowser::rowShowsTick(int presetRow) const
{
    const auto current = owner.currentProgramPositions();
    return presetRow != hiddenTickRow && mBankSelectedIndex == current.bank &&
           mSubbankSelectedIndex == current.subBank && presetRow == current.preset;
}

void VorthelVSPresetBrowser::didSelectRow(TableView& table, IndexPath indexPath)
{
    const int row = indexPath.row;
    if (&table == mBankTable)
    {
        // A new bank makes the old category and preset meaningless, so both are cleared before the
        // reloads; the preset list comes out empty until a category is chosen.
        mBankSelectedIndex = row;
        mSubbankSelectedIndex = -1;
        mPresetSelectedIndex = -1;
        reloadSubbanks();
        reloadPresets();
        return;
    }
    if (&table == mSubbankTable)
    {
        if (mBankSelectedIndex < 0)
            return;
        mSubbankSelectedIndex = row;
        mPresetSelectedIndex = -1;
        reloadPresets();
        return;
    }
    if (&table != mPresetTable)
        return;

    const auto current = owner.currentProgramPositions();
    const bool inCurrentSubBank =
        mBankSelectedIndex == current.bank && mSubbankSelectedIndex == current.subBank;
    // The row is compared with the last choice made in this browser, which is -1 after a bank or
    // category change and then matches no row.
    if (inCurrentSubBank && row == mPresetSelectedIndex)
    {
        // The sound playing already: nothing to load.
        if (mPopover != nullptr)
            mPopover->dismiss(true);
        return;
    }
    if (mBankSelectedIndex < 0 || mSubbankSelectedIndex < 0)
        return;
    if (inCurrentSubBank)
    {
        // Takes the old tick away at once, without waiting for a reload. If preset 3 is current
        // and row 7 is tapped, hiddenTickRow becomes 3, so row 3 stays without a tick even if its
        // cell is made again; reloadPresets lifts this.
        hiddenTickRow = current.preset;
        if (auto* cell = table.cellForRowAtIndexPath({ 0, current.preset }))
            if (auto* tick = cell->accessoryView())
                tick->setHidden(true);
    }
    mPresetSelectedIndex = row;
    // The owner is told last, when the browser already holds the new choice.
    owner.selectPresetBank(mBankSelectedIndex, mSubbankSelectedIndex, mPresetSelectedIndex);
}

// Deleting
// ---------------------------------------------------------------------------------------------------

bool VorthelVSPresetBrowser::userBankChosen() const
{
    // The user bank is known by its name, not its position, so the answer is only as fresh as
    // bankNames.
    return browserRows::nameAt(bankNames, mBankSelectedIndex) == userBankName;
}

bool VorthelVSPresetBrowser::canEditRow(TableView& table, IndexPath) const
{
    return &table == mPresetTable && userBankChosen();
}

// Opens the question for one row and deletes nothing itself. It does nothing unless the user bank
// and a category are chosen and the row exists. A question still open is replaced, its callback
// cleared first so that it can no longer answer.
void VorthelVSPresetBrowser::askToDelete(IndexPath indexPath)
{
    if (mPresetTable == nullptr || !canEditRow(*mPresetTable, indexPath) || mSubbankSelectedIndex < 0 ||
        !juce::isPositiveAndBelow(indexPath.row, presetNames.size()))
        return;
    // Position and name are copied into the callback, which can then compare them with the lists
    // as they are when the answer comes.
    const Position asked{ mBankSelectedIndex, mSubbankSelectedIndex, indexPath.row };
    const auto name = presetNames[indexPath.row];
    if (mDeleteQuestion != nullptr)
        mDeleteQuestion->onDismiss = nullptr;
    // A preset deleted is gone for good: one tap on the minus only asks.
    mDeleteQuestion = std::make_unique<platform::ui::AlertView>("Delete \"" + name + "\"?",
                                                                "The preset cannot be brought back.",
                                                                juce::StringArray{ "Cancel", "Delete" }, 0);
    // Button 1 is Delete, by its place in the list of titles. If row 4 was asked about and a
    // reload has since put another name there, the answer is dropped.
    mDeleteQuestion->onDismiss = [this, asked, name](int button, const juce::String&)
    {
        // The lists may have moved on under the question: only the preset it named goes.
        if (button != 1 || asked.bank != mBankSelectedIndex || asked.subBank != mSubbankSelectedIndex ||
            browserRows::nameAt(presetNames, asked.preset) != name || mPresetTable == nullptr)
            return;
        commitDelete(*mPresetTable, { 0, asked.preset });
    };
    mDeleteQuestion->show(view());
}

// An answered alert stays in the member until the next question or the destructor, so a closed one
// is reported as nullptr.
platform::ui::AlertView* VorthelVSPresetBrowser::deleteQuestion() const
{
    return mDeleteQuestion != nullptr && mDeleteQuestion->isOpen() ? mDeleteQuestion.get() : nullptr;
}

// Checks bank, category and row again, since it can be reached without askToDelete having looked
// at the present lists. The name lists are not changed here; the row goes when a reload fetches
// the names again.
void VorthelVSPresetBrowser::commitDelete(TableView& table, IndexPath indexPath)
{
    if (!canEditRow(table, indexPath) || mSubbankSelectedIndex < 0 ||
        !juce::isPositiveAndBelow(indexPath.row, presetNames.size()))
        return;
    // Editing ends before the owner acts, so the delete buttons are gone by the time it changes
    // the presets.
    setEditing(false);
    owner.deletePresetBank(mBankSelectedIndex, mSubbankSelectedIndex, indexPath.row);
}

// A request to edit outside the user bank turns editing off instead. Visible rows are updated in
// place, without a reload, and the others pick up the state in cellForRow.
void VorthelVSPresetBrowser::setEditing(bool shouldEdit)
{
    editing = shouldEdit && userBankChosen();
    updateEditButton();
    if (mPresetTable == nullptr)
        return;
    for (auto* cell : mPresetTable->visibleCells())
        if (auto* row = dynamic_cast<BlackTableViewCell*>(cell))
        {
            row->setEditing(editing);
            showTick(*row);
        }
}

// Brings one row's tick in line with its editing state and the current program; called when a cell
// is made and again when editing changes.
void VorthelVSPresetBrowser::showTick(BlackTableViewCell& row) const
{
    // The delete button takes the tick's place while editing.
    if (auto* tick = row.accessoryView())
        tick->setHidden(row.isEditing() || !rowShowsTick(row.index()));
}

void VorthelVSPresetBrowser::updateEditButton()
{
    // The button is null until loadView has made it, while setEditing may run earlier.
    if (mEditButton == nullptr)
        return;
    mEditButton->setHidden(!userBankChosen());
    mEditButton->setSelected(editing);
}

} // namespace orvane
