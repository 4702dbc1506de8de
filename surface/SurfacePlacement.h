#pragma once

namespace orvane
{

class OVMachineView;
class OVSurfaceView;

/** Puts a machine at a surface position when its slot there is free, else at the free position nearest to
    that one: a drop measured with a stand-in of another size (the device picker's) may have found room the
    machine itself does not fit. Its position, or -1 when none is free. Message thread. */
int placeMachineNear(OVSurfaceView& surface, OVMachineView& machine, int position);

} // namespace orvane
