#pragma once

#include <juce_core/juce_core.h>

namespace platform::ui
{
class ImageLibrary;
}

namespace orvane
{

/** Registers the painters of the transport bar's pictures: the button faces with their glyphs in the idle
    and lit looks ("transport-btn-play-idle", "transport-btn-play-on", "transport-btn-play-notrig-on", the
    same for "rec", "loop", "click", "history", "devices", "routing", "settings"), the swipe button's two
    looks, the previous and next loop buttons ("transport-btn-prev-idle", "-on", the same for "next"), the
   wide session face, the zoom button, the piano roll's zoom-out button, the loop-write switch's tray halves
   and thumb, and the trash icon. */
void registerTransportBarPictures(platform::ui::ImageLibrary& library);

/** Every name above, for a gallery or a test to show. */
juce::StringArray transportBarPictureNames();

} // namespace orvane
