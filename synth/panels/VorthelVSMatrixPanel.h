#pragma once

#include "synth/panels/TitledSubPanel.h"

namespace orvane
{

/** The modulation-matrix page: eight routing lines with their amounts. Its drawing comes later; until then
    it keeps what the parent's dispatch gives it. Main thread. */
class VorthelVSMatrixPanel : public TitledSubPanel
{
public:
    VorthelVSMatrixPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);

    /** Amount parameters 145-152, value 0-127. */
    void setLabelAmounts(int p, int amount) { keep("setLabelAmounts", p, amount); }
    /** Routing parameters 198-205 with the line's 32-bit mask. */
    void setMatrixSelections(int p, int mask) { keep("setMatrixSelections", p, mask); }

    /** A factory preset loaded: the motion-sensor lines lose their routes (counted until the page is built).
     */
    void turnOffAccelerometerNodes() { ++turnOffs; }
    int accelerometerNodesTurnedOff() const { return turnOffs; }

private:
    int turnOffs = 0;
};

} // namespace orvane
