#pragma once

#include "platform/AudioCyclePacer.h"
#include "platform/AudioDevice.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>
#include <memory>
#include <vector>

namespace platform
{

/** A device without sound: on its own thread it calls the callback with silent inputs and outputs that go
    nowhere, at the pace of real time measured on the system's clock (platform::Clock). The program runs and
    meters on a machine without a sound card.

    A device made with Threading::manual has no thread: runDueCycles runs the cycles that are due, so a test
    can drive it with a manual clock. */
class AudioNullDevice final : public AudioDevice
{
public:
    enum class Threading
    {
        ownThread,
        manual
    };

    static constexpr double defaultSampleRate = 44100.0;
    static constexpr int defaultFrames = 512;
    /** Nobody hears this device, so its thread wakes once for this many cycles and runs them together: a
        quarter of the wake-ups of an idle program, the same frames per second. */
    static constexpr int cyclesPerWake = 4;

    AudioNullDevice(AudioDeviceCallback& callback, int numInputs, int numOutputs,
                    Threading threading = Threading::ownThread, double sampleRate = defaultSampleRate,
                    int framesPerCycle = defaultFrames);
    ~AudioNullDevice() override;

    [[nodiscard]] bool start() override;
    void stop() override;
    bool isRunning() const override { return running.load(); }
    juce::String getName() const override { return "null device"; }
    double getSampleRate() const override { return sampleRate; }
    bool isHeard() const override { return false; }

    /** Runs the cycles due by the clock's time; returns how many ran. Called by the device's thread, or by
        the owner of a manual device. */
    int runDueCycles();

    int getNumFrames() const noexcept { return numFrames; }

    /** Seconds the device's thread sleeps from nowSeconds: until the last of cyclesPerWake cycles from the
        next one is due. */
    double secondsToSleep(double nowSeconds) const;

private:
    class CycleThread;

    void runOneCycle();

    AudioDeviceCallback& callback;
    const Threading threading;
    const double sampleRate;
    const int numFrames;
    AudioCyclePacer pacer;
    juce::AudioBuffer<float> inputs;
    juce::AudioBuffer<float> outputs;
    std::atomic<bool> running{ false };
    std::unique_ptr<CycleThread> thread;

    JUCE_DECLARE_NON_COPYABLE(AudioNullDevice)
};

} // namespace platform
