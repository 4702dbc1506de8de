#pragma once

#include "host/OVDeviceManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{
class GestureRecognizer;
}

namespace orvane
{

class DeviceDetailController;
class DeviceStoreControllerDelegate;
class OVMachineLoadingView;

/** The device picker: the catalogue's devices under their category headers in a popover. A row is dragged
    onto the surface by a long press or by pulling it out of the list's right edge; a tap opens its detail
    page, whose picture drags the same way. The delegate (the root controller) carries out the drag.

    Categories show in a fixed order and only when they hold devices; inter-app programs only while the
    platform offers them. Only one drag runs in the whole process. Message thread only. */
class DeviceStoreController : public platform::ui::ViewController,
                              private platform::ui::TableView::DataSource,
                              private platform::ui::TableView::Delegate
{
public:
    static constexpr int myDevicesListType = 2;
    static constexpr float width = 360.0f;
    static constexpr float height = 700.0f;
    static constexpr float headerHeight = 110.0f;
    static constexpr float rowHeight = 100.0f;
    static constexpr float sectionHeaderHeight = 35.0f;
    static constexpr float hintStartX = 125.0f;
    static constexpr float hintEndX = 96.0f;
    /** The categories shown, in display order. */
    static constexpr int displayOrder[] = { 1, 2, 6, 3, 4, 5, 7, 8, 10 };

    /** Whether inter-app programs can be reached now. */
    using ReadyCheck = std::function<bool()>;
    /** Devices to list under the inter-app category besides the catalogue's (programs found running). */
    using ExtraDevices = std::function<OVDeviceManager::RecordList()>;

    explicit DeviceStoreController(const OVDeviceManager& deviceCatalogue, ReadyCheck ready = {},
                                   ExtraDevices extra = {});
    ~DeviceStoreController() override;

    /** The picker inside a navigation stack inside a popover, as the root controller keeps them. */
    struct InPopover
    {
        std::unique_ptr<DeviceStoreController> picker;
        std::unique_ptr<platform::ui::NavigationController> navigation;
        std::unique_ptr<platform::ui::Popover> popover;
    };
    static InPopover deviceStoreControllerInPopover(DeviceStoreControllerDelegate& delegate,
                                                    const OVDeviceManager& catalogue,
                                                    ReadyCheck interAppReady = {},
                                                    ExtraDevices interAppDevices = {});
    static juce::String stringForDeviceStoreListType(int type);

    void setCurrentDeviceListWithType(int type, bool refresh);
    const OVDeviceManager::CategorizedList& currentDeviceList() const { return mCurrentDeviceList; }
    const std::vector<int>& deviceCatsToShow() const { return mDeviceCatsToShow; }
    void refreshUI();
    void animateHelpImages();

    void setDelegate(DeviceStoreControllerDelegate* delegate) { mDelegate = delegate; }
    DeviceStoreControllerDelegate* delegate() const { return mDelegate; }
    void setContainingPopover(platform::ui::Popover* popover) { mContainingPopover = popover; }
    platform::ui::Popover* containingPopover() const { return mContainingPopover; }
    void setNavigation(platform::ui::NavigationController* navigation) { mNavigation = navigation; }

    platform::ui::TableView& tableView();
    platform::ui::View* dragCell() const { return mDragCell.getComponent(); }
    /** The detail page last opened, while it exists. */
    DeviceDetailController* detailPage() const { return mDetail.get(); }
    /** Opens the detail page of a row, as a tap on it does. */
    void openDevice(int section, int row);
    /** Gives the detail page the program's guide opener. */
    std::function<void(const juce::String& guideName)> openGuide;

    /** A long press and a pull out through the container's side start drags from the view. */
    void setViewAsDraggable(platform::ui::View& draggable, platform::ui::View& container);
    /** Whether the delegate can make the device on this system (yes without a delegate). */
    bool isPlaceable(const OVDeviceData* device) const;
    void handleDragFromStore(platform::ui::GestureRecognizer& gesture);
    /** The placeholder of the drag under way, anywhere in the process. */
    static OVMachineLoadingView* draggedPlaceholder();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    int numberOfSections(platform::ui::TableView&) override;
    int numberOfRows(platform::ui::TableView&, int section) override;
    platform::ui::TableViewCell& cellForRow(platform::ui::TableView& table,
                                            platform::ui::IndexPath path) override;
    juce::String titleForHeader(platform::ui::TableView&, int section) override;
    float heightForRow(platform::ui::TableView&, platform::ui::IndexPath) override { return rowHeight; }
    void didSelectRow(platform::ui::TableView& table, platform::ui::IndexPath path) override;
    OVDeviceManager::Record recordAt(int section, int row) const;
    void endDrag();

    const OVDeviceManager& catalogue;
    ReadyCheck interAppReady;
    ExtraDevices interAppDevices;
    OVDeviceManager::CategorizedList mCurrentDeviceList;
    int mCurrentDeviceListType = -1;
    std::vector<int> mDeviceCatsToShow;
    DeviceStoreControllerDelegate* mDelegate = nullptr;
    platform::ui::Popover* mContainingPopover = nullptr;
    platform::ui::NavigationController* mNavigation = nullptr;
    platform::ui::ImageView mHeaderView;
    platform::ui::Button mMyDevicesButton;
    platform::ui::ImageView mHelpFingerImage;
    platform::ui::ImageView mHelpArrowImage;
    std::unique_ptr<platform::ui::TableView> mTableView;
    juce::Component::SafePointer<platform::ui::View> mDragCell;
    std::unique_ptr<DeviceDetailController> mDetail;
    platform::ui::Control::TargetAttachment myDevicesTap;
};

} // namespace orvane
