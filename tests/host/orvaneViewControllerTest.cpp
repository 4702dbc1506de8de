#include "host/orvaneViewController.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/MasterAudioProcessor.h"
#include "engine/Transport.h"
#include "host/MachineViewController.h"
#include "host/MidiManager.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

#include <set>
#include <tuple>
#include <vector>

namespace orvane
{
namespace
{

using Graph = juce::AudioProcessorGraph;
using Link = std::tuple<juce::uint32, int, juce::uint32, int>;

/** A panel that keeps what the pump hands it. */
class RecordingMachine final : public MachineViewController
{
public:
    using MachineViewController::MachineViewController;
    void handleMessages(const juce::MidiBuffer& messages) override
    {
        for (const auto metadata : messages)
            if (metadata.numBytes == 3 && (metadata.data[0] & 0xf0) == 0xb0)
                controllers.push_back(metadata.data[1]);
    }
    std::vector<int> controllers;
};

/** A machine with a stereo input and output, as the sound machines have. */
struct StereoMachine final : MachineAudioProcessor
{
    StereoMachine() { setPlayConfigDetails(2, 2, 44100.0, 1024); }
};

template <typename Processor>
MachineClass machineClass(const juce::String& name)
{
    return { name, [](int bufferSize)
             { return MachineClass::Parts{ std::make_unique<RecordingMachine>(bufferSize),
                                           std::make_unique<Processor>() }; } };
}

const MachineClass synthClass = machineClass<StereoMachine>("SynthMachine");
const MachineClass masterClass =
    machineClass<MasterAudioProcessor>(orvaneViewController::masterOutputClassName);
const MachineClass transportClass = machineClass<Transport>("TransportViewController");
const MachineClass silentClass{ "SilentPanel", [](int bufferSize)
                                { return MachineClass::Parts{ std::make_unique<RecordingMachine>(bufferSize), {} }; } };

constexpr MachinePort out0{ MachinePort::outputType, 0 };
constexpr MachinePort in0{ MachinePort::inputType, 0 };

struct RecordingSurface final : MachineSurface
{
    void addRoute(MachineViewController& s, const MachinePort& f, MachineViewController& r,
                  const MachinePort& t) override
    {
        added.push_back({ &s, f, &r, t });
    }
    void removeRoute(MachineViewController& s, const MachinePort& f, MachineViewController& r,
                     const MachinePort& t) override
    {
        removed.push_back({ &s, f, &r, t });
    }
    void willSleep() override {}
    bool isAtSurfacePosition(const MachineViewController& panel, int position) const override
    {
        return position == 3 && standing.count(&panel) > 0;
    }

    struct Cable
    {
        const MachineViewController* sender;
        MachinePort from;
        const MachineViewController* receiver;
        MachinePort to;
        bool operator==(const Cable& o) const
        {
            return sender == o.sender && from == o.from && receiver == o.receiver && to == o.to;
        }
    };
    std::vector<Cable> added, removed;
    std::set<const MachineViewController*> standing;
};

class OrvaneViewControllerTest : public ::testing::Test
{
protected:
    OrvaneViewControllerTest() { root.setSurface(surface); }

    std::set<Link> links()
    {
        std::set<Link> result;
        for (const auto& c : root.graph().getConnections())
            result.insert({ c.source.nodeID.uid, c.source.channelIndex, c.destination.nodeID.uid,
                            c.destination.channelIndex });
        return result;
    }

