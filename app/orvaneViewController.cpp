/*
 * Builds machine panels and their processors into one audio graph, cables their ports and runs
 * MIDI learn mode over them. Connection requests, whether they come with jacks or with port
 * numbers, are first turned into a sender-to-receiver Route, then wire changes the graph, and the
 * surface draws or removes a cable only if both jacks exist. The machine list, the current
 * transport and the surface link are shared by nearly all of this. A machine takes over the song
 * position only if the transport was set before it was added. MIDI reaches the learn layer through
 * the hub given to setupMidi, which must stay alive as long as this controller uses it.
 */
#include "app/orvaneViewController.h"

#include "engine/EngineConstants.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/SharedBufferingAudioSourceThread.h"
#include "engine/Transport.h"
#include "host/MachineViewController.h"
#include "host/MidiLearnViewController.h"
#include "host/MidiManager.h"
#include "host/OVDeviceManager.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/NotificationCenter.h"

#include <array>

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

orvaneViewController::orvaneViewController() : orvaneViewController(OVDeviceManager::sharedDeviceManager())
{
}

orvaneViewController::orvaneViewController(OVDeviceManager& deviceCatalogue) : catalogue(deviceCatalogue)
{
    // The pump runs before any machine exists, so the first pass after one joins already has a time.
    messagePump.start();
    // The catalogue keeps a pointer back to this controller from here on, which the destructor
    // withdraws.
    catalogue.setMachineRoster(this);
}

// Members are destroyed in reverse order of declaration, so readAheadEnding must stay declared
// before machineGraph for this to run once the graph and the panels are gone.
orvaneViewController::ReadAheadEnding::~ReadAheadEnding()
{
    SharedBufferingAudioSourceThread::deleteInstanceIfIdle();
}

orvaneViewController::~orvaneViewController()
{
    // No block runs past this: the collectors' wake-ups cannot reach a pump that is going.
    audioProcessPlayer().setProcessor(nullptr);
    // Withdrawn while the machine list still exists, so the catalogue is not left with a roster
    // that is being destroyed.
    catalogue.setMachineRoster(nullptr);
    messagePump.stop();
    // Null when setupMidi was never called. Otherwise the hub holds this object under two roles,
    // and both have to be taken back.
    if (hub != nullptr)
    {
        hub->removeMonitorDelegate(this);
        hub->removeLearnObserver(this);
    }
}

// A class delivers its processor in one of two ways. Either it comes in parts.processor and the
// graph takes ownership through setGraph, or the panel already holds one that is a graph node and
// only lends it. A panel with neither is still listed and announced, but has nothing for the pump
// to watch.
MachineViewController& orvaneViewController::addMachineOfClass(const MachineClass& machineClass)
{
    auto parts = machineClass.make(systemBlockSize);
    jassert(parts.panel != nullptr);
    auto& panel = *parts.panel;
    // A reference to the panel object stays valid when its unique_ptr moves into machineList
    // below, so both current and the returned reference can be taken from it now.
    current = &panel;

    // The panel's processor before the graph takes it.
    auto* processor = parts.processor != nullptr ? parts.processor.get() : panel.audioProcessor();
    // Runs before setGraph, so a processor handed over by the class has its sequence index and
    // loop lengths before it becomes a node. With no transport yet, as when the transport itself
    // is added, there is no position to take over.
    if (mTransport != nullptr)
        joinTransport(panel, processor);

    if (parts.processor != nullptr)
    {
        // Held before it joins the graph, so no block of it is under way.
        if (mMachineLoads > 0)
            processor->holdBlocks(true);
        // No play head while the transport itself is being added.
        processor->setTransport(mTransport);
        // Ownership leaves parts here, so the code below uses the raw pointer taken earlier;
        // parts.processor is empty from now on.
        panel.setGraph(&graph(), std::move(parts.processor));
        messagePump.watch(*processor);
    }
    else if (auto* own = panel.audioProcessor(); own != nullptr)
    {
        // A panel that made its own processor lends it; it must already be a node.
        panel.setGraph(&graph());
        // This branch neither holds blocks nor sets the processor's transport.
        // machineAudioProcessors fills in a transport that is still missing.
        messagePump.watch(*own);
    }

    // Has to follow setGraph, because the panel's node is needed as the source of the connections.
    if (machineClass.name == masterOutputClassName && panel.node() != nullptr)
    {
        // The master output gets its own output node, and channel n of the panel feeds channel n
        // of that node.
        const auto output = machineGraph.addAudioOutputNode();
        for (int channel = 0; channel < MachineGraph::numChannels; ++channel)
            graph().addConnection(connectionOf(panel.node()->nodeID, channel, output->nodeID, channel));
    }

    panel.setOrvane(this);
    // The panel and its class name are appended together, so both lists grow in the same order.
    // The notification goes out afterwards, so a listener that looks through machines() finds the
    // new panel.
    machineList.push_back(std::move(parts.panel));
    classNames.add(machineClass.name);

    // The juce::var made from this pointer is reference counted and takes over the object, so
    // nothing deletes it here.
    auto* payload = new juce::DynamicObject();
    payload->setProperty(kMachineClass, machineClass.name);
    platform::ui::NotificationCenter::defaultCenter().post(kOVDidAddMachine, this, juce::var(payload));
    return panel;
}

