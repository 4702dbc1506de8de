/*
 * Shows the factory or user presets of one machine class, loads the one tapped or drawn at random,
 * deletes user presets by swipe, and leads to a store for more sounds. The controller is the
 * table's data source and delegate, and rows, taps and deletions all go through
 * currentPresetList(). The member segment holds the list asked for and showingUser the list really
 * shown, which differ when there are no user presets. refresh() brings lists, segments and
 * selection into line with the store and the machine, and does nothing until setMachine() has
 * given a class.
 */
#include "surface/PresetSelectorController.h"

#include "host/LinkOpener.h"
#include "host/MachineViewController.h"
#include "platform/AnalyticsClient.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitTimer.h"
#include "sessions/ContentManager.h"
#include "ui/controls/OVPopoverBackgroundView.h"
#include "ui/controls/TableStyles.h"

namespace orvane
{

using platform::ui::Button;
using platform::ui::Control;
using platform::ui::IndexPath;
using platform::ui::TableView;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr const char* presetCellIdentifier = "Cell";
constexpr float selectorMargin = 8.0f;
constexpr float selectorSegmentHeight = 32.0f;
constexpr float selectorStoreAreaHeight = 96.0f;
constexpr float selectorButtonHeight = 36.0f;
constexpr float deleteOfferWidth = 104.0f;
/** The swiped row's offer is taken back once the rows have settled after a deletion. */
constexpr double endEditingDelay = 0.1;

/** A preset row: the dark cell whose delete button stands at its right end while a swipe offers it. */
class PresetRowCell final : public BlackTableViewCell
{
public:
    explicit PresetRowCell(const juce::String& identifier) : BlackTableViewCell(identifier)
    {
        auto& button = deleteButton();
        button.setTitle("Delete");
        button.setBackgroundColour(juce::Colour(0xffd32f2f));
        button.setComponentID("preset-delete");
        button.setHidden(true);
    }

    void layoutSubviews() override
    {
        // The base class lays out first so that the frame set here is the one that stands. In a
        // cell 300 wide the button runs from 196 to 300.
        BlackTableViewCell::layoutSubviews();
        const auto whole = bounds();
        deleteButton().setFrame(whole.withLeft(whole.getRight() - deleteOfferWidth));
    }
};

/** Hands the store's loaded preset to the machine. */
class MachinePresetLoading final : public ContentManagerPresetDelegate
{
public:
    explicit MachinePresetLoading(MachineViewController& machine) : machine(machine) {}
    void setPreset(const juce::var& preset, const juce::var& context) override
    {
        machine.setPreset(preset, context);
    }
    // This adapter only passes presets into the machine, so it has no elements to give back.
    juce::var getElementsForPreset(const juce::var&) override { return {}; }

private:
    MachineViewController& machine;
};
} // namespace

/** Lets a swipe across a row be seen while the list scrolls with the same finger. */
struct PresetSelectorController::SwipeRules final : platform::ui::GestureRecognizer::Delegate
{
    bool gestureShouldRecognizeSimultaneously(platform::ui::GestureRecognizer&,
                                              platform::ui::GestureRecognizer&) override
    {
        return true;
    }
};

PresetSelectorController::PresetSelectorController(MachineViewController& machine,
                                                   ContentManager& presetStore, LinkOpener& linkOpener,
                                                   AnalyticsClient* analyticsClient)
    : panel(machine), store(presetStore), opener(linkOpener), analytics(analyticsClient),
      swipeRules(std::make_unique<SwipeRules>())
{
    setPreferredContentSize({ width, height });
}

PresetSelectorController::~PresetSelectorController()
{
    // The handlers capture this, and the table holds this as its data source and delegate. All are
    // detached first so that nothing calls into a controller that is being destroyed. The table is
    // null if the view was never loaded.
    actions.clear();
    if (mTableView != nullptr)
    {
        mTableView->setDataSource(nullptr);
        mTableView->setDelegate(nullptr);
    }
}

