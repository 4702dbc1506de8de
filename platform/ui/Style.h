#pragma once

#include <juce_graphics/juce_graphics.h>

namespace platform::ui
{

/** The one look of the interface: a dark stage with raised grey surfaces, light text and a single blue
    accent. Views and the built-in pictures take their colours, radii and sizes from here, so a change of
    look is a change of this file. Constants only. */
struct Style
{
    Style() = delete;

    // Surfaces, from the back to the front.
    static inline const juce::Colour letterbox{ 0xff000000 };       // bars around the scaled window content
    static inline const juce::Colour background{ 0xff141518 };      // the window's root view
    static inline const juce::Colour panel{ 0xff1d1f23 };           // panels and table backgrounds
    static inline const juce::Colour raised{ 0xff2a2d32 };          // buttons, cells, popover bodies
    static inline const juce::Colour raisedHighlight{ 0xff3a3e45 }; // a raised surface while pressed
    static inline const juce::Colour border{ 0xff464a52 };          // edges of raised surfaces
    static inline const juce::Colour separator{ 0xff4f4f4f };       // lines between rows
    static inline const juce::Colour shadow{ 0x99000000 };

    // Text.
    static inline const juce::Colour text{ 0xfff0f0f0 };
    static inline const juce::Colour dimText{ 0xff9a9ea6 };
    static inline const juce::Colour disabledText{ 0xff5c6068 };
    static inline const juce::Colour textShadow{ 0xcc000000 };

    // Emphasis.
    static inline const juce::Colour accent{ 0xff39a9ce };
    static inline const juce::Colour selection{ 0xff009aff };
    static inline const juce::Colour selectedText{ 0xffffffff };
    static inline const juce::Colour warning{ 0xfff4351e };
    static inline const juce::Colour alertOverlay{ 0x99000000 }; // dims the window behind an alert
    static inline const juce::Colour alertBody{ 0xf0262a30 };

    // Lights and dials.
    static inline const juce::Colour ledRed{ 0xfff4351e };
    static inline const juce::Colour ledGreen{ 0xff7fe04d };
    static inline const juce::Colour ledYellow{ 0xfff5df3e };
    static inline const juce::Colour ledOrange{ 0xffff9a2e };
    static inline const juce::Colour ledBlue{ 0xff39a9ce };
    static inline const juce::Colour ledOff{ 0xff33363b };
    static inline const juce::Colour knobBody{ 0xff26292e };
    static inline const juce::Colour knobRim{ 0xff50555d };
    static inline const juce::Colour knobIndicator{ 0xfff0f0f0 };
    static inline const juce::Colour ledBezel{ 0xff0c0d0f }; // the shaded top of an LED's rim

    // Corner radii in points.
    static constexpr float smallRadius = 3.0f;  // buttons, text fields
    static constexpr float mediumRadius = 6.0f; // cells, panels
    static constexpr float largeRadius = 10.0f; // popovers, alerts

    // Font sizes in points.
    static constexpr float captionSize = 10.0f;
    static constexpr float bodySize = 12.0f;
    static constexpr float labelSize = 14.0f;
    static constexpr float controlSize = 15.0f; // button titles, menu items, help pages
    static constexpr float titleSize = 16.0f;
    static constexpr float textSize = 17.0f; // labels, text fields, alerts
    static constexpr float headlineSize = 20.0f;
    static constexpr float displaySize = 26.0f;

    // Lines in points.
    static constexpr float hairline = 1.0f;
    static constexpr float borderWidth = 1.0f;
};

} // namespace platform::ui
