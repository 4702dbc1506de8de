#include "app/orvaneViewController.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/MasterAudioProcessor.h"
#include "engine/Transport.h"
#include "host/MachineViewController.h"
#include "host/MachineViewPictures.h"
#include "host/MidiLearnTarget.h"
#include "host/MidiLearnViewController.h"
#include "host/MidiManager.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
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

using Port = OVMachinePortView;

/** A panel with a machine view of one input and one output jack, that keeps what the pump hands it. */
class RecordingMachine final : public MachineViewController
{
public:
    // Asking for the view here makes loadView build the jacks, so in0 and out0 have something to
    // return. The call sits in the constructor body, where the base is complete and the virtual
    // call reaches this class's loadView.
    explicit RecordingMachine(int bufferSize) : MachineViewController(bufferSize) { view(); }

    // Dereferences without a null check, so the number and type must match a port that loadView
    // adds.
    Port& in0() { return *machineView()->getPort(0, Port::input); }
    Port& out0() { return *machineView()->getPort(0, Port::output); }

    void handleMessages(const juce::MidiBuffer& messages) override
    {
        // Keeps three-byte control changes and stores the controller number, not the value.
        // Masking with 0xf0 drops the channel, so 0xb0 and 0xb5 both pass; the bytes b0 0a 01
        // record 10.
        for (const auto metadata : messages)
            if (metadata.numBytes == 3 && (metadata.data[0] & 0xf0) == 0xb0)
                controllers.push_back(metadata.data[1]);
    }
    void sequenceChanged(int index) override { sequences.push_back(index); }
    void willSleep() override { events.push_back("sleep"); }
    void willAwake() override { events.push_back("awake"); }

    std::vector<int> controllers;
    std::vector<int> sequences;
    std::vector<std::string> events;

protected:
    void loadView() override
    {
        // Both jacks have number 0 and differ by type alone. The output starts at x 170 and is 30
        // wide, so it ends at the panel's right edge of 200. Ports are added before setView
        // because the move leaves the local pointer empty.
        auto machine = std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200));
        machine->addPort(Port::tagFor(Port::input, 0), { 0, 0, 30, 30 });
        machine->addPort(Port::tagFor(Port::output, 0), { 170, 0, 30, 30 });
        setView(std::move(machine));
    }
};

// The cast is unchecked. It holds because each MachineClass in these tests builds a
// RecordingMachine as its panel; a recipe with another panel type must not be passed through here.
RecordingMachine& recording(MachineViewController& panel)
{
    return static_cast<RecordingMachine&>(panel);
}

/** A machine with a stereo input and output, as the sound machines have. */
struct StereoMachine final : MachineAudioProcessor
{
    // Two channels each way are needed for the wiring tests: the graph refuses a connection to a
    // channel the processor does not have, and a cable here stands for channels 0 and 1.
    StereoMachine() { setPlayConfigDetails(2, 2, 44100.0, 1024); }
};

// Makes a recipe that builds a new panel and a new default-constructed Processor on each call, so
// two machines of one class share nothing. The lambda captures nothing and takes the buffer size
// from its caller.
template <typename Processor> MachineClass machineClass(const juce::String& name)
{
    return { name, [](int bufferSize)
             {
                 return MachineClass::Parts{ std::make_unique<RecordingMachine>(bufferSize),
                                             std::make_unique<Processor>() };
             } };
}

const MachineClass synthClass = machineClass<StereoMachine>("SynthMachine");
const MachineClass masterClass =
    machineClass<MasterAudioProcessor>(orvaneViewController::masterOutputClassName);
const MachineClass transportClass = machineClass<Transport>("TransportViewController");
// The second part is left empty, which gives a panel with no processor and so no node in the
// graph.
const MachineClass silentClass{
    "SilentPanel",
    [](int bufferSize) {
        return MachineClass::Parts{ std::make_unique<RecordingMachine>(bufferSize), {} };
    }
};

// Notes the cables it is told to draw or remove, as addresses in the order given. Comparing them
// checks that the very same jacks were passed and that the output came first, and the vector's
// length shows repeated calls.
struct RecordingSurface final : MachineSurface
{
    void addRoute(Port& from, Port& to) override { added.push_back({ &from, &to }); }
    void removeRoute(Port& from, Port& to) override { removed.push_back({ &from, &to }); }
    void willSleep() override {}

    using Cable = std::pair<const Port*, const Port*>;
    std::vector<Cable> added, removed;
};

