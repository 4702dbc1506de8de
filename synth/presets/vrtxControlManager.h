#pragma once

#include "synth/presets/MidiNRPNHandler.h"
#include "synth/presets/vrtxControlMapBinder.h"

namespace vrtx
{

/** An instrument's MIDI control front end: the parameter-number decoder and the control-map binder. Lives
    and dies with its instrument. */
class vrtxControlManager : public MidiNRPNHandler
{
public:
    explicit vrtxControlManager(MidiNRPNListener* listener) : MidiNRPNHandler(listener) {}
    ~vrtxControlManager() override = default;

    vrtxControlMapBinder binder;
};

} // namespace vrtx
