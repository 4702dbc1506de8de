#pragma once

namespace orvane
{

class OVMachinePortView;

/** Told of cable drags that start on a port: the port's machine view, which asks the surface. */
class OVMachinePortDelegate
{
public:
    virtual ~OVMachinePortDelegate() = default;
    /** Whether a cable drag may start from the port. */
    virtual bool machinePortWillBeginDragging(OVMachinePortView& port) = 0;
    virtual void machinePortDidDrag(OVMachinePortView& port) = 0;
    virtual void machinePortDidEndDragging(OVMachinePortView& port) = 0;
};

} // namespace orvane
