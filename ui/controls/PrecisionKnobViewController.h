#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "ui/controls/GlintArcControl.h"
#include "ui/controls/PrecisionViewController.h"

#include <memory>
#include <optional>

namespace platform::ui
{
class PanRecognizer;
}

namespace orvane
{

class Knob;

/** The full-screen editor a tapped knob opens: a dimmed layer over the window with a large gauge around the
    knob. One finger sliding anywhere moves the value a quarter step per point beyond a 4-point dead zone;
    one finger turning on the dial ring (110 to 150 points from the knob's centre) moves it one step per
    18 degrees; two fingers snap it to quarters. A tap closes it (the knob adds that tap and removes the
    editor).

    The editor changes the knob only through its setValue, between touch-down (1) and touch-up-inside (64);
    what it shows follows the knob's echoed value (setValue here). A pan the system cancels ends with
    touch-cancel (256) and the knob's gesture-end, so the control is released. Message thread only. */
class PrecisionKnobViewController : public PrecisionViewController,
                                    public platform::ui::GestureRecognizer::Delegate
{
public:
    /** The dial ring, in points from the knob's centre (both ends excluded). */
    static constexpr float dialInnerRadius = 110.0f;
    static constexpr float dialOuterRadius = 150.0f;
    /** A dial sweep past this many radians steps the value by one controller step. */
    static constexpr double dialStepAngle = juce::MathConstants<double>::pi / 10.0;
    /** A slide must pass this many points before it moves the value. */
    static constexpr float dragDeadZone = 4.0f;
    static constexpr double dragScale = 0.25 / 127.0;
    /** Two-finger travel that moves the value by one (before snapping to quarters). */
    static constexpr double snapTravel = 512.0;
    static constexpr double stageDuration = 0.2;
    static constexpr const char* tipText =
        "Slide anywhere to adjust. Two fingers to snap. Dial for precision. Tap to exit.";
    static constexpr const char* setGlobalTitle = "SET CURRENT VALUE GLOBALLY";

    PrecisionKnobViewController();
    ~PrecisionKnobViewController() override;

    /** Whether a knob tap may open an editor (process-wide). */
    static bool isActive();
    static void setIsActive(bool active);
    /** Whether editors show the set-globally button (process-wide). */
    static bool hasSetGlobalButton();
    static void setHasSetGlobalButton(bool shown);

    Knob* knob() const { return mKnob; }
    /** The knob to edit; set before the view loads. */
    void setKnob(Knob* knob) { mKnob = knob; }
    const std::optional<juce::String>& numberText() const { return mNumberText; }
    void setNumberText(std::optional<juce::String> text) { mNumberText = std::move(text); }
    const std::optional<juce::String>& unitsText() const { return mUnitsText; }
    void setUnitsText(std::optional<juce::String> text) { mUnitsText = std::move(text); }

    float value() const;
    /** Shows a value; never changes the knob. */
    void setValue(float v);

    void singlePan(platform::ui::PanRecognizer& recognizer);
    void doublePan(platform::ui::PanRecognizer& recognizer);
    /** The set-globally button's action. */
    void setForSequence();
    /** Runs the closing animation; the knob removes the editor. */
    void dismissKnob();

    // What tests and the knob look at.
    platform::ui::ImageView& range() { return mRange; }
    platform::ui::ImageView& dial() { return mDial; }
    GlintArcControl& arcControl() { return mArcControl; }
    platform::ui::Label& number() { return mNumber; }
    platform::ui::Label& units() { return mUnits; }
    platform::ui::Label& tipLabel() { return mTipLabel; }
    platform::ui::Button* setGlobalButton() const { return mSetGlobalButton.get(); }
    bool dialMode() const { return mDialMode; }
    bool isClosing() const { return closing; }
    juce::Point<float> singleStart() const { return mSingleStart; }

    /** Keeps the closing tap off the set-globally button. */
    bool gestureShouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                   const platform::ui::Touch& touch) override;

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    /** The knob's centre in the editor view (which covers the window exactly). */
    juce::Point<float> knobCentre() const;
    void stepValue(double newValue);
    /** Releases the knob for a pan the system took away. */
    void panCancelled();

    Knob* mKnob = nullptr;
    std::optional<juce::String> mNumberText;
    std::optional<juce::String> mUnitsText;
    juce::Point<float> mSingleStart;
    bool mDialMode = false;
    bool mBegun = false; // told the delegates beginPrecisionMode
    bool closing = false;

    platform::ui::ImageView mRange;
    platform::ui::ImageView mDial;
    GlintArcControl mArcControl;
    platform::ui::Label mNumber;
    platform::ui::Label mUnits;
    platform::ui::Label mTipLabel;
    std::unique_ptr<platform::ui::Button> mSetGlobalButton;
    platform::ui::Control::TargetAttachment mSetGlobalTarget;
};

} // namespace orvane
