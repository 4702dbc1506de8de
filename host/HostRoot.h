#pragma once

#include "host/HostServices.h"
#include "host/MachineClass.h"
#include "host/MachineRoster.h"
#include "host/MachineRouter.h"
#include "platform/ui/ViewController.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Control;
} // namespace platform::ui

namespace orvane
{

class HistoryManager;
class MachineAudioProcessor;
class MachineViewController;
class MidiManager;
class OVDeviceManager;
class OVMachinePortView;
class Transport;

/** What machine panels, the surface and the transport ask of the host's root controller, which lives
    with the program above them: its machines and graph, the cables between their jacks, the play head, the
    undo history, the MIDI hub and the links to the surface, transport bar and sequencer view. Message
    thread only. */
class HostRoot : public platform::ui::ViewController, public MachineRouter, public MachineRoster
{
public:
    static constexpr const char* masterOutputClassName = "MasterOutputController";
    /** Which side of a processor setChannelConnected marks. */
    static constexpr int sendingSide = 0;
    static constexpr int receivingSide = 1;

    // Machines and graph
    virtual juce::AudioProcessorGraph& graph() noexcept = 0;
    /** Makes, wires and keeps one machine of the class; the new panel becomes the current machine. */
    virtual MachineViewController& addMachineOfClass(const MachineClass& machineClass) = 0;
    /** Takes the machine off the table; a restorable removal leaves an undo entry that brings it back. */
    virtual void removeMachine(MachineViewController& panel, bool restorable) = 0;
    virtual const std::vector<std::unique_ptr<MachineViewController>>& machines() const = 0;
    /** The first machine whose machine view stands at the surface position, never the transport panel. */
    virtual MachineViewController* getMachineWithSurfacePosition(int position) const = 0;
    /** Every machine processor of the graph in node order. */
    virtual std::vector<MachineAudioProcessor*> machineAudioProcessors() = 0;
    virtual OVDeviceManager& deviceCatalogue() const = 0;
    virtual HistoryManager& history() const = 0;
    virtual MidiManager* midiManager() const = 0;

    /** Cables between jacks, in the graph and on screen. */
    virtual void connectSource(MachineViewController& a, OVMachinePortView& portA, MachineViewController& b,
                               OVMachinePortView& portB) = 0;
    virtual void disconnectSource(MachineViewController& a, OVMachinePortView& portA,
                                  MachineViewController& b, OVMachinePortView& portB) = 0;

    // The transport
    virtual Transport* transport() const = 0;
    virtual void setTransport(Transport* newTransport) = 0;
    virtual MachineViewController* transportViewController() const = 0;
    virtual void setTransportViewController(MachineViewController* panel) = 0;
    /** The transport's recording went on or off. */
    virtual void recordToggle(bool recording) = 0;

    // The transport bar's commands
    virtual void newDevice() = 0;
    virtual void didZoom(platform::ui::Control& sender) = 0;
    virtual void toggleRoute() = 0;
    virtual void swipeModeToggle(platform::ui::Button& button) = 0;
    /** The grid over the surface while a machine is dragged: the full grid or the quarter grid. */
    virtual void showGrid(bool show, bool fullsize, bool animated) = 0;

    // Links to the surface, the transport bar and the sequencer view
    virtual void setSurface(MachineSurface& routes) = 0;
    /** The surface, or a null one while there is none. */
    virtual MachineSurface& machineSurface() const = 0;
    /** A surface that goes leaves its place, if it still holds it. */
    virtual void clearSurface(const MachineSurface& routes) = 0;
    virtual TransportBarLink& transportBarLink() const = 0;
    virtual void setSequencerController(SequencerViewLink* sequencer) = 0;
    virtual SequencerViewLink* sequencerController() const = 0;
};

} // namespace orvane
