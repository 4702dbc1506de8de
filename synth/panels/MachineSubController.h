#pragma once

#include "protocol/ParameterIds.h"

#include "platform/ui/ViewController.h"

#include <array>
#include <functional>

namespace platform::ui
{
class Button;
}

namespace orvane
{

class MachineAudioProcessor;
class VorthelVSPanelServices;

/** The base of the synthesizer's sub-panels: each knows its parent panel and the synthesizer machine, and
    changes the engine only through controller messages posted to that machine. Both outlive the sub-panel.
    Main thread. */
class MachineSubController : public platform::ui::ViewController
{
public:
    /** The wave parameters of oscillators A to D: the tags of the pages' wave buttons and the keys of the
        parent's wave pickers. */
    static constexpr std::array<int, 4> waveParameters{ vrtx::ParameterId::kWaveANumber,
                                                        vrtx::ParameterId::kWaveBNumber,
                                                        vrtx::ParameterId::kWaveCNumber,
                                                        vrtx::ParameterId::kWaveDNumber };

    MachineSubController(VorthelVSPanelServices& parent, MachineAudioProcessor& machine)
        : mParentView(parent), mSharedAudioProc(machine)
    {
    }

    VorthelVSPanelServices& mainController() const { return mParentView; }
    MachineAudioProcessor& mainMachine() const { return mSharedAudioProc; }

    /** Posts controller `number` on `channel` with `value`, stamped now, to the machine. */
    void postController(int number, int channel, int value) const;

protected:
    /** A wave button's picker: shown beside the button after the parent's popovers and the page's own
        (closePage) are closed, or closed when it shows. */
    void toggleWavePicker(platform::ui::Button& button, const std::function<void()>& closePage);
    /** Steps a wave button's picker to the wave before (-1) or after (+1). */
    void stepWave(const platform::ui::Button& button, int step) const;
    /** Closes the four wave pickers' popovers. */
    void dismissWavePickers(bool animated) const;

private:
    VorthelVSPanelServices& mParentView;
    MachineAudioProcessor& mSharedAudioProc;
};

} // namespace orvane