    static juce::uint32 idOf(const MachineViewController& panel) { return panel.node()->nodeID.uid; }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    RecordingSurface surface;
    orvaneViewController root;
};

TEST_F(OrvaneViewControllerTest, GraphIsStereoAtTheEngineRateAndBlock)
{
    EXPECT_EQ(root.graph().getTotalNumInputChannels(), 2);
    EXPECT_EQ(root.graph().getTotalNumOutputChannels(), 2);
    EXPECT_EQ(root.graph().getSampleRate(), 44100.0);
    EXPECT_EQ(root.graph().getBlockSize(), 1024);
    EXPECT_EQ(root.audioProcessPlayer().getCurrentProcessor(), &root.graph());
    EXPECT_EQ(root.audioProcessPlayer().getBlockSize(), 1024);
}

TEST_F(OrvaneViewControllerTest, OutputPortAlwaysSendsWhicheverPanelComesFirst)
{
    for (const bool synthFirst : { true, false })
    {
        SCOPED_TRACE(synthFirst);
        orvaneViewController fresh;
        auto& synth = fresh.addMachineOfClass(synthClass);
        auto& master = fresh.addMachineOfClass(masterClass);
        const auto before = fresh.graph().getConnections().size();

        if (synthFirst)
            fresh.connectSource(synth, out0, master, in0);
        else
            fresh.connectSource(master, in0, synth, out0);

        const auto s = synth.node()->nodeID;
        const auto m = master.node()->nodeID;
        EXPECT_EQ(fresh.graph().getConnections().size(), before + 2);
        EXPECT_TRUE(fresh.graph().isConnected({ { s, 0 }, { m, 0 } }));
        EXPECT_TRUE(fresh.graph().isConnected({ { s, 1 }, { m, 1 } }));
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_TRUE(synth.audioProcessor()->isChannelConnected(orvaneViewController::sendingSide, channel));
            EXPECT_TRUE(master.audioProcessor()->isChannelConnected(orvaneViewController::receivingSide, channel));
            EXPECT_FALSE(master.audioProcessor()->isChannelConnected(orvaneViewController::sendingSide, channel));
        }
    }
}

TEST_F(OrvaneViewControllerTest, ConnectingTwiceKeepsOneConnectionPerChannelAndOneCable)
{
    auto& synth = root.addMachineOfClass(synthClass);
    auto& master = root.addMachineOfClass(masterClass);
    root.connectSource(synth, out0, master, in0);
    const auto once = links();

    root.connectSource(synth, out0, master, in0);
    root.connectSource(master, in0, synth, out0);

    EXPECT_EQ(links(), once);
    EXPECT_EQ(surface.added, (std::vector<RecordingSurface::Cable>{ { &synth, out0, &master, in0 } }));
}

TEST_F(OrvaneViewControllerTest, DisconnectingRemovesBothPairsWhicheverOrder)
{
    auto& synth = root.addMachineOfClass(synthClass);
    auto& master = root.addMachineOfClass(masterClass);
    const auto unwired = links();
    root.connectSource(synth, out0, master, in0);

    root.disconnectSource(master, in0, synth, out0);

    EXPECT_EQ(links(), unwired);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_FALSE(synth.audioProcessor()->isChannelConnected(orvaneViewController::sendingSide, channel));
        EXPECT_FALSE(master.audioProcessor()->isChannelConnected(orvaneViewController::receivingSide, channel));
    }
    EXPECT_EQ(surface.removed, (std::vector<RecordingSurface::Cable>{ { &synth, out0, &master, in0 } }));
}

TEST_F(OrvaneViewControllerTest, MasterAddsAnOutputNodeAndTwoConnections)
{
    root.addMachineOfClass(synthClass);
    const int nodesBefore = root.graph().getNumNodes();
    const auto linksBefore = links();

    auto& master = root.addMachineOfClass(masterClass);

    EXPECT_EQ(root.graph().getNumNodes(), nodesBefore + 2);
    const auto output = root.graph().getNodes().getLast();
    auto* io = dynamic_cast<Graph::AudioGraphIOProcessor*>(output->getProcessor());
    ASSERT_NE(io, nullptr);
    EXPECT_EQ(io->getType(), Graph::AudioGraphIOProcessor::audioOutputNode);

    auto expected = linksBefore;
    expected.insert(Link{ idOf(master), 0, output->nodeID.uid, 0 });
    expected.insert(Link{ idOf(master), 1, output->nodeID.uid, 1 });
    EXPECT_EQ(links(), expected);
}

TEST_F(OrvaneViewControllerTest, OtherMachinesAddNoOutputNode)
{
    root.addMachineOfClass(synthClass);
    root.addMachineOfClass(synthClass);
    EXPECT_EQ(root.graph().getNumNodes(), 2);
    EXPECT_TRUE(links().empty());
}

