#include "surface/PresetSelectorController.h"

#include "app/AnalyticsClient.h"
#include "host/LinkOpener.h"
#include "host/MachineViewController.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Style.h"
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

/** Hands the store's loaded preset to the machine. */
class MachinePresetLoading final : public ContentManagerPresetDelegate
{
public:
    explicit MachinePresetLoading(MachineViewController& machine) : machine(machine) {}
    void setPreset(const juce::var& preset, const juce::var& context) override
    {
        machine.setPreset(preset, context);
    }
    juce::var getElementsForPreset(const juce::var&) override { return {}; }

private:
    MachineViewController& machine;
};
} // namespace

PresetSelectorController::PresetSelectorController(MachineViewController& machine,
                                                   ContentManager& presetStore, LinkOpener& linkOpener,
                                                   AnalyticsClient* analyticsClient)
    : panel(machine), store(presetStore), opener(linkOpener), analytics(analyticsClient)
{
    setPreferredContentSize({ width, height });
}

PresetSelectorController::~PresetSelectorController()
{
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
    made.controller->setMachine(machineClass);
    made.popover = std::make_unique<platform::ui::Popover>(*made.controller);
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

    const float half = (width - 3.0f * selectorMargin) / 2.0f;
    mFactorySegment = &platform::ui::addOwnedSubview<Button>(
        parts, page, Button::Type::roundedRect,
        Rect(selectorMargin, selectorMargin, half, selectorSegmentHeight));
    mFactorySegment->setTitle("FACTORY");
    mUserSegment = &platform::ui::addOwnedSubview<Button>(
        parts, page, Button::Type::roundedRect,
        Rect(2.0f * selectorMargin + half, selectorMargin, half, selectorSegmentHeight));
    mUserSegment->setTitle("USER");

    mTableView = std::make_unique<TableView>(Rect(0, 0, width, height - selectorStoreAreaHeight));
    mTableView->setBackgroundColour(TableStyles::tableBackgroundColor());
    mTableView->registerCell(presetCellIdentifier, [](const juce::String& identifier)
                             { return std::make_unique<BlackTableViewCell>(identifier); });
    page.addSubview(*mTableView);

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
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);
    refresh();
}

void PresetSelectorController::viewWillAppear(bool)
{
    if (secondDelegate == nullptr || !secondDelegate->audioPasteActiveDoNotRefresh())
        refresh();
}

void PresetSelectorController::setMachine(const juce::String& machineClass)
{
    if (machineClass == mMachine)
        return;
    mMachine = machineClass;
    refresh();
}

const juce::StringArray& PresetSelectorController::currentPresetList() const
{
    return showingUser ? store.userPresetsForMachine(mMachine) : mFactoryPresetList;
}

int PresetSelectorController::presetType() const
{
    return showingUser ? 1 : 0;
}

void PresetSelectorController::setPresetTypeSegment(int type)
{
    segment = type == 0 ? 0 : 1;
    if (isViewLoaded())
    {
        mFactorySegment->setSelected(segment == 0);
        mUserSegment->setSelected(segment == 1);
    }
}

void PresetSelectorController::setPresetType(int type)
{
    setPresetTypeSegment(type);
    presetTypeSelected(false);
}

void PresetSelectorController::presetTypeSelected(bool byUser)
{
    const bool user = segment == 1 && !store.userPresetsForMachine(mMachine).isEmpty();
    if (user != showingUser)
    {
        showingUser = user;
        if (isViewLoaded())
            mTableView->reloadData();
    }
    else if (byUser && isViewLoaded())
    {
        mTableView->scrollToRow({ 0, 0 }, TableView::ScrollPosition::top, false);
    }
}

void PresetSelectorController::showSegmentedButtons(bool show)
{
    if (!isViewLoaded())
        return;
    mFactorySegment->setHidden(!show);
    mUserSegment->setHidden(!show);
    const auto frame = view().frame();
    const float storeHeight = contentStoreContainerView->bounds().getHeight();
    const auto segmentFrame = mFactorySegment->frame();
    // The same margin below the segments as above them.
    const float top = show ? segmentFrame.getHeight() + 2.0f * segmentFrame.getY() : 0.0f;
    mTableView->setFrame({ 0.0f, top, frame.getWidth(), frame.getHeight() - top - storeHeight });
}

