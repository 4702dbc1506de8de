#pragma once

#include "sessions/SessionFile.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace orvane
{

class MachineAudioProcessor;
class MachineViewController;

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
    /** Moves what a machine of this class keeps outside its session (samples, say) out of a freshly
        unpacked session folder into place; unset for a class that keeps nothing there. */
    std::function<juce::Result(const SessionMachineEntry& entry, const juce::File& sessionFolder)>
        moveFilesToDocsDir{};
};

} // namespace orvane
