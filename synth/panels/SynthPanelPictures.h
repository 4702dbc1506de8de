#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The synthesizer panel's own pictures, drawn in the dark look:
    - "vrtx-dial-001.png" .. "vrtx-dial-127.png": the panel's knob; its pointer turns clockwise from seven
      o'clock (frame 1) to five o'clock (frame 127) over a 300-degree sweep, a value arc following it.
      Knobs of a few positions show frames of the same strip, so every frame reads as a clear position;
    - "vrtx-wheel-00.png" .. "vrtx-wheel-94.png": a pitch or modulation wheel seen from the front; its
      ridges and its marker roll up as the frame grows, the marker in the middle at frame 47;
    - "vrtx-js-0000" .. "vrtx-js-2424": the vector joystick, the oscillators' square turned into a diamond
      (A left, B top, C right, D bottom: the corners the mixer gives to X/Y = 0/0, 127/0, 127/127, 0/127)
      with the ball at column i, row j ("vrtx-js-%02d%02d") of a 25 x 25 grid laid square over the picture,
      which is where the joystick's back-turned position lies on screen;
    - "vrtx-wave-000" .. "vrtx-wave-095": the oscillators' waves, each drawn from the wave it plays;
    - "vrtx-selected-wave" (the current wave's row) and "vorthelvs-selected-waveform" (a row being touched);
    - "vrtx-popover-bg", "vrtx-panedit-bg": popover bodies, meant to be stretched (see stretched());
    - "vrtx-popover-arrow-vert" (pointing up) and "vrtx-popover-arrow-horiz" (pointing left): the arrows
      joining those bodies to their anchors, in the bodies' colour. */
void registerSynthPanelPictures(platform::ui::ImageLibrary& library);

/** A wave of the ROM (a picture frame, clamped to the selectable waves) as a trace on a small scope screen:
    `cycles` cycles across, the trace inset `inset` points from the sides; shaded screens darken downwards. */
void paintWaveScreen(juce::Graphics& g, juce::Rectangle<float> bounds, int frame, int cycles, float inset,
                     bool shaded);

/** Sizes in points, and how the stretchable pictures stretch. */
struct SynthPanelPictures
{
    SynthPanelPictures() = delete;

    static constexpr int dialSize = 64;
    static constexpr int wheelWidth = 30;
    static constexpr int wheelHeight = 157;
    static constexpr int joystickSize = 180;
    static constexpr int waveWidth = 64;
    static constexpr int waveHeight = 32;
    /** The picker's rows. */
    static constexpr int rowWidth = 320;
    static constexpr int rowHeight = 44;
    static constexpr int popoverSize = 64;
    static constexpr int arrowBase = 32;
    static constexpr int arrowHeight = 16;
    /** The synthesizer's catalogue icon: the picker, a loading machine and the piano roll's bar show it. */
    static constexpr const char* deviceIcon = "device-icon-vorthelvs";
    static constexpr int deviceIconSize = 64;

    /** Dial frames and the sweep their pointer covers, in degrees clockwise from twelve o'clock. */
    static constexpr int firstDialFrame = 1;
    static constexpr int lastDialFrame = 127;
    static constexpr double dialStartDegrees = -150.0;
    static constexpr double dialSweepDegrees = 300.0;

    static constexpr int lastWheelFrame = 94;
    static constexpr int wheelCentreFrame = 47;

    /** Columns and rows of the joystick's grid, 0 to joystickSteps. */
    static constexpr int joystickSteps = 24;

    /** Points at each edge of a stretchable picture that keep their size when it stretches; the middle
        stretches. None for pictures that are not stretchable. */
    static juce::BorderSize<int> stretchCaps(const juce::String& name);

    /** The named picture at a size in points and scale, its caps kept and the rest stretched, so that
        corners and edges stay crisp at any size. An image view of a popover's body shows this rather than
        the picture scaled to fill. */
    static juce::Image stretched(platform::ui::ImageLibrary& library, const juce::String& name,
                                 juce::Point<int> sizeInPoints, float scale = 1.0f);

    /** Where the joystick picture of column i, row j centres its ball, in the picture's points. */
    static juce::Point<float> joystickBallCentre(int i, int j);
};

} // namespace orvane
