#pragma once

#include <vector>

namespace orvane
{

class MachineViewController;
class OVMachinePortView;

/** What automatic cabling asks of the root controller: its machines and the cables between their jacks. */
class MachineRouter
{
public:
    virtual ~MachineRouter() = default;

    /** The machines in the order they were added. */
    virtual std::vector<MachineViewController*> routableMachines() const = 0;
    /** Joins an output jack to an input jack, in the graph and on screen. */
    virtual void connectPorts(OVMachinePortView& output, OVMachinePortView& input) = 0;
    virtual void disconnectPorts(OVMachinePortView& output, OVMachinePortView& input) = 0;
};

} // namespace orvane
