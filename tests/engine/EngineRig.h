#pragma once

#include "engine/EngineMessage.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"
#include "platform/Clock.h"
#include "tests/engine/StampedMidi.h"

#include <vector>

namespace orvane::testing
{

/** One MIDI event as the audio hook saw it, at an absolute sample index from the first block. */
struct HeardEvent
{
    long long sample;
    MidiMessage message;
};

/** A machine that remembers what reaches its audio hook, and can write a constant into its output. */
class ListeningMachine : public MachineAudioProcessor
{
public:
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        ++hookCalls;
        lastHookBuffer = &buffer;
        for (const auto metadata : midi)
            if (keepHeard)
                heard.push_back(
                    { blockStartSample + metadata.samplePosition, MidiMessage(metadata.getMessage()) });
        if (outputLevel != 0.0f)
            for (int c = 0; c < buffer.getNumChannels(); ++c)
                juce::FloatVectorOperations::fill(buffer.getWritePointer(c), outputLevel,
                                                  buffer.getNumSamples());
    }

    std::vector<HeardEvent> notesHeard(bool noteOns) const
    {
        std::vector<HeardEvent> result;
        for (const auto& e : heard)
            if (noteOns ? e.message.isNoteOn(false) : e.message.isNoteOff(true))
                result.push_back(e);
        return result;
    }

    using MachineAudioProcessor::controllerInNotesAt;
    using MachineAudioProcessor::countInNotes;
    using MachineAudioProcessor::eraseKeys;
    using MachineAudioProcessor::recentLiveNotes;
    using MachineAudioProcessor::setControllerInNotes;

    std::vector<HeardEvent> heard;
    /** Off, the hook keeps nothing (a test that counts allocations). */
    bool keepHeard = true;
    long long blockStartSample = 0;
    int hookCalls = 0;
    float outputLevel = 0.0f;
    const juce::AudioBuffer<float>* lastHookBuffer = nullptr;
};

/** A panel that keeps the engine's messages it was handed. */
struct MessageLog : MachinePanel
{
    void handleMessages(const juce::MidiBuffer& messages) override
    {
        for (const auto metadata : messages)
            received.push_back(MidiMessage(metadata.getMessage()));
    }

    /** Drains the processor's queue into the log, as the main thread's pump does. */
    void pump(MachineAudioProcessor& processor)
    {
        juce::MidiBuffer drained;
        processor.getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, 1 << 20);
        handleMessages(drained);
    }

    int count(const std::vector<std::uint8_t>& bytes) const
    {
        int n = 0;
        for (const auto& m : received)
            if (m.getRawDataSize() == static_cast<int>(bytes.size()) &&
                std::equal(bytes.begin(), bytes.end(), m.getRawData()))
                ++n;
        return n;
    }

    std::vector<MidiMessage> received;
};

/** A transport and one machine on a fake clock, run block by block as the graph runs them. */
class EngineRig
{
public:
    explicit EngineRig(int sequencesInUse = 2, int blockSize = 512) : numSamples(blockSize)
    {
        Transport::forgetPostedTempo();
        transport.setNumSequences(sequencesInUse);
        machine.setTransport(&transport);
        machine.setPlayConfigDetails(2, 2, engineSampleRate, systemBlockSize);
        machine.prepareToPlay(engineSampleRate, numSamples);
        transportBuffer.setSize(2, numSamples);
        machineBuffer.setSize(2, numSamples);
    }

    void runBlocks(int count)
    {
        for (int i = 0; i < count; ++i)
            runBlock();
    }

    void runBlock()
    {
        clock.advance(numSamples / engineSampleRate);
        transportMidi.clear();
        transport.processBlock(transportBuffer, transportMidi);
        for (const auto metadata : transportMidi)
            clicks.push_back({ samplesDone + metadata.samplePosition, MidiMessage(metadata.getMessage()) });
        machine.blockStartSample = samplesDone;
        machineBuffer.clear();
        machine.processBlock(machineBuffer, machineMidi);
        samplesDone += numSamples;
    }

    /** Runs blocks until the transport's block start reaches the tick. */
    void runUntilTick(double tick, int limit = 100000)
    {
        do
            runBlock();
        while (transport.getCurrentBlockRange().start < tick && --limit > 0);
    }

    /** Queues a message for the machine as a panel does: stamped with the clock's absolute time. */
    void play(MachineAudioProcessor& target, MidiMessage m)
    {
        m.setTimeStamp(platform::absoluteTime());
        target.postMessageToEngine(m);
    }

    /** Asks every machine to switch, as the transport bar's buttons do. */
    void requestSwitch(int sequenceIndex)
    {
        play(transport, MidiMessage::songPositionPointer(sequenceIndex));
        play(machine, MidiMessage::songPositionPointer(sequenceIndex));
    }

    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    Transport transport;
    ListeningMachine machine;
    const int numSamples;
    long long samplesDone = 0;
    std::vector<HeardEvent> clicks;

private:
    juce::AudioBuffer<float> transportBuffer, machineBuffer;
    juce::MidiBuffer transportMidi, machineMidi;
};

} // namespace orvane::testing
