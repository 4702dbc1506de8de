#include "ui/controls/MachineControlOwner.h"

#include "engine/MachineAudioProcessor.h"
#include "ui/controls/KUIControl.h"

namespace orvane
{

void setCurrentValueForTable(const KUIControl& control, const MachineControlOwner* owner)
{
    if (owner == nullptr)
        return;
    auto* processor = owner->audioProcessorForControl(control);
    if (processor == nullptr)
        return;
    processor->setControllerValueEverywhere(owner->channelForControl(control),
                                            owner->numberForControl(control),
                                            KUIControl::controllerValue(control.value()));
}

} // namespace orvane
