/*
 * Feeds one processor from the device callback. The main thread installs the processor and its
 * format under the lock; a callback that gets both locks drains the queued MIDI, copies the inputs
 * into a table of channel pointers and lets the processor render in place. The pointers lead to
 * the device's outputs, or to scratch where the processor has more channels, so scratch is resized
 * whenever the processor or the block size changes.
 */
#include "engine/io/AudioProcessorPlayer.h"

#include <algorithm>
#include <cstring>

namespace orvane
{

namespace
{
constexpr int midiBufferBytes = 4096;
}

AudioProcessorPlayer::AudioProcessorPlayer()
{
    // Reserved up front so that gathering a block's events on the audio thread need not allocate
    // until they pass this size.
    incomingMidi.ensureSize(midiBufferBytes);
}

AudioProcessorPlayer::~AudioProcessorPlayer()
{
    // Waits for a callback in progress, then releases the processor if it is prepared. The
    // processor must therefore still exist here, or have been taken out before.
    setProcessor(nullptr);
}

void AudioProcessorPlayer::prepareProcessor(juce::AudioProcessor& processorToPrepare)
{
    // Called with the lock held. Layout, rate and precision are set first, so the processor can
    // read them in its own prepareToPlay; single precision matches the callback's float buffer.
    processorToPrepare.setPlayConfigDetails(numInputs, numOutputs, sampleRate, blockSize);
    processorToPrepare.setProcessingPrecision(juce::AudioProcessor::singlePrecision);
    processorToPrepare.prepareToPlay(sampleRate, blockSize);
}

void AudioProcessorPlayer::sizeScratch()
{
    int needed = 1;
    if (processor != nullptr)
        needed = std::max(
            { needed, processor->getTotalNumInputChannels(), processor->getTotalNumOutputChannels() });
    // Room for all the processor's channels up to maxChannels, though only those past the device's
    // outputs are used: it suffices whatever output count a callback brings.
    scratch.setSize(std::min(needed, maxChannels), std::max(1, blockSize));
}

void AudioProcessorPlayer::setProcessor(juce::AudioProcessor* processorToPlay)
{
    const juce::ScopedLock sl(lock);

    if (processor == processorToPlay)
        return;

    // Without a rate and block size the processor goes in unprepared, and audioDeviceAboutToStart
    // prepares it.
    if (processorToPlay != nullptr && sampleRate > 0.0 && blockSize > 0)
        prepareProcessor(*processorToPlay);

    // A processor that audioDeviceStopped has already released is not released a second time.
    auto* oldOne = isPrepared ? processor : nullptr;
    processor = processorToPlay;
    isPrepared = true;
    sizeScratch();

    if (oldOne != nullptr)
        oldOne->releaseResources();
}

void AudioProcessorPlayer::prepareToPlay(float newSampleRate, int newBlockSize, int newNumInputs,
                                         int newNumOutputs)
{
    const juce::ScopedLock sl(lock);

    sampleRate = static_cast<double>(newSampleRate);
    blockSize = newBlockSize;
    numInputs = newNumInputs;
    numOutputs = newNumOutputs;
    messageCollector.reset(sampleRate);
    channels.fill(nullptr);
    sizeScratch();
}

void AudioProcessorPlayer::audioDeviceAboutToStart(juce::AudioIODevice* device)
{
    const juce::ScopedLock sl(lock);

    sampleRate = device->getCurrentSampleRate();
    blockSize = device->getCurrentBufferSizeSamples();
    numInputs = device->getActiveInputChannels().countNumberOfSetBits();
    numOutputs = device->getActiveOutputChannels().countNumberOfSetBits();
    messageCollector.reset(sampleRate);

    if (processor != nullptr)
    {
        if (isPrepared)
            processor->releaseResources();
        prepareProcessor(*processor);
        isPrepared = true;
    }
    sizeScratch();
}

void AudioProcessorPlayer::audioDeviceStopped()
{
    const juce::ScopedLock sl(lock);

    if (processor != nullptr && isPrepared)
        processor->releaseResources();

    // With these at zero, setProcessor prepares nothing until a new format is stored.
    sampleRate = 0.0;
    blockSize = 0;
    isPrepared = false;
}

void AudioProcessorPlayer::handleIncomingMidiMessage(juce::MidiInput*, const juce::MidiMessage& message)
{
    messageCollector.addMessageToQueue(message);
}

void AudioProcessorPlayer::clear(float* const* outputs, int numOutputChannels, int numSamples)
{
    for (int channel = 0; channel < numOutputChannels; ++channel)
        if (outputs[channel] != nullptr)
            std::fill(outputs[channel], outputs[channel] + numSamples, 0.0f);
}

void AudioProcessorPlayer::audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputChannels,
                                                            float* const* outputs, int numOutputChannels,
                                                            int numSamples,
                                                            const juce::AudioIODeviceCallbackContext&)
{
    // A change of processor or format on the main thread holds the lock: this cycle is silent rather than
    // late, and the MIDI queued meanwhile waits for the next one.
    const juce::ScopedTryLock sl(lock);
    if (!sl.isLocked())
    {
        clear(outputs, numOutputChannels, numSamples);
        return;
    }

    incomingMidi.clear();
    if (processor == nullptr || processor->isSuspended() || numSamples <= 0)
    {
        // Taken out and dropped, so that messages from a silent stretch do not all sound at once
        // when playing resumes.
        messageCollector.removeNextBlockOfMessages(incomingMidi, numSamples);
        clear(outputs, numOutputChannels, numSamples);
        return;
    }

    // The processor's callback lock is held by whoever suspends it: that cycle is silent too, and its MIDI
    // stays queued.
    const juce::ScopedTryLock processorLock(processor->getCallbackLock());
    if (!processorLock.isLocked())
    {
        clear(outputs, numOutputChannels, numSamples);
        return;
    }
    messageCollector.removeNextBlockOfMessages(incomingMidi, numSamples);

    const int processorInputs = processor->getTotalNumInputChannels();
    // With 4 processor inputs, 2 processor outputs and 2 device outputs this gives 4: channels 0
    // and 1 are the device's buffers, 2 and 3 are scratch 0 and 1.
    const int totalChannels =
        std::min(maxChannels, std::max(processorInputs, processor->getTotalNumOutputChannels()));

    // Channels beyond the device's outputs render into scratch, which holds one prepared block.
    if (totalChannels > numOutputChannels && (numSamples > scratch.getNumSamples() ||
                                              totalChannels - numOutputChannels > scratch.getNumChannels()))
    {
        clear(outputs, numOutputChannels, numSamples);
        return;
    }

    for (int channel = 0; channel < totalChannels; ++channel)
    {
        float* destination = channel < numOutputChannels
                                 ? outputs[channel]
                                 : scratch.getWritePointer(channel - numOutputChannels);
        const float* source =
            channel < processorInputs && channel < numInputChannels ? inputs[channel] : nullptr;

        // Channels without a device input are zeroed, since their memory may hold old samples.
        // memmove allows for input and output buffers that overlap.
        if (source == nullptr)
            std::fill(destination, destination + numSamples, 0.0f);
        else if (source != destination)
            std::memmove(destination, source, static_cast<size_t>(numSamples) * sizeof(float));

        channels[static_cast<size_t>(channel)] = destination;
    }

    for (int channel = totalChannels; channel < numOutputChannels; ++channel)
        std::fill(outputs[channel], outputs[channel] + numSamples, 0.0f);

    // Wraps the pointers without copying samples, so what processBlock writes is already in the
    // device's outputs.
    juce::AudioBuffer<float> buffer(channels.data(), totalChannels, numSamples);
    processor->processBlock(buffer, incomingMidi);
}

} // namespace orvane
