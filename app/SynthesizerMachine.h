#pragma once

#include "engine/VorthelVMachine.h"

#include <memory>

namespace vrtx
{
class VorthelV;
}

namespace orvane
{

/** The synthesizer machine with its instrument on the process's preset store (factory banks come in from
    the bundle the first time), its preset operations and overdrive hooks, playing the default patch until a
    preset is selected. Main thread. */
std::unique_ptr<VorthelVMachine> makeSynthesizerMachine();

/** The operations such a machine reaches its instrument with: the instrument's own, and its preset side
    (saving, bank files) through its preset manager. */
VSTMachine::InstrumentOperations synthesizerOperations();

vrtx::VorthelV& instrumentOf(VorthelVMachine& machine);

} // namespace orvane
