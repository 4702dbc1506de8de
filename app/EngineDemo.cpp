// The engine demo: drives a machine processor the way the interface and the audio thread will, and prints
// what reaches the machine's audio hook. It stands in for the application until that exists.

#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"
#include "platform/Clock.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{

/** A machine that prints the MIDI its block hands to the audio hook. */
class PrintingMachine : public orvane::MachineAudioProcessor
{
public:
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        buffer.clear();
        for (const auto metadata : midi)
            std::cout << "  block " << blockNumber << ", sample " << metadata.samplePosition << ": "
                      << metadata.getMessage().getDescription() << '\n';
        ++blockNumber;
    }

private:
    int blockNumber = 0;
};

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;
    constexpr int blockSize = 512;

    // The interface stamps with the clock's absolute time; the engine places each message in the next block.
    // A manual clock lets the demo run faster than real time.
    platform::ManualClock clock;
    platform::ScopedClock scopedClock(clock);

    orvane::Transport transport;
    PrintingMachine machine;
    machine.setTransport(&transport);
    machine.setPlayConfigDetails(0, 2, orvane::engineSampleRate, blockSize);
    machine.prepareToPlay(orvane::engineSampleRate, blockSize);
    machine.setMidiChannel(1);

    std::cout << "iVorthelVS engine demo: a keyboard plays into a machine listening on channel 1.\n";

    juce::AudioBuffer<float> buffer(2, blockSize);
    juce::MidiBuffer unused;
    const int notes[] = { 60, 64, 67 };
    for (int block = 0; block < 6; ++block)
    {
        if (block < 3)
        {
            auto on = orvane::MidiMessage::noteOn(1, notes[block], std::uint8_t(100));
            on.setTimeStamp(platform::absoluteTime());
            machine.postMessageToEngine(on);
            auto filtered = orvane::MidiMessage::noteOn(2, notes[block] + 12, std::uint8_t(100));
            filtered.setTimeStamp(platform::absoluteTime());
            machine.postMessageToEngine(filtered);
        }
        else
        {
            auto off = orvane::MidiMessage::noteOff(1, notes[block - 3]);
            off.setTimeStamp(platform::absoluteTime());
            machine.postMessageToEngine(off);
        }

        clock.advance(blockSize / orvane::engineSampleRate);
        machine.processBlock(buffer, unused);
    }

    std::cout << "Notes on channel 2 were filtered out; every channel-1 note reached the machine.\n";
    return 0;
}
