/*
 * Connects the audio callback to a sound card managed by JUCE. open creates the object and opens
 * the default device without attaching anything; start registers the object with the manager,
 * after which each block the card delivers is forwarded to the callback, and stop unregisters it.
 * Name and sample rate are read from the manager's current device on each call.
 */
#include "platform/AudioSoundCardDevice.h"

namespace platform
{

std::unique_ptr<AudioSoundCardDevice> AudioSoundCardDevice::open(AudioDeviceCallback& callback,
                                                                 bool withInput)
{
    // Plain new, because std::make_unique cannot reach the private constructor.
    std::unique_ptr<AudioSoundCardDevice> device(new AudioSoundCardDevice(callback));

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    // Rate and block size are requests; the card may settle on others, so getSampleRate asks the
    // device itself.
    setup.sampleRate = preferredSampleRate;
    setup.bufferSize = preferredFrames;
    const auto error = device->manager.initialise(withInput ? 1 : 0, 2, nullptr, false, {}, &setup);
    // An empty error text alone does not prove that a device was opened, so both are tested. On
    // failure the unique_ptr destroys the half-made object.
    if (error.isNotEmpty() || device->manager.getCurrentAudioDevice() == nullptr)
        return nullptr;

    return device;
}

AudioSoundCardDevice::AudioSoundCardDevice(AudioDeviceCallback& callbackToUse) : callback(callbackToUse)
{
}

AudioSoundCardDevice::~AudioSoundCardDevice()
{
    // The callback is detached before the device closes and the members go, so no block arrives at
    // an object being destroyed.
    stop();
    manager.closeAudioDevice();
}

bool AudioSoundCardDevice::start()
{
    // The flag keeps a repeated start from registering twice; such a call just reports again
    // whether the device is playing.
    if (!running)
    {
        manager.addAudioCallback(this);
        running = true;
    }
    return manager.getCurrentAudioDevice() != nullptr && manager.getCurrentAudioDevice()->isPlaying();
}

void AudioSoundCardDevice::stop()
{
    if (running)
    {
        manager.removeAudioCallback(this);
        running = false;
    }
}

juce::String AudioSoundCardDevice::getName() const
{
    if (auto* device = manager.getCurrentAudioDevice())
        return device->getTypeName() + ": " + device->getName();
    return {};
}

double AudioSoundCardDevice::getSampleRate() const
{
    if (auto* device = manager.getCurrentAudioDevice())
        return device->getCurrentSampleRate();
    return preferredSampleRate;
}

void AudioSoundCardDevice::audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs,
                                                            float* const* outputs, int numOutputs,
                                                            int numFrames,
                                                            const juce::AudioIODeviceCallbackContext&)
{
    callback.audioDeviceCycle(inputs, numInputs, outputs, numOutputs, numFrames);
}

} // namespace platform
