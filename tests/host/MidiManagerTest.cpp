/*
 * Checks the MIDI hub from incoming packets to the receivers it calls. A fake client plays the
 * system: tests push packets through its delegate, the hub splits them into messages and queues
 * calls on a manual main-thread queue, and the receivers run when the queue is drained. Monitors,
 * learn bindings and plain registrations write into one shared log, so their order can be compared
 * as well as their content. The direct feed to a processor is the exception, as it happens during
 * the receive call. Later tests cover output, changes of devices, real threads and the stored map
 * of bindings.
 */
#include "host/MidiManager.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/io/CycleMidiRoute.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

#include <atomic>
#include <limits>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

using Bytes = std::vector<std::uint8_t>;

// Compares messages by their raw bytes, leaving out the time stamp and other state a message
// carries.
Bytes hubBytesOf(const MidiMessage& m)
{
    return { m.getRawData(), m.getRawData() + m.getRawDataSize() };
}

using test::FakeMidiClient;

// One call that reached a receiver. Plain registrations log no bytes or source, because their
// callback is given only the registration.
struct Received
{
    std::string receiver;
    Bytes bytes;
    std::string source;
    bool operator==(const Received& o) const
    {
        return receiver == o.receiver && bytes == o.bytes && source == o.source;
    }
};

// Lets gtest print a readable line, with the bytes in hex, when two logs differ.
std::ostream& operator<<(std::ostream& os, const Received& r)
{
    os << r.receiver << " from " << r.source << ":";
    for (auto b : r.bytes)
        os << " " << std::hex << int(b) << std::dec;
    return os;
}

// Messages go to the shared log, device changes to a list of their own with "+", "-" or "+>" in
// front.
class RecordingMonitor final : public MidiManagerMonitorDelegate
{
public:
    explicit RecordingMonitor(std::vector<Received>& log) : log(log) {}
    void didReceiveMidi(const MidiMessage& m, const juce::String& source) override
    {
        log.push_back({ "monitor", hubBytesOf(m), source.toStdString() });
    }
    void midiSourceAdded(platform::MidiClient&, const platform::MidiEndpoint& e) override
    {
        changes.push_back("+" + e.name.toStdString());
    }
    void midiSourceRemoved(platform::MidiClient&, const platform::MidiEndpoint& e) override
    {
        changes.push_back("-" + e.name.toStdString());
    }
    void midiDestinationAdded(platform::MidiClient&, const platform::MidiEndpoint& e) override
    {
        changes.push_back("+>" + e.name.toStdString());
    }
    std::vector<Received>& log;
    std::vector<std::string> changes;
};

// Acts both as the delegate of learn bindings and as the target of plain registrations. The prefix
// in the log, "learn:" or "plain:", tells which way a call came.
class HubPanel final : public MidiLearnTargetDelegate
{
public:
    explicit HubPanel(std::vector<Received>& log) : log(log) {}
    void midiLearnTargetDidReceiveMidi(MidiLearnTarget& binding, const MidiMessage& m,
                                       const juce::String& source) override
    {
        log.push_back({ "learn:" + std::to_string(binding.controlNum), hubBytesOf(m), source.toStdString() });
    }
    void didRemoveMidiLearnTarget(MidiLearnTarget& binding) override
    {
        // Written at the moment of removal, without the queue, so tests can read it before calling
        // run().
        removed.push_back(binding.controlNum);
    }

    void volume(const MidiTarget& registration)
    {
        log.push_back({ "plain:" + std::to_string(registration.controlNum), {}, "" });
    }
    void other(const MidiTarget&) { log.push_back({ "other", {}, "" }); }

    std::vector<Received>& log;
    std::vector<int> removed;
};

class RecordingObserver final : public MidiLearnObserver
{
public:
    explicit RecordingObserver(MidiManager& hub) : hub(hub) {}
    void midiLearnNotification(const juce::String& name, MidiManager& from) override
    {
        EXPECT_EQ(&from, &hub);
        // Adds the state of learn mode at the time of the notice, which shows whether the flag
        // changed before or after it.
        seen.push_back(name.toStdString() + (hub.isMidiLearnOn() ? "/on" : "/off"));
    }
    MidiManager& hub;
    std::vector<std::string> seen;
};

class MidiManagerTest : public ::testing::Test
{
protected:
    MidiManagerTest()
    {
        auto fake = std::make_unique<FakeMidiClient>();
        fake->sourceList = { { "Keys A", "a" }, { "Keys B", "b" } };
        fake->destinationList = { { "Synth Out", "o1" }, { "Lamp", "o2" } };
        // The pointer is taken before the client moves into the hub, which owns it from then on.
        client = fake.get();
        hub = std::make_unique<MidiManager>(std::move(fake), mainThread, "iVorthelVS");
    }

    // Sends one packet the way the system would, through the client's delegate. The source's name
    // doubles as its identifier.
    void receive(const juce::String& source, const Bytes& packet)
    {
        client->delegate->midiSourceReceived({ source, source }, { { 1.0, packet } });
    }

    // Runs what is queued and hands over the log, leaving it empty, so each call returns only what
    // came since the last one.
    std::vector<Received> run()
    {
        mainThread.runPending();
        return std::exchange(log, {});
    }

