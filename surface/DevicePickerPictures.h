#pragma once

#include <juce_graphics/juce_graphics.h>

namespace platform::ui
{
class ImageLibrary;
}

namespace orvane
{

class OVDeviceData;

/** The device picker's and detail page's pictures, painted: the section strip, the drag hint's finger and
    arrow, the host-ready logo, the "ON TABLE" button and a tile for a device without a picture of its own. */
namespace devicePickerPictures
{
inline constexpr const char* sectionStrip = "menu_devicestore_list_segback";
inline constexpr const char* hintFinger = "menu_devicestore_help_finger";
inline constexpr const char* hintArrow = "menu_devicestore_help_arrow";
inline constexpr const char* readyLogo = "menu_devicestore_ready_logo";
inline constexpr const char* onTableButton = "menu_devicestore_btn_addtotable";

void registerPictures(platform::ui::ImageLibrary& library);
juce::StringArray names();

/** The named picture when the library knows it, else a tile with the name's first letter. */
juce::Image pictureNamed(const juce::String& name, const juce::String& fallbackText, float size);
juce::Image iconFor(const OVDeviceData& device);
juce::Image imageFor(const OVDeviceData& device);
} // namespace devicePickerPictures

} // namespace orvane
