#pragma once

#include "engine/MidiMessage.h"
#include "platform/ui/GestureRecognizer.h"

#include <juce_core/juce_core.h>

namespace platform::ui
{
class SwipeRecognizer;
class View;
} // namespace platform::ui

namespace orvane
{

class MachineViewController;
class OVMachinePortView;
class OVMachineView;

/** What the root controller asks of the machine surface: cables drawn between jacks, and sleep. The
    stand-alone application has no surface, so the null one below stands in.

    The machine and port views ask it too: its mode, its smallest zoom and the layers that hold shadows and
    ports while cables are drawn. Those answers default to a surface that is never routing or zoomed out and
    has no layers.

    Learn mode asks the rest: machines may not be dragged while it lasts, and its layer's buttons and swipes
    reach the surface's zoom, swipe mode and screen changes; the surface also decides which swipes begin (as
    their delegate). By default none of them does anything. */
class MachineSurface : public platform::ui::GestureRecognizer::Delegate
{
public:
    virtual ~MachineSurface() = default;
    virtual void addRoute(OVMachinePortView& from, OVMachinePortView& to) = 0;
    virtual void removeRoute(OVMachinePortView& from, OVMachinePortView& to) = 0;
    virtual void willSleep() = 0;

    virtual bool isRouting() const { return false; }
    virtual bool isZoomedOut() const { return false; }
    /** The smallest zoom scale, above 0. */
    virtual float minZoomScale() const { return 1.0f; }
    /** Holds the ports while routing; nullptr keeps them in their machines. */
    virtual platform::ui::View* routingLayer() { return nullptr; }
    /** Holds the machines' shadows; nullptr leaves the shadows unshown. */
    virtual platform::ui::View* shadowLayer() { return nullptr; }
    /** Width of the surface's content in points. */
    virtual float actualSurfaceWidth() const { return 1024.0f; }

    virtual void setIsDeviceDraggingEnabled(bool /*enabled*/) {}
    /** Zooms out to every screen. */
    virtual void showSurface() {}
    virtual bool isSwipeModeEnabled() const { return false; }
    virtual void toggleSwipeMode() {}
    /** Routing mode on or off. */
    virtual void toggleRoute() {}
    /** A swipe over the learn layer: the next screen in its direction. */
    virtual void swipeDetected(platform::ui::SwipeRecognizer& /*swipe*/) {}

    /** Puts a machine at the first free position, screen by screen: its position, or -1 when none is free
        (or there are no screens). */
    virtual int placeMachine(OVMachineView& /*machine*/) { return -1; }
    /** Puts a machine at a position; false when it cannot stand there. */
    virtual bool placeMachine(OVMachineView& /*machine*/, int /*position*/) { return false; }
};

class NullMachineSurface final : public MachineSurface
{
public:
    void addRoute(OVMachinePortView&, OVMachinePortView&) override {}
    void removeRoute(OVMachinePortView&, OVMachinePortView&) override {}
    void willSleep() override {}
};

/** What the root controller asks of the transport bar and its settings: to list MIDI sources again when one
    comes or goes. */
class TransportBarLink
{
public:
    virtual ~TransportBarLink() = default;
    virtual void updateMidiLearnSources() = 0;
    /** Presses the bar's route button: routing mode goes off when it was on. */
    virtual void route() {}
    /** The surface's routing or swipe mode changed: the buttons show it. */
    virtual void updateButtonStates(bool /*animated*/) {}
    /** The piano roll opened on the machine's loop, or closed: the bar shows its piano-roll mode or leaves
     * it. */
    virtual void setSequencer(MachineViewController* /*machine*/) {}
    virtual void removeSequencer() {}
};

class NullTransportBarLink final : public TransportBarLink
{
public:
    void updateMidiLearnSources() override {}
};

/** The sequencer view open over the root view; learn mode closes it. */
class SequencerViewLink
{
public:
    virtual ~SequencerViewLink() = default;
    virtual void done() = 0;
};

/** The MIDI-learn overlay of the full host while learn mode is on: it hears every incoming message and the
    source lists. */
class MidiLearnOverlay
{
public:
    virtual ~MidiLearnOverlay() = default;
    virtual void midiLearn(const MidiMessage& message, const juce::String& sourceName) = 0;
    virtual void updateMidiLearnSources() = 0;
};

} // namespace orvane
