#pragma once

#include "engine/Transport.h"
#include "sessions/Mixdown.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace testsupport
{

using orvane::MachineAudioProcessor;
using orvane::Mixdown;
using orvane::MixdownHost;
using orvane::Transport;

/** A machine that plays a steady tone while the transport plays, silence otherwise; like every machine it
    moves the song on to its next sequence, and stops the transport after the last. */
class ToneMachine final : public MachineAudioProcessor
{
public:
    ToneMachine() { setPlayConfigDetails(2, 2, 44100.0, 512); }
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        const auto* transport = getTransport();
        const float level = transport != nullptr && transport->isPlaying() ? 0.25f : 0.0f;
        for (int channel = 0; channel < buffer.getNumChannels(); ++channel)
            juce::FloatVectorOperations::fill(buffer.getWritePointer(channel), level, buffer.getNumSamples());
        for (const auto metadata : midi)
            if (metadata.getMessage().isNoteOn(false))
                noteOnFrames.push_back(framesSeen + metadata.samplePosition);
        framesSeen += buffer.getNumSamples();
    }

    /** Where its sequences' note-ons reached it, in frames from its first block (the render's first frame);
        written on the render thread, read after it has ended. */
    std::vector<long long> noteOnFrames;
    long long framesSeen = 0;
};

/** A graph of the transport and a tone, and an output that records whether the render thread was still
    running whenever it was started again. */
class RenderHost final : public MixdownHost
{
public:
    RenderHost()
    {
        auto transportProcessor = std::make_unique<Transport>();
        transport = transportProcessor.get();
        graph.setPlayHead(transport);
        graph.setPlayConfigDetails(0, 2, 44100.0, blockSize);
        using IO = juce::AudioProcessorGraph::AudioGraphIOProcessor;
        const auto output = graph.addNode(std::make_unique<IO>(IO::audioOutputNode));
        const auto transportNode = graph.addNode(std::move(transportProcessor));
        auto toneProcessor = std::make_unique<ToneMachine>();
        tone = toneProcessor.get();
        tone->setTransport(transport);
        const auto toneNode = graph.addNode(std::move(toneProcessor));
        for (int channel = 0; channel < 2; ++channel)
        {
            graph.addConnection({ { toneNode->nodeID, channel }, { output->nodeID, channel } });
            tone->setChannelConnected(0, channel, true); // its sending side
            // The transport's (silent) output into the tone: the transport runs first in every block.
            graph.addConnection({ { transportNode->nodeID, channel }, { toneNode->nodeID, channel } });
        }
        // Prepared once complete, which builds its render order now rather than on the message loop.
        graph.prepareToPlay(44100.0, blockSize);
    }
    ~RenderHost() override { graph.releaseResources(); }

    juce::AudioProcessor& mixdownGraph() override { return graph; }
    Transport& mixdownTransport() override { return *transport; }
    std::vector<MachineAudioProcessor*> mixdownProcessors() override { return { transport, tone }; }
    void stopTransportForMixdown() override { transport->stop(); }
    void stopOutput() override { outputRunning = false; }
    void startOutput() override
    {
        outputRunning = true;
        ++restarts;
        if (mixdown != nullptr && mixdown->isWriterThreadRunning())
            restartedWhileRendering = true;
    }
    int lastCallbackSize() const override { return blockSize; }

    /** 441 frames divide both a second and the release tail, so lengths come out exact. */
    static constexpr int blockSize = 441;
    juce::AudioProcessorGraph graph;
    Transport* transport = nullptr;
    ToneMachine* tone = nullptr;
    Mixdown* mixdown = nullptr;
    bool outputRunning = true;
    bool restartedWhileRendering = false;
    int restarts = 0;
};

} // namespace testsupport
