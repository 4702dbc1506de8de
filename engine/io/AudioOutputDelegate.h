#pragma once

#include "engine/MidiMessage.h"

namespace orvane
{

/** Told of what happens at the device output. All but interAppMidiReceived arrive on the main thread. */
class AudioOutputDelegate
{
public:
    virtual ~AudioOutputDelegate() = default;

    virtual void refresh() {}
    virtual void interAppConnected() {}
    virtual void interAppDisconnected() {}
    virtual void interAppTransportChanged() {}

    /** On the thread that delivers inter-app MIDI; the message is the receiver's copy. */
    virtual void interAppMidiReceived(const MidiMessage& /*message*/) {}
};

} // namespace orvane
