/*
 * Tests raw MIDI bytes against a registration and renders the registration as text.
 */
#include "host/MidiTarget.h"

namespace orvane
{

bool MidiTarget::matches(int status, int data1, int data2) const
{
    if (status < 0x80)
        return false;
    const int kind = status & 0xF0;
    // Status 0xB2 gives channel 3; statuses from 0xF0 up give 0, so registrations for channels 1
    // to 16 reject them.
    const int messageChannel = status < 0xF0 ? (status & 0x0F) + 1 : 0;
    return (controlType == any || controlType == kind) && controlNum == data1 &&
           (channel == any || channel == messageChannel) && (value == any || value == data2);
}

juce::String MidiTarget::description() const
{
    return "target class=" + targetClassName + ", type=0x" + juce::String::toHexString(controlType) +
           ", num=" + juce::String(controlNum) + ", source=" + sourceName;
}

} // namespace orvane
