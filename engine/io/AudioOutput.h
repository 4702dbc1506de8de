#pragma once

#include "engine/EngineConstants.h"
#include "engine/io/AudioOutputDelegate.h"
#include "engine/io/CycleMidiRoute.h"
#include "engine/io/DeviceInputConverter.h"
#include "engine/io/DeviceRateConverter.h"
#include "platform/AudioDevice.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace orvane
{

/** Connects the engine to the device: owns the output unit, calls the engine's callback object once per
    device cycle with the device's inputs and outputs, measures how much of each cycle the engine used, and
    publishes the program for inter-app audio (follows the host's transport, receives its MIDI).

    The unit is the published inter-app client when publishing and a JACK server runs, else the sound card,
    else a null device that keeps the engine running in real time without sound.

    The engine always renders at 44,100 Hz. A unit at another rate gets its frames through a resampler
    (DeviceRateConverter), which adds a little latency; the device's input reaches the engine through the
    converse (DeviceInputConverter), which adds a little more.

    Threads. The main thread creates, re-creates, starts and stops the unit and sets the callback and the
    delegate. The device's audio thread runs the cycles; the fields it writes (last cycle size and time, CPU
    figures) are atomics the interface reads without a lock. The device's MIDI thread delivers inter-app MIDI
    and the connection and transport notices; the delegate hears of those on the main thread, except MIDI,
    which it gets on the MIDI thread. Inter-app MIDI is also offered on the audio thread, before the cycle it
    arrived in, to the cycle MIDI route, which plays it into that cycle at its frame; the delegate's copy then
    says so. */
class AudioOutput final : public platform::AudioDeviceCallback, private DeviceRateConverter::Source
{
public:
    /** Type, subtype, manufacturer, flags and flags mask of the published unit. */
    struct ComponentDescription
    {
        std::uint32_t type = 0;
        std::uint32_t subtype = 0;
        std::uint32_t manufacturer = 0;
        std::uint32_t flags = 0;
        std::uint32_t flagsMask = 0;
    };

    static constexpr std::uint32_t fourCharCode(const char (&code)[5])
    {
        return (static_cast<std::uint32_t>(static_cast<unsigned char>(code[0])) << 24) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(code[1])) << 16) |
               (static_cast<std::uint32_t>(static_cast<unsigned char>(code[2])) << 8) |
               static_cast<std::uint32_t>(static_cast<unsigned char>(code[3]));
    }

    static constexpr double sampleRate = 44100.0;
    static constexpr double secondsPerFrame = 1.0 / sampleRate;
    /** Cycles between updates of the CPU minimum and maximum. */
    static constexpr int cpuMinMaxInterval = 100;
    /** Inter-app MIDI this long after the last cycle restarts a stalled unit. */
    static constexpr double stalledUnitSeconds = 0.5;
    /** How far the converter's timeline may fall behind the clock at a cycle's start (lost cycles), or run
        ahead of it, before it is set anew from the clock. */
    static constexpr double timelineLagSeconds = 0.003;
    static constexpr double timelineLeadSeconds = 0.25;

    /** What a device factory is asked for. */
    struct DeviceRequest
    {
        bool publish = false;
        bool withInput = false;
        juce::String name;
    };

    using DeviceFactory = std::function<std::unique_ptr<platform::AudioDevice>(
        const DeviceRequest&, platform::AudioDeviceCallback&)>;
    using MainThreadPoster = std::function<void(std::function<void()>)>;

    /** The published unit's description, its name and the engine's callback object (may be null). Becomes
        the shared instance. */
    AudioOutput(const ComponentDescription& description, const juce::String& name,
                juce::AudioIODeviceCallback* callbackObject);

    /** Nothing to publish. Becomes the shared instance. */
    explicit AudioOutput(juce::AudioIODeviceCallback* callbackObject);

    ~AudioOutput() override;

    /** The last constructed instance still alive; nullptr (with a line on the error stream) before any. */
    static AudioOutput* sharedAudioOutput();

    //==============================================================================
    // Set-up (main thread)
    /** Used from the next cycle on; not owned, may be null (silence). */
    void setCallback(juce::AudioIODeviceCallback* callbackObject) { callback = callbackObject; }
    void setDelegate(AudioOutputDelegate* newDelegate) { delegate = newDelegate; }

    /** Replaces how the unit is made (tests give a device they drive themselves). */
    void setDeviceFactory(DeviceFactory factory) { deviceFactory = std::move(factory); }

    /** Replaces how notices reach the main thread (default: the JUCE message queue). */
    void setMainThreadPoster(MainThreadPoster poster) { postToMainThread = std::move(poster); }

    /** The unit the system makes unless told otherwise: the inter-app client, the sound card or the null
        device, the first that opens. */
    static std::unique_ptr<platform::AudioDevice> makeDefaultDevice(const DeviceRequest& request,
                                                                    platform::AudioDeviceCallback& callback);

    void createOutput(bool publish);
    /** (Re)creates the unit with or without input, publishes it when asked, and starts it when the
        application is in the foreground. */
    void createOutput(bool publish, bool withInput);
    void createInput() { createOutput(isPublish, true); }
    void removeInput() { createOutput(isPublish, false); }
    void incrementRecordCount();
    void decrementRecordCount();
    bool hasInput() const noexcept { return inputEnabled.load(); }
    /** Whether the engine hears the device's input: false while input is off, or when it comes at a rate
        that cannot be converted to the engine's. */
    bool isInputHeard() const noexcept { return inputEnabled.load() && inputConverted; }

    void start();
    void stop();

    /** The name of the unit in use, for a status line; empty before createOutput. */
    juce::String getDeviceName() const;
    /** The device's MIDI input that other programs wire into ("client:port"), or empty. Main thread. */
    juce::String midiInputPortName() const;
    /** The rate the unit runs at (the engine's before createOutput). */
    double getDeviceSampleRate() const noexcept { return rateConverter.getDeviceRate(); }
    /** The latency the conversion to the unit's rate adds, in seconds; 0 when the unit runs at the engine's
        rate. */
    double addedLatencySeconds() const noexcept { return rateConverter.addedLatencySeconds(); }
    /** Whether what the engine plays is heard: false with the null device, or before createOutput. */
    bool isHeard() const;
    /** One line saying what plays the sound, at which rate, or that nothing does. */
    juce::String describeDevice() const;

    static constexpr const char* noDeviceText = "No audio device: the instrument is silent";
    static constexpr const char* inputNotHeardText = "input at this rate cannot be converted: other programs "
                                                     "playing into it are not heard";

    //==============================================================================
    // Platform services without a counterpart here: the audio session and the routing service.
    static void setAudioSessionActive() {}
    static void setAudioSessionInactive() {}
    static bool interAppReady();
    static bool isIOS7Device() { return false; }
    bool areHeadphonesPluggedIn() const { return false; }
    void activateAudiobus(const juce::String& /*apiKey*/, const ComponentDescription& /*description*/) {}
    juce::Image hostIcon() const { return {}; }
    void gotoHost() {}

    //==============================================================================
    // Inter-app host transport
    void toggleInterAppPlay();
    void toggleInterAppRecord();
    void interAppRewind();
    void updateTransportInfo();
    double getCurrentSample();
    juce::String currentTimeString();

    /** "m:ss"-style position text: minutes and seconds two digits each, hours (padded to two places by a
        space) only when there are some, then milliseconds to three digits when asked. */
    static juce::String formatTime(double samples, double rate, bool withMilliseconds);

    //==============================================================================
    // Application state
    void appHasGoneInBackground() { inForeground = false; }
    void appHasGoneForeground();
    void interruptionBegan();
    void interruptionEnded(bool shouldResume);

    //==============================================================================
    // Figures (any thread)
    bool isPlaying() const noexcept { return hostPlaying.load(); }
    bool isRecording() const noexcept { return hostRecording.load(); }
    bool interAppConnected() const noexcept { return connected.load(); }
    float cpuPercent() const noexcept { return cpuFraction.load(); }
    float cpuMin() const noexcept { return cpuMinimum.load(); }
    float cpuMax() const noexcept { return cpuMaximum.load(); }
    int count() const noexcept { return cycleCount.load(); }
    int lastCallbackSize() const noexcept { return lastFrames.load(); }
    double lastCallbackTime() const noexcept { return lastCycleTime.load(); }
    bool isInitialised() const noexcept { return isInit; }
    bool isPublished() const noexcept { return isPublish; }
    juce::String getName() const { return name; }
    const ComponentDescription& getComponentDescription() const noexcept { return componentDescription; }

    //==============================================================================
    // platform::AudioDeviceCallback: what the unit calls.
    void audioDeviceCycle(const float* const* inputs, int numInputs, float* const* outputs, int numOutputs,
                          int numFrames) override;
    void interAppConnectionChanged(bool isConnected) override;
    void hostTransportStateChanged() override;
    bool interAppMidiInCycle(std::uint8_t status, std::uint8_t data1, std::uint8_t data2,
                             int sampleOffset) noexcept override;
    void interAppMidiReceived(std::uint8_t status, std::uint8_t data1, std::uint8_t data2, int sampleOffset,
                              bool playedInCycle) override;

    /** Where inter-app MIDI is played in the cycle it arrives in; the main thread publishes the routing. */
    CycleMidiRoute& cycleMidiRoute() noexcept { return cycleMidi; }

    /** Copies the device's (mono) input into the input buffers; audio thread. */
    void inputCallback(const float* deviceInput, int numFrames);
    /** One cycle of the engine into the first two outputs; audio thread. */
    void renderCallback(float* const* outputs, int numFrames);

