#include "engine/io/AudioProcessorDiskWriter.h"
#include "engine/io/DeviceRateConverter.h"
#include "tests/engine/EngineRig.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace orvane
{
namespace
{

using testing::at;
using testing::EngineRig;

constexpr double sixteenthTicks = 120.0;

void addSixteenths(Sequence& sequence, int count)
{
    for (int k = 0; k < count; ++k)
        sequence.notes.addNotePair(at(MidiMessage::noteOn(1, 60, std::uint8_t(100)), k * sixteenthTicks),
                                   at(MidiMessage::noteOff(1, 60), k * sixteenthTicks + 60.0));
}

//==============================================================================
// Every block size a device or the rate converter may hand the engine: each note of a looping two-bar
// sequence of sixteenths is heard once, at its own sample, for a minute.
class EveryNoteOnce : public ::testing::TestWithParam<int>
{
};

TEST_P(EveryNoteOnce, SixteenthsAt120AreEachHeardOnceAtTheirTickForAMinute)
{
    const int blockSize = GetParam();
    EngineRig rig(1, blockSize);
    addSixteenths(rig.machine.getSequence(0), 32);
    rig.transport.play(0);

    // A sixteenth at 120 BPM lasts 5512.5 samples. Single-frame blocks take long to run: two passes of the
    // loop for them, a minute for the others.
    constexpr double sixteenthSamples = 5512.5;
    const int sixteenths = blockSize == 1 ? 64 : 480;
    const auto span = static_cast<long long>(sixteenths * sixteenthSamples);
    while (rig.samplesDone < span + blockSize)
        rig.runBlock();

    std::vector<long long> onsets;
    for (const auto& e : rig.machine.notesHeard(true))
        if (e.sample < span - static_cast<long long>(sixteenthSamples / 2))
            onsets.push_back(e.sample);
    ASSERT_EQ(onsets.size(), static_cast<size_t>(sixteenths)) << "block size " << blockSize;
    for (size_t k = 0; k < onsets.size(); ++k)
        ASSERT_NEAR(static_cast<double>(onsets[k]), static_cast<double>(k) * sixteenthSamples, 1.0)
            << "sixteenth " << k << ", block size " << blockSize;
}

INSTANTIATE_TEST_SUITE_P(BlockSizes, EveryNoteOnce,
                         ::testing::Values(1, 37, DeviceRateConverter::engineChunkFrames, 441, 470, 512, 1024,
                                           1470, 4096));

//==============================================================================
/** A machine that notes the sample of every note-on reaching its audio hook, counted from its first block. */
class OnsetMachine final : public MachineAudioProcessor
{
public:
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        MachineAudioProcessor::processBlock(buffer, midi);
        samplesSeen += buffer.getNumSamples();
    }
    using MachineAudioProcessor::processBlock;

    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn())
                onsets.push_back(samplesSeen + metadata.samplePosition);
        buffer.clear();
    }

    std::vector<long long> onsets;
    long long samplesSeen = 0;
};

/** A song of four two-bar sequences of sixteenths at their own tempos, as the host's graph plays it: the
    transport first, then the machine. Rendered live in small blocks, or exported by the disk writer. */
class TempoSong
{
public:
    static constexpr std::array<float, 4> tempos{ 120.0f, 90.0f, 150.0f, 120.0f };
    static constexpr int notesPerSequence = 32;

