#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

namespace platform
{

/** Position of the host that the program is connected to for inter-app audio. */
struct HostTransportState
{
    bool playing = false;
    bool recording = false;
    double currentSampleInTimeLine = 0.0;
};

/** Remote-control events a connected host understands. */
enum class RemoteControlEvent
{
    togglePlayPause = 1,
    toggleRecord = 2,
    rewind = 3
};

/** What a device drives. audioDeviceCycle and interAppMidiInCycle run on the device's real-time thread; the
    inter-app notices run on the device's notification thread (never the real-time one). */
class AudioDeviceCallback
{
public:
    virtual ~AudioDeviceCallback() = default;

    /** One cycle: numInputs device inputs (0 when input is off or the device has none) and numOutputs
        outputs of numFrames each. */
    virtual void audioDeviceCycle(const float* const* inputs, int numInputs, float* const* outputs,
                                  int numOutputs, int numFrames) = 0;

    /** A peer connected to or disconnected from the published program. */
    virtual void interAppConnectionChanged(bool /*connected*/) {}

    /** The connected host started, stopped or moved its transport. */
    virtual void hostTransportStateChanged() {}

    /** One short MIDI message from the host, on the device's real-time thread before the cycle it arrived in
        is rendered, with its frame offset within that cycle: true when the callback played it into that
        cycle. Must not lock, wait or allocate. */
    virtual bool interAppMidiInCycle(std::uint8_t /*status*/, std::uint8_t /*data1*/, std::uint8_t /*data2*/,
                                     int /*sampleOffset*/) noexcept
    {
        return false;
    }

    /** The same message later, on the notification thread, with its frame offset within the cycle it
        arrived in and whether interAppMidiInCycle played it. */
    virtual void interAppMidiReceived(std::uint8_t /*status*/, std::uint8_t /*data1*/, std::uint8_t /*data2*/,
                                      int /*sampleOffset*/, bool /*playedInCycle*/)
    {
    }
};

/** An opened audio device: the sound card, the published inter-app client, or the null device. Opened
   stopped; closed by destruction, which stops it first, so no cycle runs after the destructor returns.
   Control operations belong to one thread at a time (the main thread, or the notification thread for a
   restart). */
class AudioDevice
{
public:
    virtual ~AudioDevice() = default;

    /** Starts the cycles; false when the device cannot run. Starting a running device does nothing. */
    [[nodiscard]] virtual bool start() = 0;
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;

    /** What the device is, for a status line ("null device", an ALSA card, the JACK client's name). */
    virtual juce::String getName() const = 0;

    /** The rate the device runs its cycles at, in frames per second. */
    virtual double getSampleRate() const = 0;

    /** False for a device whose outputs go nowhere (the null device). */
    virtual bool isHeard() const { return true; }

    /** Inter-app side; a device that is not published answers with these defaults. */
    virtual bool isInterAppConnected() const { return false; }
    virtual bool queryHostTransport(HostTransportState&) const { return false; }
    virtual void sendRemoteControlEvent(RemoteControlEvent) {}
    /** The full name of the MIDI input other programs wire into ("client:port"); empty when it has none. */
    virtual juce::String midiInputPortName() const { return {}; }
};

} // namespace platform
