// Saving and loading a session's machine dictionaries: 8 machines, each with 64 loops of notes, turned into
// their settings dictionary and loop snapshot, written as a property list and read back; and a sampler
// machine's synthesizer dictionary of 16 sounds, saved and loaded again (each load opens its file).

#include "engine/MachineAudioProcessor.h"
#include "engine/Synthesiser.h"
#include "engine/Transport.h"
#include "host/MachineStateDictionaries.h"
#include "host/MachineViewController.h"
#include "platform/PropertyList.h"
#include "tests/engine/SamplerTestFiles.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

namespace
{

using namespace orvane;

// Times the conversion of machine state to property list text and back, without a root controller
// or session folder. For the machines, each panel is wired to a processor and a shared transport,
// gives its settings and loops as two dictionary entries, and later takes them back by position in
// the list. For the sampler, a synthesizer with sounds on real sound files is turned into a
// dictionary, and each load fills a new synthesizer from it. Both fixtures are built before timing
// begins and must outlive the loop, since the panels point to the processors and the sounds name
// files in a temporary folder.
constexpr int machineCount = 8;
constexpr int loopsPerMachine = 64;
constexpr int notesPerLoop = 64;
constexpr int soundCount = 16;

class DictionaryBenchPanel final : public MachineViewController
{
};

struct Machines
{
    // Declared first so that JUCE is up before the other members are built and shuts down after
    // they are destroyed.
    juce::ScopedJuceInitialiser_GUI gui;
    Transport transport;
    std::vector<std::unique_ptr<MachineAudioProcessor>> processors;
    std::vector<std::unique_ptr<DictionaryBenchPanel>> panels;

    Machines()
    {
        transport.setNumSequences(loopsPerMachine);
        for (int m = 0; m < machineCount; ++m)
        {
            // The reference is to the heap object, not to the vector's slot, so the pointer handed
            // to the panel stays valid when the vector grows.
            auto& processor = *processors.emplace_back(std::make_unique<MachineAudioProcessor>());
            auto& panel = *panels.emplace_back(std::make_unique<DictionaryBenchPanel>());
            panel.setAudioProcessor(&processor);
            panel.setTransport(&transport);
            for (int loop = 0; loop < loopsPerMachine; ++loop)
            {
                auto& notes = processor.getSequence(loop).notes;
                for (int i = 0; i < notesPerLoop; ++i)
                {
                    const double tick = 60.0 * i;
                    // Steps of five wrap within 48 pitches, 36 to 83, and the loop number shifts
                    // the pattern so that neighbouring loops differ. In loop 3, note 10 gives 36 +
                    // (50 + 3) % 48 = 41.
                    const int note = 36 + (i * 5 + loop) % 48;
                    notes.addNotePair(MidiMessage(MidiMessage::noteOn(1, note, std::uint8_t(100)), tick),
                                      MidiMessage(MidiMessage::noteOff(1, note), tick + 30.0));
                }
                // Layer counts run through 0, 1, 2, 3 and start again, so the saved loops do not
                // all carry the same value.
                processor.setLayerCount(loop, std::uint8_t(loop % 4));
            }
        }
    }

    ~Machines()
    {
        // The panels hold plain pointers to processors owned by the other vector, so they let go
        // of them before any member is destroyed.
        for (auto& panel : panels)
            panel->setAudioProcessor(nullptr);
    }

    juce::String save() const
    {
        juce::Array<juce::var> entries;
        for (const auto& panel : panels)
        {
            // The var shares ownership of the new object by reference count, so nothing has to be
            // deleted by hand.
            juce::var entry(new juce::DynamicObject());
            entry.getDynamicObject()->setProperty("machineSettings", panel->getDict());
            entry.getDynamicObject()->setProperty("sequences", panel->getDataForAllSequences());
            entries.add(entry);
        }
        juce::String text;
        (void)platform::PropertyList::toXmlText(juce::var(entries), text);
        return text;
    }

