#include "synth/panels/VorthelVSEffectsPanel.h"

namespace orvane
{

VorthelVSEffectsPanel::VorthelVSEffectsPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
    : TitledSubPanel(parent, machine, "Effects", { 1024.0f, 440.0f })
{
}

bool VorthelVSEffectsPanel::belongsToEffectsPanel(const platform::ui::Control& /*control*/) const
{
    return false;
}

int VorthelVSEffectsPanel::getValueOfControl(const platform::ui::Control& /*control*/) const
{
    return 0;
}

} // namespace orvane
