#pragma once

#include "synth/panels/TitledSubPanel.h"

#include <array>

namespace orvane
{

/** The vector page: the four oscillators' waves, the joystick and the mixer envelope's five points, times,
    loop and repeat. Its drawing comes later; until then it keeps what the parent's dispatch gives it
    (p = parameter, v = value 0-127) and offers the buttons the panel's pass-through list names.
    Main thread. */
class VorthelVSVectorPanel : public TitledSubPanel
{
public:
    VorthelVSVectorPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);

    // Receivers of the parent's dispatch.
    void setOsc(int p, int v) { keep("setOsc", p, v); }
    void setJoystick(int p, int v) { keep("setJoystick", p, v); }
    void setMixerNodeParams(int p, int v) { keep("setMixerNodeParams", p, v); }
    void setMixerEnvTime(int p, int v) { keep("setMixerEnvTime", p, v); }
    void setLoop(int p, int v) { keep("setLoop", p, v); }

    /** Closes the page's own popovers (none yet). */
    void dismissAllPopovers(bool animated);

    // Valid once the view loaded.
    platform::ui::Button* oscWaveSelectButton(int oscillator) const
    {
        return waveButtons[size_t(oscillator)];
    }
    platform::ui::Button* nodeMenuButton() const { return nodeButton; }
    platform::ui::Button* loopMenuButton() const { return loopButton; }
    platform::ui::Button* repeatMenuButton() const { return repeatButton; }

protected:
    void buildPage() override;

private:
    std::array<platform::ui::Button*, 4> waveButtons{};
    platform::ui::Button* nodeButton = nullptr;
    platform::ui::Button* loopButton = nullptr;
    platform::ui::Button* repeatButton = nullptr;
};

} // namespace orvane
