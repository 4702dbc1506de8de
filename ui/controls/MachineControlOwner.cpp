/*
 * Copies a control's current value into its machine's controller table, under the channel and
 * controller number its owner reports.
 */
#include "ui/controls/MachineControlOwner.h"

#include "protocol/ControllerTable.h"
#include "ui/controls/KUIControl.h"

namespace orvane
{

void setCurrentValueForTable(const KUIControl& control, const MachineControlOwner* owner)
{
    if (owner == nullptr)
        return;
    // The owner may have no table for this control.
    auto* table = owner->controllerTableForControl(control);
    if (table == nullptr)
        return;
    table->setControllerValueEverywhere(owner->channelForControl(control), owner->numberForControl(control),
                                        KUIControl::controllerValue(control.value()));
}

} // namespace orvane
