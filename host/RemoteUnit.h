#pragma once

#include "platform/JackPatchbay.h"

#include <juce_core/juce_core.h>

#include <memory>
#include <utility>
#include <vector>

namespace orvane
{

/** A connected inter-app program: the wires between its ports and the host's. Made by the registry; removing
    it (or uninitialize) takes the wires away again. Main thread only. */
class RemoteUnit
{
public:
    /** Output port to input port, full names. */
    using Wire = std::pair<juce::String, juce::String>;

    RemoteUnit(std::shared_ptr<const platform::JackPatchbay> patchbay, const juce::String& clientName,
               std::vector<Wire> wires);
    ~RemoteUnit();

    const juce::String& clientName() const { return client; }
    const std::vector<Wire>& wires() const { return made; }

    /** While the program is still there. */
    bool isInterAppConnected() const;

    /** Takes the wires away; later calls do nothing. */
    void uninitialize();

    RemoteUnit(const RemoteUnit&) = delete;
    RemoteUnit& operator=(const RemoteUnit&) = delete;

private:
    std::shared_ptr<const platform::JackPatchbay> patchbay;
    juce::String client;
    std::vector<Wire> made;
};

} // namespace orvane
