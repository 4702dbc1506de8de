#pragma once

#include "platform/AudioDevice.h"
#include "platform/JackLibrary.h"

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <chrono>
#include <memory>
#include <semaphore.h>

namespace platform
{

/** The program published for inter-app audio: a JACK client with two output ports ("out_1", "out_2"), one
    input port when input is on ("in_1"), and a MIDI input ("midi_in"). The JACK server is the device: its
    process cycle drives the callback, and on start the outputs (and the input) are patched to the machine's
    first physical ports, so the program is heard before any host takes it. A peer program that connects to
    any of the ports makes the program connected (the physical ports are not peers); the JACK transport
    stands for the host's transport.

    Threads. JACK's process thread runs the cycles; before each it offers the incoming MIDI to the callback
    (interAppMidiInCycle), so what the callback plays sounds in that cycle, and queues it and transport
    changes without locking. The client's own delivery thread (the "MIDI thread") hands MIDI, transport
   changes and connection changes to the callback; it sleeps until one of JACK's threads posts its semaphore
   (a post takes no lock), so an idle client costs nothing between cycles. Control operations are for the
   thread that owns the client. */
class JackInterAppClient final : public AudioDevice
{
public:
    static constexpr int numOutputs = 2;
    static constexpr int maxQueuedMidiEvents = 1024;

    /** Connects to the running JACK server (never starts one; JACK_DEFAULT_SERVER picks the server) and
        registers the ports. nullptr when libjack or the server is missing. */
    static std::unique_ptr<JackInterAppClient> open(const juce::String& clientName,
                                                    AudioDeviceCallback& callback, bool withInput);

    ~JackInterAppClient() override;

    [[nodiscard]] bool start() override;
    void stop() override;
    bool isRunning() const override { return active.load(); }
    /** The name the server gave the client (the asked-for name, or it with a suffix when that was taken). */
    juce::String getName() const override { return clientName; }

    bool isInterAppConnected() const override { return connected.load(); }
    bool queryHostTransport(HostTransportState& state) const override;
    void sendRemoteControlEvent(RemoteControlEvent event) override;
    juce::String midiInputPortName() const override { return clientName + ":" + midiInputName; }

    static constexpr const char* midiInputName = "midi_in";

    double getSampleRate() const override;

    /** How many times the delivery thread has woken to look for work; any thread. */
    int deliveryRounds() const { return rounds.load(); }

private:
    struct MidiEvent
    {
        std::array<std::uint8_t, 3> bytes{};
        int sampleOffset = 0;
        bool playedInCycle = false;
    };

    class DeliveryThread;

    JackInterAppClient(const JackLibrary& library, jack_client_t* client, AudioDeviceCallback& callback);

    static int processEntry(jack_nframes_t numFrames, void* self);
    static void portConnectEntry(jack_port_id_t, jack_port_id_t, int, void* self);
    static void shutdownEntry(void* self);

    int process(jack_nframes_t numFrames);
    /** Offers each event to the callback for this cycle and queues it for the delivery thread; true when it
        queued any. */
    bool queueMidi(jack_nframes_t numFrames);
    bool anyPeerConnected() const;
    void connectToPhysicalPorts();
    void deliverPending();
    /** Wakes the delivery thread; safe on the process thread. */
    void wakeDelivery();
    /** Lets no new cycle reach the callback and waits (boundedly) for the one under way to end. */
    void waitForCyclesToEnd();

    /** Counts a cycle under way for its scope. */
    struct CycleCount
    {
        explicit CycleCount(std::atomic<int>& countToKeep) : count(countToKeep) { count.fetch_add(1); }
        ~CycleCount() { count.fetch_sub(1); }
        CycleCount(const CycleCount&) = delete;
        CycleCount& operator=(const CycleCount&) = delete;
        std::atomic<int>& count;
    };
    static constexpr std::chrono::seconds maxCycleWait{ 2 };

    const JackLibrary& jack;
    jack_client_t* client;
    AudioDeviceCallback& callback;
    juce::String clientName;

    std::array<jack_port_t*, numOutputs> outputPorts{};
    jack_port_t* inputPort = nullptr;
    jack_port_t* midiPort = nullptr;

    std::atomic<bool> active{ false };
    /** Cleared before a stop: cycles that start then give silence and leave the callback alone. */
    std::atomic<bool> cyclesAllowed{ false };
    /** Cycles of the process thread between their start and their end. */
    std::atomic<int> cyclesUnderWay{ 0 };
    std::atomic<bool> connected{ false };
    std::atomic<bool> connectionsChanged{ false };
    std::atomic<bool> serverGone{ false };
    std::atomic<int> lastTransportState{ -1 };
    std::atomic<bool> transportChanged{ false };
    std::atomic<int> rounds{ 0 };
    sem_t deliveryWake{};

    juce::AbstractFifo midiFifo{ maxQueuedMidiEvents };
    std::array<MidiEvent, maxQueuedMidiEvents> midiEvents{};

    std::unique_ptr<DeliveryThread> deliveryThread;

    JUCE_DECLARE_NON_COPYABLE(JackInterAppClient)
};

} // namespace platform
