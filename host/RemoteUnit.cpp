#include "host/RemoteUnit.h"

namespace orvane
{

RemoteUnit::RemoteUnit(std::shared_ptr<const platform::JackPatchbay> bay, const juce::String& clientName,
                       std::vector<Wire> wires)
    : patchbay(std::move(bay)), client(clientName), made(std::move(wires))
{
}

RemoteUnit::~RemoteUnit()
{
    uninitialize();
}

bool RemoteUnit::isInterAppConnected() const
{
    if (!patchbay->isServerRunning())
        return false;
    // Only the program's presence counts: the server applies a change of connections a cycle or two after
    // it was made, so the wires just made may not show yet.
    platform::JackPatchbay::Client found;
    return patchbay->findClient(client, found);
}

void RemoteUnit::uninitialize()
{
    for (const auto& [source, destination] : made)
        (void)patchbay->disconnect(source, destination); // a port already gone took its wire with it
    made.clear();
}

} // namespace orvane