class OrvaneViewControllerTest : public ::testing::Test
{
protected:
    // The body runs after root is built but before a test adds a machine, so the pictures are
    // registered by the time a machine view is made.
    OrvaneViewControllerTest()
    {
        registerMachineViewPictures(platform::ui::ImageLibrary::shared());
        root.setSurface(surface);
    }

    // Flattens the graph's connections to plain numbers in a set, so two snapshots compare equal
    // whatever order the graph lists them in. A link from node 1 channel 0 to node 2 channel 0
    // becomes {1, 0, 2, 0}.
    std::set<Link> links()
    {
        std::set<Link> result;
        for (const auto& c : root.graph().getConnections())
            result.insert({ c.source.nodeID.uid, c.source.channelIndex, c.destination.nodeID.uid,
                            c.destination.channelIndex });
        return result;
    }

    // The panel must have a processor in the graph; node() is dereferenced unchecked.
    static juce::uint32 idOf(const MachineViewController& panel) { return panel.node()->nodeID.uid; }

    // The order of these members matters. JUCE is started first, the clocks are installed before
    // root is built, and root goes first on the way down, while the surface and clocks it uses
    // still exist.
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
        // A new controller for each pass, so the wiring of the first pass cannot satisfy the
        // checks of the second.
        orvaneViewController fresh;
        auto& synth = recording(fresh.addMachineOfClass(synthClass));
        auto& master = recording(fresh.addMachineOfClass(masterClass));
        // Counted after the master is added, because that alone brings two links to the output
        // node. The cable then has to add exactly two more, one per channel.
        const auto before = fresh.graph().getConnections().size();

        if (synthFirst)
            fresh.connectSource(synth, synth.out0(), master, master.in0());
        else
            fresh.connectSource(master, master.in0(), synth, synth.out0());

        const auto s = synth.node()->nodeID;
        const auto m = master.node()->nodeID;
        EXPECT_EQ(fresh.graph().getConnections().size(), before + 2);
        EXPECT_TRUE(fresh.graph().isConnected({ { s, 0 }, { m, 0 } }));
        EXPECT_TRUE(fresh.graph().isConnected({ { s, 1 }, { m, 1 } }));
        for (int channel = 0; channel < 2; ++channel)
        {
            EXPECT_TRUE(
                synth.audioProcessor()->isChannelConnected(orvaneViewController::sendingSide, channel));
            EXPECT_TRUE(
                master.audioProcessor()->isChannelConnected(orvaneViewController::receivingSide, channel));
            // The master already feeds the output node in the graph, yet its sending side reads as
            // unconnected: these flags follow cables between machines, not the link to the output
            // node.
            EXPECT_FALSE(
                master.audioProcessor()->isChannelConnected(orvaneViewController::sendingSide, channel));
        }
    }
}

TEST_F(OrvaneViewControllerTest, ConnectingTwiceKeepsOneConnectionPerChannelAndOneCable)
{
    auto& synth = recording(root.addMachineOfClass(synthClass));
    auto& master = recording(root.addMachineOfClass(masterClass));
    root.connectSource(synth, synth.out0(), master, master.in0());
    const auto once = links();

    root.connectSource(synth, synth.out0(), master, master.in0());
    // The same cable named from the other end. It must be recognised as the existing one, so
    // neither the graph nor the surface sees anything new.
    root.connectSource(master, master.in0(), synth, synth.out0());

    EXPECT_EQ(links(), once);
    EXPECT_EQ(surface.added, (std::vector<RecordingSurface::Cable>{ { &synth.out0(), &master.in0() } }));
}

TEST_F(OrvaneViewControllerTest, DisconnectingRemovesBothPairsWhicheverOrder)
{
    auto& synth = recording(root.addMachineOfClass(synthClass));
    auto& master = recording(root.addMachineOfClass(masterClass));
    // This snapshot already holds the master's two links to the output node, so matching it later
    // also shows that pulling the cable leaves those in place.
    const auto unwired = links();
    root.connectSource(synth, synth.out0(), master, master.in0());

    root.disconnectSource(master, master.in0(), synth, synth.out0());

    EXPECT_EQ(links(), unwired);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_FALSE(synth.audioProcessor()->isChannelConnected(orvaneViewController::sendingSide, channel));
        EXPECT_FALSE(
            master.audioProcessor()->isChannelConnected(orvaneViewController::receivingSide, channel));
    }
    // Though the call named the master first, the surface is told output first, the same order as
    // when the cable was added.
    EXPECT_EQ(surface.removed, (std::vector<RecordingSurface::Cable>{ { &synth.out0(), &master.in0() } }));
}

