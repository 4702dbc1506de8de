/*
 * Wraps another program as a machine. Its sound runs from the graph's input node, which setGraph
 * adds, into the machine's own node and on to the output jack that loadView draws. setGraph needs
 * the base class to run first, since it wires to the machine's node; removeFromTable takes the
 * input away before the base class takes the machine off.
 */
#include "app/InterAppMachine.h"

#include "engine/EngineConstants.h"
#include "host/MachineGraph.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/ui/Label.h"

namespace orvane
{

namespace
{
/** A quarter of a screen, as the picker's placeholder stands in for it. */
constexpr int machineType = OVMachineView::masterOutputType;
// Side of the square jack; half of it, 25, hangs over the machine's right edge.
constexpr float jackSize = 50.0f;
} // namespace

InterAppMachineController::InterAppMachineController(int bufferSize, RemoteAU program,
                                                     std::unique_ptr<RemoteUnit> unit)
    : MachineViewController(bufferSize), remote(std::move(program)), mUnit(std::move(unit))
{
}

// Defined here because the header only declares Label, and destroying the unique_ptr needs the
// whole class.
InterAppMachineController::~InterAppMachineController() = default;

void InterAppMachineController::loadView()
{
    auto machine = std::make_unique<OVMachineView>();
    machine->setType(machineType);
    machine->setBackgroundColour(juce::Colour(0xff23272d));
    const auto size = machine->bounds();
    // Its one jack on the right edge, halfway down.
    machine->addPort(
        OVMachinePortView::tagFor(OVMachinePortView::output, 0),
        { size.getWidth() - jackSize / 2.0f, (size.getHeight() - jackSize) / 2.0f, jackSize, jackSize });
    mNameLabel = std::make_unique<platform::ui::Label>(size.reduced(40.0f));
    mNameLabel->setText(remote._name.toUpperCase());
    mNameLabel->setTextColour(juce::Colours::white);
    mNameLabel->setFont(juce::Font(36.0f, juce::Font::bold));
    mNameLabel->setAlignment(platform::ui::TextAlignment::centre);
    mNameLabel->setUserInteractionEnabled(false);
    machine->addSubview(*mNameLabel);
    setView(std::move(machine));
}

void InterAppMachineController::setGraph(juce::AudioProcessorGraph* newGraph,
                                         std::unique_ptr<MachineAudioProcessor> processor)
{
    MachineViewController::setGraph(newGraph, std::move(processor));
    // With a null graph there is nothing to join, and without its own node the machine has nothing
    // to wire the input to.
    if (newGraph == nullptr || node() == nullptr)
        return;
    using IONode = juce::AudioProcessorGraph::AudioGraphIOProcessor;
    mInputNode = newGraph->addNode(std::make_unique<IONode>(IONode::audioInputNode));
    if (mInputNode == nullptr)
        return;
    for (int channel = 0; channel < MachineGraph::numChannels; ++channel)
        newGraph->addConnection({ { mInputNode->nodeID, channel }, { node()->nodeID, channel } });
}

void InterAppMachineController::removeFromTable()
{
    // Removing the node also takes its connections out of the graph.
    if (mInputNode != nullptr && graph() != nullptr)
        graph()->removeNode(mInputNode->nodeID);
    mInputNode = nullptr;
    mUnit.reset();
    MachineViewController::removeFromTable();
}

InterAppMachine::InterAppMachine(int bufferSize)
{
    // As many inputs as outputs: setGraph wires exactly this many channels.
    setPlayConfigDetails(MachineGraph::numChannels, MachineGraph::numChannels, engineSampleRate, bufferSize);
}

} // namespace orvane
