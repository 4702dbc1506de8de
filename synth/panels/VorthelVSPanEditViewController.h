#pragma once

#include "protocol/ParameterIds.h"
#include "synth/panels/MachineSubController.h"

#include <array>
#include <memory>

namespace platform::ui
{
class Popover;
}

namespace orvane
{

class IndicatorKnob;

/** The pan editor: one pan knob per voice, shown in a popover from the main page. The knobs are mapped on
    the parent panel to controllers 64 to 71 on channel 1. Main thread. */
class VorthelVSPanEditViewController : public MachineSubController
{
public:
    static constexpr int voiceCount = 8;
    /** Voice k (1 to 8) pans with controller firstPanController + k - 1. */
    static constexpr int firstPanController =
        vrtx::ParameterController::numberOf(vrtx::ParameterId::kPanVoice1);

    VorthelVSPanEditViewController(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);
    ~VorthelVSPanEditViewController() override;

    /** The popover that shows the editor; the main page owns it. */
    platform::ui::Popover* popover() const { return mPopover; }
    void setPopover(platform::ui::Popover* popover) { mPopover = popover; }

    /** Every pan knob takes the value without sending. */
    void setAllPanKnobsTo(float value);
    void closePopover();

    /** Knob of voice k, 1 to 8 (valid once the view loaded). */
    IndicatorKnob& voicePanKnob(int voice) const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void mapControls();
    void setupControls();

    platform::ui::Popover* mPopover = nullptr;
    std::array<std::unique_ptr<IndicatorKnob>, voiceCount> mVoicePanKnobs;
    std::vector<std::unique_ptr<platform::ui::View>> mCaptions;
};

} // namespace orvane