PresetSelectorController::InPopover PresetSelectorController::presetSelectorInPopoverForDelegate(
    MachineViewController& machine, const juce::String& machineClass, ContentManager& store,
    LinkOpener& opener, AnalyticsClient* analytics)
{
    InPopover made;
    made.controller = std::make_unique<PresetSelectorController>(machine, store, opener, analytics);
    // The view does not exist yet, so this refresh fills the lists and the selection without
    // touching the table; viewDidLoad() refreshes again once there is one.
    made.controller->setMachine(machineClass);
    made.popover = std::make_unique<platform::ui::Popover>(*made.controller);
    // Kept so that contentStoreButtonTapped() can dismiss the popover.
    made.controller->setContainingPopover(made.popover.get());
    made.popover->setPopoverContentSize({ width, height });
    made.popover->setBackgroundFactory([] { return std::make_unique<OVPopoverBackgroundView>(); });
    return made;
}

void PresetSelectorController::loadView()
{
    setView(std::make_unique<platform::ui::View>(Rect(0, 0, width, height)));
    auto& page = view();
    page.setBackgroundColour(TableStyles::tableContainerBackgroundColor());
    page.setComponentID("preset-selector");

    // Two equal columns with a margin at each side and one between them: a width of 300 gives (300
    // - 24) / 2 = 138. The random and paste buttons below use the same columns.
    const float half = (width - 3.0f * selectorMargin) / 2.0f;
    mFactorySegment = &platform::ui::addOwnedSubview<Button>(
        parts, page, Button::Type::roundedRect,
        Rect(selectorMargin, selectorMargin, half, selectorSegmentHeight));
    mFactorySegment->setTitle("FACTORY");
    mUserSegment = &platform::ui::addOwnedSubview<Button>(
        parts, page, Button::Type::roundedRect,
        Rect(2.0f * selectorMargin + half, selectorMargin, half, selectorSegmentHeight));
    mUserSegment->setTitle("USER");
    // The segment of the list shown is filled with the tint, as a chosen segment is.
    const int capSize = 2 * int(platform::ui::Style::smallRadius) + 2;
    juce::Image chosen(juce::Image::ARGB, capSize, capSize, true);
    {
        juce::Graphics g(chosen);
        g.setColour(TableStyles::tableControlTintColor());
        g.fillRoundedRectangle(chosen.getBounds().toFloat(), platform::ui::Style::smallRadius);
    }
    // The caps keep the rounded corners from being stretched. With a radius of 4 the image is 10
    // pixels wide: 4 for each cap and 2 in the middle to stretch.
    const int cap = int(platform::ui::Style::smallRadius);
    for (auto* segment : { mFactorySegment, mUserSegment })
    {
        segment->setBackgroundImage(chosen, Control::selected, { cap, cap, cap, cap });
        segment->setTitleColour(juce::Colours::white, Control::selected);
    }

    // The table starts at the top of the page, where the segments are too; showSegmentedButtons()
    // moves its top edge below them when they are shown.
    mTableView = std::make_unique<TableView>(Rect(0, 0, width, height - selectorStoreAreaHeight));
    mTableView->setBackgroundColour(TableStyles::tableBackgroundColor());
    mTableView->registerCell(presetCellIdentifier, [](const juce::String& identifier)
                             { return std::make_unique<PresetRowCell>(identifier); });
    page.addSubview(*mTableView);
    // Each direction has its own recognizer, so the handler knows from its capture which way the
    // finger went. Leftwards offers the deletion and rightwards takes it back.
    for (const bool leftwards : { true, false })
    {
        auto& swipe = mTableView->addGestureRecognizer<platform::ui::SwipeRecognizer>();
        swipe.direction =
            leftwards ? platform::ui::SwipeRecognizer::left : platform::ui::SwipeRecognizer::right;
        swipe.setDelegate(swipeRules.get());
        // The cast holds because this handler is added to a SwipeRecognizer and to nothing else.
        swipe.addTarget([this, leftwards](platform::ui::GestureRecognizer& recognizer)
                        { swiped(static_cast<platform::ui::SwipeRecognizer&>(recognizer), leftwards); });
    }

    contentStoreContainerView = &platform::ui::addOwnedSubview<platform::ui::View>(
        parts, page, Rect(0, height - selectorStoreAreaHeight, width, selectorStoreAreaHeight));
    const float inner = width - 2.0f * selectorMargin;
    mRandomButton = &platform::ui::addOwnedSubview<Button>(
        parts, *contentStoreContainerView, Button::Type::roundedRect,
        Rect(selectorMargin, selectorMargin, half, selectorButtonHeight));
    mRandomButton->setTitle("RANDOM");
    mAudioPasteButton = &platform::ui::addOwnedSubview<Button>(
        parts, *contentStoreContainerView, Button::Type::custom,
        Rect(2.0f * selectorMargin + half, selectorMargin, half, selectorButtonHeight));
    mAudioPasteButton->setTitle("PASTE AUDIO");
    mContentStoreButton = &platform::ui::addOwnedSubview<Button>(
        parts, *contentStoreContainerView, Button::Type::roundedRect,
        Rect(selectorMargin, 2.0f * selectorMargin + selectorButtonHeight, inner, selectorButtonHeight));
    mContentStoreButton->setTitle("GET MORE SOUNDS");
    mContentStoreButton->setComponentID("preset-content-store");

    actions.push_back(mFactorySegment->addTarget(
        [this](Control&, Control::Event)
        {
            // The segment has to be set first, since presetTypeSelected() reads it to decide which
            // list to show.
            setPresetTypeSegment(0);
            presetTypeSelected(true);
        },
        Control::touchUpInside));
    actions.push_back(mUserSegment->addTarget(
        [this](Control&, Control::Event)
        {
            setPresetTypeSegment(1);
            presetTypeSelected(true);
        },
        Control::touchUpInside));
    // The name is shown by the loaded preset; none is left when the list has one.
    actions.push_back(mRandomButton->addTarget(
        [this](Control&, Control::Event) { (void)loadRandomPreset(ownRandom); }, Control::touchUpInside));
    actions.push_back(mAudioPasteButton->addTarget(
        [this](Control&, Control::Event) { audioPasteButtonTapped(); }, Control::touchUpInside));
    actions.push_back(mContentStoreButton->addTarget(
        [this](Control&, Control::Event) { contentStoreButtonTapped(); }, Control::touchUpInside));
}

