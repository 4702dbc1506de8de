#pragma once

#include "engine/VSTMachine.h"

#include <optional>

namespace orvane
{

/** The synthesizer's machine: hosts the instrument, tells it which machine it belongs to, silences it
    whenever the transport starts or stops, and deletes it before anything else of the machine goes. */
class VorthelVMachine : public VSTMachine
{
public:
    /** The factory makes the instrument; the operations reach the instrument object directly. */
    VorthelVMachine(const PluginFactory& factory, InstrumentOperations operations);
    ~VorthelVMachine() override;

    /** The base's handling, then all notes off on the instrument, for a start as well as a stop. */
    void playStateChanged(bool playing) override;

    /** The hosted instrument, or nullptr when the factory made none. */
    platform::AudioEffect* getSynth() const noexcept { return synth; }

    /** Queues the selection of a preset, as a panel does: bank, sub-bank, then preset, stamped now. Sent as a
        PresetCommand. The instrument loads the preset a few
        blocks later and then calls its programDoneChanging hook. Any thread. */
    void postPresetSelection(int bank, int subBank, int preset);

    /** The instrument's bank, sub-bank and preset positions, whole, as they stood when a preset last
        landed, was saved, or was found again after the lists changed (read them when the instrument's
        programDoneChanging or refreshBanksPatches hook has fired). The program number packs the same
        positions in 8 bits each and is kept for stored files; read positions here. Main thread; nothing
        without an instrument that reports them. */
    std::optional<PresetPositions> getPresetPositions() const;
    /** Whether a preset selection the instrument has taken is still to land; false without an instrument
        that says. Any thread. */
    bool isPresetChangePending() const;

    /** Operations bound by name to an instrument class that has loadCurrentPreset(), allNotesOff(),
        getPublishedPositions() (bank, subBank, preset), getNumBanks, getNumSubBanks, getNumPresets and
        getProgramNameAt (bank, sub-bank, preset, a text of TextSize::programName bytes), and findBank,
        bankExists and presetExists taking names as C strings. The preset-saving, bank-file and machine-link
        operations are left for the caller to set where the instrument offers them. */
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
        operations.bankCount = [](platform::AudioEffect& plugin)
        { return static_cast<Instrument&>(plugin).getNumBanks(); };
        operations.subBankCount = [](platform::AudioEffect& plugin, int bank)
        { return static_cast<Instrument&>(plugin).getNumSubBanks(bank); };
        operations.presetCount = [](platform::AudioEffect& plugin, int bank, int subBank)
        { return static_cast<Instrument&>(plugin).getNumPresets(bank, subBank); };
        operations.programNameAt =
            [](platform::AudioEffect& plugin, int bank, int subBank, int preset, char* text)
        { return static_cast<Instrument&>(plugin).getProgramNameAt(bank, subBank, preset, text); };
        operations.presetPositions = [](platform::AudioEffect& plugin)
        { return static_cast<Instrument&>(plugin).getPublishedPositions(); };
        operations.presetChangePending = [](platform::AudioEffect& plugin)
        { return static_cast<Instrument&>(plugin).isPresetChangePending(); };
        return operations;
    }

protected:
    /** A preset selection is a command: its controllers are no loop's starting values. */
    bool isStartingValue(const MidiBytes& controller) const noexcept override;

private:
    platform::AudioEffect* synth = nullptr;

    JUCE_DECLARE_NON_COPYABLE(VorthelVMachine)
};

} // namespace orvane