void PresetSelectorController::refresh()
{
    if (mMachine.isEmpty())
        return;
    mFactoryPresetList = store.factoryPresetsForMachine(mMachine);
    const bool noUserPresets = store.userPresetsForMachine(mMachine).isEmpty();
    if (noUserPresets)
        setPresetType(0);
    showSegmentedButtons(!noUserPresets);
    mSelectedPresetListIndex = panel.isPresetFactory() ? 0 : 1;
    setPresetType(mSelectedPresetListIndex);
    const int row = currentPresetList().indexOf(panel.presetName());
    mSelectedPresetIndex = row >= 0 ? row : noSelection;
    if (isViewLoaded())
        mTableView->reloadData();
}

int PresetSelectorController::numberOfRows(TableView&, int)
{
    return currentPresetList().size();
}

platform::ui::TableViewCell& PresetSelectorController::cellForRow(TableView& table, IndexPath path)
{
    auto& cell = static_cast<BlackTableViewCell&>(table.dequeueReusableCell(presetCellIdentifier));
    cell.setEditing(false, false);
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
    MachinePresetLoading loading(panel);
    store.loadPresetNamed(name, loading, mMachine, factory);
}

void PresetSelectorController::selectRow(int row)
{
    const auto& list = currentPresetList();
    if (!juce::isPositiveAndBelow(row, list.size()))
        return;
    mSelectedPresetIndex = row;
    mSelectedPresetListIndex = presetType();
    load(list[row], presetType() == 0);
}

juce::String PresetSelectorController::loadRandomPreset(juce::Random& random)
{
    auto name =
        store.getRandomPreset(mMachine, juce::StringArray(panel.presetName()), presetType() == 0, random);
    if (name.isNotEmpty())
        selectRow(currentPresetList().indexOf(name));
    return name;
}

bool PresetSelectorController::deleteUserPresetAtRow(int row)
{
    if (!showingUser)
        return false;
    if (store.deletePresetForMachine(mMachine, row).failed())
        return false;
    if (store.userPresetsForMachine(mMachine).isEmpty())
        refresh();
    else if (isViewLoaded())
        mTableView->reloadData();
    return true;
}

void PresetSelectorController::blackTableViewCellWillDelete(BlackTableViewCell& cell)
{
    (void)deleteUserPresetAtRow(cell.index());
}

void PresetSelectorController::audioPasteButtonTapped()
{
    if (secondDelegate != nullptr)
        secondDelegate->openAudioPaste();
}

void PresetSelectorController::contentStoreButtonTapped()
{
    if (mContainingPopover != nullptr)
        mContainingPopover->dismiss(false);
    if (opener.canOpen(juce::URL(storeScheme)))
    {
        (void)opener.open(juce::URL(storeAddress));
        return;
    }
    if (analytics != nullptr)
        analytics->logEvent(storeEvent, {});
    const auto form = opener.canOpen(juce::URL(olderStoreScheme)) ? GetAudioCopyViewController::Form::update
                                                                  : GetAudioCopyViewController::Form::get;
    prompt = std::make_unique<GetAudioCopyViewController>(opener, form);
    prompt->setDelegate(this);
    prompt->setCampaignToken("presets");
    prompt->setTransition(Transition::fade);
    if (auto* presenter = panel.isViewLoaded() ? &static_cast<ViewController&>(panel) : nullptr)
        presenter->present(*prompt, PresentationStyle::sheet, true);
}

void PresetSelectorController::dismissGetAudioCopyViewController(GetAudioCopyViewController& shown)
{
    if (&shown != prompt.get())
        return;
    if (prompt->presentingController() != nullptr)
        prompt->presentingController()->dismiss(true);
    else
        prompt.reset();
}

} // namespace orvane
