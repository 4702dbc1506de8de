#pragma once

#include "engine/io/AudioOutput.h"
#include "platform/Clock.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <functional>
#include <memory>
#include <vector>

namespace orvane::test
{

/** Stands in for the engine's player: records what each call saw and writes a running frame count into the
    outputs, so a test can see where every frame came from. */
class RecordingEngine final : public juce::AudioIODeviceCallback
{
public:
    struct Call
    {
        int numInputs = 0;
        int numOutputs = 0;
        int numFrames = 0;
        std::vector<std::vector<float>> inputs;
        bool inputsAreOutputs = false;
    };

    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numFrames,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        Call call;
        call.numInputs = numInputs;
        call.numOutputs = numOutputs;
        call.numFrames = numFrames;
        call.inputsAreOutputs = numInputs > 0 && numOutputs > 0 && inputs[0] == outputs[0];
        for (int channel = 0; channel < numInputs; ++channel)
            call.inputs.emplace_back(inputs[channel], inputs[channel] + numFrames);
        calls.push_back(std::move(call));

        for (int channel = 0; channel < numOutputs; ++channel)
            for (int n = 0; n < numFrames; ++n)
                outputs[channel][n] = static_cast<float>(framesSeen + n + 1);
        framesSeen += numFrames;

        if (clock != nullptr)
            clock->advance(secondsPerCall);
    }

    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::vector<Call> calls;
    long framesSeen = 0;

    /** When set, each call takes this long on the clock. */
    platform::ManualClock* clock = nullptr;
    double secondsPerCall = 0.0;
};

/** A device that does nothing by itself: the test calls the output's cycle entry directly. */
class FakeDevice final : public platform::AudioDevice
{
public:
    bool start() override
    {
        ++starts;
        running = startSucceeds;
        return startSucceeds;
    }
    void stop() override
    {
        ++stops;
        running = false;
    }
    bool isRunning() const override { return running; }
    juce::String getName() const override { return "fake"; }
    double getSampleRate() const override { return sampleRate; }

    bool isInterAppConnected() const override { return connected; }
    bool queryHostTransport(platform::HostTransportState& state) const override
    {
        state = transport;
        return true;
    }
    void sendRemoteControlEvent(platform::RemoteControlEvent event) override { events.push_back(event); }

    bool startSucceeds = true;
    double sampleRate = 44100.0;
    bool running = false;
    int starts = 0;
    int stops = 0;
    bool connected = false;
    platform::HostTransportState transport;
    std::vector<platform::RemoteControlEvent> events;
};

/** Makes FakeDevices for an output and remembers each request and the device it made. */
struct FakeDeviceFactory
{
    std::vector<AudioOutput::DeviceRequest> requests;
    FakeDevice* latest = nullptr;
    /** The rate every device made runs at. */
    double sampleRate = 44100.0;

    AudioOutput::DeviceFactory make()
    {
        return [this](const AudioOutput::DeviceRequest& request, platform::AudioDeviceCallback&)
        {
            requests.push_back(request);
            auto device = std::make_unique<FakeDevice>();
            device->sampleRate = sampleRate;
            latest = device.get();
            return std::unique_ptr<platform::AudioDevice>(std::move(device));
        };
    }
};

/** Main-thread work, kept until the test runs it. */
struct QueuedMainThread
{
    std::vector<std::function<void()>> work;

    AudioOutput::MainThreadPoster poster()
    {
        return [this](std::function<void()> job) { work.push_back(std::move(job)); };
    }

    int runAll()
    {
        auto jobs = std::move(work);
        work.clear();
        for (auto& job : jobs)
            job();
        return static_cast<int>(jobs.size());
    }
};

} // namespace orvane::test
