#include "engine/VorthelVMachine.h"

namespace orvane
{

VorthelVMachine::VorthelVMachine(PluginFactory factory, InstrumentOperations operations)
    : VSTMachine(std::move(factory), std::move(operations)), synth(getPluginObject())
{
    if (synth != nullptr && getInstrumentOperations().linkMachine)
        getInstrumentOperations().linkMachine(*synth, this);
}

VorthelVMachine::~VorthelVMachine()
{
    synth = nullptr;
    deletePlugin();
}

void VorthelVMachine::playStateChanged(bool playing)
{
    VSTMachine::playStateChanged(playing);
    if (synth != nullptr && getInstrumentOperations().allNotesOff)
        getInstrumentOperations().allNotesOff(*synth);
}

} // namespace orvane
