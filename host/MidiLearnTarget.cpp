/*
 * Decides whether a binding answers a message: source and channel must match first, then the kind
 * and number.
 */
#include "host/MidiLearnTarget.h"

namespace orvane
{

bool MidiLearnTarget::respondsToMidi(const MidiMessage& message, const juce::String& source) const
{
    if (sourceName.isEmpty() || sourceName != source)
        return false;
    if (channel != any && channel != message.getChannel())
        return false;
    if (message.isController())
        return isController() && message.getControllerNumber() == controlNum;
    // The wheel carries no note number, so any note binding of this source and channel answers it.
    if (message.isPitchWheel())
        return isNoteOnOrOff();
    if (message.isNoteOnOrOff() && isNoteOnOrOff())
        return message.getNoteNumber() == controlNum || controlTakesEveryNote;
    return false;
}

} // namespace orvane