TEST_F(OrvaneViewControllerTest, PortsByNumberWireAsTheirJacksDo)
{
    auto& synth = recording(root.addMachineOfClass(synthClass));
    auto& master = recording(root.addMachineOfClass(masterClass));
    const auto unwired = links();
    // A MachinePort names a jack by type and number instead of by its view. The controller has to
    // find the view itself, since the surface is still expected to receive the real jacks.
    constexpr MachinePort out0{ MachinePort::outputType, 0 };
    constexpr MachinePort in0{ MachinePort::inputType, 0 };

    root.connectSource(master, in0, synth, out0);
    // Repeats the connection with the ends swapped; the single entry in surface.added below shows
    // that it counts once.
    root.connectSource(synth, out0, master, in0);
    EXPECT_TRUE(root.graph().isConnected({ { synth.node()->nodeID, 0 }, { master.node()->nodeID, 0 } }));
    EXPECT_TRUE(root.graph().isConnected({ { synth.node()->nodeID, 1 }, { master.node()->nodeID, 1 } }));
    EXPECT_EQ(surface.added, (std::vector<RecordingSurface::Cable>{ { &synth.out0(), &master.in0() } }));

    root.disconnectSource(synth, out0, master, in0);
    EXPECT_EQ(links(), unwired);
    EXPECT_EQ(surface.removed, (std::vector<RecordingSurface::Cable>{ { &synth.out0(), &master.in0() } }));
}

TEST_F(OrvaneViewControllerTest, MasterAddsAnOutputNodeAndTwoConnections)
{
    root.addMachineOfClass(synthClass);
    const int nodesBefore = root.graph().getNumNodes();
    const auto linksBefore = links();

    auto& master = root.addMachineOfClass(masterClass);

    // Two nodes: the master's own and the audio output node it feeds.
    EXPECT_EQ(root.graph().getNumNodes(), nodesBefore + 2);
    // Relies on the output node being added after the master's own, so that it is the last in the
    // list. The cast below gives null for any other kind of processor, and the assertion then
    // stops the test before io is used.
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
    // The callback writes to announced by reference, so announced is declared first and outlives
    // the observation.
    auto observation = platform::ui::NotificationCenter::defaultCenter().addObserver(
        kOVDidAddMachine, &root,
        [&](const platform::ui::Notification& n)
        { announced.push_back(n.payload[kMachineClass].toString()); });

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
    auto& silent = recording(root.addMachineOfClass(silentClass));
    EXPECT_EQ(root.machines().size(), 1u);
    EXPECT_EQ(silent.orvane(), &root);
    EXPECT_EQ(root.graph().getNumNodes(), 0);

    // Nothing to wire: a connection to it changes nothing.
    auto& synth = recording(root.addMachineOfClass(synthClass));
    root.connectSource(synth, synth.out0(), silent, silent.in0());
    EXPECT_TRUE(links().empty());
    EXPECT_TRUE(surface.added.empty());
}

TEST_F(OrvaneViewControllerTest, MachinesAddedAfterTheTransportFollowIt)
{
    auto& transportPanel = recording(root.addMachineOfClass(transportClass));
    // Adding the transport's panel does not make it the controller's transport. Until setTransport
    // is called, even this panel and its own processor have none.
    EXPECT_EQ(transportPanel.transport(), nullptr);
    EXPECT_EQ(transportPanel.audioProcessor()->getTransport(), nullptr);
    EXPECT_TRUE(transportPanel.sequences.empty());

    auto* transport = static_cast<Transport*>(transportPanel.audioProcessor());
    transport->setNumSequences(3);
    // Fills one slot more than the three in use: 100, 200 and 300 should reach a new machine,
    // while the 400 in slot 3 is there to show that copying stops at the number of sequences.
    for (int i = 0; i < 4; ++i)
        transport->getSequence(i).length = 100.0f * float(i + 1);
    transport->currentSequence = 2;
    // Called after the lengths and current sequence are set, because the synth added next takes
    // its state from the transport at that moment. It should hear of sequence 2 once and have it
    // as both current and pending.
    root.setTransport(transport);

    auto& synth = recording(root.addMachineOfClass(synthClass));
    auto* processor = synth.audioProcessor();
    EXPECT_EQ(synth.transport(), transport);
    EXPECT_EQ(processor->getTransport(), transport);
    EXPECT_EQ(synth.sequences, std::vector<int>{ 2 });
    EXPECT_EQ(processor->currentSequence.load(), 2);
    EXPECT_EQ(processor->pendingSequence.load(), 2);
    // The sequences in use take the song's lengths; the others keep their own.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(processor->getSequence(i).length, 100.0f * float(i + 1));
    EXPECT_NE(processor->getSequence(3).length, 400.0f);
}

