#pragma once

#include <juce_core/juce_core.h>

namespace platform::ui
{
class ImageLibrary;
}

namespace orvane
{

/** Registers the painters of the machine and port views' pictures and the master panel's LEDs:
    - "device-shadow-top44-left32": a machine's soft shadow, stretched between a left cap of 32 and a top cap
      of 44 points;
    - "jack_top", "jack_bottom", "jack_left", "jack_right": a 50-point jack socket whose collar faces out of
      the machine through that edge;
    - "routing-audioport-in" / "-out" and their "-hover" forms: the large jacks shown while cables are
      drawn;
    - "routing-label-pointer": the small arrow between a jack and its name;
    - "led-green-on", "led-yellow-on", "led-orange-on", "led-red-on": lit LED cells of a level meter. */
void registerMachineViewPictures(platform::ui::ImageLibrary& library);

/** Every name above, for a gallery or a test to show. */
juce::StringArray machineViewPictureNames();

} // namespace orvane
