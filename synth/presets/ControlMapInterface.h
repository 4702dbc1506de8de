#pragma once

#include <juce_core/juce_core.h>

namespace vrtx
{

class PendingControlValues;

/** What a control map offers the instrument's MIDI handling and its files. */
class ControlMapInterface
{
public:
    virtual ~ControlMapInterface() = default;

    /** Queues a learn request; dropped when the queue is full. Audio thread. */
    virtual void pushAssignment(int type, int number, int parameter, float value) = 0;
    /** Sets the scaled value of every entry of the control as its parameter's target; skipped when the map
        lock is busy. Audio thread. */
    virtual void applyController(PendingControlValues* pending, int type, int number, float value) = 0;
    /** Applies the queued learn requests. */
    virtual void processAssignments(PendingControlValues* pending) = 0;
    /** Adds the assignments of an XML file; false (and nothing changed) when it cannot be read. */
    [[nodiscard]] virtual bool loadFromXml(const juce::File& file) = 0;
    [[nodiscard]] virtual bool saveToXml(const juce::File& file) = 0;
};

} // namespace vrtx
