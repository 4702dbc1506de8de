#pragma once

#include "engine/MidiMessageCollector.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>

namespace orvane
{

/** Plays one processor (the machine graph) from a device callback, after JUCE's player: device inputs are
    copied into the processor's channels, the processor renders into the outputs under the player's lock and
    the processor's callback lock, and MIDI queued on the player's collector reaches it with each block.

    Unlike JUCE's player it can be prepared without a device (prepareToPlay), because the device output
    calls it as a plain callback object and never starts it as a device would.

    Threads. The device's audio thread runs the callback; setProcessor and prepareToPlay run on the main
    thread and take the player's lock. The callback only tries the player's lock and the processor's
    callback lock: a cycle that finds either held (a processor being changed, prepared or suspended) is
    silent, and its MIDI waits for the next cycle. The callback is the only drainer of the MIDI collector;
    prepareToPlay resets it under the player's lock. */
class AudioProcessorPlayer : public juce::AudioIODeviceCallback, public juce::MidiInputCallback
{
public:
    static constexpr int maxChannels = 128;

    AudioProcessorPlayer();
    ~AudioProcessorPlayer() override;

    /** Plays this processor from the next cycle on (not owned; nullptr for silence). When the player has
        been prepared, the processor is prepared with the stored rate, block size and channel counts; the
        one it replaces is released. */
    void setProcessor(juce::AudioProcessor* processorToPlay);
    juce::AudioProcessor* getCurrentProcessor() const noexcept { return processor; }

    /** Stores the rate, block size and channel counts the next processor is prepared with, resets the
        MIDI collector for that rate and clears the channel table. The processor already set is left as it
        is. */
    void prepareToPlay(float sampleRate, int blockSize, int numInputs, int numOutputs);

    /** Messages added here reach the processor with the next cycle. */
    MidiMessageCollector& getMidiMessageCollector() noexcept { return messageCollector; }

    double getSampleRate() const noexcept { return sampleRate; }
    int getBlockSize() const noexcept { return blockSize; }
    int getNumInputs() const noexcept { return numInputs; }
    int getNumOutputs() const noexcept { return numOutputs; }

    //==============================================================================
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputChannels,
                                          float* const* outputs, int numOutputChannels, int numSamples,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    /** A real device starting: takes its rate, block size and channels and prepares the processor again. */
    void audioDeviceAboutToStart(juce::AudioIODevice* device) override;
    void audioDeviceStopped() override;
    void handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message) override;

private:
    void prepareProcessor(juce::AudioProcessor& processorToPrepare);
    void sizeScratch();
    static void clear(float* const* outputs, int numOutputChannels, int numSamples);

    juce::CriticalSection lock;
    juce::AudioProcessor* processor = nullptr;
    bool isPrepared = false;
    double sampleRate = 0.0;
    int blockSize = 0;
    int numInputs = 0;
    int numOutputs = 0;

    std::array<float*, maxChannels> channels{};
    /** Processor channels the device has no output for. */
    juce::AudioBuffer<float> scratch;
    juce::MidiBuffer incomingMidi;
    MidiMessageCollector messageCollector;

    JUCE_DECLARE_NON_COPYABLE(AudioProcessorPlayer)
};

} // namespace orvane
