/*
 * Drives one MIDI client through enabling its virtual destination, sending, rescanning and
 * disabling, on machines with or without the ALSA sequencer. Whether the sequencer's device file
 * exists decides which answers can be demanded; the rest must hold either way.
 */
#include "platform/MidiDeviceClient.h"

#include <gtest/gtest.h>

#include <juce_core/juce_core.h>

namespace platform
{
namespace
{

// Counts devices that come and go in one number; received packets are left out of it.
class CountingDelegate final : public MidiClientDelegate
{
public:
    void midiSourceAdded(MidiClient&, const MidiEndpoint&) override { ++changes; }
    void midiSourceRemoved(MidiClient&, const MidiEndpoint&) override { ++changes; }
    void midiDestinationAdded(MidiClient&, const MidiEndpoint&) override { ++changes; }
    void midiDestinationRemoved(MidiClient&, const MidiEndpoint&) override { ++changes; }
    void midiSourceReceived(const MidiEndpoint&, const MidiPacketList&) override {}
    int changes = 0;
};

// Where the sequencer exists the lists may hold devices; where it does not, everything fails cleanly.
TEST(MidiDeviceClient, WorksOnWithOrWithoutTheSequencer)
{
    const bool sequencer = juce::File("/dev/snd/seq").exists();
    MidiDeviceClient client("iVorthelVS");
    CountingDelegate delegate;
    client.setDelegate(&delegate);
    EXPECT_EQ(client.virtualEndpointName(), "iVorthelVS");

    const bool enabled = client.setVirtualDestinationEnabled(true);
    // With a sequencer the enabling may go either way, so only the agreement of answer and state
    // is checked.
    EXPECT_EQ(client.isVirtualDestinationEnabled(), enabled);
    if (!sequencer)
    {
        std::cout << "no ALSA sequencer here: checking the clean failure path only\n";
        EXPECT_FALSE(enabled);
        EXPECT_TRUE(client.sources().empty());
        EXPECT_TRUE(client.destinations().empty());
        EXPECT_FALSE(client.subscribeToSource({ "Keys", "no such port" }));
    }
    const std::uint8_t note[] = { 0x90, 0x3C, 0x64 };
    EXPECT_FALSE(client.send({ "Nowhere", "no such port" }, note, 3));
    // Having no bytes to send does not turn an unknown destination into a success.
    EXPECT_FALSE(client.send({ "Nowhere", "no such port" }, note, 0));

    client.rescan();
    if (!sequencer)
    {
        EXPECT_EQ(delegate.changes, 0);
    }
    // Switching off succeeds even when it was never on.
    EXPECT_TRUE(client.setVirtualDestinationEnabled(false));
    EXPECT_FALSE(client.isVirtualDestinationEnabled());
}

} // namespace
} // namespace platform