TEST_F(OrvaneViewControllerTest, AddedMachineIsListedWiredAndAnnounced)
{
    std::vector<juce::String> announced;
    auto observation = platform::ui::NotificationCenter::defaultCenter().addObserver(
        kOVDidAddMachine, &root,
        [&](const platform::ui::Notification& n) { announced.push_back(n.payload[kMachineClass].toString()); });

    auto& synth = root.addMachineOfClass(synthClass);

    EXPECT_EQ(root.currentMachine(), &synth);
    ASSERT_EQ(root.machines().size(), 1u);
    EXPECT_EQ(root.machines().front().get(), &synth);
    EXPECT_EQ(synth.orvane(), &root);
    EXPECT_EQ(synth.graph(), &root.graph());
    ASSERT_NE(synth.node(), nullptr);
    EXPECT_EQ(synth.node()->getProcessor(), synth.audioProcessor());
    EXPECT_EQ(announced, std::vector<juce::String>{ "SynthMachine" });
}

TEST_F(OrvaneViewControllerTest, PanelWithoutProcessorIsListedButNotInTheGraph)
{
    auto& silent = root.addMachineOfClass(silentClass);
    EXPECT_EQ(root.machines().size(), 1u);
    EXPECT_EQ(silent.orvane(), &root);
    EXPECT_EQ(root.graph().getNumNodes(), 0);

    // Nothing to wire: a connection to it changes nothing.
    auto& synth = root.addMachineOfClass(synthClass);
    root.connectSource(synth, out0, silent, in0);
    EXPECT_TRUE(links().empty());
    EXPECT_TRUE(surface.added.empty());
}

TEST_F(OrvaneViewControllerTest, MachinesAddedAfterTheTransportPlayToIt)
{
    auto& transportPanel = root.addMachineOfClass(transportClass);
    EXPECT_EQ(transportPanel.transport(), nullptr);
    EXPECT_EQ(transportPanel.audioProcessor()->getTransport(), nullptr);

    auto* transport = static_cast<Transport*>(transportPanel.audioProcessor());
    root.setTransport(transport);
    auto& synth = root.addMachineOfClass(synthClass);
    EXPECT_EQ(synth.transport(), transport);
    EXPECT_EQ(synth.audioProcessor()->getTransport(), transport);
}

TEST_F(OrvaneViewControllerTest, ProcessorListGivesTheTransportToThoseWithoutAPlayHead)
{
    auto& transportPanel = root.addMachineOfClass(transportClass);
    auto& synth = root.addMachineOfClass(synthClass);
    auto* transport = static_cast<Transport*>(transportPanel.audioProcessor());
    transportPanel.setTransport(transport);
    root.setTransportViewController(&transportPanel);

    const auto processors = root.machineAudioProcessors();

    EXPECT_EQ(processors, (std::vector<MachineAudioProcessor*>{ transport, synth.audioProcessor() }));
    EXPECT_EQ(synth.audioProcessor()->getTransport(), transport);
}

TEST_F(OrvaneViewControllerTest, SurfacePositionNeverFindsTheTransportPanel)
{
    auto& transportPanel = root.addMachineOfClass(transportClass);
    auto& synth = root.addMachineOfClass(synthClass);
    root.setTransportViewController(&transportPanel);
    surface.standing = { &transportPanel };
    EXPECT_EQ(root.getMachineWithSurfacePosition(3), nullptr);

    surface.standing.insert(&synth);
    EXPECT_EQ(root.getMachineWithSurfacePosition(3), &synth);
    EXPECT_EQ(root.getMachineWithSurfacePosition(4), nullptr);
}

TEST_F(OrvaneViewControllerTest, PumpCarriesEachMachinesMessagesToItsPanel)
{
    auto& first = static_cast<RecordingMachine&>(root.addMachineOfClass(synthClass));
    auto& second = static_cast<RecordingMachine&>(root.addMachineOfClass(synthClass));
    clock.advance(orvaneViewController::pumpInterval());

    auto post = [](MachineViewController& panel, int controller)
    {
        auto message = MidiMessage::controllerEvent(1, controller, 1);
        message.setTimeStamp(platform::absoluteTime());
        panel.audioProcessor()->postMessageToUI(message);
    };
    post(first, 10);
    post(second, 20);
    post(first, 11);
    clock.advance(orvaneViewController::pumpInterval());

    EXPECT_EQ(first.controllers, (std::vector<int>{ 10, 11 }));
    EXPECT_EQ(second.controllers, std::vector<int>{ 20 });
}

