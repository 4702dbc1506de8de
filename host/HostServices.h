#pragma once

#include "host/MachinePort.h"

#include "engine/MidiMessage.h"

#include <juce_core/juce_core.h>

namespace orvane
{

class MachineViewController;

/** What the root controller asks of the machine surface: cables drawn between ports, and sleep. The
    stand-alone application has no surface, so the null one below stands in. */
class MachineSurface
{
public:
    virtual ~MachineSurface() = default;
    virtual void addRoute(MachineViewController& sender, const MachinePort& from, MachineViewController& receiver,
                          const MachinePort& to) = 0;
    virtual void removeRoute(MachineViewController& sender, const MachinePort& from,
                             MachineViewController& receiver, const MachinePort& to) = 0;
    virtual void willSleep() = 0;
    /** Whether the panel's machine view stands at this surface position. */
    virtual bool isAtSurfacePosition(const MachineViewController& panel, int position) const = 0;
};

class NullMachineSurface final : public MachineSurface
{
public:
    void addRoute(MachineViewController&, const MachinePort&, MachineViewController&, const MachinePort&) override {}
    void removeRoute(MachineViewController&, const MachinePort&, MachineViewController&, const MachinePort&) override
    {
    }
    void willSleep() override {}
    bool isAtSurfacePosition(const MachineViewController&, int) const override { return false; }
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
