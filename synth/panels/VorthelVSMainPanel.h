#pragma once

#include "synth/panels/MachineSubController.h"

#include <memory>

namespace platform::ui
{
class Button;
class Control;
class ImageView;
} // namespace platform::ui

namespace orvane
{

class IndicatorKnob;

/** The main page: the four oscillators' tuning and waves, the joystick, the mix-envelope times, filter,
    amplifier, LFOs and the effect switches. Its knobs and buttons are mapped on the parent panel; the
    joystick and the filter menu post their own messages. What it shows besides mapped controls follows
    the parent's dispatch of engine messages (the set... receivers, p = parameter, v = value 0-127).
    Main thread. */
class VorthelVSMainPanel : public MachineSubController
{
public:
    VorthelVSMainPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);
    ~VorthelVSMainPanel() override;

    // Receivers of the parent's dispatch.
    void setOsc(int p, int v);
    void setJoystick(int p, int v);
    void setMixerEnv(int p, int v);
    void setFilter(int p, int v);
    void setLFO(int p, int v);
    void setEffects(int p, int v);
    void setPan(int p, int v);
    void setEnvelopeMiniViews(int p, int v);

    /** Closes the wave pickers', the filter menu's and the pan editor's popovers. */
    void dismissAllPopovers(bool animated);

    /** The overdrive knob's value, 0 to 1. */
    float getOverdriveValue() const;

    // Read by the parent (popover pass-through lists, value rules, markers). Valid once the view loaded.
    platform::ui::Button* filterTypeMenuButton() const;
    platform::ui::Button* panEditMenuButton() const;
    IndicatorKnob* lfo1WaveKnob() const;
    IndicatorKnob* lfo2WaveKnob() const;
    platform::ui::Button* oscAWaveSelectButton() const;
    platform::ui::Button* oscBWaveSelectButton() const;
    platform::ui::Button* oscCWaveSelectButton() const;
    platform::ui::Button* oscDWaveSelectButton() const;
    platform::ui::ImageView* vectorJoystick() const;
    platform::ui::Button* sync1() const;
    platform::ui::Button* sync2() const;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    struct Impl;
    std::unique_ptr<Impl> impl;
};

} // namespace orvane
