#pragma once

#include "platform/MidiClient.h"

namespace orvane
{

/** A MIDI client with no devices and no virtual port: for painting the screen without listening. */
class NoMidiClient final : public platform::MidiClient
{
public:
    void setDelegate(platform::MidiClientDelegate*) override {}
    std::vector<platform::MidiEndpoint> sources() const override { return {}; }
    std::vector<platform::MidiEndpoint> destinations() const override { return {}; }
    bool subscribeToSource(const platform::MidiEndpoint&) override { return false; }
    bool setVirtualDestinationEnabled(bool) override { return false; }
    bool isVirtualDestinationEnabled() const override { return false; }
    juce::String virtualEndpointName() const override { return {}; }
    bool send(const platform::MidiEndpoint&, const std::uint8_t*, int) override { return false; }
    void rescan() override {}
};

} // namespace orvane
