#pragma once

#include "platform/JackPatchbay.h"
#include "platform/MainThreadQueue.h"
#include "platform/MidiClient.h"

#include <atomic>
#include <functional>
#include <memory>

namespace platform
{

/** The MIDI client of a program whose MIDI input is a port on a JACK server. Its sources are the MIDI
    outputs of the server's clients (programs and the machine's own MIDI ports), each marked connected while
    it is wired to the program's input, after whatever the other client (the ALSA sequencer's) lists; every
    other operation is the other client's.

    JACK merges the wired sources into the one input, whose messages the audio device delivers, so nothing is
    subscribed here: a JACK source is heard exactly while it is wired, and connectSource() wires it. The
    server's notices of programs, ports and wiring coming and going are posted to the main thread, where the
    JACK sources are read afresh and the changes told, so only the other client needs a watch. Main thread. */
class JackMidiClient final : public MidiClient
{
public:
    /** Prefix of the identifiers of JACK sources. */
    static constexpr const char* identifierPrefix = "jack:";

    /** Looks at the running JACK server under clientName; inputPort gives the full name ("client:port") of
        the program's MIDI input as it is now. The server's notices run on `notices`, which must outlive
        the client. nullptr when no server answers. */
    static std::unique_ptr<JackMidiClient> open(const juce::String& clientName,
                                                std::function<juce::String()> inputPort,
                                                std::unique_ptr<MidiClient> others,
                                                MainThreadQueue& notices = MainThreadQueue::messageManager());

    void setDelegate(MidiClientDelegate* newDelegate) override;
    std::vector<MidiEndpoint> sources() const override;
    std::vector<MidiEndpoint> destinations() const override;
    bool subscribeToSource(const MidiEndpoint& source) override;
    bool setVirtualDestinationEnabled(bool enabled) override;
    bool isVirtualDestinationEnabled() const override;
    juce::String virtualEndpointName() const override;
    bool send(const MidiEndpoint& destination, const std::uint8_t* bytes, int size) override;
    bool connectSource(const MidiEndpoint& source, bool connect) override;
    void rescan() override;
    bool needsWatching() const override { return others->needsWatching(); }
    void rescanUnannounced() override { others->rescan(); }

    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

private:
    JackMidiClient(std::unique_ptr<JackPatchbay> patchbay, std::function<juce::String()> inputPort,
                   std::unique_ptr<MidiClient> otherClient);

    static bool isJackSource(const MidiEndpoint& endpoint);
    std::vector<MidiEndpoint> jackSources() const;
    void rescanJackSources();

    std::unique_ptr<JackPatchbay> patchbay;
    std::function<juce::String()> inputPort;
    std::unique_ptr<MidiClient> others;
    MidiClientDelegate* delegate = nullptr;
    std::vector<MidiEndpoint> knownJackSources;
    /** Posted notices reach the client through this while it lives. */
    std::shared_ptr<JackMidiClient*> alive;
};

} // namespace platform