    // Declared before the hub that is given it, so the queue outlives the hub.
    platform::ManualMainThreadQueue mainThread;
    FakeMidiClient* client = nullptr;
    std::unique_ptr<MidiManager> hub;
    std::vector<Received> log;
    RecordingMonitor monitor{ log };
    HubPanel panel{ log };
};

TEST_F(MidiManagerTest, CreationSubscribesSourcesAndNamesTheVirtualDestination)
{
    EXPECT_EQ(client->subscribed, (std::vector<juce::String>{ "Keys A", "Keys B" }));
    EXPECT_TRUE(client->virtualEnabled);
    EXPECT_EQ(hub->virtualMidiInputDestinationName(), "iVorthelVS Virtual MIDI In");
    EXPECT_EQ(hub->sourceNames(), juce::StringArray({ "iVorthelVS Virtual MIDI In", "Keys A", "Keys B" }));
    // The names are asked for afresh on each call, so the virtual input drops out as soon as the
    // client reports it disabled.
    client->virtualEnabled = false;
    EXPECT_EQ(hub->sourceNames(), juce::StringArray({ "Keys A", "Keys B" }));
}

TEST_F(MidiManagerTest, EveryMessageOfAPacketReachesTheMonitorsWithItsSource)
{
    hub->addMonitorDelegate(&monitor);
    receive("Keys A", { 0x90, 0x3C, 0x64, 0x80, 0x3C, 0x00 });
    EXPECT_TRUE(log.empty()) << "nothing runs before the main thread does";
    const std::vector<Received> expected = { { "monitor", { 0x90, 0x3C, 0x64 }, "Keys A" },
                                             { "monitor", { 0x80, 0x3C, 0x00 }, "Keys A" } };
    EXPECT_EQ(run(), expected);
}

TEST_F(MidiManagerTest, RunningStatusIsKeptPerSourceAcrossPackets)
{
    hub->addMonitorDelegate(&monitor);
    receive("Keys A", { 0xB3, 0x07, 0x40 });
    // Two data bytes without a status byte. "Keys B" has sent no status yet, so they are dropped,
    // and the status kept for "Keys A" must not be borrowed.
    receive("Keys B", { 0x07, 0x41 });
    // Completed with the 0xB3 that "Keys A" sent one packet earlier, although "Keys B" came
    // between.
    receive("Keys A", { 0x08, 0x42 });
    const std::vector<Received> expected = { { "monitor", { 0xB3, 0x07, 0x40 }, "Keys A" },
                                             { "monitor", { 0xB3, 0x08, 0x42 }, "Keys A" } };
    EXPECT_EQ(run(), expected);
    EXPECT_EQ(hub->lastStatusByte("Keys A"), 0xB3);
    EXPECT_EQ(hub->lastStatusByte("Keys B"), 0);
}

TEST_F(MidiManagerTest, LaterPacketsOfAListStillParseAfterABadOne)
{
    hub->addMonitorDelegate(&monitor);
    // The first packet has data bytes and no status to go with them. The second holds 0xF8, a
    // complete message of one byte, and must be parsed all the same.
    client->delegate->midiSourceReceived({ "Keys A", "a" }, { { 1.0, { 0x3C, 0x64 } }, { 2.0, { 0xF8 } } });
    const std::vector<Received> expected = { { "monitor", { 0xF8 }, "Keys A" } };
    EXPECT_EQ(run(), expected);
}

// Learn bindings: monitors always; a binding only with learn mode off and the right source and channel.
struct LearnCase
{
    const char* name;
    // The status byte without its channel: 176 is 0xB0, a controller, and 144 is 0x90, a note-on.
    int type;
    int number;
    // Counted from 1, with -1 for any channel. The status byte counts from 0, so channel 4 goes
    // with 0xB3.
    int channel;
    const char* bindingSource;
    // A keyboard binding answers notes other than its own number: bound to 60, it still takes
    // 0x3D, which is 61.
    bool keyboard;
    Bytes message;
    const char* messageSource;
    bool learnOn;
    bool fires;
};

// Found by gtest through argument lookup, so a failing case is shown by its name and not as a dump
// of bytes.
void PrintTo(const LearnCase& c, std::ostream* os)
{
    *os << c.name;
}

class LearnDispatch : public MidiManagerTest, public ::testing::WithParamInterface<LearnCase>
{
};

TEST_P(LearnDispatch, BindingFiresOnlyWhenItAnswers)
{
    const auto& c = GetParam();
    hub->addMonitorDelegate(&monitor);
    // Only the address matters: it identifies the control, and the value is not used.
    int control = 0;
    hub->addMidiLearnTarget(&panel, nullptr, c.type, c.number, c.channel, &control, c.bindingSource,
                            c.keyboard);
    if (c.learnOn)
        hub->beginMidiLearn();
    receive(c.messageSource, c.message);

    // The monitor comes first in each case and hears the message whether or not the binding fires.
    std::vector<Received> expected = { { "monitor", c.message, c.messageSource } };
    if (c.fires)
        expected.push_back({ "learn:" + std::to_string(c.number), c.message, c.messageSource });
    EXPECT_EQ(run(), expected);
}