//==============================================================================
struct RecordingOverlay final : MidiLearnOverlay
{
    void midiLearn(const MidiMessage& message, const juce::String& source) override
    {
        heard.push_back(source + ":" + juce::String(message.getNoteNumber()));
    }
    void updateMidiLearnSources() override { ++updates; }
    std::vector<juce::String> heard;
    int updates = 0;
};

struct CountingTransportBar final : TransportBarLink
{
    void updateMidiLearnSources() override { ++updates; }
    int updates = 0;
};

class OrvaneMidiTest : public ::testing::Test
{
protected:
    OrvaneMidiTest()
    {
        root.setTransportBar(transportBar);
        root.setupMidi(*hub);
    }

    static std::unique_ptr<MidiManager> makeHub(test::FakeMidiClient*& client,
                                                platform::MainThreadQueue& mainThread)
    {
        auto fake = std::make_unique<test::FakeMidiClient>();
        fake->sourceList = { { "Keys", "k" } };
        client = fake.get();
        return std::make_unique<MidiManager>(std::move(fake), mainThread, "iVorthelVS");
    }

    void playNote(int note)
    {
        client->delegate->midiSourceReceived({ "Keys", "k" },
                                             { { 1.0, { 0x90, static_cast<std::uint8_t>(note), 0x40 } } });
        mainThread.runPending();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ManualMainThreadQueue mainThread;
    test::FakeMidiClient* client = nullptr;
    // The hub outlives every controller that joins it.
    std::unique_ptr<MidiManager> hub = makeHub(client, mainThread);
    CountingTransportBar transportBar;
    RecordingOverlay overlay;
    orvaneViewController root;
};

TEST_F(OrvaneMidiTest, LearnOverlayHearsIncomingMidiOnlyInLearnMode)
{
    root.setMidiLearnOverlay(&overlay);
    playNote(60);
    EXPECT_TRUE(overlay.heard.empty());

    hub->beginMidiLearn();
    playNote(61);
    hub->endMidiLearn();
    playNote(62);

    EXPECT_EQ(overlay.heard, std::vector<juce::String>{ "Keys:61" });
}

TEST_F(OrvaneMidiTest, SourceChangesRefreshTheTransportBarAndTheOverlay)
{
    client->delegate->midiSourceAdded(*client, { "Pads", "p" });
    mainThread.runPending();
    EXPECT_EQ(transportBar.updates, 1);

    root.setMidiLearnOverlay(&overlay);
    client->delegate->midiSourceRemoved(*client, { "Pads", "p" });
    client->delegate->midiDestinationAdded(*client, { "Out", "o" });
    client->delegate->midiDestinationRemoved(*client, { "Out", "o" });
    mainThread.runPending();
    EXPECT_EQ(transportBar.updates, 4);
    EXPECT_EQ(overlay.updates, 3);
}

TEST_F(OrvaneMidiTest, LearnNoticesReachTheControllersLearnMode)
{
    struct LearningRoot final : orvaneViewController
    {
        void beginMidiLearn() override { seen.push_back("begin"); }
        void endMidiLearn() override { seen.push_back("end"); }
        std::vector<std::string> seen;
    } learning;
    learning.setupMidi(*hub);
    hub->beginMidiLearn();
    hub->endMidiLearn();
    EXPECT_EQ(learning.seen, (std::vector<std::string>{ "begin", "end" }));
}

TEST_F(OrvaneMidiTest, DestroyedControllerLeavesTheHub)
{
    {
        orvaneViewController other;
        other.setupMidi(*hub);
        EXPECT_EQ(hub->monitorDelegates().size(), 2u);
    }
    EXPECT_EQ(hub->monitorDelegates(), std::vector<MidiManagerMonitorDelegate*>{ &root });
    // A learn notice after it went reaches only the living.
    hub->beginMidiLearn();
    hub->endMidiLearn();
    playNote(64);
}

} // namespace
} // namespace orvane