void PresetSelectorController::viewDidLoad()
{
    mAudioPasteButton->setBorderColour(juce::Colours::lightgrey);
    mAudioPasteButton->setBorderWidth(1.0f);
    mAudioPasteButton->setCornerRadius(3.0f);
    mAudioPasteButton->setClipsToBounds(true);
    mTableView->allowsSelection = true;
    // The table gets its source and delegate before refresh() reloads it, so that the first reload
    // already finds the rows.
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    refresh();
}

void PresetSelectorController::viewWillAppear(bool)
{
    // While the second delegate reports an audio paste in progress, the list and its selection are
    // left untouched.
    if (secondDelegate == nullptr || !secondDelegate->audioPasteActiveDoNotRefresh())
        refresh();
}

void PresetSelectorController::setMachine(const juce::String& machineClass)
{
    // Naming the class already shown costs no refresh and keeps the list that is chosen.
    if (machineClass == mMachine)
        return;
    mMachine = machineClass;
    refresh();
}

const juce::StringArray& PresetSelectorController::currentPresetList() const
{
    // Factory names are those kept by the last refresh(), while user names are asked of the store
    // on each call, so a deletion shows up without a refresh.
    return showingUser ? store.userPresetsForMachine(mMachine) : mFactoryPresetList;
}

int PresetSelectorController::presetType() const
{
    return showingUser ? 1 : 0;
}

void PresetSelectorController::setPresetTypeSegment(int type)
{
    // Anything other than 0 counts as the user list. Only the wish and the look of the buttons
    // change here; presetTypeSelected() switches the list.
    segment = type == 0 ? 0 : 1;
    if (isViewLoaded())
    {
        mFactorySegment->setSelected(segment == 0);
        mUserSegment->setSelected(segment == 1);
    }
}

