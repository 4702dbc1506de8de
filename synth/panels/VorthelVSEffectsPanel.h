#pragma once

#include "synth/panels/TitledSubPanel.h"

namespace platform::ui
{
class Control;
}

namespace orvane
{

/** The effects page: chorus, delay, unison and the overdrive's output gain. Its drawing comes later; until
    then it keeps what the parent's dispatch gives it and claims no control. Main thread. */
class VorthelVSEffectsPanel : public TitledSubPanel
{
public:
    VorthelVSEffectsPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);

    /** Chorus and delay on, chorus type, delay sync, unison on (130, 131, 134, 135, 141). */
    void setEffects(int p, int v) { keep("setEffects", p, v); }

    /** Whether the page computes the controller value of this control itself. */
    bool belongsToEffectsPanel(const platform::ui::Control& control) const;
    /** The controller value of a control the page claims; 0 for any other. */
    int getValueOfControl(const platform::ui::Control& control) const;

    /** The overdrive's output gain knob, 0 to 1; its middle until the page has the knob. */
    float getOverdrivePostValue() const { return 0.5f; }
};

} // namespace orvane