orvaneViewController::MachineLoad::MachineLoad(orvaneViewController& root) : owner(root)
{
    ++owner.mMachineLoads;
}

orvaneViewController::MachineLoad::~MachineLoad()
{
    // Scopes can nest. With two open, the first to end takes the count from 2 to 1 and returns;
    // the second takes it to 0 and releases the machines.
    if (--owner.mMachineLoads > 0)
        return;
    // Goes through every listed panel, not just those added under the scope, so machines that were
    // never held get the call too.
    for (const auto& panel : owner.machineList)
        if (auto* processor = panel->audioProcessor())
            processor->holdBlocks(false);
}

// Needs mTransport to be set; the caller checks it. The panel is given the transport even when
// there is no processor to prepare.
void orvaneViewController::joinTransport(MachineViewController& panel, MachineAudioProcessor* processor)
{
    panel.setTransport(mTransport);
    const int index = mTransport->currentSequence.load();
    if (processor != nullptr)
    {
        // Current and pending get the same index, so the machine starts on the song's sequence
        // with no different one waiting.
        processor->currentSequence = index;
        processor->pendingSequence = index;
    }
    panel.sequenceChanged(index);
    // A new machine's loops start as long as the song's.
    if (processor != nullptr)
        for (int i = 0; i < mTransport->getNumSequences(); ++i)
            processor->getSequence(i).length = mTransport->getSequence(i).length;
}

void orvaneViewController::sleep()
{
    surface->willSleep();
    for (const auto& panel : machineList)
        panel->willSleep();
}

void orvaneViewController::awake()
{
    for (const auto& panel : machineList)
        panel->willAwake();
}

// Sorts two ports into sender and receiver, so callers may name them in either order. With a an
// input and b an output, the test fails and the swapped route makes b the sender. Two ports of the
// same type also fail the test, so b is the sender there as well. Each jack view travels with its
// port, so the cable is drawn in the same direction as the sound.
orvaneViewController::Route orvaneViewController::orient(MachineViewController& a, const MachinePort& portA,
                                                         OVMachinePortView* viewA, MachineViewController& b,
                                                         const MachinePort& portB, OVMachinePortView* viewB)
{
    if (portA.type != MachinePort::inputType && portB.type != MachinePort::outputType)
        return { &a, portA, viewA, &b, portB, viewB };
    return { &b, portB, viewB, &a, portA, viewA };
}

namespace
{
// Any view type other than output counts as an input.
MachinePort portOf(const OVMachinePortView& view)
{
    return { view.type() == OVMachinePortView::output ? MachinePort::outputType : MachinePort::inputType,
             view.portNumber() };
}

// Null when the panel has no machine view. The route is then still wired in the graph, but no
// cable is drawn for it.
OVMachinePortView* viewOf(MachineViewController& panel, const MachinePort& port)
{
    auto* machine = panel.machineView();
    if (machine == nullptr)
        return nullptr;
    return machine->getPort(port.portNumber, port.type == MachinePort::outputType ? OVMachinePortView::output
                                                                                  : OVMachinePortView::input);
}
} // namespace

