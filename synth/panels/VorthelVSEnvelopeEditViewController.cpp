#include "synth/panels/VorthelVSEnvelopeEditViewController.h"

#include "synth/panels/VorthelVSPanelServices.h"

namespace orvane
{

VorthelVSEnvelopeEditViewController::VorthelVSEnvelopeEditViewController(VorthelVSPanelServices& parent,
                                                                         MachineAudioProcessor& machine)
    : TitledSubPanel(parent, machine, "Envelope", { 1024.0f, 264.0f })
{
}

void VorthelVSEnvelopeEditViewController::buildPage()
{
    loopButton = &addPageButton("LOOP", { 24.0f, 204.0f, 100.0f, 36.0f });
    repeatButton = &addPageButton("REPEAT", { 134.0f, 204.0f, 100.0f, 36.0f });
    addPageButton("CLOSE", { 900.0f, 204.0f, 100.0f, 36.0f },
                  [this] { mainController().closeEnvelopeEditor(); });
}

} // namespace orvane
