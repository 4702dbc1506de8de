/*
 * Runs the device list in its popover and the drag that carries a device from it onto the surface.
 * Catalogue records, joined by any inter-app devices, are grouped by category; non-empty
 * categories become table sections, from which cells and detail pages take their records. Long
 * presses and outward pulls on rows and detail pictures meet in handleDragFromStore, which moves a
 * placeholder over the surface and reports the stages to the delegate. The drag state is shared by
 * the whole process, so one drag runs at a time.
 */
#include "surface/DeviceStoreController.h"

#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ImageLibrary.h"
#include "surface/DeviceDetailController.h"
#include "surface/DeviceDragSource.h"
#include "surface/DevicePickerPictures.h"
#include "surface/DeviceStoreControllerDelegate.h"
#include "surface/DeviceStoreTableViewCell.h"
#include "surface/OVMachineLoadingView.h"
#include "ui/controls/PanOutsideGestureRecognizer.h"

namespace orvane
{

namespace
{
using platform::ui::GestureRecognizer;
using platform::ui::View;
using State = GestureRecognizer::State;

/** The one drag of the process: the row or picture under the finger, the placeholder and its surface. */
struct DragState
{
    // The safe pointers go null when their view is deleted, and they own nothing. sourceParent is
    // a plain pointer that does not clear itself, so the parent has to outlive the drag.
    juce::Component::SafePointer<View> source;
    View* sourceParent = nullptr;
    juce::Component::SafePointer<OVMachineLoadingView> placeholder;
    juce::Component::SafePointer<View> surface;
};

DragState& drag()
{
    static DragState state;
    return state;
}

/** Back where it came from, so the list keeps its row. */
void returnSource()
{
    auto& state = drag();
    if (state.source != nullptr)
    {
        state.source->setHidden(false);
        if (state.sourceParent != nullptr)
            state.sourceParent->addSubview(*state.source);
    }
    // Clearing the source lets another view start a drag and makes a second call do nothing.
    state.source = nullptr;
    state.sourceParent = nullptr;
}
} // namespace

DeviceStoreController::DeviceStoreController(const OVDeviceManager& deviceCatalogue, ReadyCheck ready,
                                             ExtraDevices extra)
    : catalogue(deviceCatalogue), interAppReady(std::move(ready)), interAppDevices(std::move(extra))
{
    setPreferredContentSize({ width, height });
}

DeviceStoreController::~DeviceStoreController()
{
    // The table exists only once loadView has run. Detaching it keeps it from calling back into a
    // controller that is being destroyed.
    if (mTableView != nullptr)
    {
        mTableView->setDataSource(nullptr);
        mTableView->setDelegate(nullptr);
    }
}

DeviceStoreController::InPopover
DeviceStoreController::deviceStoreControllerInPopover(DeviceStoreControllerDelegate& delegate,
                                                      const OVDeviceManager& catalogue,
                                                      ReadyCheck interAppReady, ExtraDevices interAppDevices)
{
    InPopover made;
    // Each layer wraps the one before, so they are built from the inside out: list, navigation,
    // popover. The picker then gets plain pointers to the outer two, which the returned struct
    // owns.
    made.picker = std::make_unique<DeviceStoreController>(catalogue, std::move(interAppReady),
                                                          std::move(interAppDevices));
    made.navigation = std::make_unique<platform::ui::NavigationController>(*made.picker);
    // The list draws its own header; the bar, with its way back, is for the pages opened from it.
    made.navigation->onWillShow = [list = made.picker.get()](platform::ui::NavigationController& navigation,
                                                             platform::ui::ViewController& incoming)
    { navigation.setBarHidden(&incoming == list); };
    made.popover = std::make_unique<platform::ui::Popover>(*made.navigation);
    made.picker->setContainingPopover(made.popover.get());
    made.picker->setNavigation(made.navigation.get());
    made.popover->setPopoverContentSize({ width, height });
    made.picker->setDelegate(&delegate);
    return made;
}

juce::String DeviceStoreController::stringForDeviceStoreListType(int type)
{
    return type == myDevicesListType ? "MY DEVICES" : "";
}

// Rebuilds the records and the sections to show. Without refresh, asking for the current type does
// nothing. The type is only stored: the records gathered do not depend on it. The table itself is
// not reloaded here; viewWillAppear does that after its call.
void DeviceStoreController::setCurrentDeviceListWithType(int type, bool refresh)
{
    if (!refresh && type == mCurrentDeviceListType)
        return;
    // The whole list is replaced before inter-app devices are appended, so repeated refreshes do
    // not pile them up.
    mCurrentDeviceList = catalogue.refreshMyDeviceList();
    if (interAppDevices)
        for (auto& record : interAppDevices())
            mCurrentDeviceList[size_t(OVDeviceManager::interAppAudioCategory)].push_back(std::move(record));

    mDeviceCatsToShow.clear();
    const bool offersInterApp = interAppReady ? interAppReady() : false;
    // A section number is an index into mDeviceCatsToShow, not a category. With a display order of
    // 2, 0, 1 and category 0 empty, the result is 2, 1, so section 0 shows category 2.
    for (const int category : displayOrder)
        if (!mCurrentDeviceList[size_t(category)].empty() &&
            (category != OVDeviceManager::interAppAudioCategory || offersInterApp))
            mDeviceCatsToShow.push_back(category);
    mCurrentDeviceListType = type;
    refreshUI();
}

platform::ui::TableView& DeviceStoreController::tableView()
{
    view();
    return *mTableView;
}

void DeviceStoreController::loadView()
{
    auto page = std::make_unique<View>(juce::Rectangle<float>(0.0f, 0.0f, width, height));
    page->setBackgroundColour(juce::Colours::black);
    auto& library = platform::ui::ImageLibrary::shared();
    mHeaderView.setImage(library.image(devicePickerPictures::sectionStrip));
    mMyDevicesButton.setTitle(stringForDeviceStoreListType(myDevicesListType));
    mMyDevicesButton.setTitleColour(juce::Colours::white);
    mMyDevicesButton.setFrame({ 20.0f, 16.0f, 140.0f, 32.0f });
    mMyDevicesButton.setComponentID("my-devices");
    mHelpFingerImage.setImage(library.image(devicePickerPictures::hintFinger));
    mHelpFingerImage.setFrame({ hintStartX, 50.0f, 40.0f, 56.0f });
    mHelpArrowImage.setImage(library.image(devicePickerPictures::hintArrow));
    mHelpArrowImage.setFrame({ 190.0f, 62.0f, 48.0f, 24.0f });

    mTableView = std::make_unique<platform::ui::TableView>(
        juce::Rectangle<float>(0.0f, headerHeight, width, height - headerHeight));
    mTableView->setRowHeight(rowHeight);
    mTableView->setSectionHeaderHeight(sectionHeaderHeight);
    mTableView->setBackgroundColour(juce::Colours::black);
    // The cell maker captures the catalogue rather than this controller, so the catalogue has to
    // outlive the table.
    const auto* records = &catalogue;
    mTableView->registerCell(DeviceStoreTableViewCell::identifier,
                             [records](const juce::String&) -> std::unique_ptr<platform::ui::TableViewCell>
                             { return DeviceStoreTableViewCell::create(*records); });
    mTableView->setDataSource(this);
    mTableView->setDelegate(this);

    for (View* part : std::initializer_list<View*>{ &mHeaderView, &mMyDevicesButton, mTableView.get(),
                                                    &mHelpFingerImage, &mHelpArrowImage })
        page->addSubview(*part);
    setView(std::move(page));
}

void DeviceStoreController::viewDidLoad()
{
    setCurrentDeviceListWithType(myDevicesListType, true);
    myDevicesTap = mMyDevicesButton.addTarget(
        [this](platform::ui::Control&, platform::ui::Control::Event)
        {
            const bool changed = mCurrentDeviceListType != myDevicesListType;
            setCurrentDeviceListWithType(myDevicesListType, true);
            if (changed)
                mTableView->reloadData();
        },
        platform::ui::Control::touchUpInside);
    animateHelpImages();
}

// Each appearance gathers the records again, so changes made while the list was away show up. The
// reload follows the rebuild because it reads the new sections, and the cells it asks for check
// again whether their device can be placed.
void DeviceStoreController::viewWillAppear(bool)
{
    setCurrentDeviceListWithType(mCurrentDeviceListType, true);
    if (const auto selected = mTableView->indexPathForSelectedRow())
        mTableView->deselectRow(*selected, false);
    mTableView->reloadData();
    refreshUI();
}

void DeviceStoreController::refreshUI()
{
    // viewIfLoaded does not trigger loading, so a call made before the page exists returns here
    // instead of reaching a null table.
    if (viewIfLoaded() == nullptr)
        return;
    mMyDevicesButton.setSelected(true);
    mHeaderView.setFrame({ 0.0f, 0.0f, width, headerHeight });
    mTableView->setFrame({ 0.0f, headerHeight, width, view().bounds().getHeight() - headerHeight });
    mHelpFingerImage.setHidden(false);
    mHelpArrowImage.setHidden(false);
}

void DeviceStoreController::animateHelpImages()
{
    // Starting positions are restored first, so the hint can run again. The finger slides for 0.9
    // seconds, then the arrow fades in over 0.6. The arrow is held by a SafePointer because the
    // completion may come after the controller is gone.
    mHelpArrowImage.setAlpha(0.0f);
    mHelpFingerImage.setAlpha(1.0f);
    mHelpFingerImage.setFrame(mHelpFingerImage.frame().withX(hintStartX));
    juce::Component::SafePointer<View> arrow(&mHelpArrowImage);
    View::animate(
        0.9, 0.0, platform::ui::AnimationCurve::easeInOut,
        [this] { mHelpFingerImage.setFrame(mHelpFingerImage.frame().withX(hintEndX)); },
        [arrow](bool)
        {
            View::animate(0.6,
                          [arrow]
                          {
                              if (arrow != nullptr)
                                  arrow->setAlpha(1.0f);
                          });
        });
}

// Turns a table position into a record in two steps: section to category, then row within that
// category. With categories 2, 1 on show, section 1 row 0 is the first record of category 1. A
// position outside the lists gives null.
OVDeviceManager::Record DeviceStoreController::recordAt(int section, int row) const
{
    if (section < 0 || size_t(section) >= mDeviceCatsToShow.size())
        return nullptr;
    const auto& list = mCurrentDeviceList[size_t(mDeviceCatsToShow[size_t(section)])];
    return row >= 0 && size_t(row) < list.size() ? list[size_t(row)] : nullptr;
}

int DeviceStoreController::numberOfSections(platform::ui::TableView&)
{
    return int(mDeviceCatsToShow.size());
}

int DeviceStoreController::numberOfRows(platform::ui::TableView&, int section)
{
    if (section < 0 || size_t(section) >= mDeviceCatsToShow.size())
        return 0;
    return int(mCurrentDeviceList[size_t(mDeviceCatsToShow[size_t(section)])].size());
}

juce::String DeviceStoreController::titleForHeader(platform::ui::TableView&, int section)
{
    if (section < 0 || size_t(section) >= mDeviceCatsToShow.size())
        return {};
    return OVDeviceManager::stringForDeviceType(mDeviceCatsToShow[size_t(section)]).toUpperCase();
}

platform::ui::TableViewCell& DeviceStoreController::cellForRow(platform::ui::TableView& table,
                                                               platform::ui::IndexPath path)
{
    auto& cell = dynamic_cast<DeviceStoreTableViewCell&>(
        table.dequeueReusableCell(DeviceStoreTableViewCell::identifier));
    const auto record = recordAt(path.section, path.row);
    cell.setDeviceData(record);
    // A name touch scripts find the row by.
    cell.setComponentID(record != nullptr ? "device-" + record->deviceClass() : juce::String());
    cell.setPlaceable(isPlaceable(record.get()));
    cell.refreshView();
    // Cells are reused, so the property marks one that already has its recognisers. Without it
    // each reuse would add another pair, and one gesture would reach the handler several times.
    if (cell.getProperties()["draggable"].isVoid())
    {
        cell.getProperties().set("draggable", true);
        setViewAsDraggable(cell, table);
    }
    return cell;
}

void DeviceStoreController::didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath path)
{
    table.deselectRow(path, true);
    openDevice(path.section, path.row);
}

