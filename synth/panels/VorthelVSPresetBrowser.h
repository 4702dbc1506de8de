#pragma once

#include "synth/panels/TitledSubPanel.h"

namespace orvane
{

/** The preset browser shown in a popover from the preset load button: banks, sub-banks and presets. Its
    lists come later; until then it keeps the preset it was told to highlight and how often the lists were
    to be refreshed. Main thread. */
class VorthelVSPresetBrowser : public TitledSubPanel
{
public:
    struct Position
    {
        int bank = -1, subBank = -1, preset = -1;
    };

    VorthelVSPresetBrowser(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);

    void highlightPresetFile(int bank, int subBank, int preset) { highlighted = { bank, subBank, preset }; }
    Position highlightedPreset() const { return highlighted; }

    /** The bank lists changed. */
    void refresh() { ++refreshes; }
    int refreshCount() const { return refreshes; }

    /** Closes the browser's own popovers (none yet). */
    void dismissAllPopovers(bool /*animated*/) {}

private:
    Position highlighted;
    int refreshes = 0;
};

} // namespace orvane