    explicit TempoSong(int blockSize)
    {
        Transport::forgetPostedTempo();
        auto transportNode = std::make_unique<Transport>();
        transport = transportNode.get();
        graph.setPlayHead(transport);
        graph.setPlayConfigDetails(0, 2, engineSampleRate, blockSize);
        using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
        const auto output = graph.addNode(std::make_unique<IO>(IO::audioOutputNode));
        const auto transportId = graph.addNode(std::move(transportNode))->nodeID;
        auto machineNode = std::make_unique<OnsetMachine>();
        machine = machineNode.get();
        machine->setTransport(transport);
        machine->setPlayConfigDetails(2, 2, engineSampleRate, blockSize);
        const auto machineId = graph.addNode(std::move(machineNode))->nodeID;
        for (int channel = 0; channel < 2; ++channel)
        {
            graph.addConnection({ { transportId, channel }, { machineId, channel } });
            graph.addConnection({ { machineId, channel }, { output->nodeID, channel } });
        }

        for (size_t i = 0; i < tempos.size(); ++i)
        {
            transport->getSequence(static_cast<int>(i)).tempo = tempos[i];
            machine->getSequence(static_cast<int>(i)).tempo = tempos[i];
            addSixteenths(machine->getSequence(static_cast<int>(i)), notesPerSequence);
        }
        // As the export sets the song up: every sequence once, then stop.
        transport->setNumSequences(static_cast<int>(tempos.size()));
        transport->setLooping(false);
        transport->setWrapAround(false);
        transport->setTriggerOption(0);
        transport->followSequence(0);
        graph.prepareToPlay(engineSampleRate, blockSize);
    }

    ~TempoSong() { graph.releaseResources(); }

    /** Where the tempo map puts each note: every sequence's sixteenths at its own tempo, one after another.
     */
    static std::vector<double> tempoMap()
    {
        std::vector<double> samples;
        double sequenceStart = 0.0;
        for (const float tempo : tempos)
        {
            for (int k = 0; k < notesPerSequence; ++k)
                samples.push_back(sequenceStart + samplesInTicks(k * sixteenthTicks, tempo));
            sequenceStart += samplesInTicks(3840.0, tempo);
        }
        return samples;
    }

    juce::AudioProcessorGraph graph;
    Transport* transport = nullptr;
    OnsetMachine* machine = nullptr;
};

std::vector<long long> playLive(int blockSize)
{
    TempoSong song(blockSize);
    song.transport->play(0);
    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer midi;
    // The song lasts about 13 s; the bound only keeps a transport that never stops from hanging the test.
    for (long long done = 0; done < 30LL * 44100 && song.transport->isPlaying(); done += blockSize)
    {
        buffer.clear();
        midi.clear();
        song.graph.processBlock(buffer, midi);
    }
    return song.machine->onsets;
}

std::vector<long long> exportSong(int blockSize)
{
    TempoSong song(blockSize);
    const auto file = juce::File::createTempFile(".wav");
    AudioProcessorDiskWriter writer;
    writer.setProcessorAndTransport(&song.graph, song.transport);
    writer.setup(10.0f, file.getFullPathName(), blockSize);
    writer.start();
    EXPECT_TRUE(writer.waitForThreadToExit(120000));
    writer.stopWriting();
    EXPECT_TRUE(writer.finished.load());
    file.deleteFile();
    return song.machine->onsets;
}

void expectOnTheTempoMap(const std::vector<long long>& onsets, const char* rendering)
{
    const auto expected = TempoSong::tempoMap();
    ASSERT_EQ(onsets.size(), expected.size()) << rendering;
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_NEAR(static_cast<double>(onsets[i]), expected[i], 2.0)
            << rendering << ": note " << i << " of sequence " << i / TempoSong::notesPerSequence;
}

TEST(TempoChanges, TheExportPlacesEveryNoteWhereLivePlaybackDoes)
{
    const auto live = playLive(DeviceRateConverter::engineChunkFrames);
    expectOnTheTempoMap(live, "live");

    for (const int blockSize : { 441, 512, 1024 })
    {
        SCOPED_TRACE(blockSize);
        const auto exported = exportSong(blockSize);
        expectOnTheTempoMap(exported, "export");
        ASSERT_EQ(exported.size(), live.size());
        for (size_t i = 0; i < live.size(); ++i)
            ASSERT_LE(std::abs(exported[i] - live[i]), 2) << "note " << i;
    }
}

TEST(TempoChanges, AtEveryBlockSizeTheSwitchToANewTempoLandsOnTheTempoMap)
{
    for (const int blockSize : { 7, 37, 470, 1470, 4096 })
    {
        SCOPED_TRACE(blockSize);
        expectOnTheTempoMap(playLive(blockSize), "live");
    }
}

} // namespace
} // namespace orvane
