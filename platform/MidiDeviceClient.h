#pragma once

#include "platform/MidiClient.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_events/juce_events.h>

#include <map>
#include <memory>
#include <mutex>

namespace platform
{

/** The MIDI client over JUCE's MIDI devices (the ALSA sequencer on Linux).

    Where the sequencer is missing every list is empty, subscribing and sending fail and the virtual
    destination cannot be made: the client works on, with nothing to talk to. The system gives no change
    notices here, so the lists are compared at every rescan(), which a timer can run. Main thread, apart from
    the input callbacks. */
class MidiDeviceClient final : public MidiClient, private juce::MidiInputCallback, private juce::Timer
{
public:
    /** The virtual destination will be published under endpointName. */
    explicit MidiDeviceClient(juce::String endpointName);
    ~MidiDeviceClient() override;

    void setDelegate(MidiClientDelegate* newDelegate) override;
    std::vector<MidiEndpoint> sources() const override;
    std::vector<MidiEndpoint> destinations() const override;
    bool subscribeToSource(const MidiEndpoint& source) override;
    bool setVirtualDestinationEnabled(bool enabled) override;
    bool isVirtualDestinationEnabled() const override;
    juce::String virtualEndpointName() const override;
    bool send(const MidiEndpoint& destination, const std::uint8_t* bytes, int size) override;
    void rescan() override;

    /** Rescans every interval on the message thread; 0 stops. */
    void watchForChanges(int intervalMilliseconds);

    JUCE_DECLARE_NON_COPYABLE(MidiDeviceClient)

private:
    void handleIncomingMidiMessage(juce::MidiInput* source, const juce::MidiMessage& message) override;
    void handlePartialSysexMessage(juce::MidiInput* source, const std::uint8_t* data, int numBytes,
                                   double timestamp) override;
    void timerCallback() override;
    void deliver(juce::MidiInput* source, const std::uint8_t* data, int numBytes, double timestamp);

    bool systemMessagesSilenced;
    const juce::String endpointName;
    std::atomic<MidiClientDelegate*> delegate{ nullptr };
    std::vector<MidiEndpoint> knownSources;
    std::vector<MidiEndpoint> knownDestinations;
    std::map<juce::String, std::unique_ptr<juce::MidiInput>> openInputs;
    std::map<juce::String, std::unique_ptr<juce::MidiOutput>> openOutputs;
    std::unique_ptr<juce::MidiInput> virtualInput;
    std::mutex outputMutex;
};

} // namespace platform
