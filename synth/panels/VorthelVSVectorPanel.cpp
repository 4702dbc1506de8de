#include "synth/panels/VorthelVSVectorPanel.h"

#include "platform/ui/Button.h"

namespace orvane
{

namespace
{
constexpr platform::ui::ContentSize pageSize{ 1024.0f, 440.0f };
} // namespace

VorthelVSVectorPanel::VorthelVSVectorPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
    : TitledSubPanel(parent, machine, "Vector", pageSize)
{
}

void VorthelVSVectorPanel::dismissAllPopovers(bool /*animated*/)
{
}

void VorthelVSVectorPanel::buildPage()
{
    for (size_t i = 0; i < waveButtons.size(); ++i)
    {
        auto& button = addPageButton(juce::String("OSC ") + char('A' + i),
                                     { 24.0f + 110.0f * float(i), 72.0f, 100.0f, 36.0f });
        waveButtons[i] = &button;
    }
    nodeButton = &addPageButton("NODE", { 24.0f, 380.0f, 100.0f, 36.0f });
    loopButton = &addPageButton("LOOP", { 134.0f, 380.0f, 100.0f, 36.0f });
    repeatButton = &addPageButton("REPEAT", { 244.0f, 380.0f, 100.0f, 36.0f });
}

} // namespace orvane
