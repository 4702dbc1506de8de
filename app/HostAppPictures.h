#pragma once

#include <juce_core/juce_core.h>

namespace platform::ui
{
class ImageLibrary;
}

namespace orvane
{

/** Registers the painters of the inter-app host's pictures:
    - "btn-hostapp-none": the host button while no host is connected, an empty socket;
    - "btn-hostapp-generic": the icon of a connected host that brings none of its own. */
void registerHostAppPictures(platform::ui::ImageLibrary& library);

/** Every name above. */
juce::StringArray hostAppPictureNames();

constexpr const char* hostAppNonePicture = "btn-hostapp-none";
constexpr const char* hostAppGenericPicture = "btn-hostapp-generic";

} // namespace orvane
