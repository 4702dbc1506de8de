#pragma once

#include <juce_core/juce_core.h>

namespace orvane
{

class LoopCell;

/** What a loop cell tells the panel that holds it: each step of a drag, the release, and a name edited in
    the cell's own field. */
class LoopCellDelegate
{
public:
    virtual ~LoopCellDelegate() = default;

    virtual void cellMoved(LoopCell& cell) = 0;
    virtual void cellRelease(LoopCell& cell) = 0;
    virtual void didChangeCellLabel(LoopCell& cell, const juce::String& from, const juce::String& to) = 0;
};

} // namespace orvane
