#pragma once

#include <juce_core/juce_core.h>

namespace platform::ui
{
class ImageLibrary;
}

namespace orvane
{

/** Registers the catalogue's pictures of the machines this program carries, other than the synthesizer's
    icon (its panel paints that): for each device key a 64-point icon "device-icon-<key>" shown by the
    picker's rows and a loading machine, and a 180-point "device-image-<key>" for the picker's detail page.
    Each is a dark tile with a drawing of what the machine does; a machine of another program shows its
    initial, and its "partner-logo-<key>" is a small round badge of the same colour. */
void registerDevicePictures(platform::ui::ImageLibrary& library);

/** Every name above, for a gallery or a test to show. */
juce::StringArray devicePictureNames();

} // namespace orvane