// The way to change lists from code: unlike a tap on a segment, it never scrolls the table.
void PresetSelectorController::setPresetType(int type)
{
    setPresetTypeSegment(type);
    presetTypeSelected(false);
}

void PresetSelectorController::presetTypeSelected(bool byUser)
{
    // The user list is shown only if it has entries. With segment at 1 and no user presets, user
    // is false and the factory list stays.
    const bool user = segment == 1 && !store.userPresetsForMachine(mMachine).isEmpty();
    if (user != showingUser)
    {
        showingUser = user;
        // The swiped row was an index into the other list, so keeping it would offer to delete an
        // unrelated preset.
        mSwipedRow = -1;
        if (isViewLoaded())
            mTableView->reloadData();
    }
    else if (byUser && isViewLoaded())
    {
        // Tapping the segment of the list already shown brings that list back to its top.
        mTableView->scrollToRow({ 0, 0 }, TableView::ScrollPosition::top, false);
    }
}

void PresetSelectorController::showSegmentedButtons(bool show)
{
    // Nothing is lost by returning early, because viewDidLoad() calls refresh(), which comes here
    // again.
    if (!isViewLoaded())
        return;
    mFactorySegment->setHidden(!show);
    mUserSegment->setHidden(!show);
    const auto frame = view().frame();
    const float storeHeight = contentStoreContainerView->bounds().getHeight();
    const auto segmentFrame = mFactorySegment->frame();
    // The same margin below the segments as above them.
    const float top = show ? segmentFrame.getHeight() + 2.0f * segmentFrame.getY() : 0.0f;
    // The bottom edge stays at the store area and only the top moves. With segments 32 high at y =
    // 8 the table starts at 32 + 16 = 48, and at 0 when they are hidden.
    mTableView->setFrame({ 0.0f, top, frame.getWidth(), frame.getHeight() - top - storeHeight });
}

void PresetSelectorController::refresh()
{
    if (mMachine.isEmpty())
        return;
    mFactoryPresetList = store.factoryPresetsForMachine(mMachine);
    const bool noUserPresets = store.userPresetsForMachine(mMachine).isEmpty();
    // If the last user preset has gone, this moves the display back to the factory list before the
    // segments are hidden.
    if (noUserPresets)
        setPresetType(0);
    showSegmentedButtons(!noUserPresets);
    // The machine's own preset decides which list is asked for, so a refresh overrides the segment
    // the player chose. Should it be a user preset while there are none in the store,
    // presetTypeSelected() still shows the factory list.
    mSelectedPresetListIndex = panel.isPresetFactory() ? 0 : 1;
    setPresetType(mSelectedPresetListIndex);
    // indexOf() gives -1 when the machine's preset is not in the list shown, and that becomes
    // noSelection.
    const int row = currentPresetList().indexOf(panel.presetName());
    mSelectedPresetIndex = row >= 0 ? row : noSelection;
    // setPresetType() reloads only when the kind of list changes, but its names may have changed
    // as well, so the table is reloaded in either case.
    if (isViewLoaded())
        mTableView->reloadData();
}

int PresetSelectorController::numberOfRows(TableView&, int)
{
    return currentPresetList().size();
}

platform::ui::TableViewCell& PresetSelectorController::cellForRow(TableView& table, IndexPath path)
{
    // The cast relies on loadView() having registered a PresetRowCell, which derives from
    // BlackTableViewCell, under this identifier.
    auto& cell = static_cast<BlackTableViewCell&>(table.dequeueReusableCell(presetCellIdentifier));
    // A row only offers deletion while it is the swiped one; the row that took a deleted one's place,
    // in particular, comes without the offer.
    cell.setEditing(path.row == mSwipedRow && canEditRow(path.row), false);
    // Cells are reused, so delegate, text and position are set each time a row is asked for.
    cell.setDelegate(this);
    cell.textLabel().setText(currentPresetList()[path.row]);
    cell.setCellPositionTypeForRow(path.row, currentPresetList().size());
    return cell;
}