TEST_F(OrvaneViewControllerTest, SleepAndWakeReachEveryMachineInOrder)
{
    auto& first = recording(root.addMachineOfClass(synthClass));
    // A panel without a processor is used on purpose: sleep and wake go to panels, so it must hear
    // them too.
    auto& second = recording(root.addMachineOfClass(silentClass));
    root.sleep();
    root.awake();
    const std::vector<std::string> both{ "sleep", "awake" };
    EXPECT_EQ(first.events, both);
    EXPECT_EQ(second.events, both);
}

TEST_F(OrvaneViewControllerTest, ProcessorListGivesTheTransportToThoseWithoutAPlayHead)
{
    auto& transportPanel = root.addMachineOfClass(transportClass);
    auto& synth = root.addMachineOfClass(synthClass);
    auto* transport = static_cast<Transport*>(transportPanel.audioProcessor());
    // The transport is given to its own panel, not to the controller through setTransport, and the
    // synth was added before that. It is left to the call that collects the processors to hand the
    // synth its transport.
    transportPanel.setTransport(transport);
    root.setTransportViewController(&transportPanel);

    // More than a getter: besides listing the processors in the order their machines were added,
    // it sets the transport on those that lack one.
    const auto processors = root.machineAudioProcessors();

    EXPECT_EQ(processors, (std::vector<MachineAudioProcessor*>{ transport, synth.audioProcessor() }));
    EXPECT_EQ(synth.audioProcessor()->getTransport(), transport);
}

TEST_F(OrvaneViewControllerTest, SurfacePositionNeverFindsTheTransportPanel)
{
    auto& transportPanel = root.addMachineOfClass(transportClass);
    auto& synth = root.addMachineOfClass(synthClass);
    auto& silent = root.addMachineOfClass(silentClass);
    root.setTransportViewController(&transportPanel);
    // The transport panel sits at position 3 by itself first, so a null answer shows that it is
    // skipped rather than beaten by another machine.
    transportPanel.machineView()->setSurfacePosition(3);
    EXPECT_EQ(root.getMachineWithSurfacePosition(3), nullptr);

    // The silent panel takes the position before the synth does, yet the synth, which was added
    // earlier, is the one found. The order in which positions are set does not decide.
    silent.machineView()->setSurfacePosition(3);
    synth.machineView()->setSurfacePosition(3);
    EXPECT_EQ(root.getMachineWithSurfacePosition(3), &synth);
    EXPECT_EQ(root.getMachineWithSurfacePosition(4), nullptr);
}

TEST_F(OrvaneViewControllerTest, PumpCarriesEachMachinesMessagesToItsPanel)
{
    auto& first = recording(root.addMachineOfClass(synthClass));
    auto& second = recording(root.addMachineOfClass(synthClass));
    // Lets one round pass with nothing posted, so the messages below fall between two rounds of
    // the pump and carry a time later than the clock's start.
    clock.advance(orvaneViewController::pumpInterval());

    auto post = [](MachineViewController& panel, int controller)
    {
        auto message = MidiMessage::controllerEvent(1, controller, 1);
        // absoluteTime reads the same manual clock that drives the pump, so stamps and pump rounds
        // share one time line.
        message.setTimeStamp(platform::absoluteTime());
        panel.audioProcessor()->postMessageToUI(message);
    };
    // The posts alternate between machines, so the expected 10, 11 and 20 show both that order is
    // kept within a machine and that nothing crosses to the other panel.
    post(first, 10);
    post(second, 20);
    post(first, 11);
    clock.advance(orvaneViewController::pumpInterval());

    EXPECT_EQ(first.controllers, (std::vector<int>{ 10, 11 }));
    EXPECT_EQ(second.controllers, std::vector<int>{ 20 });
}

