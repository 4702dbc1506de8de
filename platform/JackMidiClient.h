#pragma once

#include "platform/JackPatchbay.h"
#include "platform/MidiClient.h"

#include <functional>
#include <memory>

namespace platform
{

/** The MIDI client of a program whose MIDI input is a port on a JACK server. Its sources are the MIDI
    outputs of the server's clients (programs and the machine's own MIDI ports), each marked connected while
    it is wired to the program's input, after whatever the other client (the ALSA sequencer's) lists; every
    other operation is the other client's.

    JACK merges the wired sources into the one input, whose messages the audio device delivers, so nothing is
    subscribed here: a JACK source is heard exactly while it is wired, and connectSource() wires it. JACK's
    notices are not followed: rescan() reads the server afresh. Main thread. */
class JackMidiClient final : public MidiClient
{
public:
    /** Prefix of the identifiers of JACK sources. */
    static constexpr const char* identifierPrefix = "jack:";

    /** Looks at the running JACK server under clientName; inputPort gives the full name ("client:port") of
        the program's MIDI input as it is now. nullptr when no server answers. */
    static std::unique_ptr<JackMidiClient> open(const juce::String& clientName,
                                                std::function<juce::String()> inputPort,
                                                std::unique_ptr<MidiClient> otherClient);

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

    JackMidiClient(const JackMidiClient&) = delete;
    JackMidiClient& operator=(const JackMidiClient&) = delete;

private:
    JackMidiClient(std::unique_ptr<JackPatchbay> patchbay, std::function<juce::String()> inputPort,
                   std::unique_ptr<MidiClient> others);

    static bool isJackSource(const MidiEndpoint& endpoint);
    std::vector<MidiEndpoint> jackSources() const;

    std::unique_ptr<JackPatchbay> patchbay;
    std::function<juce::String()> inputPort;
    std::unique_ptr<MidiClient> others;
    MidiClientDelegate* delegate = nullptr;
    std::vector<MidiEndpoint> knownJackSources;
};

} // namespace platform