void PresetSelectorController::didSelectRow(TableView&, IndexPath path)
{
    selectRow(path.row);
}

void PresetSelectorController::load(const juce::String& name, bool factory)
{
    // The adapter is a local object, so it serves this one call and must not be kept beyond it.
    MachinePresetLoading loading(panel);
    store.loadPresetNamed(name, loading, mMachine, factory);
}

void PresetSelectorController::selectRow(int row)
{
    const auto& list = currentPresetList();
    // Also turns away -1, so callers may pass on a row that was not found.
    if (!juce::isPositiveAndBelow(row, list.size()))
        return;
    mSelectedPresetIndex = row;
    mSelectedPresetListIndex = presetType();
    load(list[row], presetType() == 0);
}

// Draws from the kind of list that is shown and passes the current preset's name along with the
// request. The name is returned even if it is not in the list, and then nothing is loaded. Call it
// only after the view has loaded, because the table is used without a test.
juce::String PresetSelectorController::loadRandomPreset(juce::Random& random)
{
    auto name =
        store.getRandomPreset(mMachine, juce::StringArray(panel.presetName()), presetType() == 0, random);
    if (const int row = currentPresetList().indexOf(name); row >= 0)
    {
        selectRow(row);
        // Shown as a tapped row is, so the player sees which preset came.
        mTableView->selectRow({ 0, row }, false, TableView::ScrollPosition::none);
    }
    return name;
}

// Deletes straight from a row number without needing a swipe. The row goes to the store unchecked,
// so the store's result decides; false means that the factory list is showing or the store
// refused.
bool PresetSelectorController::deleteUserPresetAtRow(int row)
{
    if (!showingUser)
        return false;
    if (auto deleted = store.deletePresetForMachine(mMachine, row); deleted.failed())
    {
        showDeleteFailure(deleted);
        return false;
    }
    mSwipedRow = -1;
    // Deleting the last user preset needs a full refresh, which hides the segments and returns to
    // the factory list. Otherwise reloading the rows is enough.
    if (store.userPresetsForMachine(mMachine).isEmpty())
        refresh();
    else if (isViewLoaded())
        mTableView->reloadData();
    return true;
}

bool PresetSelectorController::canEditRow(int row) const
{
    // Factory presets cannot be deleted, and the range test rejects -1, the value that stands for
    // no swiped row.
    return showingUser && juce::isPositiveAndBelow(row, currentPresetList().size());
}

void PresetSelectorController::swiped(platform::ui::SwipeRecognizer& swipe, bool leftwards)
{
    if (mTableView == nullptr)
        return;
    const auto path = mTableView->indexPathForRowAtPoint(swipe.locationIn(mTableView.get()));
    // A swipe that ends on no row counts as row -1, which takes back an offer made elsewhere.
    swipeAcrossRow(path ? path->row : -1, leftwards);
}

void PresetSelectorController::swipeAcrossRow(int row, bool leftwards)
{
    // At most one row makes the offer. If row 2 has it, a left swipe on row 5 moves it there, and
    // a right swipe on any row gives -1 and removes it.
    const int offered = leftwards && canEditRow(row) ? row : -1;
    if (offered == mSwipedRow)
        return;
    mSwipedRow = offered;
    if (!isViewLoaded())
        return;
    // Only cells on screen need changing now; a row that scrolls in later gets its state from
    // cellForRow().
    for (auto* cell : mTableView->visibleCells())
        if (auto* presetRow = dynamic_cast<BlackTableViewCell*>(cell))
            presetRow->setEditing(presetRow->index() == mSwipedRow, true);
}