// A port stands for two neighbouring channels, the left one and the next. If leftChannelForPort
// gives 2 for the sender and 0 for the receiver, offset 0 joins 2 to 0 and offset 1 joins 3 to 1.
// The graph and the processors' connected flags are changed together, so that they agree.
orvaneViewController::Wiring orvaneViewController::wire(const Route& route, bool connect)
{
    const auto sendingNode = route.sender->nodeForPort(route.from.portNumber);
    const auto receivingNode = route.receiver->nodeForPort(route.to.portNumber);
    // A panel without a node for the port cannot be wired. This is tested before anything is
    // touched, so a refusal here has no side effects.
    if (sendingNode == nullptr || receivingNode == nullptr)
        return Wiring::refused;

    auto* sendingProcessor = route.sender->audioProcessor();
    auto* receivingProcessor = route.receiver->audioProcessor();
    const int sendingChannel = MachineViewController::leftChannelForPort(route.from.portNumber);
    const int receivingChannel = MachineViewController::leftChannelForPort(route.to.portNumber);
    const auto connectionAt = [&](int offset)
    {
        return connectionOf(sendingNode->nodeID, sendingChannel + offset, receivingNode->nodeID,
                            receivingChannel + offset);
    };
    // Either panel may lack an audio processor of its own although it has a node; its flag is then
    // skipped.
    const auto mark = [&](int offset, bool connected)
    {
        if (sendingProcessor != nullptr)
            sendingProcessor->setChannelConnected(sendingSide, sendingChannel + offset, connected);
        if (receivingProcessor != nullptr)
            receivingProcessor->setChannelConnected(receivingSide, receivingChannel + offset, connected);
    };

    if (!connect)
    {
        // Unlike adding, removal does not look at what the graph answers: both pairs are taken
        // out, both flags cleared, and the result is changed in every case.
        for (int offset = 0; offset < 2; ++offset)
        {
            graph().removeConnection(connectionAt(offset));
            mark(offset, false);
        }
        return Wiring::changed;
    }

    // Both pairs or neither: a pair the graph refuses (a channel the processor lacks) takes back the other.
    bool changed = false;
    std::array<bool, 2> added{};
    for (int offset = 0; offset < 2; ++offset)
    {
        const auto connection = connectionAt(offset);
        // Idempotent: a pair already there is left alone.
        changed = !graph().isConnected(connection);
        if (!changed)
            continue;
        if (!graph().addConnection(connection))
        {
            // Takes back only what this call made. If the left pair was there before and the right
            // one is refused, added[0] is false and the old left connection stays, flag included.
            for (int made = 0; made < offset; ++made)
                if (added[size_t(made)])
                {
                    graph().removeConnection(connectionAt(made));
                    mark(made, false);
                }
            return Wiring::refused;
        }
        added[size_t(offset)] = true;
        // The flags are set only after the graph has accepted the connection, so a refused pair
        // never shows as connected.
        mark(offset, true);
    }
    // Whether the right pair changed: the cable is drawn once, when that pair is new.
    return changed ? Wiring::changed : Wiring::unchanged;
}

// True also for a connection that was already there. That lets connectPorts record the partners
// without a second cable being drawn.
bool orvaneViewController::connect(const Route& route)
{
    const auto wiring = wire(route, true);
    if (wiring == Wiring::changed && route.fromView != nullptr && route.toView != nullptr)
        surface->addRoute(*route.fromView, *route.toView);
    return wiring != Wiring::refused;
}

void orvaneViewController::disconnect(const Route& route)
{
    if (wire(route, false) == Wiring::changed && route.fromView != nullptr && route.toView != nullptr)
        surface->removeRoute(*route.fromView, *route.toView);
}

