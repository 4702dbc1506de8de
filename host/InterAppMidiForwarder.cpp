/*
 * Relays each inter-app MIDI message synchronously to the hub, on the caller's thread, under one
 * fixed source name.
 */
#include "host/InterAppMidiForwarder.h"

#include "host/MidiManager.h"

namespace orvane
{

InterAppMidiForwarder::InterAppMidiForwarder(MidiManager& midiHub) : hub(midiHub)
{
}

void InterAppMidiForwarder::interAppMidiReceived(const MidiMessage& message)
{
    hub.dispatchMidiMessage(message, MidiManager::interAppSourceName);
}

} // namespace orvane
