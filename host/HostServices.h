#pragma once

#include "engine/MidiMessage.h"

#include <juce_core/juce_core.h>

namespace orvane
{

class OVMachinePortView;

/** What the root controller asks of the machine surface: cables drawn between jacks, and sleep. The
    stand-alone application has no surface, so the null one below stands in. */
class SurfaceRoutes
{
public:
    virtual ~SurfaceRoutes() = default;
    virtual void addRoute(OVMachinePortView& from, OVMachinePortView& to) = 0;
    virtual void removeRoute(OVMachinePortView& from, OVMachinePortView& to) = 0;
    virtual void willSleep() = 0;
};

class NullSurfaceRoutes final : public SurfaceRoutes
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
};

class NullTransportBarLink final : public TransportBarLink
{
public:
    void updateMidiLearnSources() override {}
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
