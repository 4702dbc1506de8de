#pragma once

#include "engine/MidiMessageSequence.h"
#include "sequencer/EditPatternProtocol.h"

namespace orvane
{

class InstrumentPattern;

/** The pattern menu's messages on the step-pattern model's current pattern: the interval, a shift by one
    column, and cut, copy, paste and clear through a clipboard of the editor's own. The model must outlive
    the editor. Main thread. */
class InstrumentPatternEditing final : public EditPatternProtocol
{
public:
    explicit InstrumentPatternEditing(InstrumentPattern& model) : model(model) {}

    std::optional<int> getInterval() override;
    void setInterval(int interval) override;
    void patternShiftLeft() override;
    void patternShiftRight() override;
    void patternCut() override;
    void patternCopy() override;
    void patternPaste() override;
    void patternClear() override;

    bool hasCopy() const { return copied; }

private:
    InstrumentPattern& model;
    MidiMessageSequence clipboard;
    bool copied = false;
};

} // namespace orvane
