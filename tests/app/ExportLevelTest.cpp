#include "app/SynthGraph.h"
#include "tests/app/AppTestStore.h"

#include "engine/EngineConstants.h"
#include "engine/MidiMessage.h"
#include "engine/Sequence.h"
#include "engine/Transport.h"
#include "platform/Clock.h"
#include "platform/StoragePaths.h"
#include "sessions/Mixdown.h"
#include "synth/VorthelV.h"
#include "synth/presets/vrtxPresetManager.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

constexpr int levelBlockSize = 512;
constexpr int chordNotes[] = { 60, 64, 67 };
constexpr std::uint8_t chordVelocity = 100;
constexpr double heldSeconds = 4.0;
/** The held chord is measured from half a second after its start to a second before its end. */
constexpr int measuredFrom = 22050, measuredTo = 3 * 44100;

/** The stand-alone graph as the song export sees it: the device output is not running. */
class SynthGraphExport final : public MixdownHost
{
public:
    explicit SynthGraphExport(SynthGraph& graphToRender) : graph(graphToRender) {}
    juce::AudioProcessor& mixdownGraph() override { return graph.getGraph(); }
    Transport& mixdownTransport() override { return graph.getTransport(); }
    std::vector<MachineAudioProcessor*> mixdownProcessors() override
    {
        return { &graph.getTransport(), &graph.getSynthMachine() };
    }
    void stopTransportForMixdown() override { graph.getTransport().stop(); }
    void stopOutput() override {}
    void startOutput() override {}
    int lastCallbackSize() const override { return levelBlockSize; }

private:
    SynthGraph& graph;
};

struct ExportOutcome final : MixdownDelegate
{
    void mixdownDidUpdateProgress(Mixdown&, float) override {}
    void mixdownDidFinish(Mixdown&) override { finished = true; }
    void mixdownDidFail(Mixdown&, const juce::String& why, bool) override { error = why; }
    bool finished = false;
    juce::String error;
};

/** The power of both channels over the measured part of the chord, in dBFS. */
double levelOf(const juce::AudioBuffer<float>& take)
{
    double power = 0.0;
    for (int channel = 0; channel < 2; ++channel)
    {
        const double rms = take.getRMSLevel(channel, measuredFrom, measuredTo - measuredFrom);
        power += 0.5 * rms * rms;
    }
    return 10.0 * std::log10(power);
}

/** A factory preset played alone, as the program plays it, and exported from a song of one chord. */
class PresetExportLevel : public ::testing::Test
{
protected:
    PresetExportLevel()
    {
        // The store brings the factory banks in from the bundle the first time an instrument is made.
        const auto factory =
            juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile(
                "resources/Factory");
        const auto bundled = storeRoot().getChildFile("Bundle/Factory");
        (void)bundled.createDirectory();
        (void)factory.copyDirectoryTo(bundled);
    }

    void render(SynthGraph& graph, int blocks, juce::AudioBuffer<float>* take = nullptr)
    {
        juce::AudioBuffer<float> buffer(2, levelBlockSize);
        for (int i = 0; i < blocks; ++i)
        {
            clock.advance(levelBlockSize / engineSampleRate);
            buffer.clear();
            graph.renderCycle(buffer);
            if (take != nullptr)
            {
                const int at = take->getNumSamples();
                take->setSize(2, at + levelBlockSize, true);
                for (int channel = 0; channel < 2; ++channel)
                    take->copyFrom(channel, at, buffer, channel, 0, levelBlockSize);
            }
        }
    }

