#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The pictures of faders and wheels, drawn in the dark look: a fader cap with its drop shadow, the slot
    with its scale, the ribbed wheel (a strip of frames that roll it) and the wheel's pointer. */
struct FaderPictures
{
    FaderPictures() = delete;

    static constexpr const char* thumb = "fader_thumb";
    /** Points at the bottom of the thumb picture that are only shadow. */
    static constexpr int thumbShadowHeight = 4;
    static constexpr const char* track = "fader_track";
    /** Frames "wheel_ribs_01" to "wheel_ribs_24" turn the wheel by one rib. */
    static constexpr const char* wheelRibs = "wheel_ribs_";
    static constexpr int wheelRibFrames = 24;
    static constexpr const char* wheelPointer = "wheel_pointer";

    /** The rib frame that shows a wheel at a value: the ribs roll past as the value moves. */
    static juce::String wheelRibsName(float value);
};

/** Registers the painters above. */
void registerFaderPictures(platform::ui::ImageLibrary& library);

} // namespace orvane
