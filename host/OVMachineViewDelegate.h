#pragma once

namespace orvane
{

class OVMachinePortView;
class OVMachineView;

/** The surface, told of machines and cables being dragged. */
class OVMachineViewDelegate
{
public:
    virtual ~OVMachineViewDelegate() = default;
    virtual bool canDragMachine(OVMachineView& machine) = 0;
    virtual void machineWillBeginDragging(OVMachineView& machine) = 0;
    virtual void machineDidDrag(OVMachineView& machine) = 0;
    virtual void machineDidEndDragging(OVMachineView& machine) = 0;
    /** Whether a cable drag may start from the port. */
    virtual bool machineWillDragPort(OVMachineView& machine, OVMachinePortView& port) = 0;
    virtual void machineDraggingPort(OVMachineView& machine, OVMachinePortView& port) = 0;
    virtual void machineDoneDraggingPort(OVMachineView& machine, OVMachinePortView& port) = 0;
    /** A cable drag whose touch was taken away: nothing is dropped. */
    virtual void machineCancelledDraggingPort(OVMachineView& machine, OVMachinePortView& port)
    {
        (void)machine;
        (void)port;
    }
};

} // namespace orvane
