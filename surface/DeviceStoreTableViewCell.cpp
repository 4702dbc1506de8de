/*
 * Builds and refills one row of the device list from a record, the catalogue's limit on the
 * surface and whether the system can make the device. The constructor lays out the fixed parts and
 * ends in setup; setDeviceData then stores a record, and refreshView turns it into texts, marks
 * and the drag flag. A recycled row passes through prepareForReuse, which hides the marks and puts
 * both flags back to true.
 */
#include "surface/DeviceStoreTableViewCell.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "surface/DevicePickerPictures.h"

namespace orvane
{

namespace
{
constexpr float iconSize = 64.0f;
constexpr float cellMargin = 14.0f;
// The text column starts at 14 + 64 + 14 = 92 and ends one margin before the right edge, so it is
// 360 - 92 - 14 = 254 points wide.
constexpr float textLeft = cellMargin + iconSize + cellMargin;
constexpr float rowWidth = 360.0f;
} // namespace

const juce::Colour DeviceStoreTableViewCell::selectedColour{ 0, 154, 242 };

std::unique_ptr<DeviceStoreTableViewCell> DeviceStoreTableViewCell::create(const OVDeviceManager& catalogue)
{
    return std::make_unique<DeviceStoreTableViewCell>(catalogue);
}

DeviceStoreTableViewCell::DeviceStoreTableViewCell(const OVDeviceManager& deviceCatalogue)
    : platform::ui::TableViewCell(identifier), catalogue(deviceCatalogue)
{
    setFrame({ 0.0f, 0.0f, rowWidth, height });
    setBackgroundColour(juce::Colours::black);
    auto& content = contentView();
    for (platform::ui::View* view : std::initializer_list<platform::ui::View*>{
             &mDeviceImage, &mDeviceTitleLbl, &mDeviceSubtitleLbl, &mOrvaneReadyLbl, &mOrvaneReadyLogo })
        content.addSubview(*view);

    mDeviceImage.setFrame({ cellMargin, (height - iconSize) / 2, iconSize, iconSize });
    mDeviceTitleLbl.setFrame({ textLeft, 14.0f, rowWidth - textLeft - cellMargin, 20.0f });
    mDeviceTitleLbl.setFont(platform::ui::Fonts::boldSystem(15.0f));
    mDeviceTitleLbl.setTextColour(juce::Colours::white);
    mDeviceSubtitleLbl.setFrame({ textLeft, 38.0f, rowWidth - textLeft - cellMargin, 14.0f });
    mDeviceSubtitleLbl.setFont(platform::ui::Fonts::system(11.0f));
    mDeviceSubtitleLbl.setTextColour(juce::Colours::grey);
    mDeviceSubtitleLbl.setNumberOfLines(0);
    mOrvaneReadyLbl.setText(readyText);
    mOrvaneReadyLbl.setFont(platform::ui::Fonts::boldSystem(9.0f));
    mOrvaneReadyLbl.setTextColour(selectedColour);
    // The label ends at 196 + 130 = 326 and the logo starts at 330, so the right-aligned text
    // stays 4 points clear of it; both are centred on y = 84.
    mOrvaneReadyLbl.setFrame({ rowWidth - cellMargin - 150.0f, height - 22.0f, 130.0f, 12.0f });
    mOrvaneReadyLbl.setAlignment(platform::ui::TextAlignment::right);
    mOrvaneReadyLogo.setImage(platform::ui::ImageLibrary::shared().image(devicePickerPictures::readyLogo));
    mOrvaneReadyLogo.setFrame({ rowWidth - cellMargin - 16.0f, height - 24.0f, 16.0f, 16.0f });
    setup();
}

DeviceStoreTableViewCell::~DeviceStoreTableViewCell() = default;

void DeviceStoreTableViewCell::setup()
{
    mIsDragFromStoreEnabled = true;
    // The background copies the row's frame, so the frame must be set before setup runs.
    auto selected = std::make_unique<platform::ui::View>(frame());
    selected->setBackgroundColour(selectedColour);
    setSelectedBackgroundView(std::move(selected));
    mOrvaneReadyLbl.setHidden(true);
    mOrvaneReadyLogo.setHidden(true);
}

void DeviceStoreTableViewCell::prepareForReuse()
{
    platform::ui::TableViewCell::prepareForReuse();
    mOrvaneReadyLbl.setHidden(true);
    mOrvaneReadyLogo.setHidden(true);
    mIsDragFromStoreEnabled = true;
    mPlaceable = true;
}

void DeviceStoreTableViewCell::setDeviceData(OVDeviceManager::Record data)
{
    // The same record leaves the row untouched, so after a change of the placeable flag or of the
    // surface alone the caller has to run refreshView itself.
    if (data == mDeviceData)
        return;
    mDeviceData = std::move(data);
    refreshView();
}

void DeviceStoreTableViewCell::refreshView()
{
    if (mDeviceData == nullptr)
        return;
    mDeviceTitleLbl.setText(mDeviceData->deviceName().toUpperCase());
    mDeviceSubtitleLbl.setText(mDeviceData->description().toUpperCase());
    auto frame = mDeviceSubtitleLbl.frame();
    // The width stays fixed and 9999 only leaves the height open, so a long description grows
    // downwards from its top edge.
    const auto fitted = mDeviceSubtitleLbl.sizeThatFits({ frame.getWidth(), 9999.0f });
    mDeviceSubtitleLbl.setFrame(frame.withHeight(fitted.getHeight()));
    // A device whose limit on the surface is reached stays in the list but cannot be dragged out; one this
    // system cannot make at all says so where a host-ready one says it is ready.
    const bool limitReached = catalogue.hasNumOnTableLimitReachedForDevice(*mDeviceData);
    // The limit outranks missing support: a row with both shows no "not available" text, though
    // its drag is off either way.
    const bool notHere = !mPlaceable && !limitReached;
    mIsDragFromStoreEnabled = mPlaceable && !limitReached;
    mOrvaneReadyLbl.setText(notHere ? notHereText : readyText);
    mOrvaneReadyLbl.setTextColour(notHere ? juce::Colours::grey : selectedColour);
    mOrvaneReadyLbl.setHidden(!notHere && !mDeviceData->isOrvaneReady());
    mOrvaneReadyLogo.setHidden(notHere || !mDeviceData->isOrvaneReady());
    mDeviceImage.setImage(devicePickerPictures::iconFor(*mDeviceData));
}

} // namespace orvane
