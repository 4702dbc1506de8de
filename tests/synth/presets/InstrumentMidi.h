#pragma once

#include "synth/VorthelV.h"

#include <cstdint>

namespace vrtx::testing
{

/** Hands the instrument one MIDI message at frame 0, as a host's event list would. */
inline void sendMidiTo(VorthelV& instrument, uint8_t status, uint8_t d1, uint8_t d2 = 0)
{
    platform::MidiEvent event;
    event.header.deltaFrames = 0;
    event.midiData[0] = status;
    event.midiData[1] = d1;
    event.midiData[2] = d2;
    platform::Event* pointer = &event.header;
    platform::EventList list;
    list.count = 1;
    list.events = &pointer;
    instrument.processEvents(&list);
}

} // namespace vrtx::testing