// A binding of type 144 takes note-on, note-off and pitch wheel, but of the notes only its own
// number. A binding of type 176 takes controllers alone: it refuses the pitch wheel even when that
// message's first data byte is 7, the bound number, and refuses note 60 when bound to controller
// 60.
const LearnCase learnCases[] = {
    { "ControllerMatches", 176, 7, -1, "Keys A", false, { 0xB0, 0x07, 0x40 }, "Keys A", false, true },
    { "LearnModeOn", 176, 7, -1, "Keys A", false, { 0xB0, 0x07, 0x40 }, "Keys A", true, false },
    { "OtherSource", 176, 7, -1, "Keys A", false, { 0xB0, 0x07, 0x40 }, "Keys B", false, false },
    { "NoSourceName", 176, 7, -1, "", false, { 0xB0, 0x07, 0x40 }, "", false, false },
    { "ChannelMatches", 176, 7, 4, "Keys A", false, { 0xB3, 0x07, 0x40 }, "Keys A", false, true },
    { "ChannelDiffers", 176, 7, 4, "Keys A", false, { 0xB2, 0x07, 0x40 }, "Keys A", false, false },
    { "OtherController", 176, 7, -1, "Keys A", false, { 0xB0, 0x08, 0x40 }, "Keys A", false, false },
    { "NoteBindingTakesItsNote", 144, 60, -1, "Keys A", false, { 0x90, 0x3C, 0x40 }, "Keys A", false, true },
    { "NoteBindingTakesNoteOff", 144, 60, -1, "Keys A", false, { 0x80, 0x3C, 0x00 }, "Keys A", false, true },
    { "NoteBindingOtherNote", 144, 60, -1, "Keys A", false, { 0x90, 0x3D, 0x40 }, "Keys A", false, false },
    { "KeyboardTakesEveryNote", 144, 60, -1, "Keys A", true, { 0x90, 0x3D, 0x40 }, "Keys A", false, true },
    { "NoteBindingTakesPitchWheel",
      144,
      60,
      -1,
      "Keys A",
      false,
      { 0xE0, 0x00, 0x50 },
      "Keys A",
      false,
      true },
    { "ControllerBindingNotPitchWheel",
      176,
      7,
      -1,
      "Keys A",
      false,
      { 0xE0, 0x07, 0x50 },
      "Keys A",
      false,
      false },
    { "ControllerBindingNotNote",
      176,
      60,
      -1,
      "Keys A",
      false,
      { 0x90, 0x3C, 0x40 },
      "Keys A",
      false,
      false },
};

