#pragma once

namespace orvane
{

/** A machine's controller values as its sequences hold them: what a control's set-globally button writes,
    without the control knowing the machine. Main thread only. */
class ControllerTable
{
public:
    virtual ~ControllerTable() = default;
    /** The controller's value at time 0 in every sequence, replacing its other events there. */
    virtual void setControllerValueEverywhere(int channel, int controllerNumber, int value) = 0;
};

} // namespace orvane