TEST_F(OrvaneViewControllerTest, RouterJoinsJacksOfItsMachinesInTheGraphAndOnScreen)
{
    auto& synth = recording(root.addMachineOfClass(synthClass));
    auto& master = recording(root.addMachineOfClass(masterClass));
    EXPECT_EQ(root.routableMachines(), (std::vector<MachineViewController*>{ &synth, &master }));

    MachineRouter& router = root;
    // Only the jacks are passed, so the controller must work out which machines own them. Unlike
    // the wiring tests above, this one also checks that each jack points at the other, and that
    // both pointers are cleared on disconnecting.
    router.connectPorts(synth.out0(), master.in0());
    EXPECT_TRUE(root.graph().isConnected({ { synth.node()->nodeID, 1 }, { master.node()->nodeID, 1 } }));
    EXPECT_EQ(synth.out0().connectedTo(), &master.in0());
    EXPECT_EQ(master.in0().connectedTo(), &synth.out0());

    router.disconnectPorts(synth.out0(), master.in0());
    EXPECT_FALSE(root.graph().isConnected({ { synth.node()->nodeID, 0 }, { master.node()->nodeID, 0 } }));
    EXPECT_EQ(synth.out0().connectedTo(), nullptr);
    EXPECT_EQ(master.in0().connectedTo(), nullptr);
}

TEST_F(OrvaneViewControllerTest, CatalogueSeesTheMachinesClassesInOrder)
{
    root.addMachineOfClass(transportClass);
    root.addMachineOfClass(synthClass);
    root.addMachineOfClass(synthClass);
    EXPECT_EQ(root.machineClassNames(),
              juce::StringArray({ "TransportViewController", "SynthMachine", "SynthMachine" }));
}

TEST_F(OrvaneViewControllerTest, GridOverlaysLieBelowTheBarHidden)
{
    root.createGridViews();
    // Starts at y 60 and is 708 high, so it ends at 768.
    const juce::Rectangle<float> below(0, 60, 1024, 708);
    for (auto* grid : { root.fullGridView(), root.quarterGridView() })
    {
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->frame(), below);
        EXPECT_TRUE(grid->isHidden());
        EXPECT_EQ(grid->superview(), &root.view());
    }
}

// At 600 by 300 the thirds fall at x 200 and 400 and y 100 and 200; the sixths between them fall
// at x 100, 300 and 500 and y 50, 150 and 250. Probes on a line keep their other coordinate at 30,
// which lies on no line, so a crossing cannot confuse the colour. The point 250, 120 is on no line
// in either image. Where both divisions meet, as at x 200, the thirds colour must win.
TEST_F(OrvaneViewControllerTest, GridsDrawThirdsAndSixths)
{
    constexpr int w = 600, h = 300;
    const auto full = orvaneViewController::drawGrid(w, h, false);
    const auto quarter = orvaneViewController::drawGrid(w, h, true);
    const auto thirds = orvaneViewController::thirdsColour;
    const auto sixths = orvaneViewController::sixthsColour;
    struct Probe
    {
        int x, y;
        juce::Colour full, quarter;
    };
    // A default juce::Colour is transparent black, which is what an undrawn pixel reads as.
    const juce::Colour clear;
    for (const Probe p :
         { Probe{ 200, 30, thirds, thirds }, Probe{ 400, 30, thirds, thirds },
           Probe{ 30, 100, thirds, thirds }, Probe{ 30, 200, thirds, thirds },
           Probe{ 100, 30, clear, sixths }, Probe{ 300, 30, clear, sixths }, Probe{ 500, 30, clear, sixths },
           Probe{ 30, 150, clear, sixths }, Probe{ 30, 50, clear, sixths }, Probe{ 250, 120, clear, clear } })
    {
        SCOPED_TRACE(juce::String(p.x) + "," + juce::String(p.y));
        EXPECT_EQ(full.getPixelAt(p.x, p.y), p.full);
        EXPECT_EQ(quarter.getPixelAt(p.x, p.y), p.quarter);
    }
}

