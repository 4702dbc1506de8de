#include "engine/io/AudioOutput.h"

#include "engine/MidiMessageCollector.h"
#include "platform/AudioNullDevice.h"
#include "platform/AudioSoundCardDevice.h"
#include "platform/Clock.h"
#include "platform/JackInterAppClient.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace orvane
{

namespace
{
std::atomic<AudioOutput*> sharedInstance{ nullptr };

/** Input buffers are taken this large when input is switched on, so a usual cycle never allocates. */
constexpr int initialInputFrames = 4 * systemBlockSize;

constexpr int numEngineChannels = 2;

juce::String twoDigits(int value)
{
    if (value == 0)
        return "00";
    return value < 10 ? "0" + juce::String(value) : juce::String(value);
}

juce::String threeDigits(int value)
{
    if (value == 0)
        return "000";
    if (value < 10)
        return "00" + juce::String(value);
    return value < 100 ? "0" + juce::String(value) : juce::String(value);
}
} // namespace

AudioOutput::AudioOutput(const ComponentDescription& description, const juce::String& unitName,
                         juce::AudioIODeviceCallback* callbackObject)
    : callback(callbackObject), name(unitName), componentDescription(description)
{
    becomeSharedInstance();
}

AudioOutput::AudioOutput(juce::AudioIODeviceCallback* callbackObject) : callback(callbackObject)
{
    becomeSharedInstance();
}

AudioOutput::~AudioOutput()
{
    // Closing the unit waits for its threads, so no cycle or notice reaches this object afterwards.
    unitForNotices = nullptr;
    outputUnit.reset();
    alive.reset();
    auto* self = this;
    sharedInstance.compare_exchange_strong(self, nullptr);
}

void AudioOutput::becomeSharedInstance()
{
    recordCount = 0;
    alive = std::make_shared<AudioOutput*>(this);
    postToMainThread = [](std::function<void()> work) { juce::MessageManager::callAsync(std::move(work)); };
    sharedInstance = this;
}

AudioOutput* AudioOutput::sharedAudioOutput()
{
    auto* instance = sharedInstance.load();
    if (instance == nullptr)
        std::cerr << "Error: AudioOutput not constructed yet" << std::endl;
    return instance;
}

bool AudioOutput::interAppReady()
{
    return platform::JackLibrary::get() != nullptr;
}

std::unique_ptr<platform::AudioDevice>
AudioOutput::makeDefaultDevice(const DeviceRequest& request, platform::AudioDeviceCallback& deviceCallback)
{
    if (request.publish)
        if (auto client = platform::JackInterAppClient::open(request.name, deviceCallback, request.withInput))
            return client;

    if (auto card = platform::AudioSoundCardDevice::open(deviceCallback, request.withInput))
        return card;

    return std::make_unique<platform::AudioNullDevice>(deviceCallback, request.withInput ? 1 : 0,
                                                       numEngineChannels);
}

//==============================================================================
void AudioOutput::createOutput(bool publish)
{
    createOutput(publish, false);
    // Route changes, interruptions and media-service resets have no notices on this platform; the
    // application calls interruptionBegan and interruptionEnded where it learns of them.
}

void AudioOutput::createOutput(bool publish, bool withInput)
{
    unitForNotices = nullptr;
    outputUnit.reset();

    inputEnabled = withInput;
    isInit = true;
    isPublish = publish;

    inputFrames = 0;
    if (withInput)
    {
        inputBuffers.setSize(numEngineChannels, initialInputFrames);
        inputBuffers.clear();
    }

    DeviceRequest request;
    request.publish = publish && interAppReady();
    request.withInput = withInput;
    request.name = name;
    outputUnit = deviceFactory(request, *this);
    unitForNotices = outputUnit.get();
    // The unit is opened stopped: no cycle runs while the converter is set up for its rate.
    const double deviceRate = outputUnit != nullptr ? outputUnit->getSampleRate() : engineSampleRate;
    if (!rateConverter.prepare(deviceRate))
        std::cerr << "cannot convert the engine's rate to the device's " << deviceRate << " Hz" << std::endl;
    convertedDeviceFrames = 0;
    convertedEngineFrames = 0;
    timelineSet = false;
    // Input is converted only where the output is: without conversion the engine runs at the device's pace.
    inputConverted = !rateConverter.isConverting() || inputConverter.prepare(deviceRate);
    if (withInput && !inputConverted)
        std::cerr << "cannot convert the input's " << deviceRate << " Hz to the engine's rate" << std::endl;

    lastCycleTime = 0.0;

    if (inForeground)
        start();

    updateTransportInfo();
    if (interAppReady())
        connected = outputUnit != nullptr && outputUnit->isInterAppConnected();

    setAudioSessionActive();
}

void AudioOutput::incrementRecordCount()
{
    if (recordCount++ == 0)
        createInput();
}

void AudioOutput::decrementRecordCount()
{
    if (--recordCount == 0)
        removeInput();
}

void AudioOutput::start()
{
    if (outputUnit == nullptr || !outputUnit->start())
        std::cerr << "start error" << std::endl;
}

void AudioOutput::stop()
{
    if (outputUnit != nullptr)
        outputUnit->stop();
}

juce::String AudioOutput::getDeviceName() const
{
    return outputUnit != nullptr ? outputUnit->getName() : juce::String();
}

juce::String AudioOutput::midiInputPortName() const
{
    return outputUnit != nullptr ? outputUnit->midiInputPortName() : juce::String();
}

bool AudioOutput::isHeard() const
{
    return outputUnit != nullptr && outputUnit->isHeard();
}

juce::String AudioOutput::describeDevice() const
{
    if (!isHeard())
        return noDeviceText;
    const auto hertz = [](double rate) { return juce::String(juce::roundToInt(rate)) + " Hz"; };
    auto text = "Audio device: " + getDeviceName() + ", " + hertz(getDeviceSampleRate());
    if (rateConverter.isConverting())
        text << " (resampled from the engine's " << hertz(engineSampleRate) << ", adds "
             << juce::String(addedLatencySeconds() * 1000.0, 1) << " ms)";
    if (hasInput() && !isInputHeard())
        text << "; " << inputNotHeardText;
    return text;
}

//==============================================================================
void AudioOutput::toggleInterAppPlay()
{
    if (outputUnit != nullptr)
        outputUnit->sendRemoteControlEvent(platform::RemoteControlEvent::togglePlayPause);
}

void AudioOutput::toggleInterAppRecord()
{
    if (outputUnit != nullptr)
        outputUnit->sendRemoteControlEvent(platform::RemoteControlEvent::toggleRecord);
}

void AudioOutput::interAppRewind()
{
    if (outputUnit != nullptr)
        outputUnit->sendRemoteControlEvent(platform::RemoteControlEvent::rewind);
}

void AudioOutput::updateTransportInfo()
{
    if (!connected.load())
    {
        hostPlaying = false;
        hostRecording = false;
        return;
    }

    platform::HostTransportState state;
    auto* unit = unitForNotices.load();
    if (unit != nullptr && unit->queryHostTransport(state))
    {
        hostPlaying = state.playing;
        hostRecording = state.recording;
        currentSampleInTimeLine = state.currentSampleInTimeLine;
    }
}

double AudioOutput::getCurrentSample()
{
    updateTransportInfo();
    return currentSampleInTimeLine.load();
}

juce::String AudioOutput::currentTimeString()
{
    // The host counts its position in the device's frames.
    return formatTime(getCurrentSample(), getDeviceSampleRate(), true);
}

juce::String AudioOutput::formatTime(double samples, double rate, bool withMilliseconds)
{
    int hours = 0;
    int minutes = 0;
    int seconds = 0;
    int milliseconds = 0;

    if (samples != 0.0 && rate != 0.0)
    {
        // Rounded as a whole, so 0.9996 s reads 00:01.000 rather than a four-digit millisecond count.
        const auto total = static_cast<long long>(std::llround(std::abs(samples / rate) * 1000.0));
        milliseconds = static_cast<int>(total % 1000);
        const auto wholeSeconds = total / 1000;
        hours = static_cast<int>(wholeSeconds / 3600);
        minutes = static_cast<int>((wholeSeconds % 3600) / 60);
        seconds = static_cast<int>(wholeSeconds % 60);
    }

    juce::String text;
    if (hours != 0)
        text << juce::String::formatted("%2d", hours) << ":";
    text << twoDigits(minutes) << ":" << twoDigits(seconds);
    if (withMilliseconds)
        text << "." << threeDigits(milliseconds);
    return text;
}

//==============================================================================
void AudioOutput::appHasGoneForeground()
{
    inForeground = true;
    setAudioSessionActive();
    start();
}

void AudioOutput::interruptionBegan()
{
    stop();
}

void AudioOutput::interruptionEnded(bool shouldResume)
{
    if (!shouldResume)
        return;

    start();
    if (hasInput())
        createOutput(isPublish, true);
}

//==============================================================================
void AudioOutput::audioDeviceCycle(const float* const* inputs, int numInputs, float* const* outputs,
                                   int numOutputs, int numFrames)
{
    if (numOutputs <= 0 || numFrames < 0)
    {
        takeCycleOrigin();
        return;
    }

    if (inputEnabled.load())
        inputCallback(numInputs > 0 ? inputs[0] : nullptr, numFrames);

    // A mono device gets the left channel; the right one is rendered into the same buffer and overwrites it.
    float* const engineOutputs[] = { outputs[0], outputs[numOutputs > 1 ? 1 : 0] };
    renderCallback(engineOutputs, numFrames);

    for (int channel = numEngineChannels; channel < numOutputs; ++channel)
        std::fill(outputs[channel], outputs[channel] + numFrames, 0.0f);
}

void AudioOutput::inputCallback(const float* deviceInput, int numFrames)
{
    // At another rate the input waits, converted, for the engine's chunks.
    if (rateConverter.isConverting())
    {
        inputConverter.push(deviceInput, numFrames);
        return;
    }
    if (numFrames > inputBuffers.getNumSamples() || inputBuffers.getNumChannels() < numEngineChannels)
        inputBuffers.setSize(numEngineChannels, numFrames, false, false, true);

    if (deviceInput != nullptr)
        inputBuffers.copyFrom(0, 0, deviceInput, numFrames);
    else
        inputBuffers.clear(0, 0, numFrames);
    inputFrames = numFrames;
}

void AudioOutput::renderCallback(float* const* outputs, int numFrames)
{
    juce::ScopedNoDenormals noDenormals;

    if (numFrames != 0)
        lastFrames = numFrames;

    const double cycleStart = takeCycleOrigin();
    lastCycleTime = cycleStart;

    if (callback.load() == nullptr)
    {
        for (int channel = 0; channel < numEngineChannels; ++channel)
            std::fill(outputs[channel], outputs[channel] + numFrames, 0.0f);
        return;
    }

    if (numFrames <= 0)
        return;

    if (rateConverter.isConverting())
    {
        rateConverter.process(outputs, numFrames, *this);
        convertedDeviceFrames += numFrames;
    }
    else
        renderAtEngineRate(outputs, numFrames, cycleStart);

    const float used = static_cast<float>((platform::absoluteTime() - cycleStart) /
                                          (numFrames / rateConverter.getDeviceRate()));
    cpuFraction = used;

    if (cycleCount.load() % cpuMinMaxInterval == 0)
    {
        const float lowest = cpuMinimum.load();
        if (lowest == 0.0f || used < lowest)
            cpuMinimum = used;
        if (used > cpuMaximum.load())
            cpuMaximum = used;
        cycleCount = 0;
    }
    cycleCount = cycleCount.load() + 1;
}

void AudioOutput::renderAtEngineRate(float* const* outputs, int numFrames, double origin)
{
    const float* inputs[numEngineChannels] = {};
    // The input buffers only count while input is on and this cycle's input has been rendered into them.
    if (inputEnabled.load() && inputFrames >= numFrames && inputBuffers.getNumSamples() >= numFrames)
    {
        // The device input is mono: both of the engine's inputs carry it.
        inputBuffers.copyFrom(1, 0, inputBuffers, 0, 0, numFrames);
        inputs[0] = inputBuffers.getReadPointer(0);
        inputs[1] = inputBuffers.getReadPointer(1);
    }
    else
    {
        for (int channel = 0; channel < numEngineChannels; ++channel)
        {
            std::fill(outputs[channel], outputs[channel] + numFrames, 0.0f);
            inputs[channel] = outputs[channel];
        }
    }

    callEngine(inputs, outputs, numFrames, origin);
}

void AudioOutput::renderEngineFrames(float* const* outputs, int numFrames)
{
    const float* inputs[numEngineChannels] = {};
    for (int channel = 0; channel < numEngineChannels; ++channel)
    {
        std::fill(outputs[channel], outputs[channel] + numFrames, 0.0f);
        inputs[channel] = outputs[channel];
    }
    if (inputEnabled.load() && inputConverter.isConverting() && inputBuffers.getNumSamples() >= numFrames &&
        inputBuffers.getNumChannels() >= numEngineChannels)
    {
        // The device input is mono: both of the engine's inputs carry it.
        inputConverter.pull(inputBuffers.getWritePointer(0), numFrames);
        inputBuffers.copyFrom(1, 0, inputBuffers, 0, 0, numFrames);
        inputs[0] = inputBuffers.getReadPointer(0);
        inputs[1] = inputBuffers.getReadPointer(1);
    }
    // The converter renders ahead of the device: its blocks take their place on its own timeline.
    const double origin = timelineTime(static_cast<double>(convertedEngineFrames));
    convertedEngineFrames += numFrames;
    callEngine(inputs, outputs, numFrames, origin);
}

double AudioOutput::cycleOriginSoFar() noexcept
{
    if (!cycleOriginTaken)
    {
        cycleOrigin = platform::absoluteTime();
        cycleOriginTaken = true;
        if (rateConverter.isConverting())
            alignTimeline(cycleOrigin);
    }
    return cycleOrigin;
}

double AudioOutput::engineFramesAtDevice(double deviceFrames) const noexcept
{
    return deviceFrames * engineSampleRate / rateConverter.getDeviceRate();
}

double AudioOutput::timelineTime(double engineFrames) const noexcept
{
    return (timelineFrame + engineFrames) * secondsPerFrame;
}

void AudioOutput::alignTimeline(double cycleStart) noexcept
{
    // The device's frames pass at its own clock, which lost cycles or a drifting card pull away from the
    // system clock that the interface stamps its messages with; near it, those land as they did.
    const double cycleEngineFrames = engineFramesAtDevice(static_cast<double>(convertedDeviceFrames));
    const double behind = cycleStart - timelineTime(cycleEngineFrames);
    if (timelineSet && behind <= timelineLagSeconds && behind >= -timelineLeadSeconds)
        return;
    timelineFrame = std::round(cycleStart * engineSampleRate - cycleEngineFrames);
    timelineSet = true;
}

double AudioOutput::takeCycleOrigin() noexcept
{
    const double origin = cycleOriginSoFar();
    cycleOriginTaken = false;
    return origin;
}

void AudioOutput::callEngine(const float* const* inputs, float* const* outputs, int numFrames, double origin)
{
    auto* const engine = callback.load();
    const juce::AudioIODeviceCallbackContext context{};

    // The engine is prepared for at most one system block: a longer device cycle goes through in pieces.
    for (int done = 0; done < numFrames; done += systemBlockSize)
    {
        const int frames = std::min(systemBlockSize, numFrames - done);
        const float* const chunkInputs[] = { inputs[0] + done, inputs[1] + done };
        float* const chunkOutputs[] = { outputs[0] + done, outputs[1] + done };
        // Messages stamped on the cycle's clock land at their frames, however long the engine took so far.
        const MidiMessageCollector::BlockStart blockStart(origin + done * secondsPerFrame);
        engine->audioDeviceIOCallbackWithContext(chunkInputs, numEngineChannels, chunkOutputs,
                                                 numEngineChannels, frames, context);
    }
}

//==============================================================================
void AudioOutput::interAppConnectionChanged(bool isConnected)
{
    connected = isConnected;
    if (isConnected)
        updateTransportInfo();

    setAudioSessionActive();
    if (auto* unit = unitForNotices.load())
        unit->start();

    runOnMainThread(isConnected ? &AudioOutputDelegate::interAppConnected
                                : &AudioOutputDelegate::interAppDisconnected);
}

void AudioOutput::hostTransportStateChanged()
{
    updateTransportInfo();
    runOnMainThread(&AudioOutputDelegate::interAppTransportChanged);
}

bool AudioOutput::interAppMidiInCycle(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                      int sampleOffset) noexcept
{
    if (!cycleMidi.isPublished() || callback.load() == nullptr)
        return false;
    const double origin = cycleOriginSoFar();
    const std::uint8_t bytes[] = { status, data1, data2 };
    if (rateConverter.isConverting())
    {
        // The converter plays the engine's frames its added latency after the device frames they stand for:
        // the message goes to the engine frame heard that long after its own, so every frame of the cycle
        // waits the same.
        const double cycleEngineFrames = engineFramesAtDevice(static_cast<double>(convertedDeviceFrames));
        const double due =
            std::round(engineFramesAtDevice(static_cast<double>(convertedDeviceFrames) + sampleOffset)) +
            std::ceil(rateConverter.addedLatencySeconds() * engineSampleRate);
        const MidiMessageCollector::BlockStart cycleStart(timelineTime(cycleEngineFrames));
        return cycleMidi.play(bytes, timelineTime(due));
    }

    const int engineOffset = rateConverter.deviceToEngineFrames(sampleOffset);
    // The clock has moved on since the cycle began: its frames are still the cycle's.
    const MidiMessageCollector::BlockStart cycleStart(origin);
    return cycleMidi.play(bytes, origin + engineOffset * secondsPerFrame);
}

void AudioOutput::interAppMidiReceived(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                                       int sampleOffset, bool playedInCycle)
{
    // Cycles have stopped (the host let the unit stall): MIDI from the host wakes it.
    auto* unit = unitForNotices.load();
    if (unit != nullptr && platform::absoluteTime() - lastCycleTime.load() > stalledUnitSeconds)
        unit->start();

    // The offset counts the device's frames; the engine counts its own.
    const int engineOffset = rateConverter.deviceToEngineFrames(sampleOffset);
    MidiMessage message(juce::MidiMessage(status, data1, data2, static_cast<double>(engineOffset)));
    message.setPlayedInCycle(playedInCycle);
    if (auto* receiver = delegate.load())
        receiver->interAppMidiReceived(message);
}

void AudioOutput::runOnMainThread(void (AudioOutputDelegate::*notice)())
{
    if (delegate.load() == nullptr || !postToMainThread)
        return;

    std::weak_ptr<AudioOutput*> token = alive;
    postToMainThread(
        [token, notice]
        {
            if (auto self = token.lock())
                if (auto* receiver = (*self)->delegate.load())
                    (receiver->*notice)();
        });
}

} // namespace orvane
