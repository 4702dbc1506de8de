/*
 * Lays out a small preset store on disk and runs the synthesizer panel against it. The first call
 * of smallStore writes the folders; SetUpTestSuite then redirects the storage paths to them and
 * installs the preset store, before gtest constructs the suite's first fixture and with it the
 * first instrument. SetUp stops a test early if the banks were not read as laid out. The helpers
 * move the instrument's selection, build the messages expected for a selection, and write a start
 * preset into the fixture's own defaults.
 */
#pragma once

#include "tests/synth/panels/SynthPanelFixture.h"

#include "engine/PluginAutomation.h"
#include "engine/PresetCommand.h"
#include "platform/StoragePaths.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetManager.h"

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace orvane
{

/** The preset store is process-wide and lives as long as the process: every test here shares one small
    store, laid out once in a temporary folder removed when the process ends:
        Beta (factory):  Bass: Deep, Round
        Delta (factory): Keys: Rhodes;  Pads: Air, Warm, Wide
        MyPresets:       Pads: Mine
    and the "All" bank after them. */
inline const juce::File& smallStore()
{
    struct Store
    {
        juce::File root = make();
        ~Store() { root.deleteRecursively(); }

        static void write(const juce::File& file, const juce::String& text)
        {
            // Creates missing ancestors as well, so a deeply nested file can be the first one
            // written.
            file.getParentDirectory().createDirectory();
            // The text goes out without a byte-order mark, and with no line ending given its line
            // breaks stay as they are.
            if (!file.replaceWithText(text, false, false, nullptr))
                throw std::runtime_error("cannot lay out the store");
        }

        static juce::File make()
        {
            const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory);
            base.createDirectory();
            // mkdtemp replaces the six X's in place, so the path must sit in a writable string,
            // which afterwards holds the real folder name.
            std::string pattern = base.getChildFile("ivs-panel-store-XXXXXX").getFullPathName().toStdString();
            if (::mkdtemp(pattern.data()) == nullptr)
                throw std::runtime_error("cannot make a temporary folder");
            const juce::File root(pattern);
            const auto save = root.getChildFile("Caches")
                                  .getChildFile(vrtx::vrtxFileSettings::instrumentBaseFolderName)
                                  .getChildFile("save");
            struct Bank
            {
                const char* name;
                std::vector<std::pair<const char*, std::vector<const char*>>> subBanks;
            };
            // The word FACTORY belongs to the name on disk only: SetUp expects the machine to list
            // these banks as Beta and Delta.
            const Bank banks[] = {
                { "Beta FACTORY", { { "Bass", { "Deep", "Round" } } } },
                { "Delta FACTORY", { { "Keys", { "Rhodes" } }, { "Pads", { "Air", "Warm", "Wide" } } } },
                { "MyPresets", { { "Pads", { "Mine" } } } },
            };
            // Folders are numbered by position from zero and the names live in files inside them:
            // Warm, for example, is P1/B1/I1.
            for (int b = 0; b < int(std::size(banks)); ++b)
            {
                const auto bank = save.getChildFile("P" + juce::String(b));
                write(bank.getChildFile("NomPreset"), banks[b].name);
                for (int s = 0; s < int(banks[b].subBanks.size()); ++s)
                {
                    const auto sub = bank.getChildFile("B" + juce::String(s));
                    write(sub.getChildFile("NomBanque"), banks[b].subBanks[size_t(s)].first);
                    const auto& presets = banks[b].subBanks[size_t(s)].second;
                    for (int p = 0; p < int(presets.size()); ++p)
                    {
                        const auto preset = sub.getChildFile("I" + juce::String(p));
                        write(preset.getChildFile("NomInstrument"), presets[size_t(p)]);
                        write(preset.getChildFile("Parametres"), "");
                    }
                }
            }
            return root;
        }
    };
    // Built on the first call and shared by later ones; its destructor removes the folder at
    // normal process exit.
    static Store store;
    return store.root;
}

/** The synthesizer panel on an instrument of the small store. */
class SynthPanelPresets : public testing::SynthPanelTest
{
protected:
    // The store is made with the first instrument, here before any fixture's machine.
    static void SetUpTestSuite()
    {
        // smallStore() is evaluated as the argument, so the folders exist before the paths point
        // at them, and the paths are in place before the preset store is installed.
        storage =
            std::make_unique<platform::ScopedStoragePaths>(smallStore().getFullPathName().toStdString());
        vrtx::installPresetStore();
    }
    // Ends the redirection with the suite instead of at static destruction; the folders stay.
    static void TearDownTestSuite() { storage.reset(); }

    void SetUp() override
    {
        // A fatal failure here makes gtest skip the test body, so no test runs on a wrong store.
        ASSERT_EQ(machine->getBankNames(), juce::StringArray({ "Beta", "Delta", "MyPresets", "All" }));
    }

    /** Puts the instrument's selection there, as a landed preset does, and says so. */
    void landOn(int bank, int subBank, int preset)
    {
        // A reference, so the three writes change the instrument's own selection; publishing comes
        // last to announce all three together.
        auto& selection = machine->instrument().getSelection();
        selection.currentBank = bank;
        selection.currentSubBank = subBank;
        selection.currentPreset = preset;
        machine->instrument().publishSelection();
    }

    std::vector<MidiMessage> selectionOf(int bank, int subBank, int preset) const
    {
        const auto messages = PresetCommand{ { bank, subBank, preset } }.messages();
        return { messages.begin(), messages.end() };
    }

    // Reduces messages to their raw bytes so that vectors of them compare by value; timestamps are
    // left out.
    static std::vector<std::vector<std::uint8_t>> bytesOf(const std::vector<MidiMessage>& messages)
    {
        std::vector<std::vector<std::uint8_t>> bytes;
        for (const auto& m : messages)
            bytes.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
        return bytes;
    }

    // Numbers and names are stored independently, so a test can make them disagree, such as bank 0
    // with the name Delta.
    void rememberStartPreset(int bank, int subBank, int preset, const char* bankName, const char* subBankName,
                             const char* presetName)
    {
        (void)defaults.setInteger(VorthelVSController::bankKey, bank);
        (void)defaults.setInteger(VorthelVSController::subBankKey, subBank);
        (void)defaults.setInteger(VorthelVSController::presetKey, preset);
        (void)defaults.setString(VorthelVSController::bankNameKey, bankName);
        (void)defaults.setString(VorthelVSController::subBankNameKey, subBankName);
        (void)defaults.setString(VorthelVSController::presetNameKey, presetName);
    }

    static inline std::unique_ptr<platform::ScopedStoragePaths> storage;
};

} // namespace orvane
