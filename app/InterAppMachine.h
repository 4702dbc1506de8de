#pragma once

#include "engine/MachineAudioProcessor.h"
#include "host/MachineViewController.h"
#include "host/RemoteAU.h"
#include "host/RemoteUnit.h"

#include <memory>

namespace platform::ui
{
class Label;
}

namespace orvane
{

/** Another program of the JACK server on the surface: while the machine is on the table the registry's wires
    bring the program's sound in at the host's inputs, and the machine hands it on through its output jack
    like any machine's, so it can be cabled to the master or into effects. Its class name is the prefix and
    the program's client name. Main thread. */
class InterAppMachineController final : public MachineViewController
{
public:
    static constexpr const char* classPrefix = "InterApp:";
    static juce::String classNameFor(const juce::String& client) { return classPrefix + client; }
    static bool isInterAppClass(const juce::String& className) { return className.startsWith(classPrefix); }
    static juce::String clientOf(const juce::String& className)
    {
        return className.fromFirstOccurrenceOf(classPrefix, false, false);
    }

    /** The unit holds the wires to the program; null when they could not be made (the machine is silent). */
    InterAppMachineController(int bufferSize, RemoteAU program, std::unique_ptr<RemoteUnit> unit);
    ~InterAppMachineController() override;

    juce::String machineClassName() const override { return classNameFor(remote._comp); }
    const RemoteUnit* remoteUnit() const { return mUnit.get(); }

    /** Joins the graph with the host's input feeding the machine. */
    void setGraph(juce::AudioProcessorGraph* newGraph,
                  std::unique_ptr<MachineAudioProcessor> processor) override;
    /** The input's node and the wires to the program go with it. */
    void removeFromTable() override;

protected:
    void loadView() override;

private:
    RemoteAU remote;
    std::unique_ptr<RemoteUnit> mUnit;
    juce::AudioProcessorGraph::Node::Ptr mInputNode;
    std::unique_ptr<platform::ui::Label> mNameLabel;
};

/** The machine's processor: the host's input, passed on unchanged. */
class InterAppMachine final : public MachineAudioProcessor
{
public:
    explicit InterAppMachine(int bufferSize);
};

} // namespace orvane
