#pragma once

#include "protocol/ParameterIds.h"
#include "synth/panels/SubPanelScaffold.h"
#include "synth/panels/TitledSubPanel.h"

#include "platform/ui/Control.h"

#include <memory>
#include <vector>

namespace platform::ui
{
class Button;
class Control;
class View;
} // namespace platform::ui

namespace orvane
{

class IndicatorKnob;

/** The effects page: chorus (on, three types, rate, depth, mix), unison, the overdrive's two gains and the
    stereo delay (on, sync, feedback and time per side, mix). Every control but the chorus type buttons is
    mapped on the parent panel; the type buttons post their own controller and light only when the engine
    echoes the type. Main thread. */
class VorthelVSEffectsPanel : public TitledSubPanel
{
public:
    VorthelVSEffectsPanel(VorthelVSPanelServices& parent, MachineAudioProcessor& machine);
    ~VorthelVSEffectsPanel() override;

    /** Chorus and delay on, chorus type, delay sync, unison on (130, 131, 134, 135, 141); others ignored. */
    void setEffects(int p, int v);

    /** The chorus type buttons' action: posts the type unless it is the one shown already. */
    void selectChorusType(platform::ui::Button& button);

    /** Whether the page computes the controller value of this control itself (the chorus type buttons). */
    bool belongsToEffectsPanel(const platform::ui::Control& control) const;
    /** The controller value of a chorus type button (0, 63, 127); 0 for any other control. */
    int getValueOfControl(const platform::ui::Control& control) const;

    /** The overdrive's output gain knob, 0 to 1; full gain before the page has its knob. */
    float getOverdrivePostValue() const;

    /** Every control the page maps on its parent, with its controller and channel, in mapping order. */
    using Mapping = SubPanelMapping;
    std::vector<Mapping> mappings() const;

    // Controls, for the parent and for tests. Valid once the view loaded.
    platform::ui::Button* chorusOnButton() const { return mChorusOnButton.get(); }
    /** Chorus type 1-3; nullptr for another number. */
    platform::ui::Button* chorusTypeButton(int type) const;
    platform::ui::Button* unisonButton() const { return mUnisonButton.get(); }
    platform::ui::Button* delayOnButton() const { return mDelayOnButton.get(); }
    platform::ui::Button* delaySyncButton() const { return mDelaySyncButton.get(); }
    IndicatorKnob* chorusRateKnob() const { return mChorusRateKnob.get(); }
    IndicatorKnob* chorusDepthKnob() const { return mChorusDepthKnob.get(); }
    IndicatorKnob* chorusMixKnob() const { return mChorusMixKnob.get(); }
    IndicatorKnob* preGainKnob() const { return mPreGainKnob.get(); }
    IndicatorKnob* postGainKnob() const { return mPostGainKnob.get(); }
    IndicatorKnob* delayFeedbackLKnob() const { return mDelayFeedbackLKnob.get(); }
    IndicatorKnob* delayFeedbackRKnob() const { return mDelayFeedbackRKnob.get(); }
    IndicatorKnob* delayTimeLKnob() const { return mDelayTimeLKnob.get(); }
    IndicatorKnob* delayTimeRKnob() const { return mDelayTimeRKnob.get(); }
    IndicatorKnob* delayMixKnob() const { return mDelayMixKnob.get(); }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void buildChorus(platform::ui::View& root);
    void buildUnisonAndOverdrive(platform::ui::View& root);
    void buildDelay(platform::ui::View& root);
    std::unique_ptr<IndicatorKnob> makeKnob(platform::ui::View& parent, juce::Rectangle<float> frame,
                                            const juce::String& caption);
    std::unique_ptr<platform::ui::Button> addSwitch(platform::ui::View& parent, const juce::String& title,
                                                    juce::Rectangle<float> frame);

    void mapControls();
    void setupControls();
    void setDefaults();

    std::unique_ptr<platform::ui::Button> mChorusOnButton, mChorusType1Button, mChorusType2Button,
        mChorusType3Button, mUnisonButton;
    std::unique_ptr<IndicatorKnob> mChorusRateKnob, mChorusDepthKnob, mChorusMixKnob, mPreGainKnob,
        mPostGainKnob;
    std::unique_ptr<platform::ui::Button> mDelayOnButton, mDelaySyncButton;
    std::unique_ptr<IndicatorKnob> mDelayFeedbackLKnob, mDelayFeedbackRKnob, mDelayTimeLKnob, mDelayTimeRKnob,
        mDelayMixKnob;

    // Views that only show (sections, captions) and the type buttons' targets.
    std::vector<std::unique_ptr<platform::ui::View>> mDecor;
    std::vector<platform::ui::Control::TargetAttachment> mTargets;
};

} // namespace orvane
