/*
 * Turns sub-panel actions into controller messages for the machine and drives the parent's wave
 * pickers. A button's tag is the key to its picker, and a key that yields no picker is passed over
 * quietly.
 */
#include "synth/panels/MachineSubController.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/MidiMessage.h"
#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Popover.h"
#include "synth/panels/VorthelVSPanelServices.h"
#include "synth/panels/VorthelVSWaveSelectionPopover.h"

namespace orvane
{

void MachineSubController::postController(int number, int channel, int value) const
{
    // The event takes the channel first, while this method takes the number first; both are ints,
    // so a swap would compile.
    auto message = MidiMessage::controllerEvent(channel, number, value);
    message.setTimeStamp(platform::absoluteTime());
    mSharedAudioProc.postMessageToEngine(message);
}

void MachineSubController::toggleWavePicker(platform::ui::Button& button,
                                            const std::function<void()>& closePage)
{
    auto* picker = mainController().getOscForSignal(button.tag());
    if (picker == nullptr || picker->popover() == nullptr)
        return;
    auto* popover = picker->popover();
    if (popover->isVisible())
    {
        popover->dismiss(true);
        return;
    }
    // Closing comes before presenting, so the new popover is not among those closed. closePage is
    // called unchecked and must hold a function: an empty one throws.
    mainController().dismissAllPopovers(false);
    closePage();
    popover->presentFromRect(button.convertRectTo(button.bounds(), &view()), view(),
                             platform::ui::ArrowDirection::left, true);
}

void MachineSubController::dismissWavePickers(bool animated) const
{
    for (int parameter : waveParameters)
        if (auto* picker = mainController().getOscForSignal(parameter);
            picker != nullptr && picker->popover() != nullptr)
            picker->popover()->dismiss(animated);
}

void MachineSubController::stepWave(const platform::ui::Button& button, int step) const
{
    auto* picker = mainController().getOscForSignal(button.tag());
    if (picker == nullptr)
        return;
    // Only the sign counts: any negative step goes back, zero or more goes forward.
    if (step < 0)
        picker->prevWave();
    else
        picker->nextWave();
}

} // namespace orvane
