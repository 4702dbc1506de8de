#pragma once

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace platform::ui
{

class View;

/** One finger on the screen, from the moment it lands until it lifts or is cancelled. Locations are in
    window points (the root view's coordinates). */
struct Touch
{
    enum class Phase
    {
        began,
        moved,
        stationary,
        ended,
        cancelled
    };

    int id = 0;
    View* view = nullptr;
    juce::Point<float> location;
    juce::Point<float> previousLocation;
    Phase phase = Phase::began;
    int tapCount = 0;
    double timestamp = 0.0;
};

/** The touches of one phase handed to a view together; a touch keeps its identity while it lives. */
using TouchSet = std::vector<Touch*>;

} // namespace platform::ui
