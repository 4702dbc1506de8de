/*
 * Replaces the system's MIDI client in tests: a test fills the public source and destination
 * lists, runs the code that uses the client, and reads back what was subscribed and sent. The
 * delegate is stored but not called from here.
 */
#pragma once

#include "platform/MidiClient.h"

#include <string>
#include <utility>
#include <vector>

namespace orvane::test
{

/** A client with sources and destinations the test sets, recording what is sent and subscribed. */
class FakeMidiClient final : public platform::MidiClient
{
public:
    using Bytes = std::vector<std::uint8_t>;

    void setDelegate(platform::MidiClientDelegate* d) override { delegate = d; }
    std::vector<platform::MidiEndpoint> sources() const override { return sourceList; }
    std::vector<platform::MidiEndpoint> destinations() const override { return destinationList; }
    bool subscribeToSource(const platform::MidiEndpoint& source) override
    {
        subscribed.push_back(source.name);
        return true;
    }
    bool setVirtualDestinationEnabled(bool enabled) override
    {
        // The result tells whether the wanted state was reached: with canMakeVirtual false,
        // enabling returns false and leaves it off, while disabling still returns true.
        virtualEnabled = enabled && canMakeVirtual;
        return virtualEnabled == enabled;
    }
    bool isVirtualDestinationEnabled() const override { return virtualEnabled; }
    juce::String virtualEndpointName() const override { return endpointName; }
    bool send(const platform::MidiEndpoint& destination, const std::uint8_t* bytes, int size) override
    {
        // Copies the bytes, so the record outlives the caller's buffer.
        sent.push_back({ destination.name.toStdString(), Bytes(bytes, bytes + size) });
        return true;
    }
    bool connectSource(const platform::MidiEndpoint& source, bool connect) override
    {
        // Changes the stored entry, because sources() hands out copies. A source that is not
        // listed or not wirable gives false and stays as it was.
        for (auto& listed : sourceList)
            if (listed == source && listed.wirable)
            {
                listed.connected = connect;
                return true;
            }
        return false;
    }
    void rescan() override {}

    platform::MidiClientDelegate* delegate = nullptr;
    std::vector<platform::MidiEndpoint> sourceList;
    std::vector<platform::MidiEndpoint> destinationList;
    std::vector<juce::String> subscribed;
    bool virtualEnabled = false;
    /** False: the virtual destination cannot be made, as when the sequencer is missing. */
    bool canMakeVirtual = true;
    juce::String endpointName = "iVorthelVS";
    std::vector<std::pair<std::string, Bytes>> sent;
};

} // namespace orvane::test