// gtest allows only letters, digits and underscores in these names and needs them to be unique, so
// a new case must follow that.
INSTANTIATE_TEST_SUITE_P(Matrix, LearnDispatch, ::testing::ValuesIn(learnCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiManagerTest, LearnBindingReceivesAgainAfterLearnEnds)
{
    RecordingObserver observer(*hub);
    hub->addLearnObserver(&observer);
    hub->addMonitorDelegate(&monitor);
    int control = 0;
    hub->addMidiLearnTarget(&panel, nullptr, 176, 7, -1, &control, "Keys A");

    hub->beginMidiLearn();
    EXPECT_TRUE(hub->isMidiLearnOn());
    receive("Keys A", { 0xB0, 0x07, 0x40 });
    // One entry is the monitor alone. After learn mode ends the same controller gives two, the
    // monitor and the binding, which was kept all along.
    EXPECT_EQ(run().size(), 1u);
    hub->endMidiLearn();
    receive("Keys A", { 0xB0, 0x07, 0x41 });
    EXPECT_EQ(run().size(), 2u);

    // Each notice goes out before the flag changes.
    EXPECT_EQ(observer.seen, (std::vector<std::string>{ "kMidiLearnBeginNotification/off",
                                                        "kMidiLearnEndNotification/on" }));
    // The observer is a local that dies before the hub, so it has to be taken off the list.
    hub->removeLearnObserver(&observer);
}

// Plain registrations match type, number, channel and value.
struct PlainCase
{
    const char* name;
    int kind; // 0 controller any channel, 1 controller on channel, 2 with value, 3 note-on, 4 note-off, 5
              // pitch
    int number;
    // In this and the next field, -1 marks what the kind of registration does not use.
    int value;
    int channel;
    Bytes message;
    bool fires;
};

void PrintTo(const PlainCase& c, std::ostream* os)
{
    *os << c.name;
}

class PlainDispatch : public MidiManagerTest, public ::testing::WithParamInterface<PlainCase>
{
};

TEST_P(PlainDispatch, RegistrationFiresOnlyForItsMessage)
{
    const auto& c = GetParam();
    const auto action = midiAction<&HubPanel::volume>;
    // The overloads of addTarget() differ only in how many numbers they take. With two, the second
    // is the channel; with three, the second is the value and the channel moves to the end.
    switch (c.kind)
    {
    case 0:
        hub->addTarget(&panel, action, c.number);
        break;
    case 1:
        hub->addTarget(&panel, action, c.number, c.channel);
        break;
    case 2:
        hub->addTarget(&panel, action, c.number, c.value, c.channel);
        break;
    case 3:
        hub->addTargetForNoteOn(&panel, action, c.number, c.channel);
        break;
    case 4:
        hub->addTargetForNoteOff(&panel, action, c.number, c.channel);
        break;
    default:
        hub->addTargetForPitchWheel(&panel, action, c.number, c.channel);
        break;
    }
    receive("Keys A", c.message);
    std::vector<Received> expected;
    if (c.fires)
        expected.push_back({ "plain:" + std::to_string(c.number), {}, "" });
    EXPECT_EQ(run(), expected);
}

// Channels count from 1: 0xB3 is channel 4 and 0xB4 channel 5. "WithValue" needs both data bytes
// to fit, 0x40 for controller 64 and 0x7F for 127. The clock byte 0xF8 carries no number, so it
// must not match a registration for number 0.
const PlainCase plainCases[] = {
    { "AnyChannelController", 0, 7, -1, -1, { 0xB3, 0x07, 0x40 }, true },
    { "AnyChannelOtherNumber", 0, 7, -1, -1, { 0xB3, 0x08, 0x40 }, false },
    { "ControllerNotNote", 0, 7, -1, -1, { 0x93, 0x07, 0x40 }, false },
    { "OnChannel", 1, 7, -1, 4, { 0xB3, 0x07, 0x40 }, true },
    { "OffChannel", 1, 7, -1, 4, { 0xB4, 0x07, 0x40 }, false },
    { "WithValue", 2, 64, 127, 1, { 0xB0, 0x40, 0x7F }, true },
    { "WithOtherValue", 2, 64, 127, 1, { 0xB0, 0x40, 0x00 }, false },
    { "NoteOn", 3, 60, -1, 1, { 0x90, 0x3C, 0x64 }, true },
    { "NoteOnNotNoteOff", 3, 60, -1, 1, { 0x80, 0x3C, 0x00 }, false },
    { "NoteOff", 4, 60, -1, 1, { 0x80, 0x3C, 0x00 }, true },
    { "PitchWheel", 5, 0, -1, 2, { 0xE1, 0x00, 0x40 }, true },
    { "PitchWheelOtherChannel", 5, 0, -1, 2, { 0xE0, 0x00, 0x40 }, false },
    { "ClockNeverMatchesANumber", 0, 0, -1, -1, { 0xF8 }, false },
};

INSTANTIATE_TEST_SUITE_P(Matrix, PlainDispatch, ::testing::ValuesIn(plainCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(MidiManagerTest, RemovingRegistrationsStopsThemEvenForQueuedMessages)
{
    hub->addTarget(&panel, midiAction<&HubPanel::volume>, 7);
    hub->addTarget(&panel, midiAction<&HubPanel::other>, 7);
    // The call is queued while both registrations exist and one is removed before the queue runs.
    // The hub therefore has to check again at run time whether a registration still stands.
    receive("Keys A", { 0xB0, 0x07, 0x40 });
    // Target and action together identify a registration, so the other action on the same panel
    // stays.
    hub->removeTarget(&panel, midiAction<&HubPanel::volume>);
    EXPECT_EQ(run(), (std::vector<Received>{ { "other", {}, "" } }));

    hub->removeAllTargetsFor(&panel);
    receive("Keys A", { 0xB0, 0x07, 0x40 });
    EXPECT_TRUE(run().empty());
    EXPECT_EQ(hub->targetCount(), 0);
}

TEST_F(MidiManagerTest, RemoveAllTargetsAlsoDropsMonitors)
{
    hub->addMonitorDelegate(&monitor);
    hub->addTarget(&panel, midiAction<&HubPanel::volume>, 7);
    // Takes the monitors along with the registrations, so after this call neither hears anything.
    hub->removeAllTargets();
    receive("Keys A", { 0xB0, 0x07, 0x40 });
    EXPECT_TRUE(run().empty());
}

TEST_F(MidiManagerTest, RemovedLearnBindingIsToldAndQueuedCallsAreDropped)
{
    int knob = 0;
    int slider = 0;
    hub->addMidiLearnTarget(&panel, nullptr, 176, 7, -1, &knob, "Keys A");
    hub->addMidiLearnTarget(&panel, nullptr, 176, 8, -1, &slider, "Keys A");
    EXPECT_TRUE(hub->isControlMidiLearned(&knob));
    receive("Keys A", { 0xB0, 0x07, 0x40 });
    // Removes the binding between receiving and running. The panel is told at once, and the queued
    // call must not reach a binding that is gone.
    hub->removeMidiLearnTargetsForControl(&knob);
    EXPECT_FALSE(hub->isControlMidiLearned(&knob));
    EXPECT_EQ(panel.removed, (std::vector<int>{ 7 }));
    EXPECT_TRUE(run().empty());

    // Removes what is left of this delegate's bindings, here only the one for controller 8.
    hub->removeMidiLearnTargetsForMachine(&panel);
    EXPECT_EQ(panel.removed, (std::vector<int>{ 7, 8 }));
    EXPECT_TRUE(hub->midiLearnTargetsForMachine(&panel).empty());
}

TEST_F(MidiManagerTest, IgnoredSourcesVanish)
{
    hub->addMonitorDelegate(&monitor);
    hub->setIgnoreSources({ "Keys A" });
    receive("Keys A", { 0x90, 0x3C, 0x64 });
    receive("Keys B", { 0x90, 0x3C, 0x64 });
    EXPECT_EQ(run(), (std::vector<Received>{ { "monitor", { 0x90, 0x3C, 0x64 }, "Keys B" } }));
}

TEST_F(MidiManagerTest, IgnoringTheVirtualDestinationsDisplayNameSilencesIt)
{
    hub->addMonitorDelegate(&monitor);
    // Packets from the virtual destination arrive under the plain program name, while the list of
    // sources shows it as "iVorthelVS Virtual MIDI In". The ignore list holds the shown name, so
    // the hub has to match the two.
    receive("iVorthelVS", { 0xF8 });
    EXPECT_EQ(run().size(), 1u);

    hub->setIgnoreSources({ "iVorthelVS Virtual MIDI In" });
    receive("iVorthelVS", { 0xF8 });
    receive("Keys A", { 0xF8 });
    EXPECT_EQ(run(), (std::vector<Received>{ { "monitor", { 0xF8 }, "Keys A" } }));

    // A client without an endpoint name publishes under the bundle name.
    client->endpointName = {};
    receive("iVorthelVS", { 0xF8 });
    EXPECT_TRUE(run().empty());
}

TEST_F(MidiManagerTest, FullLevelRaisesNonZeroNoteValues)
{
    hub->addMonitorDelegate(&monitor);
    hub->setFullLevel(true);
    // Four messages in one packet. The note-on with value 0x0A and the key pressure with 0x05 rise
    // to 0x7F. The note-on with value 0 keeps it, because it means a note-off and raising it would
    // leave the note sounding. The controller is not a note and stays at 0x05.
    receive("Keys A", { 0x90, 0x3C, 0x0A, 0x90, 0x3C, 0x00, 0xA0, 0x3C, 0x05, 0xB0, 0x07, 0x05 });
    const auto got = run();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].bytes, (Bytes{ 0x90, 0x3C, 0x7F }));
    EXPECT_EQ(got[1].bytes, (Bytes{ 0x90, 0x3C, 0x00 }));
    EXPECT_EQ(got[2].bytes, (Bytes{ 0xA0, 0x3C, 0x7F }));
    EXPECT_EQ(got[3].bytes, (Bytes{ 0xB0, 0x07, 0x05 }));
}

// Overrides the posting call to record messages instead of queueing them. What the hub feeds
// directly is therefore in posted, and what another road puts into the queue shows up in
// drainQueue().
class HubProcessor final : public MachineAudioProcessor
{
public:
    void postMessageToEngine(const MidiMessage& message) override
    {
        posted.push_back(hubBytesOf(message));
        stamps.push_back(message.getTimeStamp());
    }
    /** What reached the engine's queue by any road, drained. */
    std::vector<Bytes> drainQueue()
    {
        juce::MidiBuffer drained;
        interfaceToEngine.removeNextBlockOfMessages(drained, 1 << 20);
        std::vector<Bytes> messages;
        for (const auto metadata : drained)
            messages.emplace_back(metadata.data, metadata.data + metadata.numBytes);
        return messages;
    }

    std::vector<Bytes> posted;
    std::vector<double> stamps;
};

TEST_F(MidiManagerTest, DirectFeedIsStampedByTheClockNotTheDevice)
{
    platform::ManualClock clock(800000456.5);
    const platform::ScopedClock scopedClock(clock);
    HubProcessor processor;
    hub->setMidiDestination(&processor);
    hub->mapNoteNumber(36, 60);
    // The device's stamp, 4321.125, is far from the manual clock's time, so the check below can
    // tell which of the two was used.
    client->delegate->midiSourceReceived({ "Keys A", "Keys A" }, { { 4321.125, { 0x99, 0x24, 0x64 } } });
    ASSERT_EQ(processor.stamps.size(), 1u);
    EXPECT_EQ(processor.stamps[0], clock.now());
    // The processor is a local that is destroyed before the hub, so the hub has to let go of it
    // first. The tests below end the same way.
    hub->setMidiDestination(nullptr);
}

TEST_F(MidiManagerTest, DirectFeedTranslatesNotesOffChannelOne)
{
    HubProcessor processor;
    hub->addMonitorDelegate(&monitor);
    hub->setMidiDestination(&processor);
    hub->mapNoteNumber(36, 60);
    hub->mapNoteNumber(200, 1); // out of range: ignored
    // Status 0x99 is channel 10 and 0x90 channel 1. The first message is note 36 on channel 10,
    // which becomes 60 and is fed. The second is on channel 1 and is neither translated nor fed.
    // The third is note 37, which has no mapping, and is not fed either. The monitor still hears
    // all three.
    receive("Keys A", { 0x99, 0x24, 0x64, 0x90, 0x24, 0x64, 0x99, 0x25, 0x64 });
    EXPECT_EQ(processor.posted, (std::vector<Bytes>{ { 0x99, 0x3C, 0x64 } }));
    const auto got = run();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].bytes, (Bytes{ 0x99, 0x3C, 0x64 })) << "the translation stays for later stages";
    EXPECT_EQ(got[1].bytes, (Bytes{ 0x90, 0x24, 0x64 }));
    hub->setMidiDestination(nullptr);
}

