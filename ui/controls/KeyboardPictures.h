#pragma once

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

/** The keyboard's pictures: white and black keys at rest and pressed, in two sharpnesses, and the strip of
    white keys at rest that lies behind the keys (two octaves, so strips laid side by side join up).
    Registers the painters for:
    - "WhiteKeyOn", "WhiteKeyOff", "white_key_on_hires", "white_key_off_hires": whiteKeySize,
    - "BlackKeyOn", "BlackKeyOff", "black_key_on_hires", "black_key_off_hires": blackKeySize,
    - "WhiteKeysAll": whiteStripSize. */
void registerKeyboardPictures(platform::ui::ImageLibrary& library);

struct KeyboardPictures
{
    KeyboardPictures() = delete;

    static inline const juce::Point<int> whiteKeySize{ 55, 130 };
    static inline const juce::Point<int> blackKeySize{ 32, 90 };
    /** White keys whiteKeySize wide, one point apart, in a strip. */
    static constexpr int whiteKeysPerStrip = 14;
    static inline const juce::Point<int> whiteStripSize{ whiteKeysPerStrip * 56, 130 };
    /** The top of a black key that sits above the keyboard's top edge (its row is raised this far). */
    static constexpr float blackKeyHiddenTop = 10.0f;

    /** A white key; "on" in its name draws it pressed. */
    static void paintWhiteKey(juce::Graphics& g, juce::Rectangle<float> bounds, bool pressed);
    /** A black key; pressed sinks its top face and lights it. */
    static void paintBlackKey(juce::Graphics& g, juce::Rectangle<float> bounds, bool pressed);
};

} // namespace orvane
