/*
 * Carries out the pattern menu's commands on whichever pattern is current in the model. Shift,
 * clear and paste first change the model's stored events and then call patternToArp, without which
 * the arpeggiator would go on playing the old steps. Copy only reads, and cut is a copy followed
 * by a clear.
 */
#include "sequencer/InstrumentPatternEditing.h"

#include "sequencer/InstrumentPattern.h"

namespace orvane
{

std::optional<int> InstrumentPatternEditing::getInterval()
{
    return model.getInterval();
}

void InstrumentPatternEditing::setInterval(int interval)
{
    // The model re-mirrors every pattern and refits the loops' trigger notes.
    model.setInterval(interval);
}

void InstrumentPatternEditing::patternShiftLeft()
{
    model.shiftPattern(model.getCurrentPatternId(), -InstrumentPattern::columnTicks);
    model.patternToArp(model.getCurrentPatternId());
}

void InstrumentPatternEditing::patternShiftRight()
{
    model.shiftPattern(model.getCurrentPatternId(), InstrumentPattern::columnTicks);
    model.patternToArp(model.getCurrentPatternId());
}

void InstrumentPatternEditing::patternCopy()
{
    // getPatternEvents refers to the model's live list, so the clipboard takes a copy that
    // outlasts the clear in patternCut.
    clipboard = model.getPatternEvents(model.getCurrentPatternId());
    clipboard.updateMatchedPairs();
    copied = true;
}

void InstrumentPatternEditing::patternCut()
{
    patternCopy();
    patternClear();
}

void InstrumentPatternEditing::patternClear()
{
    model.clearPattern(model.getCurrentPatternId());
    model.patternToArp(model.getCurrentPatternId());
}

// Clearing comes first because it creates the controller events that updateControlEvents then
// overwrites. Note-offs are skipped, as setState makes its own: a note-on at 1200 becomes column 5
// and ends at 1260. The clipboard is kept, so it can be pasted again.
void InstrumentPatternEditing::patternPaste()
{
    if (!copied)
        return;
    const int pattern = model.getCurrentPatternId();
    // Rebuilt through the model's own edits, so the pasted pattern is one the grid could have made.
    model.clearPattern(pattern);
    for (const auto& event : clipboard)
    {
        const auto& message = event->message;
        const int column = static_cast<int>(message.getTimeStamp()) / InstrumentPattern::columnTicks;
        if (message.isNoteOn())
            model.setState(true, message.getNoteNumber() - InstrumentPattern::firstTrackNote, column,
                           pattern);
        else if (message.isController())
            model.updateControlEvents(message.getChannel(), message.getControllerNumber(),
                                      message.getControllerValue(), message.getTimeStamp(), pattern);
    }
    model.patternToArp(pattern);
}

} // namespace orvane