TEST_F(MidiManagerTest, AMessagePlayedInTheAudioCycleIsFedOnceAndMonitorsHearItTranslated)
{
    HubProcessor processor;
    hub->addMonitorDelegate(&monitor);
    hub->setMidiDestination(&processor);
    hub->mapNoteNumber(36, 60);
    hub->setFullLevel(true);

    // The audio thread plays it by what the hub publishes...
    CycleMidiRoute route;
    CycleMidiRoute::Routing routing;
    // The route works on published copies of the hub's settings, so the same full level,
    // destination and note table apply on both roads.
    routing.fullLevel = hub->fullLevel();
    routing.directDestination = hub->midiDestination();
    routing.noteMap = hub->noteTranslations();
    route.publish(routing);
    const std::uint8_t bytes[] = { 0x99, 0x24, 0x64 };
    EXPECT_TRUE(route.play(bytes, platform::absoluteTime()));
    // Note 0x24 has become 0x3C and value 0x64 has become 0x7F, the same result the hub gives
    // below.
    EXPECT_EQ(processor.drainQueue(), (std::vector<Bytes>{ { 0x99, 0x3C, 0x7F } }));
    // Takes the published routing back before the processor goes out of scope.
    route.clear();

    // ...so the hub, given the played copy, feeds nothing; its monitors hear it as before.
    MidiMessage played(juce::MidiMessage(0x99, 0x24, 0x64, 0.0));
    // The mark stops the direct feed, which would otherwise play the note twice. Translation and
    // full level still apply, as the monitors' bytes below show.
    played.setPlayedInCycle(true);
    hub->dispatchMidiMessage(played, MidiManager::interAppSourceName);
    EXPECT_TRUE(processor.posted.empty());
    played.setPlayedInCycle(false);
    hub->dispatchMidiMessage(played, MidiManager::interAppSourceName);
    EXPECT_EQ(processor.posted, (std::vector<Bytes>{ { 0x99, 0x3C, 0x7F } }));

    const auto got = run();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].bytes, (Bytes{ 0x99, 0x3C, 0x7F }));
    EXPECT_EQ(got[1].bytes, (Bytes{ 0x99, 0x3C, 0x7F }));
    hub->setMidiDestination(nullptr);
}