    void load(const juce::String& text)
    {
        juce::var entries;
        (void)platform::PropertyList::parse(text, entries);
        // Entry m goes to panel m, so the order written by save() matters. The loop stops at the
        // shorter of the two lists, and a var that holds no array has size 0, which loads nothing.
        for (int m = 0; m < machineCount && m < entries.size(); ++m)
        {
            panels[size_t(m)]->setDict(entries[m]["machineSettings"]);
            panels[size_t(m)]->setDataForAllSequences(entries[m]["sequences"]);
        }
    }
};

void BM_SaveEightMachinesOf64Loops(benchmark::State& state)
{
    Machines machines;
    size_t bytes = 0;
    for (auto _ : state)
    {
        const auto text = machines.save();
        // Kept outside the loop so that the size of the last text can be reported after timing.
        bytes = text.getNumBytesAsUTF8();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["plistBytes"] = double(bytes);
}
BENCHMARK(BM_SaveEightMachinesOf64Loops)->Unit(benchmark::kMillisecond);

void BM_LoadEightMachinesOf64Loops(benchmark::State& state)
{
    Machines machines;
    // Saved once, outside the timing. Each pass then loads this same text into the same eight
    // machines.
    const auto text = machines.save();
    for (auto _ : state)
        machines.load(text);
    state.counters["plistBytes"] = double(text.getNumBytesAsUTF8());
    // Read from loop 63 of the last machine, once the loads are over.
    state.counters["lastLoopNotes"] =
        machines.processors.back()->getSequence(loopsPerMachine - 1).notes.getNumEvents();
}
BENCHMARK(BM_LoadEightMachinesOf64Loops)->Unit(benchmark::kMillisecond);

struct SamplerSounds
{
    samplertest::TempFolder temp;
    // Turns full paths into paths from the temporary folder and back: pad3.wav in that folder
    // becomes "/pad3.wav", and dropping the slash finds it again. With the slash left on,
    // getChildFile() could take it for an absolute path. The lambdas keep this object's address,
    // so it must stay where it was built.
    ElementPaths paths{ [this](const juce::String& fullPath)
                        { return "/" + juce::File(fullPath).getRelativePathFrom(temp.folder); },
                        [this](const juce::String& element)
                        { return temp.folder.getChildFile(element.substring(1)); } };
    Synthesiser synth;

    SamplerSounds()
    {
        for (int i = 0; i < soundCount; ++i)
        {
            // The tones cycle through 110, 220, 330 and 440 Hz, but each sound has a file of its
            // own to open.
            const auto file = temp.file("pad" + juce::String(i) + ".wav");
            (void)samplertest::writeWav(file, 44100, samplertest::sine(110.0 * (1 + i % 4)));
            juce::BigInteger notes;
            // One bit per sound, keys 36 to 51, so no two sounds share a key; the same number is
            // passed on as the fourth argument.
            notes.setBit(36 + i);
            synth.addSound(
                SynthesiserSound::Ptr(new kSamplerSound(file.getFullPathName(), notes, 1, 36 + i, 0, 0)));
        }
    }
};

void BM_SaveASynthesizerOf16Sounds(benchmark::State& state)
{
    SamplerSounds sounds;
    for (auto _ : state)
    {
        // Building the dictionary and writing it as text are timed together.
        juce::String text;
        (void)platform::PropertyList::toXmlText(
            MachineStateDictionaries::saveSynthesizer(sounds.synth, sounds.paths), text);
        benchmark::DoNotOptimize(text.length());
    }
}
BENCHMARK(BM_SaveASynthesizerOf16Sounds)->Unit(benchmark::kMicrosecond);

void BM_LoadASynthesizerOf16Sounds(benchmark::State& state)
{
    SamplerSounds sounds;
    juce::String text;
    (void)platform::PropertyList::toXmlText(
        MachineStateDictionaries::saveSynthesizer(sounds.synth, sounds.paths), text);
    int loadedSounds = 0;
    for (auto _ : state)
    {
        juce::var dictionary;
        (void)platform::PropertyList::parse(text, dictionary);
        // A new synthesizer for each pass, so sounds from earlier loads cannot add to the count.
        // Its destruction is timed too.
        Synthesiser loaded;
        MachineStateDictionaries::loadIntoSynthesizer(dictionary, loaded, sounds.paths);
        loadedSounds = loaded.getNumSounds();
        benchmark::DoNotOptimize(loadedSounds);
    }
    state.counters["sounds"] = loadedSounds;
}
BENCHMARK(BM_LoadASynthesizerOf16Sounds)->Unit(benchmark::kMillisecond);

} // namespace
