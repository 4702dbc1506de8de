/*
 * Builds the audio graph one machine at a time and wires the machines' ports together. Adding a
 * machine gives its processor to the graph and to the pump's watch, then stores the panel and
 * announces it. Connecting and disconnecting both settle the direction first, then work on a
 * stereo pair of channels, updating the graph, the processors' channel marks and the drawn cable.
 * The MIDI part registers with a hub, turns its learn notices into begin and end calls, and passes
 * messages and endpoint changes on to the interface. The hub is held by plain pointer, so it must
 * outlive this controller.
 */
#include "host/orvaneViewController.h"

#include "engine/EngineConstants.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"
#include "host/MachineViewController.h"
#include "host/MidiManager.h"
#include "platform/ui/NotificationCenter.h"

namespace orvane
{

namespace
{
using Connection = juce::AudioProcessorGraph::Connection;
using NodeID = juce::AudioProcessorGraph::NodeID;

Connection connectionOf(NodeID from, int fromChannel, NodeID to, int toChannel)
{
    return { { from, fromChannel }, { to, toChannel } };
}
} // namespace

orvaneViewController::orvaneViewController()
{
    // The pump runs before any machine exists, so the first pass after one joins already has a time.
    messagePump.start();
}

// Stops the pump and leaves the hub while every member still exists. The members then go in
// reverse order of declaration: the pump first, then the panels, then the graph.
orvaneViewController::~orvaneViewController()
{
    messagePump.stop();
    if (hub != nullptr)
    {
        hub->removeMonitorDelegate(this);
        hub->removeLearnObserver(this);
    }
}

MachineViewController& orvaneViewController::addMachineOfClass(const MachineClass& machineClass)
{
    auto parts = machineClass.make(systemBlockSize);
    jassert(parts.panel != nullptr);
    auto& panel = *parts.panel;
    current = &panel;

    if (mTransport != nullptr)
        panel.setTransport(mTransport);

    if (parts.processor != nullptr)
    {
        // This reference is taken before the pointer is moved into setGraph, because the pump
        // still needs the processor afterwards.
        auto& processor = *parts.processor;
        // No play head while the transport itself is being added.
        processor.setTransport(mTransport);
        panel.setGraph(&graph(), std::move(parts.processor));
        messagePump.watch(processor);
    }
    else if (auto* own = panel.audioProcessor(); own != nullptr)
    {
        // A panel that made its own processor lends it; it must already be a node.
        panel.setGraph(&graph());
        messagePump.watch(*own);
    }

    // Ties the master output to the graph's way out, each channel to the one with the same number.
    // A panel without a node has nothing to connect and is passed over.
    if (machineClass.name == masterOutputClassName && panel.node() != nullptr)
    {
        const auto output = machineGraph.addAudioOutputNode();
        for (int channel = 0; channel < MachineGraph::numChannels; ++channel)
            graph().addConnection(connectionOf(panel.node()->nodeID, channel, output->nodeID, channel));
    }

    panel.setOrvane(this);
    // Moving the unique_ptr leaves the panel itself in place, so the reference returned below
    // stays valid. Storing it before the notice lets an observer find the new machine in
    // machines().
    machineList.push_back(std::move(parts.panel));

    // The juce::var below holds a counted reference to this object, which is deleted when the last
    // holder lets go.
    auto* payload = new juce::DynamicObject();
    payload->setProperty(kMachineClass, machineClass.name);
    platform::ui::NotificationCenter::defaultCenter().post(kOVDidAddMachine, this, juce::var(payload));
    return panel;
}

// Keeps the order a to b unless portA is an input or portB is an output. Given an input on a and
// an output on b, for example, b becomes the sender.
orvaneViewController::Route orvaneViewController::orient(MachineViewController& a, const MachinePort& portA,
                                                         MachineViewController& b, const MachinePort& portB)
{
    if (portA.type != MachinePort::inputType && portB.type != MachinePort::outputType)
        return { &a, portA, &b, portB };
    return { &b, portB, &a, portA };
}

// Handles the left channel at offset 0 and the right at offset 1: with left channels 2 and 4, it
// links 2 to 4 and 3 to 5. Nothing happens when either port has no node.
void orvaneViewController::connectSource(MachineViewController& a, const MachinePort& portA,
                                         MachineViewController& b, const MachinePort& portB)
{
    const auto route = orient(a, portA, b, portB);
    const auto sendingNode = route.sender->nodeForPort(route.from.portNumber);
    const auto receivingNode = route.receiver->nodeForPort(route.to.portNumber);
    if (sendingNode == nullptr || receivingNode == nullptr)
        return;

    auto* sendingProcessor = route.sender->audioProcessor();
    auto* receivingProcessor = route.receiver->audioProcessor();
    const int sendingChannel = MachineViewController::leftChannelForPort(route.from.portNumber);
    const int receivingChannel = MachineViewController::leftChannelForPort(route.to.portNumber);

    const auto connectPair = [&](int offset)
    {
        const auto connection = connectionOf(sendingNode->nodeID, sendingChannel + offset, receivingNode->nodeID,
                                             receivingChannel + offset);
        // A link already present returns early, so repeating a connection leaves the channel marks
        // alone and draws no second cable.
        if (graph().isConnected(connection))
            return false;
        graph().addConnection(connection);
        if (sendingProcessor != nullptr)
            sendingProcessor->setChannelConnected(sendingSide, sendingChannel + offset, true);
        if (receivingProcessor != nullptr)
            receivingProcessor->setChannelConnected(receivingSide, receivingChannel + offset, true);
        return true;
    };

    connectPair(0);
    // The cable is drawn once, when its right pair is new.
    if (connectPair(1))
        surface->addRoute(*route.sender, route.from, *route.receiver, route.to);
}

void orvaneViewController::disconnectSource(MachineViewController& a, const MachinePort& portA,
                                            MachineViewController& b, const MachinePort& portB)
{
    // The same orientation as in connectSource, so the ports may come in either order and still
    // name the same connections and cable.
    const auto route = orient(a, portA, b, portB);
    const auto sendingNode = route.sender->nodeForPort(route.from.portNumber);
    const auto receivingNode = route.receiver->nodeForPort(route.to.portNumber);
    if (sendingNode == nullptr || receivingNode == nullptr)
        return;

    auto* sendingProcessor = route.sender->audioProcessor();
    auto* receivingProcessor = route.receiver->audioProcessor();
    const int sendingChannel = MachineViewController::leftChannelForPort(route.from.portNumber);
    const int receivingChannel = MachineViewController::leftChannelForPort(route.to.portNumber);
    for (int offset = 0; offset < 2; ++offset)
    {
        graph().removeConnection(connectionOf(sendingNode->nodeID, sendingChannel + offset, receivingNode->nodeID,
                                              receivingChannel + offset));
        if (sendingProcessor != nullptr)
            sendingProcessor->setChannelConnected(sendingSide, sendingChannel + offset, false);
        if (receivingProcessor != nullptr)
            receivingProcessor->setChannelConnected(receivingSide, receivingChannel + offset, false);
    }
    surface->removeRoute(*route.sender, route.from, *route.receiver, route.to);
}

// Searches in the order the machines were added; the answer is nullptr when none stands there.
MachineViewController* orvaneViewController::getMachineWithSurfacePosition(int position) const
{
    for (const auto& panel : machineList)
        if (panel.get() != mTransportViewController && surface->isAtSurfacePosition(*panel, position))
            return panel.get();
    return nullptr;
}

// The cast passes over nodes that are not machines, such as the audio output. The call also
// changes state: processors added before there was a transport receive the transport panel's one
// here.
std::vector<MachineAudioProcessor*> orvaneViewController::machineAudioProcessors()
{
    std::vector<MachineAudioProcessor*> processors;
    processors.reserve(static_cast<size_t>(graph().getNumNodes()));
    for (auto* node : graph().getNodes())
        if (auto* processor = dynamic_cast<MachineAudioProcessor*>(node->getProcessor()))
        {
            if (processor->getTransport() == nullptr && mTransportViewController != nullptr)
                processor->setTransport(mTransportViewController->transport());
            processors.push_back(processor);
        }
    return processors;
}

//==============================================================================
void orvaneViewController::setupMidi(MidiManager& newHub)
{
    // Leaving the previous hub first keeps it from calling this controller later, and keeps a
    // repeated call with the same hub from registering twice.
    if (hub != nullptr)
    {
        hub->removeMonitorDelegate(this);
        hub->removeLearnObserver(this);
    }
    hub = &newHub;
    hub->addMonitorDelegate(this);
    hub->addLearnObserver(this);
}

void orvaneViewController::midiLearnNotification(const juce::String& name, MidiManager&)
{
    if (name == kMidiLearnBeginNotification)
        beginMidiLearn();
    else if (name == kMidiLearnEndNotification)
        endMidiLearn();
}

void orvaneViewController::didReceiveMidi(const MidiMessage& message, const juce::String& sourceName)
{
    if (hub != nullptr && hub->isMidiLearnOn() && learnOverlay != nullptr)
        learnOverlay->midiLearn(message, sourceName);
}

// The transport bar has a do-nothing default and needs no check, while the overlay is null
// whenever learn mode shows none.
void orvaneViewController::sourcesChanged()
{
    transportBar->updateMidiLearnSources();
    if (learnOverlay != nullptr)
        learnOverlay->updateMidiLearnSources();
}

void orvaneViewController::midiSourceAdded(platform::MidiClient&, const platform::MidiEndpoint&)
{
    sourcesChanged();
}

void orvaneViewController::midiSourceRemoved(platform::MidiClient&, const platform::MidiEndpoint&)
{
    sourcesChanged();
}

void orvaneViewController::midiDestinationAdded(platform::MidiClient&, const platform::MidiEndpoint&)
{
    sourcesChanged();
}

void orvaneViewController::midiDestinationRemoved(platform::MidiClient&, const platform::MidiEndpoint&)
{
    sourcesChanged();
}

} // namespace orvane
