#pragma once

#include "host/OVDeviceManager.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "surface/DeviceDragSource.h"

#include <memory>

namespace orvane
{

/** A row of the device picker: the device's icon, name and description in capitals, the host-ready mark
    for devices that have it. A row may be dragged out onto the surface unless the device's limit on the
    surface is reached or this system cannot make it, which the row says. Message thread only. */
class DeviceStoreTableViewCell : public platform::ui::TableViewCell, public DeviceDragSource
{
public:
    static constexpr const char* identifier = "Cell";
    static constexpr float height = 100.0f;
    static const juce::Colour selectedColour;
    static constexpr const char* readyText = "HOST READY";
    static constexpr const char* notHereText = "NOT AVAILABLE HERE";

    explicit DeviceStoreTableViewCell(const OVDeviceManager& catalogue);
    ~DeviceStoreTableViewCell() override;
    static std::unique_ptr<DeviceStoreTableViewCell> create(const OVDeviceManager& catalogue);

    void setup();
    void prepareForReuse() override;
    /** A different device fills the row again. */
    void setDeviceData(OVDeviceManager::Record data);
    const OVDeviceData* deviceData() const override { return mDeviceData.get(); }
    void refreshView();

    bool isDragEnabled() const override { return mIsDragFromStoreEnabled; }
    bool isDragFromStoreEnabled() const { return mIsDragFromStoreEnabled; }
    /** Whether this system can make the device; set before refreshView. */
    void setPlaceable(bool placeable) { mPlaceable = placeable; }
    bool isPlaceable() const { return mPlaceable; }

    platform::ui::Label& titleLabel() { return mDeviceTitleLbl; }
    platform::ui::Label& subtitleLabel() { return mDeviceSubtitleLbl; }
    platform::ui::ImageView& readyLogo() { return mOrvaneReadyLogo; }
    platform::ui::Label& readyLabel() { return mOrvaneReadyLbl; }

private:
    const OVDeviceManager& catalogue;
    OVDeviceManager::Record mDeviceData;
    bool mIsDragFromStoreEnabled = true;
    bool mPlaceable = true;
    platform::ui::ImageView mDeviceImage;
    platform::ui::Label mDeviceTitleLbl;
    platform::ui::Label mDeviceSubtitleLbl;
    platform::ui::Label mOrvaneReadyLbl;
    platform::ui::ImageView mOrvaneReadyLogo;
};

} // namespace orvane