void orvaneViewController::connectSource(MachineViewController& a, OVMachinePortView& portA,
                                         MachineViewController& b, OVMachinePortView& portB)
{
    connect(orient(a, portOf(portA), &portA, b, portOf(portB), &portB));
}

void orvaneViewController::connectSource(MachineViewController& a, const MachinePort& portA,
                                         MachineViewController& b, const MachinePort& portB)
{
    // No jacks were given, so they are looked up from the port numbers. A missing one comes back
    // null and suppresses only the drawing.
    connect(orient(a, portA, viewOf(a, portA), b, portB, viewOf(b, portB)));
}

void orvaneViewController::disconnectSource(MachineViewController& a, OVMachinePortView& portA,
                                            MachineViewController& b, OVMachinePortView& portB)
{
    disconnect(orient(a, portOf(portA), &portA, b, portOf(portB), &portB));
}

void orvaneViewController::disconnectSource(MachineViewController& a, const MachinePort& portA,
                                            MachineViewController& b, const MachinePort& portB)
{
    disconnect(orient(a, portA, viewOf(a, portA), b, portB, viewOf(b, portB)));
}

// The pointers are borrowed from machineList and are valid only until the machine they point to is
// removed.
std::vector<MachineViewController*> orvaneViewController::routableMachines() const
{
    std::vector<MachineViewController*> result;
    result.reserve(machineList.size());
    for (const auto& panel : machineList)
        result.push_back(panel.get());
    return result;
}

namespace
{
MachineViewController* panelOf(const OVMachinePortView& port)
{
    return port.machine() != nullptr ? port.machine()->controller() : nullptr;
}
} // namespace

// Beyond what connectSource does, this also records each jack as the other's partner. A refused
// route returns early and leaves the partners as they were.
void orvaneViewController::connectPorts(OVMachinePortView& output, OVMachinePortView& input)
{
    auto* sender = panelOf(output);
    auto* receiver = panelOf(input);
    if (sender == nullptr || receiver == nullptr)
        return;
    if (!connect(orient(*sender, portOf(output), &output, *receiver, portOf(input), &input)))
        return;
    // The jacks know their partner, so that automatic cabling sees which are free.
    output.setConnectedTo(&input);
    input.setConnectedTo(&output);
}

void orvaneViewController::disconnectPorts(OVMachinePortView& output, OVMachinePortView& input)
{
    auto* sender = panelOf(output);
    auto* receiver = panelOf(input);
    if (sender == nullptr || receiver == nullptr)
        return;
    disconnectSource(*sender, output, *receiver, input);
    // Both jacks are freed, whatever they were recorded as connected to before.
    output.setConnectedTo(nullptr);
    input.setConnectedTo(nullptr);
}

MachineViewController* orvaneViewController::getMachineWithSurfacePosition(int position) const
{
    for (const auto& panel : machineList)
    {
        const auto* machine = panel->machineView();
        // The transport panel is passed over even if its view reports this position, so the search
        // goes on to a machine behind it in the list.
        if (machine != nullptr && machine->surfacePosition() == position &&
            panel.get() != mTransportViewController)
            return panel.get();
    }
    return nullptr;
}

