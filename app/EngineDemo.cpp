// The engine demo: runs the transport and a machine the way the graph will, on a clock that runs faster than
// real time, and prints what reaches the machine's audio hook. It stands in for the application until that
// exists.

#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"
#include "platform/Clock.h"

#include <juce_events/juce_events.h>

#include <iostream>

namespace
{

using namespace orvane;

constexpr int blockSize = 512;

/** A machine that prints the MIDI its block hands to the audio hook, with the song position. */
class PrintingMachine : public MachineAudioProcessor
{
public:
    void processAudio(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override
    {
        buffer.clear();
        for (const auto metadata : midi)
            std::cout << "  " << getTransport()->getPositionString() << "  sample "
                      << samplesDone + metadata.samplePosition << ": "
                      << metadata.getMessage().getDescription() << '\n';
        samplesDone += buffer.getNumSamples();
    }

private:
    long long samplesDone = 0;
};

MidiMessage stampedNow(MidiMessage m)
{
    m.setTimeStamp(platform::absoluteTime());
    return m;
}

} // namespace

int main()
{
    juce::ScopedJuceInitialiser_GUI juce;

    platform::ManualClock clock;
    platform::ScopedClock scopedClock(clock);

    Transport transport;
    PrintingMachine machine;
    machine.setTransport(&transport);
    machine.setPlayConfigDetails(0, 2, engineSampleRate, blockSize);
    machine.prepareToPlay(engineSampleRate, blockSize);

    // A one-bar loop: C E G C, one per beat, on channel 1.
    auto& loop = machine.getSequence(0);
    loop.length = 1920.0f;
    transport.getSequence(0).length = 1920.0f;
    const int notes[] = { 60, 64, 67, 72 };
    for (int beat = 0; beat < 4; ++beat)
        loop.notes.addNotePair(
            MidiMessage(MidiMessage::noteOn(1, notes[beat], std::uint8_t(100)), beat * 480.0),
            MidiMessage(MidiMessage::noteOff(1, notes[beat]), beat * 480.0 + 240.0));

    std::cout << "iVorthelVS engine demo: a one-bar loop at 120 BPM, a key recorded in the second pass.\n";
    transport.setCountInLength(0.0f);
    transport.setRecording(true);
    transport.play(0);

    juce::AudioBuffer<float> transportBuffer(2, blockSize), buffer(2, blockSize);
    juce::MidiBuffer midi;
    const int blocksPerBar = 173; // 2 s of 512-sample blocks
    for (int block = 0; block < 2 * blocksPerBar; ++block)
    {
        if (block == blocksPerBar + 40)
            machine.postMessageToEngine(stampedNow(MidiMessage::noteOn(1, 79, std::uint8_t(90))));
        if (block == blocksPerBar + 60)
            machine.postMessageToEngine(stampedNow(MidiMessage::noteOff(1, 79)));

        clock.advance(blockSize / engineSampleRate);
        midi.clear();
        transport.processBlock(transportBuffer, midi);
        machine.processBlock(buffer, midi);
    }
    transport.stop();

    for (const auto& e : loop.notes)
        if (e->message.isNoteOn() && e->message.getNoteNumber() == 79)
            std::cout << "The recorded key is now part of the loop: tick " << e->message.getTimeStamp()
                      << ", " << e->noteOffObject->message.getTimeStamp() - e->message.getTimeStamp()
                      << " ticks long.\n";
    return 0;
}
