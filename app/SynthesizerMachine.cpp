#include "app/SynthesizerMachine.h"

#include "synth/VorthelV.h"
#include "synth/presets/vrtxBankExchange.h"
#include "synth/presets/vrtxCCPFileIO.h"
#include "synth/presets/vrtxPresetManager.h"

#include <mutex>

namespace orvane
{

namespace
{
// The instrument's overdrive parameters live in the machine's two stages: the instrument reaches them
// through these hooks, as the synthesizer panel will lend them.
void setDrive(float value, void* machine)
{
    static_cast<VSTMachine*>(machine)->setDistortionDrive(value);
}
void setOutputGain(float value, void* machine)
{
    static_cast<VSTMachine*>(machine)->setDistortionOutputGain(value);
}
float getDrive(void* machine)
{
    return static_cast<VSTMachine*>(machine)->getDistortionDrive();
}
float getOutputGain(void* machine)
{
    return static_cast<VSTMachine*>(machine)->getDistortionOutputGain();
}

} // namespace

VSTMachine::InstrumentOperations synthesizerOperations()
{
    using Plugin = platform::AudioEffect;
    const auto managerOf = [](Plugin& plugin)
    { return vrtx::vrtxPresetManager::of(static_cast<vrtx::VorthelV&>(plugin)); };

    auto operations = VorthelVMachine::operationsFor<vrtx::VorthelV>();
    operations.setPresetNames = [managerOf](Plugin& plugin, const juce::String& bank,
                                            const juce::String& subBank, const juce::String& preset)
    {
        if (auto* manager = managerOf(plugin))
            manager->setPresetNames(bank.toRawUTF8(), subBank.toRawUTF8(), preset.toRawUTF8());
    };
    operations.savePresetAt = [managerOf](Plugin& plugin, int bank, int subBank, int preset)
    {
        auto* manager = managerOf(plugin);
        if (manager == nullptr)
            return juce::Result::fail("the instrument has no preset store");
        if (manager->savePresetAt(bank, subBank, preset) != 0)
            return juce::Result::fail("the preset could not be written");
        return juce::Result::ok();
    };
    operations.savePresetToNewBank = [managerOf](Plugin& plugin)
    {
        auto* manager = managerOf(plugin);
        if (manager == nullptr)
            return juce::Result::fail("the instrument has no preset store");
        if (manager->savePresetToNewBank() != 0)
            return juce::Result::fail("the preset could not be written");
        return juce::Result::ok();
    };
    operations.importUserBank = [managerOf](Plugin& plugin, const juce::String& path)
    {
        auto* manager = managerOf(plugin);
        if (manager == nullptr || manager->getBankExchange() == nullptr)
            return juce::Result::fail("the instrument has no preset store");
        auto file = vrtx::vrtxCCPFileIO::create(*manager->getFileSettings());
        if (file == nullptr || file->openAbsolute(path.toRawUTF8(), "rb") != 0)
            return juce::Result::fail("cannot open " + path);
        const int imported = manager->getBankExchange()->importUserBank(file.get());
        file->close();
        if (imported != 0)
            return juce::Result::fail("cannot import " + path + " (error " + juce::String(imported) + ")");
        return juce::Result::ok();
    };
    operations.exportCurrentBank = [managerOf](Plugin& plugin, const juce::String& path)
    {
        auto& instrument = static_cast<vrtx::VorthelV&>(plugin);
        auto* manager = managerOf(plugin);
        if (manager == nullptr || manager->getBankExchange() == nullptr)
            return juce::Result::fail("the instrument has no preset store");
        auto file = vrtx::vrtxCCPFileIO::create(*manager->getFileSettings());
        if (file == nullptr || file->openAbsolute(path.toRawUTF8(), "wb") != 0)
            return juce::Result::fail("cannot create " + path);
        // A failed export throws its write away itself, so what was at the path stays.
        if (manager->getBankExchange()->exportCurrentBank(
                file.get(), instrument.getSelection().currentBank) != vrtx::vrtxBankExchange::exportSucceeded)
            return juce::Result::fail("cannot export the bank to " + path);
        // The close writes the last bytes and puts the file in place: a full disk shows here.
        if (const int closed = file->close(); closed != 0)
            return juce::Result::fail("cannot write " + path + " (error " + juce::String(closed) + ")");
        return juce::Result::ok();
    };
    return operations;
}

std::unique_ptr<VorthelVMachine> makeSynthesizerMachine()
{
    // Every instrument of the process uses the one preset store; the first one brings the factory banks in.
    static std::once_flag storeInstalled;
    std::call_once(storeInstalled, [] { vrtx::installPresetStore(); });

    auto machine = std::make_unique<VorthelVMachine>(&vrtx::createEffectInstance, synthesizerOperations());
    auto& instrument = instrumentOf(*machine);

    // The default patch sounds until a preset is selected (and when the store has none).
    instrument.resetProgramToDefault();
    instrument.setProgram(0);
    // The patch tells its values back as controllers, for the panel to show; taken as starting values they
    // would replace those of the loops a song brings.
    machine->takeQueuedAsNoStartingValues();

    auto& hooks = instrument.hostHooks;
    hooks.overdriveValueChanged.set(&setDrive, machine.get());
    hooks.overdrivePostValueChanged.set(&setOutputGain, machine.get());
    hooks.overdriveValue.set(&getDrive, machine.get());
    hooks.overdrivePostValue.set(&getOutputGain, machine.get());
    return machine;
}

vrtx::VorthelV& instrumentOf(VorthelVMachine& machine)
{
    return *static_cast<vrtx::VorthelV*>(machine.getSynth());
}

} // namespace orvane