// Not a plain getter: a processor found without a transport is given the transport panel's one on
// the way.
std::vector<MachineAudioProcessor*> orvaneViewController::machineAudioProcessors()
{
    std::vector<MachineAudioProcessor*> processors;
    processors.reserve(static_cast<size_t>(graph().getNumNodes()));
    // The graph also holds nodes that are not machines, such as the audio output node; the cast
    // leaves them out, so the reserved size is an upper bound.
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
const juce::Colour orvaneViewController::thirdsColour{ 107, 107, 107 };
const juce::Colour orvaneViewController::sixthsColour{ 68, 67, 63 };

// Lines are placed by fractions of the size and centred on them. At width 300, the line at 1/3
// lies around x = 100 and covers 99 to 101 with the line width of 2.
juce::Image orvaneViewController::drawGrid(int width, int height, bool sixths)
{
    // A view without an area still gets an image of at least 1 by 1. The image starts cleared, so
    // the surface shows through between the lines.
    juce::Image image(juce::Image::ARGB, juce::jmax(1, width), juce::jmax(1, height), true);
    juce::Graphics g(image);
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    const auto lines = [&](std::initializer_list<float> fractions, juce::Colour colour)
    {
        g.setColour(colour);
        for (const float f : fractions)
        {
            g.fillRect(juce::Rectangle<float>(w * f - gridLineWidth / 2, 0.0f, gridLineWidth, h));
            g.fillRect(juce::Rectangle<float>(0.0f, h * f - gridLineWidth / 2, w, gridLineWidth));
        }
    };
    // Only 1/6, 3/6 and 5/6 are listed, because 2/6 and 4/6 are the thirds. Those are drawn
    // afterwards, so their colour wins where the lines cross.
    if (sixths)
        lines({ 1.0f / 6.0f, 0.5f, 5.0f / 6.0f }, sixthsColour);
    lines({ 1.0f / 3.0f, 2.0f / 3.0f }, thirdsColour);
    return image;
}

// Takes its size from the root view once, so the view must have its bounds before this is called.
// A root of 1024 by 768 gives images of 1024 by 708, placed 60 below the top edge.
void orvaneViewController::createGridViews()
{
    auto& root = view();
    const int width = juce::roundToInt(root.bounds().getWidth());
    const int height = juce::roundToInt(root.bounds().getHeight() - gridTop);
    const juce::Rectangle<float> frame(0.0f, gridTop, static_cast<float>(width), static_cast<float>(height));

    mFullGridView = std::make_unique<platform::ui::ImageView>(drawGrid(width, height, false));
    mQuarterGridView = std::make_unique<platform::ui::ImageView>(drawGrid(width, height, true));
    for (auto* grid : { mFullGridView.get(), mQuarterGridView.get() })
    {
        grid->setFrame(frame);
        grid->setHidden(true);
        root.addSubview(*grid);
    }
}

void orvaneViewController::setupMidi(MidiManager& newHub)
{
    // A second call moves the controller to the new hub; without leaving the old one first, it
    // would go on hearing both.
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

// The order matters in places: a leftover layer goes before the new one is made, and the machines
// are told before the layer is shown above them. The learning flag turns away a repeated begin,
// and endMidiLearn clears it.
void orvaneViewController::beginMidiLearn()
{
    if (hub == nullptr || learning)
        return;
    learning = true;
    // A layer still sliding away from the last learn mode goes at once.
    if (mMidiLearnController != nullptr)
    {
        mMidiLearnController->view().removeFromSuperview();
        // The attachments belong to buttons of the old layer, so they are dropped before the
        // controller that owns those buttons.
        learnButtonTargets.clear();
        mMidiLearnController.reset();
    }
    mMidiLearnController = std::make_unique<MidiLearnViewController>(*hub, true);
    auto& layer = *mMidiLearnController;
    learnOverlay = &layer;

    if (surface->isRouting())
        transportBar->route();
    surface->setIsDeviceDraggingEnabled(false);
    layer.setIsZoomedOut(surface->isZoomedOut());
    std::vector<MachineViewController*> devices;
    devices.reserve(machineList.size());
    for (const auto& panel : machineList)
        devices.push_back(panel.get());
    // The layer receives plain pointers. mMidiLearnController is declared after machineList, so at
    // destruction the layer goes before the panels it points to.
    layer.setDevices(std::move(devices));

    if (mSequencerController != nullptr)
        mSequencerController->done();
    for (const auto& panel : machineList)
        panel->beginMidiLearn();

    view().addSubview(layer.view());
    using platform::ui::Control;
    if (auto* zoom = layer.zoomButton())
        learnButtonTargets.push_back(zoom->addTarget(
            [this](Control& sender, Control::Event) { didZoom(sender); }, Control::touchUpInside));
    if (auto* swipeMode = layer.swipeModeButton())
    {
        swipeMode->setImage(platform::ui::ImageLibrary::shared().imageIfKnown(swipeEnabledPicture),
                            Control::highlighted | Control::selected);
        // The button starts in the surface's present state. swipeModeToggle flips the button and
        // the surface separately, so they would stay opposite if they began that way.
        swipeMode->setSelected(surface->isSwipeModeEnabled());
        learnButtonTargets.push_back(swipeMode->addTarget([this, swipeMode](Control&, Control::Event)
                                                          { swipeModeToggle(*swipeMode); },
                                                          Control::touchUpInside));
    }

    using platform::ui::SwipeRecognizer;
    for (const auto direction :
         { SwipeRecognizer::right, SwipeRecognizer::left, SwipeRecognizer::up, SwipeRecognizer::down })
    {
        auto& swipe = layer.view().addGestureRecognizer<SwipeRecognizer>();
        swipe.direction = direction;
        // Controls under the layer still feel the finger that swipes.
        swipe.cancelsTouchesInView = false;
        // The pointer is copied, so these recognisers keep sending to the surface of this moment
        // even if setSurface replaces it while the layer is up.
        auto* target = surface;
        swipe.setDelegate(target);
        swipe.addTarget([target](platform::ui::GestureRecognizer& recognizer)
                        { target->swipeDetected(static_cast<SwipeRecognizer&>(recognizer)); });
    }

    layer.show(true, true,
               [this]
               {
                   // The transport panel is looked up when the banner has finished, not when it
                   // starts. With no panel, or with its view not loaded, there is nothing to hide.
                   if (auto* bar = mTransportViewController != nullptr
                                       ? mTransportViewController->viewIfLoaded()
                                       : nullptr)
                       bar->setHidden(true);
               });
}

// Gives the surface and the machines back at once but lets the layer slide out first, so the
// controller lives on until the callback below has run.
void orvaneViewController::endMidiLearn()
{
    if (!learning || mMidiLearnController == nullptr)
        return;
    // Cleared before the animation, so learn mode can begin again while the old layer is still
    // leaving; beginMidiLearn then discards that layer itself.
    learning = false;
    auto& layer = *mMidiLearnController;
    if (auto* bar = mTransportViewController != nullptr ? mTransportViewController->viewIfLoaded() : nullptr)
        bar->setHidden(false);
    view().bringSubviewToFront(layer.view());
    surface->setIsDeviceDraggingEnabled(true);
    for (const auto& panel : machineList)
        panel->endMidiLearn();
    layer.show(false, true,
               [this, leaving = &layer]
               {
                   // Learn mode may have begun again meanwhile, with a layer of its own.
                   if (mMidiLearnController.get() != leaving)
                       return;
                   // setMidiLearnOverlay can have put another overlay in place, so the link is
                   // cleared only if it still names this layer.
                   if (learnOverlay == leaving)
                       learnOverlay = nullptr;
                   leaving->view().removeFromSuperview();
                   learnButtonTargets.clear();
                   mMidiLearnController.reset();
               });
}

void orvaneViewController::didZoom(platform::ui::Control& sender)
{
    if (!surface->isZoomedOut())
    {
        surface->showSurface();
        return;
    }
    // Zoomed out already, the same button offers the session's commands: save, copy, close, export.
    presentSavePopover(sender, {});
}

// Nothing is read back from the surface here, so the button stays true to it only if both were in
// the same state before the tap.
void orvaneViewController::swipeModeToggle(platform::ui::Button& button)
{
    button.setSelected(!button.isSelected());
    toggleSwipeMode();
}

void orvaneViewController::didReceiveMidi(const MidiMessage& message, const juce::String& sourceName)
{
    // The layer outlives learn mode while it slides away, so its presence is not enough: the hub
    // must also say that learning is on.
    if (hub != nullptr && hub->isMidiLearnOn() && learnOverlay != nullptr)
        learnOverlay->midiLearn(message, sourceName);
}

// All five endpoint callbacks below end here, destinations included. The transport bar link needs
// no null test because it starts at a do-nothing default, whereas the overlay is null outside
// learn mode.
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

void orvaneViewController::midiSourceConnectionChanged(platform::MidiClient&, const platform::MidiEndpoint&)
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
