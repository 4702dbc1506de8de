/*
 * Sends MIDI into an AudioOutput from a second thread and checks what the delegates of a
 * MidiManager hear. The fixture chains output to forwarder to hub, so a message given to
 * interAppMidiReceived waits in mainThread until runPending hands it to Receivers. Each delivery
 * is kept as a Heard, which lets a test compare receiver, bytes, source and order in a single
 * vector comparison.
 */
#include "host/InterAppMidiForwarder.h"

#include "engine/io/AudioOutput.h"
#include "host/MidiManager.h"
#include "platform/MainThreadQueue.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

struct Heard
{
    std::string receiver;
    Bytes bytes;
    std::string source;
    bool operator==(const Heard& o) const
    {
        return receiver == o.receiver && bytes == o.bytes && source == o.source;
    }
};

std::ostream& operator<<(std::ostream& os, const Heard& h)
{
    os << h.receiver << " from " << h.source << ":";
    // std::hex stays set on a stream, so std::dec is restored after each byte. The bytes 0x91, 60,
    // 100 print as 91 3c 64.
    for (auto b : h.bytes)
        os << " " << std::hex << int(b) << std::dec;
    return os;
}

Bytes bytesOf(const MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

// One object takes both delegate roles, so heard also shows the order between monitor and learn
// deliveries.
class Receivers final : public MidiManagerMonitorDelegate, public MidiLearnTargetDelegate
{
public:
    void didReceiveMidi(const MidiMessage& m, const juce::String& source) override
    {
        heard.push_back({ "monitor", bytesOf(m), source.toStdString() });
    }
    void midiLearnTargetDidReceiveMidi(MidiLearnTarget& binding, const MidiMessage& m,
                                       const juce::String& source) override
    {
        heard.push_back({ "learn:" + binding.sourceName.toStdString(), bytesOf(m), source.toStdString() });
    }
    void didRemoveMidiLearnTarget(MidiLearnTarget&) override {}

    std::vector<Heard> heard;
};

/** The audio output as the device's MIDI thread drives it, with the forwarder as its delegate. */
class InterAppMidiForwarderTest : public ::testing::Test
{
protected:
    InterAppMidiForwarderTest()
    {
        output.setDelegate(&forwarder);
        hub.addMonitorDelegate(&receivers);
    }

    /** Messages from the inter-app host, delivered on a thread of their own as the device does. */
    void hostPlays(const std::vector<Bytes>& messages)
    {
        std::thread midiThread(
            [&]
            {
                // Three bytes are read unchecked, so each message needs a status byte and two data
                // bytes.
                for (const auto& m : messages)
                    output.interAppMidiReceived(m[0], m[1], m[2], 0, false);
            });
        // After the join every message has been handed over, so an empty heard proves that
        // delivery waits for runPending and is not merely late.
        midiThread.join();
    }

    // The order of these members matters: hub is built with mainThread, and forwarder with hub.
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), mainThread, "iVorthelVS" };
    InterAppMidiForwarder forwarder{ hub };
    AudioOutput output{ nullptr };
    Receivers receivers;
};

TEST_F(InterAppMidiForwarderTest, HostMidiReachesTheHubsMonitorsOnTheMainThreadAsTheInterAppSource)
{
    hostPlays({ { 0x91, 60, 100 }, { 0xB0, 7, 64 }, { 0x81, 60, 0 } });
    EXPECT_TRUE(receivers.heard.empty()) << "receivers hear of it on the main thread only";

    EXPECT_EQ(mainThread.runPending(), 3);
    const std::vector<Heard> expected = { { "monitor", { 0x91, 60, 100 }, "interapp" },
                                          { "monitor", { 0xB0, 7, 64 }, "interapp" },
                                          { "monitor", { 0x81, 60, 0 }, "interapp" } };
    EXPECT_EQ(receivers.heard, expected);
}

TEST_F(InterAppMidiForwarderTest, OnlyBindingsLearnedFromTheInterAppHostAnswerIt)
{
    int fromHost = 0;
    int fromKeyboard = 0;
    // Both bindings ask for the same 176 (0xB0) and 7, so only the source name can tell them
    // apart.
    hub.addMidiLearnTarget(&receivers, nullptr, 176, 7, 1, &fromHost, MidiManager::interAppSourceName);
    hub.addMidiLearnTarget(&receivers, nullptr, 176, 7, 1, &fromKeyboard, "Keys A");

    hostPlays({ { 0xB0, 7, 64 } });
    mainThread.runPending();
    const std::vector<Heard> expected = { { "monitor", { 0xB0, 7, 64 }, "interapp" },
                                          { "learn:interapp", { 0xB0, 7, 64 }, "interapp" } };
    EXPECT_EQ(receivers.heard, expected);
}

} // namespace
} // namespace orvane
