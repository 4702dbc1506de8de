#include "synth/panels/VorthelVSPresetBrowser.h"

namespace orvane
{

VorthelVSPresetBrowser::VorthelVSPresetBrowser(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
    : TitledSubPanel(parent, machine, "Presets", { 560.0f, 480.0f })
{
}

} // namespace orvane
