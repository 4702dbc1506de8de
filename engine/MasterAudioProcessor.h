#pragma once

#include "engine/MachineAudioProcessor.h"
#include "engine/UIUpdateThrottle.h"

#include <atomic>

namespace orvane
{

/** The master output machine: the mix passes through it untouched on its way to the device. It measures the
    level of the left and right channels, at most about 33 times a second, and tells the registered panels
    when a new measurement is ready (a silent mix only until their meters have fallen); the master panel
    then reads rmsLeft and rmsRight.

    It has no loops to play, no queue to drain and no audio hook: its block only meters.

    Threads. processBlock runs on the audio thread; the panel reads the two levels from the main thread. */
class MasterAudioProcessor : public MachineAudioProcessor
{
public:
    /** Levels are taken on one sample in this many. */
    static constexpr int meterStride = 16;
    /** A level under this shows no meter cell: the mix is silent. */
    static constexpr float silentLevel = 1.0e-5f;
    /** Silent measurements still told to the panels after sound stops, so that their meters fall to rest
        (a second of them); after that a silent mix tells nothing until sound comes back, and an idle
        program is not woken 33 times a second. */
    static constexpr int silentMeasurementsPosted = 33;

    MasterAudioProcessor();

    /** With a throttle of known phase, for repeatable timing. */
    explicit MasterAudioProcessor(const UIUpdateThrottle& meterThrottle);

    void releaseResources() override {}

    /** Leaves the buffer as it is; the MIDI is ignored. */
    void processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using MachineAudioProcessor::processBlock;

    /** Last RMS of channel 0 and channel 1, linear. Written by the audio thread, read by the panel. */
    std::atomic<float> rmsLeft{ 0.0f };
    std::atomic<float> rmsRight{ 0.0f };

private:
    UIUpdateThrottle throttle;
    /** Silent measurements in a row; audio thread. */
    int silentMeasurements = 0;

    JUCE_DECLARE_NON_COPYABLE(MasterAudioProcessor)
};

} // namespace orvane