// The map turns 36 into 60 on the way in, so an outgoing 60 has to leave as 36. The device call
// sends to both destinations in the client's list, the named call to "Lamp" alone, and an unknown
// name sends nothing.
TEST_F(MidiManagerTest, OutputUsesReverseTranslationAndNamedDestinations)
{
    hub->mapNoteNumber(36, 60);
    hub->dispatchMidiMessageToDevice(MidiMessage::noteOn(1, 60, std::uint8_t{ 100 }));
    hub->dispatchMidiMessageToDestination(MidiMessage::controllerEvent(1, 7, 1), "Lamp");
    hub->dispatchMidiMessageToDestination(MidiMessage::controllerEvent(1, 7, 2), "Nowhere");
    const std::vector<std::pair<std::string, Bytes>> expected = { { "Synth Out", { 0x90, 36, 100 } },
                                                                  { "Lamp", { 0x90, 36, 100 } },
                                                                  { "Lamp", { 0xB0, 7, 1 } } };
    EXPECT_EQ(client->sent, expected);
}

TEST_F(MidiManagerTest, SourceChangesReachMonitorsAndResetRunningStatus)
{
    hub->addMonitorDelegate(&monitor);
    receive("Keys C", { 0x90, 0x3C, 0x64 });
    EXPECT_EQ(hub->lastStatusByte("Keys C"), 0x90);
    // A source that appears starts without a running status, even if packets under the same name
    // came earlier. Otherwise data bytes from a newly connected device could be joined to an old
    // status.
    client->delegate->midiSourceAdded(*client, { "Keys C", "c" });
    EXPECT_EQ(hub->lastStatusByte("Keys C"), 0);
    EXPECT_EQ(client->subscribed.back(), "Keys C");
    client->delegate->midiSourceRemoved(*client, { "Keys C", "c" });
    client->delegate->midiDestinationAdded(*client, { "Out C", "oc" });
    // Read without running the queue: notices of changes reach the monitors during the call
    // itself.
    EXPECT_EQ(monitor.changes, (std::vector<std::string>{ "+Keys C", "-Keys C", "+>Out C" }));
}

// The system announces no devices plugged in later: the process's hub finds them by rescanning.
TEST(MidiManagerDevices, TheSharedHubWatchesForDeviceChanges)
{
    EXPECT_TRUE(MidiManager::sharedInstance().isWatchingForChanges());
}

TEST_F(MidiManagerTest, WatchingForChangesStopsOnRequestAndWithTheHub)
{
    EXPECT_FALSE(hub->isWatchingForChanges()) << "only the shared hub watches unasked";
    hub->watchForChanges(MidiManager::deviceWatchIntervalMs);
    EXPECT_TRUE(hub->isWatchingForChanges());
    // An interval of 0 stops the watching.
    hub->watchForChanges(0);
    EXPECT_FALSE(hub->isWatchingForChanges());
    // One millisecond makes a rescan fall due almost at once, so it may be pending when the hub is
    // destroyed.
    hub->watchForChanges(1);
    hub.reset(); // a rescan due now must not reach the freed client
    platform::MessageManagerQueue::dispatchPendingMessages();
}

