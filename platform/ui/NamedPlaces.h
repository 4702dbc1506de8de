#pragma once

#include <juce_graphics/juce_graphics.h>

#include <optional>

namespace platform::ui
{

/** A view that draws things a touch script may want to reach without each being a view of its own (the
    notes of a piano roll): it answers a name with a point in its own coordinates. Main thread. */
class NamedPlaces
{
public:
    virtual ~NamedPlaces() = default;
    /** The point the name stands for now, or nothing when it names nothing shown. */
    virtual std::optional<juce::Point<float>> namedPlace(const juce::String& name) const = 0;
};

} // namespace platform::ui