void DeviceStoreController::openDevice(int section, int row)
{
    auto record = recordAt(section, row);
    if (record == nullptr)
        return;
    // The controller owns the open page, and opening another device replaces it; the navigation is
    // only handed a reference.
    mDetail = std::make_unique<DeviceDetailController>(catalogue);
    auto& page = *mDetail;
    page.view();
    // The page asks the delegate whether the device can be placed as it fills itself.
    page.setDelegate(mDelegate);
    page.setDeviceData(record);
    page.setContainingPopover(mContainingPopover);
    page.openGuide = openGuide;
    // The container is the whole page, so a pull is measured against the page's edges and not the
    // picture's.
    setViewAsDraggable(page.deviceImage(), page.view());
    if (mNavigation != nullptr)
        mNavigation->push(page, true);
}

bool DeviceStoreController::isPlaceable(const OVDeviceData* device) const
{
    return device == nullptr || mDelegate == nullptr ||
           mDelegate->canPlaceMachineOfClass(device->deviceClass());
}

// Both recognisers feed one handler, so a drag can start by holding or by pulling out of the
// container, whichever begins first. The later one finds a placeholder already there and starts
// nothing.
void DeviceStoreController::setViewAsDraggable(View& draggable, View& container)
{
    auto& press = draggable.addGestureRecognizer<platform::ui::LongPressRecognizer>();
    press.cancelsTouchesInView = false;
    press.addTarget([this](GestureRecognizer& gesture) { handleDragFromStore(gesture); });

    auto& pull = draggable.addGestureRecognizer<PanOutsideGestureRecognizer>();
    pull.cancelsTouchesInView = false;
    pull.setContainerView(&container);
    // Leaving through the bottom is scrolling the list, not a drag.
    pull.setIgnoreVertical(true);
    pull.addTarget([this](GestureRecognizer& gesture) { handleDragFromStore(gesture); });
}

