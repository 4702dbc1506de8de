#pragma once

#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"
#include "tools/gallery/ControlsPage.h"

#include <functional>
#include <memory>

/** The gallery's keyboard area: the on-screen keyboard with its octave buttons and label, scroll and zoom
    locks, scale and key choosers, and a "Play" button that plays a chord and a glissando on it with touches.
    Presses and releases are logged and lit as the engine's echo would light them.

    dispatcher gives the window's touch dispatcher for the played touches; without one (or when it answers
    nullptr) the section plays through a dispatcher of its own on its window's root view. */
std::unique_ptr<platform::ui::View>
makeKeyboardSection(juce::Rectangle<float> area, EventLog log,
                    std::function<platform::ui::TouchDispatcher*()> dispatcher = {});