private:
    void becomeSharedInstance();
    void runOnMainThread(void (AudioOutputDelegate::*notice)());
    void callEngine(const float* const* inputs, float* const* outputs, int numFrames, double origin);
    /** The engine into outputs at its own rate, hearing the device's input when it has this cycle's. */
    void renderAtEngineRate(float* const* outputs, int numFrames, double origin);
    /** DeviceRateConverter::Source: engine frames for the converter, hearing the converted input when it is
        on, else silent inputs. */
    void renderEngineFrames(float* const* outputs, int numFrames) override;

    // Audio thread's fields, read by the interface.
    std::atomic<int> lastFrames{ 0 };
    std::atomic<double> lastCycleTime{ 0.0 };
    std::atomic<juce::AudioIODeviceCallback*> callback{ nullptr };
    std::atomic<float> cpuFraction{ 0.0f };
    std::atomic<int> cycleCount{ 0 };
    std::atomic<float> cpuMinimum{ 0.0f };
    std::atomic<float> cpuMaximum{ 0.0f };

    CycleMidiRoute cycleMidi;
    /** The clock time the cycle under way started at, taken by its first inter-app message or its render;
        audio thread. */
    double cycleOrigin = 0.0;
    bool cycleOriginTaken = false;
    /** The cycle's origin, taken now when nothing took it yet; audio thread. */
    double cycleOriginSoFar() noexcept;
    /** The same, and the next cycle takes its own. */
    double takeCycleOrigin() noexcept;

    /** While converting, the engine's frames have a timeline of their own: engine frame E begins at clock
        frame timelineFrame + E (at the engine's rate), both counted from the converter's start. A message of
        the device's cycle goes to the engine frame the converter plays its added latency after the message's
        own frame, whatever block the engine renders when; audio thread. */
    std::int64_t convertedDeviceFrames = 0;
    std::int64_t convertedEngineFrames = 0;
    double timelineFrame = 0.0;
    bool timelineSet = false;
    /** The engine's position (its frames, fractional) of a device frame counted from the converter's start.
     */
    double engineFramesAtDevice(double deviceFrames) const noexcept;
    double timelineTime(double engineFrames) const noexcept;
    /** Keeps the timeline within reach of the clock at the start of a cycle. */
    void alignTimeline(double cycleStart) noexcept;

    /** Two one-channel buffers: the device's mono input and its copy. */
    juce::AudioBuffer<float> inputBuffers;
    int inputFrames = 0;

    DeviceRateConverter rateConverter;
    DeviceInputConverter inputConverter;
    /** The input reaches the engine at its rate; main thread writes it while no cycle runs. */
    bool inputConverted = true;

    std::unique_ptr<platform::AudioDevice> outputUnit;
    /** The same unit, for the device's notice thread: cleared before the unit is closed (closing waits for
        that thread), so a notice never sees a half-destroyed unit through the owning pointer. */
    std::atomic<platform::AudioDevice*> unitForNotices{ nullptr };
    bool inForeground = true;
    std::atomic<double> currentSampleInTimeLine{ 0.0 };
    std::atomic<bool> hostPlaying{ false };
    std::atomic<bool> hostRecording{ false };
    int recordCount = 0;
    juce::String name;
    ComponentDescription componentDescription;
    bool isInit = false;
    std::atomic<bool> inputEnabled{ false };
    bool isPublish = false;
    std::atomic<bool> connected{ false };
    std::atomic<AudioOutputDelegate*> delegate{ nullptr };

    DeviceFactory deviceFactory = makeDefaultDevice;
    MainThreadPoster postToMainThread;
    /** Posted notices hold a weak copy, so none runs after this object is gone. */
    std::shared_ptr<AudioOutput*> alive;

    JUCE_DECLARE_NON_COPYABLE(AudioOutput)
};

} // namespace orvane