OVMachineLoadingView* DeviceStoreController::draggedPlaceholder()
{
    return drag().placeholder.getComponent();
}

// Forgets the drag and puts the source back. The placeholder is only dropped from the state, not
// deleted or taken off the surface, so the delegate can still be given it afterwards.
void DeviceStoreController::endDrag()
{
    drag().placeholder = nullptr;
    drag().surface = nullptr;
    returnSource();
    mDragCell = nullptr;
    if (mTableView != nullptr)
        mTableView->setScrollEnabled(true);
}

void DeviceStoreController::handleDragFromStore(GestureRecognizer& gesture)
{
    auto* source = gesture.view();
    const auto* dragSource = dynamic_cast<const DeviceDragSource*>(source);
    if (dragSource == nullptr || dragSource->deviceData() == nullptr || mDelegate == nullptr)
        return;
    if (!dragSource->isDragEnabled())
    {
        // Once a hold: a device at its limit shows "ON TABLE"; one this system cannot make is said why.
        if (gesture.state() == State::began &&
            !catalogue.hasNumOnTableLimitReachedForDevice(*dragSource->deviceData()) &&
            !isPlaceable(dragSource->deviceData()))
            mDelegate->refusedMachineOfClass(dragSource->deviceData()->deviceClass(),
                                             dragSource->deviceData()->deviceName());
        return;
    }
    if (mTableView != nullptr)
    {
        mTableView->setContentOffset(mTableView->contentOffset(), false);
        mTableView->setScrollEnabled(false);
    }
    mDragCell = source;
    auto& state = drag();
    // While one view is being dragged, gestures from another are ignored.
    if (state.source != nullptr && state.source.getComponent() != source)
        return;

    switch (gesture.state())
    {
    case State::began:
    {
        if (state.placeholder != nullptr)
            return;
        // Both views are asked for before the shared state is written, so if either is null no
        // half-started drag is recorded.
        auto* placeholder = mDelegate->getViewForMachineOfClass(dragSource->deviceData()->deviceClass());
        auto* surface = mDelegate->getDragSurfaceView();
        if (placeholder == nullptr || surface == nullptr)
            return;
        state.source = source;
        // Recorded before the source moves to the surface; afterwards superview would give the
        // surface, and returnSource would put the row back in the wrong place.
        state.sourceParent = source->superview();
        state.placeholder = placeholder;
        state.surface = surface;
        placeholder->setCenter(gesture.locationIn(surface));
        surface->addSubview(*placeholder);
        // The finger keeps being tracked by the source after the popover has closed.
        surface->addSubview(*source);
        source->setHidden(true);
        mDelegate->willBeginDraggingMachineFromStore(*placeholder);
        break;
    }
    case State::changed:
        if (state.placeholder == nullptr || state.surface == nullptr)
            return;
        state.placeholder->setCenter(gesture.locationIn(state.surface));
        mDelegate->didDragMachineFromStore(*state.placeholder);
        break;
    case State::ended:
    case State::cancelled:
    {
        // The placeholder is already gone from the state when the view's other recogniser has
        // finished the drag, so the delegate hears of one ending.
        if (state.placeholder == nullptr)
            return;
        // Read out first because endDrag clears the pointer. The drag is closed before the
        // delegate is told, so during its callback the source has been returned and
        // draggedPlaceholder gives null.
        auto* placeholder = state.placeholder.getComponent();
        const bool ended = gesture.state() == State::ended;
        endDrag();
        if (ended)
            mDelegate->doneDraggingMachineFromStore(*placeholder);
        else
            mDelegate->didCancelDraggingMachineFromStore(*placeholder);
        break;
    }
    default:
        break;
    }
}

} // namespace orvane