// The MIDI input thread feeds while the main thread changes bindings and runs queued calls: under the
// sanitizers a call reaching a removed binding or a freed list fails the run.
TEST_F(MidiManagerTest, BindingsChangeSafelyWhileMessagesArrive)
{
    hub->addMonitorDelegate(&monitor);
    std::atomic<bool> done{ false };
    std::thread feeder(
        [&]
        {
            // Two messages in each of 2000 packets make the 4000 expected at the end. The
            // controller number runs through 0 to 3, so each of the four bindings is hit in turn.
            for (int i = 0; i < 2000; ++i)
                receive("Keys A", { 0xB0, static_cast<std::uint8_t>(i % 4), 0x40, 0x90, 0x3C, 0x64 });
            done = true;
        });
    int controls[4] = {};
    int monitored = 0;
    // The log is touched only here, on the main thread, while the feeder merely queues calls. That
    // is why it needs no lock.
    const auto drain = [&]
    {
        mainThread.runPending();
        for (const auto& r : log)
            monitored += r.receiver == "monitor";
        log.clear();
    };
    while (!done.load())
    {
        for (int c = 0; c < 4; ++c)
            hub->addMidiLearnTarget(&panel, nullptr, 176, c, -1, &controls[c], "Keys A");
        hub->addTarget(&panel, midiAction<&HubPanel::volume>, 1);
        drain();
        // Removed while the feeder may still be sending, so calls queued for these bindings are
        // waiting when the binding disappears.
        hub->removeMidiLearnTargetsForMachine(&panel);
        hub->removeAllTargetsFor(&panel);
    }
    // Joined before the last drain, so nothing can be queued after it and the count is final.
    feeder.join();
    drain();
    EXPECT_EQ(monitored, 4000) << "every message reached the monitor";
}

TEST(MidiManagerMainThread, CallsArriveThroughTheMessageManager)
{
    std::vector<Received> log;
    RecordingMonitor monitor(log);
    auto fake = std::make_unique<FakeMidiClient>();
    auto* client = fake.get();
    // Uses the real message manager queue in place of the manual one.
    MidiManager hub(std::move(fake), platform::MainThreadQueue::messageManager(), "iVorthelVS");
    hub.addMonitorDelegate(&monitor);
    std::thread midiThread(
        [&] {
            client->delegate->midiSourceReceived({ "Keys A", "a" }, { { 0.0, { 0xF8 } } });
        });
    midiThread.join();
    // The MIDI thread has finished, yet nothing has been delivered: calls wait for the main thread
    // to dispatch them and do not run where the packet came in.
    EXPECT_TRUE(log.empty());
    platform::MessageManagerQueue::dispatchPendingMessages();
    EXPECT_EQ(log, (std::vector<Received>{ { "monitor", { 0xF8 }, "Keys A" } }));
}

// The level falls as the velocity rises, from 6 for 10 and below to 0 at 100 and 127. The pair 89
// and 90 marks one edge, where 2 becomes 1. A negative velocity is treated like 0.
TEST(MidiManagerLevels, VelocityToLampLevel)
{
    const std::pair<int, int> table[] = {
        { 0, 6 },  { 9, 6 },  { 10, 6 }, { 20, 5 },  { 45, 4 },  { 60, 3 },
        { 70, 2 }, { 89, 2 }, { 90, 1 }, { 100, 0 }, { 127, 0 }, { -5, 6 }
    };
    for (const auto& [velocity, level] : table)
        EXPECT_EQ(MidiManager::velocityToBrenLight(velocity), level) << velocity;
}

//==============================================================================
class MidiMapStore : public MidiManagerTest
{
protected:
    ~MidiMapStore() override { folder.deleteRecursively(); }
    juce::File storeFile() const { return folder.getChildFile("UserDefaults.plist"); }
    // createTempFile() only picks an unused name and creates nothing on disk. It is used here as a
    // folder, which the destructor deletes with its contents.
    const juce::File folder = juce::File::createTempFile("midimap");
};

