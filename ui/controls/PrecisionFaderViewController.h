#pragma once

#include "platform/ui/Control.h"
#include "platform/ui/GestureRecognizer.h"
#include "ui/controls/PrecisionViewController.h"

#include <memory>

namespace platform::ui
{
class Button;
class Label;
} // namespace platform::ui

namespace orvane
{

class kSlider;

/** The full-screen fader editor: a dimmed layer over the window with a wide copy of the fader's track that
    fills up to the value and the value as a number beside the thumb. One finger sliding anywhere moves the
    value a tenth of a step per point past a dead zone; two fingers snap it to the 0 dB position.

    The fader opens it and closes it (kSlider::enterPrecisionMode / exitPrecisionMode); it changes the value
    only through the fader's setValue, and shows a value when the fader hands it back (setValue here).
    Every pan that touched the fader releases it again, also when the system cancels the pan. */
class PrecisionFaderViewController : public PrecisionViewController
{
public:
    PrecisionFaderViewController();
    ~PrecisionFaderViewController() override;

    /** Whether editors opened from now on show the set-globally button. */
    static bool hasSetGlobalButton();
    static void setHasSetGlobalButton(bool shows);

    /** The fader's value that makes 0 dB. */
    static constexpr float zeroDecibelValue = 89.0f / 127.0f;
    /** Points a finger must travel before a pan moves the value. */
    static constexpr float deadZone = 10.0f;
    static constexpr const char* tipText =
        "Slide anywhere to adjust. Two fingers to snap to 0dB. Tap to exit.";
    static constexpr const char* setGloballyTitle = "SET CURRENT VALUE GLOBALLY";

    kSlider* slider() const { return mSlider; }
    void setSlider(kSlider* fader) { mSlider = fader; }

    /** The fader's value. */
    float value() const;
    /** Shows a value (display only; the fader is not changed). */
    void setValue(float newValue);
    /** Places the fill and the number for the value shown. */
    void moveDetailsWithFader();

    void singlePan(platform::ui::GestureRecognizer& pan);
    void doublePan(platform::ui::GestureRecognizer& pan);
    /** The set-globally button's action. */
    void setForSequence();
    /** Releases the fader when a pan still holds it (the editor is closing under the fingers). */
    void endPanning();

    /** For the tap that closes the editor: presses on the editor's own controls are theirs. */
    struct ClosingTapDelegate : platform::ui::GestureRecognizer::Delegate
    {
        bool gestureShouldReceiveTouch(platform::ui::GestureRecognizer&,
                                       const platform::ui::Touch& touch) override;
    };
    platform::ui::GestureRecognizer::Delegate& closingTapDelegate() { return mClosingTapDelegate; }

    // What the editor shows, for those who look.
    platform::ui::View* faderDetails() const { return mFaderDetails.get(); }
    platform::ui::View* faderFill() const { return mFaderFill.get(); }
    platform::ui::Label* valueLabel() const { return mValueLabel.get(); }
    platform::ui::Label* tipLabel() const { return mTipLabel.get(); }
    platform::ui::Button* setGloballyButton() const { return mSetGloballyButton.get(); }
    /** Whether a pan has touched the fader and not yet released it. */
    bool isPanning() const { return mPanning; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;

private:
    /** What both pans do as their state changes; whether the movement of this call applies. */
    bool followPanState(platform::ui::GestureRecognizer& pan);
    /** Ends a pan that the fader still counts as touched, as a cancelled one. */
    void releaseSlider();

    kSlider* mSlider = nullptr;
    std::unique_ptr<platform::ui::View> mFaderDetails;
    std::unique_ptr<platform::ui::View> mFaderFill;
    std::unique_ptr<platform::ui::Label> mValueLabel;
    std::unique_ptr<platform::ui::Label> mTipLabel;
    std::unique_ptr<platform::ui::Button> mSetGloballyButton;
    platform::ui::Control::TargetAttachment mButtonAttachment;
    ClosingTapDelegate mClosingTapDelegate;
    float mStartYPosition = 0.0f;
    float mShownValue = 0.0f;
    bool mPanning = false;
    bool mBeganPrecisionMode = false;
};

} // namespace orvane
