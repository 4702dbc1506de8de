#pragma once

#include "synth/panels/MachineSubController.h"

#include <juce_core/juce_core.h>

namespace platform::ui
{
class Popover;
}

namespace orvane
{

/** The wave picker of one oscillator: a searchable list of the 96 waves with the current one marked.
    Choosing a wave sends the oscillator's wave parameter and closes the popover; the mark follows the
    engine's echo (selectWave). Main thread. */
class VorthelVSWaveSelectionPopover : public MachineSubController
{
public:
    using MachineSubController::MachineSubController;
    ~VorthelVSWaveSelectionPopover() override;

    /** The popover that shows the picker; the parent owns it. */
    platform::ui::Popover* popover() const { return mPopover; }
    void setPopover(platform::ui::Popover* popover) { mPopover = popover; }

    /** The oscillator's wave parameter: 5, 8, 11 or 14. */
    void selectOscillator(int parameter) { mCurrentOscSignal = parameter; }
    int currentOscSignal() const { return mCurrentOscSignal; }

    /** The engine's wave value for this oscillator: marks that wave and scrolls to it. */
    void selectWave(int controllerValue);
    int currentWave() const { return mCurrentWave; }
    const juce::String& currentWaveName() const { return mCurrentWaveName; }

    /** Send the previous or next wave (held at the ends); nothing changes here until the echo. */
    void prevWave();
    void nextWave();

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    platform::ui::Popover* mPopover = nullptr;
    int mCurrentOscSignal = 5;
    int mCurrentWave = 0;
    juce::String mCurrentWaveName;
};

} // namespace orvane
