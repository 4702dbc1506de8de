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

    const float left = channelLevel(buffer, 0);
    const float right = channelLevel(buffer, 1);
    rmsLeft = left;
    rmsRight = right;
    if (left < silentLevel && right < silentLevel)
    {
        // Still due: the first block with sound again is told at once.
        if (silentMeasurements >= silentMeasurementsPosted)
            return;
        ++silentMeasurements;
    }
    else
    {
        silentMeasurements = 0;
    }
    throttle.post(*this, EngineMessage::stamped(EngineMessage::meterReady()));
}

} // namespace orvane
