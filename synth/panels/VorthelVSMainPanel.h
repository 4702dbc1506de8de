#pragma once

#include "protocol/ParameterIds.h"
#include "synth/panels/MachineSubController.h"
#include "synth/panels/SubPanelScaffold.h"

#include "platform/ui/Control.h"
#include "platform/ui/Touch.h"
#include "ui/controls/MenuOwner.h"

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace platform::ui
{
class Button;
class ImageView;
class Label;
class Popover;
class View;
} // namespace platform::ui

namespace orvane
{

class IndicatorKnob;
class MusicTheoryMenuViewController;
class VorthelVSEnvelopeView;
class VorthelVSPanEditViewController;

/** The main page: the four oscillators' tuning and waves, the joystick, the mix-envelope times, filter,
    amplifier, LFOs and the effect switches. Its knobs and buttons are mapped on the parent panel; the
    joystick and the filter menu post their own messages. What it shows besides mapped controls follows
    the parent's dispatch of engine messages (the set... receivers, p = parameter, v = value 0-127).
    Main thread. */
class VorthelVSMainPanel : public MachineSubController, public MenuOwner
{
public:
    /** The filter menu's view tag, by which its choices are told from other menus'. */
    static constexpr int filterMenuTag = 1;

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
    IndicatorKnob* overdriveDriveKnob() const { return mOverdriveDriveKnob.get(); }
    IndicatorKnob* lfo2WaveKnob() const;
    platform::ui::Button* oscAWaveSelectButton() const;
    platform::ui::Button* oscBWaveSelectButton() const;
    platform::ui::Button* oscCWaveSelectButton() const;
    platform::ui::Button* oscDWaveSelectButton() const;
    platform::ui::ImageView* vectorJoystick() const;
    platform::ui::Button* sync1() const;
    platform::ui::Button* sync2() const;

    // Joystick maths, shared with the tests ----------------------------------------------------------------
    /** A point in the joystick's view (size w x h) turned by +45 degrees about the centre and scaled to
        0-127, held within the range, not rounded. */
    static juce::Point<float> joyTouchToMidi(juce::Point<float> point, float w, float h);
    /** Received pad values turned back by -45 degrees about (64, 64), held within 0-127. */
    static juce::Point<float> translateMidiBack(float x, float y);
    /** The joystick picture of received pad values: "vrtx-js-%02d%02d" of the 25 x 25 grid position. */
    static juce::String joystickPictureName(int x, int y);

    // State shown, for the parent and for tests -------------------------------------------------------------
    int filter() const { return mFilter; }
    const juce::StringArray& filterOptions() const { return mFilterOptions; }
    platform::ui::Label* filterLabel() const { return mFilterLabel.get(); }
    int joystickX() const { return mJoystickX; }
    int joystickY() const { return mJoystickY; }
    /** The name of the joystick picture on show. */
    const juce::String& joystickPicture() const { return mJoystickPicture; }
    platform::ui::Button* mixerEnvButton() const { return mMixerEnvButton.get(); }
    platform::ui::Button* chorusOnButton() const { return mChorusOnButton.get(); }
    platform::ui::Button* delayOnButton() const { return mDelayOnButton.get(); }
    VorthelVSPanEditViewController* voicePanEditor() const { return mVoicePanEditor.get(); }
    platform::ui::Popover* voicePanPopover() const { return mVoicePanPopover.get(); }
    VorthelVSEnvelopeView* filterEnvMiniView() const { return mFilterEnvMiniView.get(); }
    VorthelVSEnvelopeView* ampEnvMiniView() const { return mAmpEnvMiniView.get(); }
    /** Points of the two envelope pictures, first to last. */
    const std::array<juce::Point<float>, 5>& filterPoints() const { return filterP; }
    const std::array<juce::Point<float>, 5>& ampPoints() const { return ampP; }

    /** Every control the page maps on its parent, with its controller and channel, in mapping order. */
    using Mapping = SubPanelMapping;
    std::vector<Mapping> mappings() const;

    // Actions of the page's buttons
    // ----------------------------------------------------------------------------
    void waveSelectButtonSelected(platform::ui::Button& button);
    void prevWaveSelectButtonSelected(platform::ui::Button& button);
    void nextWaveSelectButtonSelected(platform::ui::Button& button);
    void envTimeEditButtonSelected();
    void voicePanButtonSelected(platform::ui::Button& button);
    void waveformEditorButtonSelected(platform::ui::Button& button);
    void filterMenuButtonSelected();
    /** The filter menu, made anew at each opening; nullptr before the first. */
    MusicTheoryMenuViewController* filterMenu() const { return mFilterMenu.get(); }

