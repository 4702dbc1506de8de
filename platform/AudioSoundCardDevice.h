#pragma once

#include "platform/AudioDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <memory>

namespace platform
{

/** The machine's sound card through JUCE's device manager (ALSA, or a running JACK server). */
class AudioSoundCardDevice final : public AudioDevice, private juce::AudioIODeviceCallback
{
public:
    static constexpr double preferredSampleRate = 44100.0;
    static constexpr int preferredFrames = 512;

    /** Opens the default output (and the default input when asked); nullptr when no device opens. Main
     * thread. */
    static std::unique_ptr<AudioSoundCardDevice> open(AudioDeviceCallback& callback, bool withInput);

    ~AudioSoundCardDevice() override;

    [[nodiscard]] bool start() override;
    void stop() override;
    bool isRunning() const override { return running; }
    juce::String getName() const override;
    double getSampleRate() const override;

private:
    explicit AudioSoundCardDevice(AudioDeviceCallback& callback);

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numFrames,
                                          const juce::AudioIODeviceCallbackContext& context) override;
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    AudioDeviceCallback& callback;
    juce::AudioDeviceManager manager;
    bool running = false;

    JUCE_DECLARE_NON_COPYABLE(AudioSoundCardDevice)
};

} // namespace platform
