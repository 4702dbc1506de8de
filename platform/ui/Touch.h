#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace platform::ui
{

class View;
class GestureRecognizer;

/** One finger on the screen, from the moment it lands until it lifts or is cancelled. Locations are in
    window points (the root view's coordinates). The dispatcher owns it; handlers may keep a pointer only
    until the touch has ended or been cancelled. */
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

    /** The location in a view's coordinates (nullptr: window points). */
    juce::Point<float> locationIn(const View* other) const;
    juce::Point<float> previousLocationIn(const View* other) const;

    // Delivery bookkeeping, kept by the dispatcher and the recognisers.
    juce::Point<float> startLocation;            // where it landed, for tap and movement checks
    std::vector<GestureRecognizer*> recognizers; // those that see it, nearest view first
    bool viewSawBegan = false;                   // the view was handed its began
    bool deliversToView = true;                  // false once a recogniser cancelled it for the view
};

/** The touches of one phase handed to a view together; a touch keeps its identity while it lives. */
using TouchSet = std::vector<Touch*>;

} // namespace platform::ui
