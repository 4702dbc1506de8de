/*
 * Gives the session tests a root controller that needs no real instruments: small panels and
 * processors paired by kind(), and helpers that reduce a root to values that can be compared.
 * SessionRoot answers machineClassNamed() for a synthesizer and the master output, while the
 * transport is added separately, by a test or through addSessionTransport() during a load. Tests
 * build a root with addPlaced(), cable it through portOf(), fill loops with addLoopNote(), and
 * compare roots with loopsOf(), cablesOf() and placesOf().
 */
#pragma once

#include "app/orvaneViewController.h"
#include "engine/MachineAudioProcessor.h"
#include "engine/MasterAudioProcessor.h"
#include "engine/Transport.h"
#include "host/MachineViewController.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "sessions/SessionManager.h"

#include <algorithm>
#include <map>
#include <tuple>

/** A root controller with a small registry of machines, as the session tests use it. */
namespace orvane::sessiontest
{

using Port = OVMachinePortView;

/** A panel whose machine view has two inputs and two outputs. */
class SessionMachine final : public MachineViewController
{
public:
    // The view is made at once, since addPlaced() sets a place on it right after the panel is
    // added.
    explicit SessionMachine(int bufferSize) : MachineViewController(bufferSize) { view(); }

protected:
    void loadView() override
    {
        auto machine = std::make_unique<OVMachineView>(juce::Rectangle<float>(0, 0, 200, 200));
        for (int port = 0; port < 2; ++port)
        {
            // Ports 0 and 1 on each side share a row, at y 0 and y 40; outputs start at x 170 and
            // end at the view's right edge, 170 + 30 = 200.
            machine->addPort(Port::tagFor(Port::input, port), { 0, 40.0f * float(port), 30, 30 });
            machine->addPort(Port::tagFor(Port::output, port), { 170, 40.0f * float(port), 30, 30 });
        }
        // The ports are added before this line because the local pointer is empty after the move.
        setView(std::move(machine));
    }
};

/** A panel without a machine view, as the transport is. */
class BarePanel final : public MachineViewController
{
public:
    using MachineViewController::MachineViewController;
};

struct StereoMachine final : MachineAudioProcessor
{
    StereoMachine() { setPlayConfigDetails(4, 4, 44100.0, 1024); }
};

// Pairs a panel type with a processor type. Nothing is built here; each call of the stored
// function makes a fresh pair, and the buffer size goes to the panel alone.
template <typename Panel, typename Processor> MachineClass kind(const juce::String& name)
{
    return {
        name,
        [](int bufferSize) {
            return MachineClass::Parts{ std::make_unique<Panel>(bufferSize), std::make_unique<Processor>() };
        }
    };
}

// These names are written into session files and start the names of the loop files, as in
// SynthMachine_04.mid.
constexpr const char* synthName = "SynthMachine";
constexpr const char* transportName = "TransportViewController";

/** A root controller that knows a synthesizer and a master output, and makes a transport for each load. */
class SessionRoot final : public orvaneViewController
{
public:
    // The store must outlive the root, which keeps its address.
    explicit SessionRoot(SessionManager& store)
    {
        setSessionManager(&store);
        onSessionProblems = [this](const juce::StringArray& lines) { said.addArray(lines); };
    }

    MachineViewController& addTransportPanel()
    {
        // The panel is added first because the transport is then taken from it; the cast holds
        // because kind() paired the panel with a Transport. Four sequences cover loops 0 to 3, the
        // ones the tests write to.
        auto& panel = addMachineOfClass(kind<BarePanel, Transport>(transportName));
        setTransportViewController(&panel);
        setTransport(static_cast<Transport*>(panel.audioProcessor()));
        transport()->setNumSequences(4);
        return panel;
    }

    MachineViewController& addPlaced(const juce::String& name, int position)
    {
        // The result is used unchecked, so the name must be one that machineClassNamed() knows.
        auto kindOf = machineClassNamed(name);
        auto& panel = addMachineOfClass(*kindOf);
        panel.machineView()->setSurfacePosition(position);
        return panel;
    }

    // The transport is not answered here, as a load gets it from addSessionTransport(). Another
    // name gives an empty optional, which a load reports as an unknown machine.
    std::optional<MachineClass> machineClassNamed(const juce::String& name) override
    {
        if (name == synthName)
            return kind<SessionMachine, StereoMachine>(synthName);
        if (name == masterOutputClassName)
            return kind<SessionMachine, MasterAudioProcessor>(masterOutputClassName);
        return std::nullopt;
    }

    juce::StringArray said;

protected:
    MachineViewController* addSessionTransport() override
    {
        auto& panel = addTransportPanel();
        // As a stored transport would say.
        transport()->currentSequence = startSequence;
        return &panel;
    }

public:
    // Set this before reading a session; a value given after the load has no effect on it.
    int startSequence = 0;
};

// The port is dereferenced unchecked: on a SessionMachine the number must be 0 or 1.
inline Port& portOf(MachineViewController& panel, int number, bool output)
{
    return *panel.machineView()->getPort(number, output ? Port::output : Port::input);
}

inline void addLoopNote(MachineViewController& panel, int loop, int note, double time)
{
    // Works on a copy and hands the whole loop back, so notes already there are kept. The note
    // lasts 120: one added at 480 ends at 600.
    auto notes = panel.audioProcessor()->getSequence(loop).notes;
    notes.addNotePair(MidiMessage(MidiMessage::noteOn(1, note, std::uint8_t(100)), time),
                      MidiMessage(MidiMessage::noteOff(1, note), time + 120.0));
    panel.replaceSequenceNotes(loop, notes);
}

/** Each saved machine's loops as machine MIDI file bytes, by its file name. */
inline std::map<juce::String, juce::MemoryBlock> loopsOf(const orvaneViewController& root)
{
    std::map<juce::String, juce::MemoryBlock> loops;
    for (const auto& panel : root.machines())
    {
        const auto data = panel->getDataForAllSequences();
        if (const auto* notes = data["audio"].getBinaryData(); notes != nullptr && root.shouldSave(*panel))
            loops[root.machineName(*panel)] = *notes;
    }
    return loops;
}

inline std::vector<std::tuple<int, int, int, int>> cablesOf(const orvaneViewController& root)
{
    std::vector<std::tuple<int, int, int, int>> cables;
    for (const auto& route : root.getRouteArray())
        cables.emplace_back(route.sourcePosition, route.destPosition, route.sourcePort, route.destPort);
    // Sorted, so two roots compare equal whatever order their cables were made in.
    std::sort(cables.begin(), cables.end());
    return cables;
}

inline std::vector<std::pair<juce::String, int>> placesOf(const orvaneViewController& root)
{
    // Left in the root's own order, so comparing two roots also checks the order of their
    // machines.
    std::vector<std::pair<juce::String, int>> places;
    for (const auto& entry : root.getMachineArray())
        places.emplace_back(entry.machineType, entry.surfacePosition);
    return places;
}

} // namespace orvane::sessiontest
