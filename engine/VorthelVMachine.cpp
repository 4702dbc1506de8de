/*
 * Connects a hosted instrument to its machine through a set of optional operations, so calls into
 * the instrument first check that both it and the operation exist, while preset selections travel
 * as timed messages posted to the engine.
 */
#include "engine/VorthelVMachine.h"

#include "engine/PresetCommand.h"
#include "platform/Clock.h"

namespace orvane
{

VorthelVMachine::VorthelVMachine(const PluginFactory& factory, InstrumentOperations operations)
    : VSTMachine(factory, std::move(operations)), synth(getPluginObject())
{
    if (synth != nullptr && getInstrumentOperations().linkMachine)
        getInstrumentOperations().linkMachine(*synth, this);
}

VorthelVMachine::~VorthelVMachine()
{
    // Cleared before the deletion, so getSynth() and the checks here see no instrument while it
    // goes.
    synth = nullptr;
    deletePlugin();
}

void VorthelVMachine::playStateChanged(bool playing)
{
    VSTMachine::playStateChanged(playing);
    if (synth != nullptr && getInstrumentOperations().allNotesOff)
        getInstrumentOperations().allNotesOff(*synth);
}

void VorthelVMachine::postPresetSelection(int bank, int subBank, int preset)
{
    // One clock reading serves the whole command, so its messages carry equal stamps.
    const double now = platform::absoluteTime();
    for (auto message : PresetCommand{ { bank, subBank, preset } }.messages())
    {
        message.setTimeStamp(now);
        postMessageToEngine(message);
    }
}

std::optional<VSTMachine::PresetPositions> VorthelVMachine::getPresetPositions() const
{
    if (synth == nullptr || !getInstrumentOperations().presetPositions)
        return std::nullopt;
    return getInstrumentOperations().presetPositions(*synth);
}

bool VorthelVMachine::isStartingValue(const MidiBytes& controller) const noexcept
{
    // Only whether the decoding succeeds matters; the decoded part is discarded.
    PresetCommand::Part part;
    return !PresetCommand::decode(controller, part);
}

bool VorthelVMachine::isPresetChangePending() const
{
    return synth != nullptr && getInstrumentOperations().presetChangePending &&
           getInstrumentOperations().presetChangePending(*synth);
}

} // namespace orvane
