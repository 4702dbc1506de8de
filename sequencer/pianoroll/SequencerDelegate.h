#pragma once

#include "sequencer/pianoroll/SequencerEvent.h"

#include <juce_graphics/juce_graphics.h>

#include <vector>

namespace orvane
{

class SequencerEventView;

/** What the piano-roll surface asks of the edit model behind it: note views, and every edit as a message.
    Events are passed as the note views that show them. Points are (tick, row) unless named content points
    (tick, pixel y). */
class SequencerDelegate
{
public:
    using Views = std::vector<SequencerEventView*>;
    using Events = std::vector<SequencerEvent*>;

    virtual ~SequencerDelegate() = default;

    /** The same view for the same note every time. */
    virtual SequencerEventView& viewForEvent(SequencerEvent& event) = 0;
    virtual void surfaceTouchedAtPoint(juce::Point<float> contentPoint) = 0;
    virtual void eventsBeginDrag(const Views& events, juce::Point<float> point) = 0;
    virtual void eventsDrag(const Views& events, juce::Point<float> point) = 0;
    virtual void eventsDragComplete(const Views& events, juce::Point<float> contentPoint) = 0;
    virtual void eventsSetParameter(const Views& events, float velocityDelta, float filterDelta,
                                    float resonanceDelta, float tuneDelta) = 0;
    virtual void visualizeEvents(const Views& events, int type) = 0;
    /** False refuses the step: the caller keeps accumulating. */
    virtual bool eventsChangeLength(const Views& events, float lengthDelta) = 0;
    virtual bool canSnapEventsToGrid(const Views& events) = 0;
    virtual void snapEventsToGrid(const Views& events) = 0;
    virtual Events eventsDuplicate(const Views& events, float moveBy) = 0;
    virtual void eventsCut(const Views& events) = 0;
    virtual void eventsCopy(const Views& events) = 0;
    virtual void eventsDelete(const Views& events) = 0;
    virtual Events pasteAt(float tick) = 0;
    virtual bool canPaste() = 0;
    virtual void rowsDidScrollBegin(float rowBegin, float rowEnd) = 0;
    virtual void didSetPosition(float start, float end) = 0;
    virtual bool usingAdvancedNotes() = 0;
    /** Ticks; 0 means no grid. */
    virtual float gridValue() = 0;
    virtual void setGridValue(float ticks) = 0;
    virtual juce::Point<float> startPoint() = 0;
    virtual void didScale() {}
};

} // namespace orvane
