#pragma once

#include "engine/MidiMessage.h"

namespace orvane::testing
{

/** The message stamped with a time, for building sequences and buffers inline. */
inline MidiMessage at(MidiMessage m, double time)
{
    m.setTimeStamp(time);
    return m;
}

} // namespace orvane::testing
