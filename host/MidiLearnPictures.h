#pragma once

#include <juce_core/juce_core.h>

namespace platform::ui
{
class ImageLibrary;
}

namespace orvane
{

/** Registers the painters of MIDI learn's pictures:
    - "midi-circle-sm-blue", "midi-circle-sm-green": the 44-point ring laid over a knob, green while chosen;
    - "midi-box-stretch-blue", "midi-box-stretch-green": the frame stretched over any other control (5-point
      caps);
    - "midi-check": the mark of a control that has a binding;
    - "popover-btn-on", "popover-btn-off": the switch of a source that is heard or ignored. */
void registerMidiLearnPictures(platform::ui::ImageLibrary& library);

/** Every name above, for a gallery or a test to show. */
juce::StringArray midiLearnPictureNames();

} // namespace orvane
