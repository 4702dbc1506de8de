#include "engine/MasterAudioProcessor.h"

#include "engine/EngineMessage.h"
#include "platform/VectorOps.h"

namespace orvane
{

namespace
{
/** RMS of one channel on every meterStride-th sample; 0 for a channel the buffer does not have. */
float channelLevel(const juce::AudioBuffer<float>& buffer, int channel)
{
    if (channel >= buffer.getNumChannels())
        return 0.0f;

    const auto count =
        static_cast<platform::VectorOps::Length>(buffer.getNumSamples() / MasterAudioProcessor::meterStride);
    return platform::VectorOps::rms(buffer.getReadPointer(channel), MasterAudioProcessor::meterStride, count);
}
} // namespace

MasterAudioProcessor::MasterAudioProcessor() : MasterAudioProcessor(UIUpdateThrottle())
{
}

MasterAudioProcessor::MasterAudioProcessor(const UIUpdateThrottle& meterThrottle) : throttle(meterThrottle)
{
    setPlayConfigDetails(2, 2, engineSampleRate, systemBlockSize);
}

void MasterAudioProcessor::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    throttle.advance(buffer.getNumSamples() / engineSampleRate);
    if (!throttle.isDue())
        return;

    rmsLeft = channelLevel(buffer, 0);
    rmsRight = channelLevel(buffer, 1);
    throttle.post(*this, EngineMessage::stamped(EngineMessage::meterReady()));
}

} // namespace orvane