    // Menu owner: the filter menu sends its row; the label follows the engine's echo.
    using MenuOwner::menuPopoverSelection;
    void menuPopoverSelection(MusicTheoryMenuViewController& menu, int selection) override;
    std::optional<int> menuPopoverSelection(MusicTheoryMenuViewController& menu) override;
    platform::ui::TableViewCell& customizeCell(platform::ui::TableViewCell& cell) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    void buildOscillators(platform::ui::View& root);
    void buildVector(platform::ui::View& root);
    void buildFilterAndAmp(platform::ui::View& root);
    void buildLfos(platform::ui::View& root);
    void buildEffects(platform::ui::View& root);
    std::unique_ptr<IndicatorKnob> makeKnob(platform::ui::View& parent, juce::Rectangle<float> frame,
                                            const juce::String& caption);
    platform::ui::Label& addCaption(platform::ui::View& parent, const juce::String& text,
                                    juce::Rectangle<float> frame);

    void setupControls();
    void setDefaults();
    void dismissPageAndParentPopovers();
    platform::ui::Button* waveButtonFor(int parameter) const;
    std::vector<platform::ui::View*> passthroughViews() const;

    void joystickTouchesBegan(const platform::ui::TouchSet& touches);
    void joystickTouchesMoved(const platform::ui::TouchSet& touches);
    void joystickTouchesEnded(const platform::ui::TouchSet& touches);
    void doTouch();

    int mFilter = 0;
    juce::StringArray mFilterOptions;

    std::unique_ptr<IndicatorKnob> mOscACoarseKnob, mOscAFineKnob;
    std::unique_ptr<IndicatorKnob> mOscBCoarseKnob, mOscBFineKnob;
    std::unique_ptr<IndicatorKnob> mOscCCoarseKnob, mOscCFineKnob;
    std::unique_ptr<IndicatorKnob> mOscDCoarseKnob, mOscDFineKnob;
    platform::ui::Button* mOscAWaveSelectButton = nullptr;
    platform::ui::Button* mOscBWaveSelectButton = nullptr;
    platform::ui::Button* mOscCWaveSelectButton = nullptr;
    platform::ui::Button* mOscDWaveSelectButton = nullptr;

    std::unique_ptr<platform::ui::ImageView> mVectorJoystick;
    /** The finger holding the joystick (its id; 0 when none) and where it was last seen in the joystick. */
    int mTouch = 0;
    juce::Point<float> mTouchLocation;
    int mJoystickX = 64;
    int mJoystickY = 64;
    juce::String mJoystickPicture;

    std::unique_ptr<platform::ui::Button> mMixerEnvButton;
    std::unique_ptr<IndicatorKnob> mEnvTime1Knob, mEnvTime2Knob, mEnvTime3Knob, mEnvTime4Knob;

    std::unique_ptr<MusicTheoryMenuViewController> mFilterMenu;
    std::unique_ptr<platform::ui::Button> mFilterMenuButton;
    std::unique_ptr<platform::ui::Label> mFilterLabel;
    std::unique_ptr<IndicatorKnob> mFilterEnvAmtKnob, mFilterCutoffKnob, mFilterResoKnob;

    std::unique_ptr<IndicatorKnob> mAmpVolumeKnob, mAmpPanKnob;
    std::unique_ptr<platform::ui::Button> mAmpVoicePanPopoverButton;

    std::unique_ptr<VorthelVSEnvelopeView> mFilterEnvMiniView;
    std::array<juce::Point<float>, 5> filterP{};
    std::unique_ptr<VorthelVSEnvelopeView> mAmpEnvMiniView;
    std::array<juce::Point<float>, 5> ampP{};

    std::unique_ptr<IndicatorKnob> mLfo1RateKnob, mLfo1WaveKnob, mLfo2RateKnob, mLfo2WaveKnob;
    std::unique_ptr<platform::ui::Button> mLfo1SyncButton, mLfo2SyncButton;

    std::unique_ptr<IndicatorKnob> mOverdriveDriveKnob, mChorusMixKnob, mDelayMixKnob;
    std::unique_ptr<platform::ui::Button> mChorusOnButton, mDelayOnButton;

    // Views that only show (sections, captions, buttons without a field) and the buttons' targets.
    SubPanelScaffold mScaffold;

    // The pan editor and its popover, made with the view and kept; the popover goes first.
    std::unique_ptr<VorthelVSPanEditViewController> mVoicePanEditor;
    std::unique_ptr<platform::ui::Popover> mVoicePanPopover;
};

} // namespace orvane
