#pragma once

namespace orvane
{

class ControllerTable;
class KUIControl;

/** What a control asks of the machine panel that bound it: its controller number, channel and the
    controller table of its machine. The machine panel implements it; controls hold it without owning it. */
class MachineControlOwner
{
public:
    virtual ~MachineControlOwner() = default;
    virtual int numberForControl(const KUIControl& control) const = 0;
    virtual int channelForControl(const KUIControl& control) const = 0;
    virtual ControllerTable* controllerTableForControl(const KUIControl& control) const = 0;
};

/** Makes a control's value its controller's value at time 0 in the machine's sequences: the precision
    editors' set-globally button. Does nothing without an owner or a table. */
void setCurrentValueForTable(const KUIControl& control, const MachineControlOwner* owner);

} // namespace orvane