TEST_F(MidiMapStore, BindingsAndIgnoredSourcesSurviveARestart)
{
    int controls[3] = {};
    hub->setIgnoreSources({ "Keys B", "iVorthelVS Virtual MIDI In" });
    hub->addMidiLearnTarget(&panel, nullptr, 176, 7, -1, &controls[0], "Keys A");
    hub->addMidiLearnTarget(&panel, nullptr, 144, 60, 10, &controls[1], "Keys A");
    hub->addMidiLearnTarget(&panel, nullptr, 224, 0, 10, &controls[2], "Keys A");
    // Turns a control's address into its index in the array. The map stores such a number because
    // an address means nothing after a restart.
    const auto localNum = [&](const MidiLearnTarget& t)
    { return static_cast<int>(static_cast<const int*>(t.control) - controls); };
    {
        // The inner scope ends this object before the file is opened again, so what is read back
        // has to come from the disk.
        platform::UserDefaults defaults(storeFile());
        ASSERT_TRUE(hub->makeMidiMap(&panel, localNum).write(defaults).wasOk());
    }

    platform::UserDefaults reopened(storeFile());
    ASSERT_TRUE(reopened.loadResult().wasOk()) << reopened.loadResult().getErrorMessage();
    bool stored = false;
    const auto map = MidiMap::read(reopened, &stored);
    EXPECT_TRUE(stored);
    EXPECT_EQ(map.ignoreSources, juce::StringArray({ "Keys B", "iVorthelVS Virtual MIDI In" }));
    // The fields are source, type, external number, local index and channel. The third binding, of
    // type 224, is a pitch wheel.
    const std::vector<MidiMapEntry> expected = { { "Keys A", 176, 7, 0, -1 },
                                                 { "Keys A", 144, 60, 1, 10 },
                                                 { "Keys A", 224, 0, 2, 10 } };
    EXPECT_EQ(map.midiLearn, expected);

    // Reading it into a fresh hub rebinds the controls.
    platform::ManualMainThreadQueue otherThread;
    MidiManager fresh(std::make_unique<FakeMidiClient>(), otherThread, "iVorthelVS");
    // The lambda does the reverse of localNum and gives a control for the local numbers 0 and 1.
    // For 2 it returns null, so two of the three entries are bound.
    fresh.applyMidiMap(map, &panel,
                       [&](int local, int) {
                           return MidiManager::LearnControl{ local < 2 ? &controls[local] : nullptr, false };
                       });
    EXPECT_EQ(fresh.ignoreSources(), map.ignoreSources);
    ASSERT_EQ(fresh.midiLearnTargets().size(), 2u) << "an entry without a control is skipped";
    EXPECT_TRUE(fresh.isControlMidiLearned(&controls[1]));
    EXPECT_EQ(fresh.midiLearnTargets()[1]->channel, 10);
}

TEST_F(MidiMapStore, LayoutOmitsAnEmptyLearnListAndSkipsImpossibleEntries)
{
    const auto empty = MidiMap{}.toVar();
    EXPECT_TRUE(empty.hasProperty("ignoreSources"));
    EXPECT_FALSE(empty.hasProperty("midiLearn"));
    EXPECT_TRUE(MidiMap::fromVar({}).ignoreSources.isEmpty());

    // Of these five, four are dropped on reading: 99 is not a message type, 300 is more than a
    // data byte can hold, and channels 17 and 0 lie outside 1 to 16. Type 128 survives.
    MidiMap map;
    map.midiLearn = { { "A", 128, 60, 1, 1 },
                      { "A", 99, 1, 1, 1 },
                      { "A", 176, 300, 1, 1 },
                      { "A", 176, 1, 1, 17 },
                      { "A", 176, 1, 1, 0 } };
    const auto read = MidiMap::fromVar(map.toVar());
    ASSERT_EQ(read.midiLearn.size(), 1u);
    EXPECT_EQ(read.midiLearn[0].controlType, 128) << "note-off accepted on reading";
}

TEST_F(MidiMapStore, NumbersAnIntCannotHoldSkipTheirEntry)
{
    // What a hand-edited store may hold in place of a small whole number.
    const juce::var numbers[] = { juce::var(juce::int64(1) << 32 | 176),
                                  juce::var(-(juce::int64(1) << 40)),
                                  juce::var(1e300),
                                  juce::var(-1e300),
                                  juce::var(176.5),
                                  juce::var(std::numeric_limits<double>::quiet_NaN()),
                                  juce::var("176") };
    // Each of the four fields is spoilt with each of the seven values in turn, 28 cases, while the
    // other fields stay valid. The first value has 176 in its low 32 bits, so a plain cast to int
    // would turn it into a valid controller type. The text "176" is refused as well, since it is
    // not a number.
    const juce::Identifier keys[] = { "controlType", "externalControlNum", "localControlNum", "channel" };
    for (const auto& key : keys)
        for (const auto& number : numbers)
        {
            SCOPED_TRACE(key.toString() + " = " + number.toString());
            auto stored = MidiMap{ {}, { { "A", 176, 7, 1, 1 } } }.toVar();
            // A var holds its object by shared reference, so setting the property through this
            // pointer changes the map in stored.
            stored["midiLearn"][0].getDynamicObject()->setProperty(key, number);
            EXPECT_TRUE(MidiMap::fromVar(stored).midiLearn.empty());
        }
    auto whole = MidiMap{ {}, { { "A", 176, 7, 1, 1 } } }.toVar();
    // The kind of number does not matter as long as it is whole and fits: 176.0 is read as 176,
    // and a 64-bit 16 as channel 16.
    whole["midiLearn"][0].getDynamicObject()->setProperty("controlType", 176.0);
    whole["midiLearn"][0].getDynamicObject()->setProperty("channel", juce::int64(16));
    ASSERT_EQ(MidiMap::fromVar(whole).midiLearn.size(), 1u) << "a whole number of any kind is read";
    EXPECT_EQ(MidiMap::fromVar(whole).midiLearn[0].channel, 16);
}

} // namespace
} // namespace orvane
