#pragma once

#include "engine/VSTMachine.h"

namespace orvane
{

/** The synthesizer's machine: hosts the instrument, tells it which machine it belongs to, silences it
    whenever the transport starts or stops, and deletes it before anything else of the machine goes. */
class VorthelVMachine : public VSTMachine
{
public:
    /** The factory makes the instrument; the operations reach the instrument object directly. */
    VorthelVMachine(PluginFactory factory, InstrumentOperations operations);
    ~VorthelVMachine() override;

    /** The base's handling, then all notes off on the instrument, for a start as well as a stop. */
    void playStateChanged(bool playing) override;

    /** The hosted instrument, or nullptr when the factory made none. */
    platform::AudioEffect* getSynth() const noexcept { return synth; }

    /** Operations bound by name to an instrument class that has loadCurrentPreset(), allNotesOff(), and
        findBank, bankExists and presetExists taking names as C strings. The preset-saving, bank-file and
        machine-link operations are left for the caller to set where the instrument offers them. */
    template <class Instrument> static InstrumentOperations operationsFor()
    {
        InstrumentOperations operations;
        operations.loadCurrentPreset = [](platform::AudioEffect& plugin, int)
        { static_cast<Instrument&>(plugin).loadCurrentPreset(); };
        operations.allNotesOff = [](platform::AudioEffect& plugin)
        { static_cast<Instrument&>(plugin).allNotesOff(); };
        operations.findBank = [](platform::AudioEffect& plugin, const juce::String& name)
        { return static_cast<Instrument&>(plugin).findBank(name.toRawUTF8()); };
        operations.bankExists = [](platform::AudioEffect& plugin, const juce::String& name)
        { return static_cast<Instrument&>(plugin).bankExists(name.toRawUTF8()); };
        operations.presetExists =
            [](platform::AudioEffect& plugin, const juce::String& name, int bank, int subBank)
        { return static_cast<Instrument&>(plugin).presetExists(name.toRawUTF8(), bank, subBank); };
        return operations;
    }

private:
    platform::AudioEffect* synth = nullptr;

    JUCE_DECLARE_NON_COPYABLE(VorthelVMachine)
};

} // namespace orvane