    /** Selects the preset by name, as the panel does, and renders until it is in place. */
    bool choose(SynthGraph& graph, const std::string& name)
    {
        auto* manager = vrtx::vrtxPresetManager::of(graph.getInstrument());
        if (manager == nullptr)
            return false;
        for (int bank = 0; bank < manager->getNumBanks(); ++bank)
            for (int subBank = 0; subBank < manager->getNumSubBanks(bank); ++subBank)
                for (int preset = 0; preset < manager->getNumPresets(bank, subBank); ++preset)
                    if (manager->getPresetName(bank, subBank, preset) == name)
                    {
                        graph.selectPreset(bank, subBank, preset);
                        for (int i = 0; i < 40; ++i)
                        {
                            render(graph, 1);
                            manager->waitForLoads();
                        }
                        return true;
                    }
        return false;
    }

    /** The chord played on the instrument a while after its preset came in. */
    juce::AudioBuffer<float> playedAlone(const std::string& name)
    {
        SynthGraph graph;
        juce::AudioBuffer<float> take(2, 0);
        if (!choose(graph, name))
            return take;
        render(graph, idleBlocks);
        for (const int note : chordNotes)
            graph.playMidi(MidiMessage::noteOn(1, note, chordVelocity));
        render(graph, int(heldSeconds * engineSampleRate / levelBlockSize), &take);
        return take;
    }

    /** The same chord in the song's loop, exported as soon as the song's preset is in place. */
    juce::AudioBuffer<float> exported(const std::string& name)
    {
        SynthGraph graph;
        juce::AudioBuffer<float> take(2, 0);
        if (!choose(graph, name))
            return take;
        const double ticks = heldSeconds * Sequence::defaultTempo / 60.0 * Mixdown::ticksPerQuarter;
        auto& loop = graph.getSynthMachine().getSequence(0);
        for (const int note : chordNotes)
            loop.notes.addNotePair(MidiMessage(MidiMessage::noteOn(1, note, chordVelocity), 0.0),
                                   MidiMessage(MidiMessage::noteOff(1, note), ticks));
        auto& transport = graph.getTransport();
        transport.getSequence(0).length = float(ticks);
        transport.getSequence(0).tempo = Sequence::defaultTempo;
        transport.setNumSequences(1);

        SynthGraphExport host(graph);
        ExportOutcome outcome;
        Mixdown mixdown(host, { scratch.file("tmp"), scratch.file("Documents") });
        mixdown.setDelegate(&outcome);
        mixdown.setFilename(juce::String(name), true);
        if (!mixdown.start())
            return take;
        mixdown.waitForWriter();
        mixdown.handleTimer();
        EXPECT_TRUE(outcome.finished) << outcome.error;

        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader(
            formats.createReaderFor(mixdown.fullPathForSavedFile()));
        if (reader == nullptr)
            return take;
        take.setSize(2, int(reader->lengthInSamples));
        reader->read(&take, 0, take.getNumSamples(), 0, true, true);
        return take;
    }

    /** About five seconds: a player picks the preset and plays a little later, never at once. */
    static constexpr int idleBlocks = 430;

    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    testsupport::ScratchFolder scratch{ "ivs-export-level" };
};

TEST_F(PresetExportLevel, AChordExportsAtTheLevelTheInstrumentPlaysItAt)
{
    ASSERT_TRUE(scratch.file("tmp").createDirectory());
    ASSERT_TRUE(scratch.file("Documents").createDirectory());
    // Pads and a texture (chorus, delay and the vector envelope), a lead with a chorus and a dry bass.
    const char* const presets[] = { "NebulaShimmer", "VelvetHalo", "GlassMotion",
                                    "DustGrain",     "AcidSolo",   "DeepDrive" };
    for (const char* name : presets)
    {
        SCOPED_TRACE(name);
        const auto alone = playedAlone(name);
        const auto song = exported(name);
        ASSERT_GE(alone.getNumSamples(), measuredTo) << "the preset did not play";
        ASSERT_GE(song.getNumSamples(), measuredTo) << "the song was not exported";
        const double played = levelOf(alone);
        EXPECT_GT(played, -40.0) << "the chord sounds";
        EXPECT_NEAR(levelOf(song), played, 0.5);
    }
}

} // namespace
} // namespace orvane
