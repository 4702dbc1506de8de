#pragma once

#include "platform/JackLibrary.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace platform
{

/** A JACK client without ports of its own, for looking at the other clients of the server and wiring their
    ports together, and for reading and moving the server's transport.

    Threads. The operations are for the thread that owns the patchbay. The change callback runs on JACK's
    notification thread whenever a client or a port comes or goes, or the server shuts down; it must only
    hand the news on (post it to another thread). */
class JackPatchbay
{
public:
    /** A client as the server shows it: its ports by full name ("client:port"), in registration order. */
    struct Client
    {
        juce::String name;
        juce::StringArray audioInputs;
        juce::StringArray audioOutputs;
        juce::StringArray midiInputs;
        juce::StringArray midiOutputs;
        /** The machine's own sound card or MIDI ports rather than a program. */
        bool physical = false;
    };

    struct TransportState
    {
        bool rolling = false;
        std::uint32_t frame = 0;
    };

    using ChangeCallback = std::function<void()>;

    /** Connects to the running JACK server (never starts one; JACK_DEFAULT_SERVER picks the server).
        nullptr when libjack or the server is missing; returns at once then. */
    static std::unique_ptr<JackPatchbay> open(const juce::String& clientName, ChangeCallback onChange = {});

    /** Whether a JACK server answers: opens a client and closes it again. */
    static bool serverReachable();

    ~JackPatchbay();

    /** The name the server gave this client. */
    juce::String getName() const { return clientName; }

    /** False once the server has shut down; nothing else works then. */
    bool isServerRunning() const { return !serverGone.load(); }

    /** Every other client that has ports, ordered by name. */
    std::vector<Client> clients() const;
    /** The client of that name, when it has ports. */
    bool findClient(const juce::String& name, Client& result) const;

    /** Connects an output port to an input port; true also when they were connected already. */
    bool connect(const juce::String& source, const juce::String& destination) const;
    bool disconnect(const juce::String& source, const juce::String& destination) const;
    /** Full names of the ports connected to the port. */
    juce::StringArray connections(const juce::String& port) const;

    TransportState transport() const;
    void startTransport() const;
    void stopTransport() const;
    void locateTransport(std::uint32_t frame) const;

    JackPatchbay(const JackPatchbay&) = delete;
    JackPatchbay& operator=(const JackPatchbay&) = delete;

private:
    JackPatchbay(const JackLibrary& library, jack_client_t* client, ChangeCallback callback);

    static void clientRegistrationEntry(const char*, int, void* self);
    static void portRegistrationEntry(jack_port_id_t, int, void* self);
    static void shutdownEntry(void* self);
    void changed();

    juce::StringArray portNames(const char* pattern, const char* type, unsigned long flags) const;

    const JackLibrary& jack;
    jack_client_t* client;
    juce::String clientName;
    ChangeCallback onChange;
    std::atomic<bool> serverGone{ false };
};

} // namespace platform
