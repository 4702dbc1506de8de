#pragma once

#include "host/HostServices.h"
#include "host/MachineGraph.h"
#include "host/MachineMessagePump.h"
#include "host/MachinePort.h"
#include "host/MidiLearnObserver.h"
#include "host/MidiManagerMonitorDelegate.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <vector>

namespace orvane
{

class MachineAudioProcessor;
class MachineViewController;
class MidiManager;
class Transport;

/** Posted (sender: the root controller) after a machine joins; its payload names the class. */
inline const char* const kOVDidAddMachine = "kOVDidAddMachine";
/** The payload key of kOVDidAddMachine that holds the class name. */
inline const char* const kMachineClass = "kMachineClass";

/** A kind of machine the root controller can add: its class name and how one is made. */
struct MachineClass
{
    /** A new panel and, when the machine makes sound, its processor, which the graph takes. */
    struct Parts
    {
        std::unique_ptr<MachineViewController> panel;
        std::unique_ptr<MachineAudioProcessor> processor;
    };

    juce::String name;
    std::function<Parts(int bufferSize)> make;
};

/** The host's root controller: owns the machine graph, its player and the machine panels, adds machines by
    class and wires their ports, runs the pump that carries engine messages to the panels, and is the MIDI
    hub's monitor for the whole application.

    Subclasses decide which machines to add and load the view; the full host's surface, transport bar and
    learn overlay are reached through narrow links whose defaults do nothing. Message thread only. */
class orvaneViewController : public platform::ui::ViewController,
                             public MidiManagerMonitorDelegate,
                             private MidiLearnObserver
{
public:
    static constexpr const char* masterOutputClassName = "MasterOutputController";
    /** Which side of a processor setChannelConnected marks. */
    static constexpr int sendingSide = 0;
    static constexpr int receivingSide = 1;

    orvaneViewController();
    ~orvaneViewController() override;

    // Graph and machines --------------------------------------------------------------------------------
    juce::AudioProcessorGraph& graph() noexcept { return machineGraph.getGraph(); }
    AudioProcessorPlayer& audioProcessPlayer() noexcept { return machineGraph.getPlayer(); }
    MachineGraph& machineGraphAndPlayer() noexcept { return machineGraph; }

    /** Makes, wires and keeps one machine of the class; the new panel becomes currentMachine. */
    MachineViewController& addMachineOfClass(const MachineClass& machineClass);

    /** Connects the output port's pair to the input port's pair, whichever order the ports come in; a
        connection already there is kept, and the surface draws a cable only for a new pair. */
    void connectSource(MachineViewController& a, const MachinePort& portA, MachineViewController& b,
                       const MachinePort& portB);
    void disconnectSource(MachineViewController& a, const MachinePort& portA, MachineViewController& b,
                          const MachinePort& portB);

    const std::vector<std::unique_ptr<MachineViewController>>& machines() const { return machineList; }
    MachineViewController* currentMachine() const { return current; }

    /** The first machine standing at the surface position, never the transport panel. */
    MachineViewController* getMachineWithSurfacePosition(int position) const;

    /** Every machine processor of the graph in node order; one without a play head gets the transport. */
    std::vector<MachineAudioProcessor*> machineAudioProcessors();

    Transport* transport() const { return mTransport; }
    void setTransport(Transport* newTransport) { mTransport = newTransport; }
    MachineViewController* transportViewController() const { return mTransportViewController; }
    void setTransportViewController(MachineViewController* panel) { mTransportViewController = panel; }

    // The pump ------------------------------------------------------------------------------------------
    MachineMessagePump& pump() noexcept { return messagePump; }
    static constexpr double pumpInterval() { return MachineMessagePump::passInterval; }
    double lastMidiReceived() const { return messagePump.lastMidiReceived(); }
    void setLastMidiReceived(double time) { messagePump.setLastMidiReceived(time); }

    // MIDI --------------------------------------------------------------------------------------------
    /** Joins the hub as a monitor and hears its learn notices until destroyed. */
    void setupMidi(MidiManager& hub);
    MidiManager* midiManager() const { return hub; }

    void didReceiveMidi(const MidiMessage& message, const juce::String& sourceName) override;
    void midiSourceAdded(platform::MidiClient&, const platform::MidiEndpoint&) override;
    void midiSourceRemoved(platform::MidiClient&, const platform::MidiEndpoint&) override;
    void midiDestinationAdded(platform::MidiClient&, const platform::MidiEndpoint&) override;
    void midiDestinationRemoved(platform::MidiClient&, const platform::MidiEndpoint&) override;

    /** Learn mode of the full host; the stand-alone controller has its own. Nothing here. */
    virtual void beginMidiLearn() {}
    virtual void endMidiLearn() {}

    // Links to the parts that come later (none of them may be null; the defaults do nothing) ------------
    void setSurface(MachineSurface& newSurface) { surface = &newSurface; }
    void setTransportBar(TransportBarLink& link) { transportBar = &link; }
    /** The overlay while learn mode shows one; nullptr otherwise. */
    void setMidiLearnOverlay(MidiLearnOverlay* overlay) { learnOverlay = overlay; }

private:
    void midiLearnNotification(const juce::String& name, MidiManager& hub) override;
    void sourcesChanged();
    /** The sending and receiving panel and port: the output port's machine always sends. */
    struct Route
    {
        MachineViewController* sender;
        MachinePort from;
        MachineViewController* receiver;
        MachinePort to;
    };
    static Route orient(MachineViewController& a, const MachinePort& portA, MachineViewController& b,
                        const MachinePort& portB);

    NullMachineSurface nullSurface;
    NullTransportBarLink nullTransportBar;
    MachineSurface* surface = &nullSurface;
    TransportBarLink* transportBar = &nullTransportBar;
    MidiLearnOverlay* learnOverlay = nullptr;

    // The graph outlives the panels (they leave their processors' lists) and the pump (it leaves their
    // collectors).
    MachineGraph machineGraph;
    std::vector<std::unique_ptr<MachineViewController>> machineList;
    MachineMessagePump messagePump{ machineGraph.getGraph() };

    MachineViewController* current = nullptr;
    MachineViewController* mTransportViewController = nullptr;
    Transport* mTransport = nullptr;
    MidiManager* hub = nullptr;
};

} // namespace orvane
