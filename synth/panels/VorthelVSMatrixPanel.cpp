#include "synth/panels/VorthelVSMatrixPanel.h"

namespace orvane
{

VorthelVSMatrixPanel::VorthelVSMatrixPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
    : TitledSubPanel(parent, machine, "Matrix", { 1024.0f, 440.0f })
{
}

} // namespace orvane