//==============================================================================
struct RecordingOverlay final : MidiLearnOverlay
{
    void midiLearn(const MidiMessage& message, const juce::String& source) override
    {
        // Joins source and note into one string, so note 60 from Keys would be kept as Keys:60.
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

// Joins a controller to a hub whose client is fake, so a test can play notes and plug devices in
// and out by calling the client's delegate.
class OrvaneMidiTest : public ::testing::Test
{
protected:
    OrvaneMidiTest()
    {
        root.setTransportBar(transportBar);
        root.setupMidi(*hub);
    }

    // Static because it runs while the fixture's members are still being built, so it works only
    // on what it is passed. The raw pointer is taken before the fake is moved into the hub, which
    // then owns it; client is valid for as long as the hub lives.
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
        // A note-on for channel 1 with velocity 0x40; note 61 goes out as 90 3d 40. Delivery may
        // be queued for the main thread, so the pending work is run before returning and the
        // caller can check results at once.
        client->delegate->midiSourceReceived({ "Keys", "k" },
                                             { { 1.0, { 0x90, static_cast<std::uint8_t>(note), 0x40 } } });
        mainThread.runPending();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ManualMainThreadQueue mainThread;
    // Must stay above hub. The hub's initialiser sets this pointer through makeHub, and if client
    // were declared later its own nullptr would overwrite it.
    test::FakeMidiClient* client = nullptr;
    // The hub outlives every controller that joins it.
    std::unique_ptr<MidiManager> hub = makeHub(client, mainThread);
    CountingTransportBar transportBar;
    RecordingOverlay overlay;
    orvaneViewController root;
};

TEST_F(OrvaneMidiTest, LearnOverlayHearsIncomingMidiOnlyInLearnMode)
{
    // A machine whose one control learns notes: the learn layer binds it to whatever note it hears.
    auto& panel = root.addMachineOfClass(silentClass);
    platform::ui::View keys(juce::Rectangle<float>(0, 100, 200, 100));
    panel.view().addSubview(keys);
    panel.addMidiLearnNoteControl(keys);
    // Puts keys into the root's view tree through its panel, so its centre can be converted into
    // the learn layer's coordinates for the touch below.
    root.view().addSubview(panel.view());

    root.setMidiLearnOverlay(&overlay);
    // The overlay is attached but learn mode is off, so this note must not reach it.
    playNote(60);
    EXPECT_TRUE(overlay.heard.empty());

    hub->beginMidiLearn();
    auto* layer = root.midiLearnController();
    ASSERT_NE(layer, nullptr);
    layer->touchBeganAt(keys.convertPointTo(keys.bounds().getCentre(), &layer->view()));
    ASSERT_EQ(layer->currentControl(), &keys);
    playNote(61);
    hub->endMidiLearn();
    // The layer is still there while its banner slides away, but learn mode is over.
    playNote(62);
    ASSERT_EQ(root.midiLearnController(), layer);

    EXPECT_TRUE(overlay.heard.empty()) << "learn mode has a layer of its own";
    // Still 61 and not 62: the note played after endMidiLearn neither changed the label nor
    // rebound the control.
    EXPECT_EQ(layer->controlLabel()->text(), "KEYS: Note #61");
    const auto bindings = hub->midiLearnTargetsForControl(&keys);
    ASSERT_EQ(bindings.size(), 2u) << "the note and its wheel";
    EXPECT_EQ(bindings[0]->controlNum, 61);
    // keys is a local that dies with this test body while the hub lives on in the fixture, so the
    // bindings that point to it are dropped first.
    hub->removeMidiLearnTargetsForMachine(&panel.midiLearnDelegate());
}

TEST_F(OrvaneMidiTest, SourceChangesRefreshTheTransportBarAndTheOverlay)
{
    client->delegate->midiSourceAdded(*client, { "Pads", "p" });
    mainThread.runPending();
    EXPECT_EQ(transportBar.updates, 1);

    // The overlay joins after the first change, so it ends one behind the bar: 3 updates against
    // 4. The three changes below are run in a single batch and must still count separately.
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
    // Overrides both learn calls without calling the base, so the record shows just what the hub
    // sends, with no learn layer built for this controller. As a local it is destroyed before the
    // fixture's hub.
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
        // Two because the fixture's root joined in its constructor.
        EXPECT_EQ(hub->monitorDelegates().size(), 2u);
    }
    // The hub lists its delegates as raw pointers, so a controller has to take itself off the list
    // when destroyed; otherwise the calls below would go through a dangling pointer.
    EXPECT_EQ(hub->monitorDelegates(), std::vector<MidiManagerMonitorDelegate*>{ &root });
    // A learn notice after it went reaches only the living.
    hub->beginMidiLearn();
    hub->endMidiLearn();
    playNote(64);
}

} // namespace
} // namespace orvane
