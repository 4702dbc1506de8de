#pragma once

#include "host/OVDeviceManager.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ViewController.h"
#include "surface/DeviceDragSource.h"

#include <functional>

namespace orvane
{

class DeviceStoreControllerDelegate;

/** The detail page's picture: a drag source like a row of the list. */
class DeviceImageView : public platform::ui::ImageView, public DeviceDragSource
{
public:
    bool isDragEnabled() const override { return mIsDragFromStoreEnabled; }
    bool isDragFromStoreEnabled() const { return mIsDragFromStoreEnabled; }
    void setIsDragFromStoreEnabled(bool enabled) { mIsDragFromStoreEnabled = enabled; }
    const OVDeviceData* deviceData() const override { return mDeviceData.get(); }
    void setDeviceData(OVDeviceManager::Record data) { mDeviceData = std::move(data); }

private:
    bool mIsDragFromStoreEnabled = true;
    OVDeviceManager::Record mDeviceData;
};

/** One device of the catalogue inside the picker: name, picture, descriptions, the host-ready logos and a
    guide button. Its picture is dragged onto the surface like a row; a device whose limit on the surface is
    reached shows a disabled "ON TABLE" button instead of the looping drag hint, and one this system cannot
    make a disabled "NOT AVAILABLE HERE". Message thread only. */
class DeviceDetailController : public platform::ui::ViewController
{
public:
    static constexpr float width = 360.0f;
    static constexpr float height = 700.0f;
    static constexpr const char* onTableTitle = "ON TABLE";
    /** In place of "ON TABLE" for a device this system cannot make. */
    static constexpr const char* notHereTitle = "NOT AVAILABLE HERE";
    static constexpr float onTableWidth = 131.0f;
    static constexpr float hintStartX = 37.0f;
    static constexpr float hintEndX = 13.0f;

    explicit DeviceDetailController(const OVDeviceManager& catalogue);
    ~DeviceDetailController() override;

    void setDeviceData(OVDeviceManager::Record data);
    const OVDeviceData* deviceData() const { return mDeviceData.get(); }
    void setDelegate(DeviceStoreControllerDelegate* delegate) { mDelegate = delegate; }
    void setContainingPopover(platform::ui::Popover* popover) { mContainingPopover = popover; }
    void setIsDragFromStoreEnabled(bool enabled);
    bool isDragFromStoreEnabled() const { return mIsDragFromStoreEnabled; }
    DeviceImageView& deviceImage() { return mDeviceImage; }
    platform::ui::Button& actionButton() { return mActionBtn; }
    platform::ui::Button& guideButton() { return mGuideButton; }
    platform::ui::Label& longDescription() { return mDeviceLongDescription; }
    platform::ui::ImageView& partnerLogo() { return mPartnerLogoImage; }
    platform::ui::ImageView& readyLogo() { return mOrvaneReadyLogo; }
    platform::ui::ImageView& hintFinger() { return mHelpFingerImage; }
    platform::ui::ImageView& hintArrow() { return mHelpArrowImage; }

    void refreshView();
    void setWhiteFont(bool white);
    /** The add button: a tap addition, then the picker closes. */
    void addToTable();
    /** Opens the device's guide page through the opener the program gives. */
    void userGuideBtnPressed();
    /** The guide folder's page a catalogue guide name stands for. */
    static juce::String guidePageFor(const juce::String& guideName);
    std::function<void(const juce::String& guideName)> openGuide;

    void animateHelpImages();
    void animateHelpImagesFadeOut();
    void animateHelpImagesFadeIn();

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    /** The hint keeps looping only while the page is on a screen. */
    bool hintMayLoop();

    const OVDeviceManager& catalogue;
    OVDeviceManager::Record mDeviceData;
    DeviceStoreControllerDelegate* mDelegate = nullptr;
    platform::ui::Popover* mContainingPopover = nullptr;
    bool mIsDragFromStoreEnabled = true;
    platform::ui::Label mDeviceTitle;
    platform::ui::Label mDeviceDescription;
    DeviceImageView mDeviceImage;
    platform::ui::Button mActionBtn;
    platform::ui::Button mGuideButton;
    platform::ui::Label mDeviceLongDescription;
    platform::ui::ImageView mHelpFingerImage;
    platform::ui::ImageView mHelpArrowImage;
    platform::ui::ImageView mPartnerLogoImage;
    platform::ui::ImageView mOrvaneReadyLogo;
    platform::ui::Control::TargetAttachment addTap;
    platform::ui::Control::TargetAttachment guideTap;
    std::shared_ptr<DeviceDetailController*> alive = std::make_shared<DeviceDetailController*>(this);
};

} // namespace orvane