bool PresetSelectorController::commitDeleteOfSwipedRow()
{
    // Copied because mSwipedRow is reset below, while the row number is still needed for the
    // store.
    const int row = mSwipedRow;
    if (!canEditRow(row))
        return false;
    if (endEditing == nullptr)
        endEditing = std::make_unique<platform::ui::ToolkitTimer>([this] { setEditingDelayed(); });
    // Started before the store is asked, so the offer is also taken back after a deletion that
    // fails.
    endEditing->start(endEditingDelay, false);
    mLastDeletedCell = row;
    if (auto deleted = store.deletePresetForMachine(mMachine, row); deleted.failed())
    {
        showDeleteFailure(deleted);
        return false;
    }
    mSwipedRow = -1;
    // As in deleteUserPresetAtRow(), an emptied user list calls for a refresh and not just a
    // reload.
    if (store.userPresetsForMachine(mMachine).isEmpty())
        refresh();
    else if (isViewLoaded())
        mTableView->reloadData();
    return true;
}

void PresetSelectorController::setEditingDelayed()
{
    // Runs when the delay is over and ends editing on all visible rows without animation, whether
    // or not the deletion succeeded.
    mSwipedRow = -1;
    if (!isViewLoaded())
        return;
    for (auto* cell : mTableView->visibleCells())
        if (auto* presetRow = dynamic_cast<BlackTableViewCell*>(cell))
            presetRow->setEditing(false, false);
}

void PresetSelectorController::showDeleteFailure(const juce::Result& failure)
{
    // Held in a member so that the alert outlives this call; a later failure replaces it.
    mNotice = std::make_unique<platform::ui::AlertView>(
        "Not deleted", "The preset could not be deleted (" + failure.getErrorMessage() + ").",
        juce::StringArray{ "OK" });
    mNotice->show(view());
}

void PresetSelectorController::blackTableViewCellWillDelete(BlackTableViewCell& cell)
{
    // A delete the store refuses says so itself; a row that offers no delete has nothing to say.
    // A delete the store refuses is said in the notice.
    if (cell.index() == mSwipedRow)
        (void)commitDeleteOfSwipedRow();
    else
        (void)deleteUserPresetAtRow(cell.index());
}

void PresetSelectorController::audioPasteButtonTapped()
{
    if (secondDelegate != nullptr)
        secondDelegate->openAudioPaste();
}

void PresetSelectorController::contentStoreButtonTapped()
{
    // The popover goes first and without animation, since what follows is either a jump to the
    // link or a sheet over the machine's panel.
    if (mContainingPopover != nullptr)
        mContainingPopover->dismiss(false);
    // storeScheme serves only to find out whether something can take such links; the address
    // opened is storeAddress. If nothing can, the tap is logged and the prompt is shown instead.
    if (opener.canOpen(juce::URL(storeScheme)))
    {
        // With no browser to take it nothing is lost: the list stays as it is.
        (void)opener.open(juce::URL(storeAddress));
        return;
    }
    if (analytics != nullptr)
        analytics->logEvent(storeEvent, {});
    // A handler for the older scheme means that an earlier version is present, so the prompt asks
    // for an update instead of a first download.
    const auto form = opener.canOpen(juce::URL(olderStoreScheme)) ? GetAudioCopyViewController::Form::update
                                                                  : GetAudioCopyViewController::Form::get;
    prompt = std::make_unique<GetAudioCopyViewController>(opener, form);
    prompt->setDelegate(this);
    prompt->setCampaignToken("presets");
    prompt->setTransition(Transition::fade);
    // The machine's panel presents the sheet because this controller's popover has just been
    // dismissed. If the panel's view is not loaded, the prompt is created but not shown.
    if (auto* presenter = panel.isViewLoaded() ? &static_cast<ViewController&>(panel) : nullptr)
        presenter->present(*prompt, PresentationStyle::sheet, true);
}

void PresetSelectorController::dismissGetAudioCopyViewController(GetAudioCopyViewController& shown)
{
    // A call from a prompt that has since been replaced must not close the current one.
    if (&shown != prompt.get())
        return;
    // A prompt still on screen is only dismissed and stays owned here, as its presenter is still
    // using it. One that was never presented can be destroyed at once, after which the reference
    // shown must not be used.
    if (prompt->presentingController() != nullptr)
        prompt->presentingController()->dismiss(true);
    else
        prompt.reset();
}

} // namespace orvane
