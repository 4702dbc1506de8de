#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolkitTimer.h"
#include "ui/controls/KUIControl.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform::ui
{
class GestureRecognizer;
class TapRecognizer;
} // namespace platform::ui

namespace orvane
{

class MachineControlOwner;
class PrecisionKnobViewController;

/** The rotary control of the machine panels. The value follows a vertical drag (200 points for the whole
    range), snapping to detents or wrapping endlessly when asked; a double tap restores the default and a
    single tap opens the full-screen precision editor.

    A drag changes the value with setValue and sends drag-enter (16) when it begins and drag-exit (32) when
    it ends; the knob's own picture follows only when the value comes back through setValueNoEvent, except
    on a detented knob, whose picture turns with the finger while the value steps. Message thread only. */
class Knob : public KUIControl
{
public:
    /** The events that open and close a gesture on a knob. */
    static constexpr Event gestureBeginEvent = touchDragEnter;
    static constexpr Event gestureEndEvent = touchDragExit;
    /** Value per point of vertical travel in a continuous drag. */
    static constexpr double dragScale = 0.005;
    /** Points of travel per unit of a detented knob's drawn position. */
    static constexpr double detentTravel = 180.0;
    /** A detent step must change the value by more than this. */
    static constexpr double detentThreshold = 0.02;
    /** Between the editor's dismissal and its removal. */
    static constexpr double editorRemovalDelay = 0.2;

    Knob();
    explicit Knob(juce::Rectangle<float> frame);
    ~Knob() override;

    /** Back to a plain knob: drawing with the filmstrip, value and position 0.5, continuous, no default. */
    void setup();

    // Filmstrip
    // ----------------------------------------------------------------------------------------------
    /** Frames "knob_<name>_01.png" up to count, drawn by position. */
    void setupKnobWithName(const juce::String& name, bool hasMask, int count);
    void updateVisuals_SetImage();
    /** Shows entry i of the image list (the first when i is outside it). */
    void setImageAtIndex(int index);
    void forceUpdate();
    int imageIndex() const { return mImageIndex; }
    const std::vector<juce::String>& imagePaths() const { return mImagePaths; }

    // Value
    // --------------------------------------------------------------------------------------------------
    /** An endless knob wraps into 0..1 (1.25 gives 0.25, -0.25 gives 0.75); others clamp. */
    float clipValue(float v) const;
    /** Turns the picture without changing the value. */
    void setKnobPositionWithoutSettingValue(float position);
    float knobPosition() const { return mKnobPosition; }
    /** Applies an echoed value: snaps to a detent, draws, updates the indicator and an open editor. */
    void setValueNoEvent(float newValue) override;
    void setSegmentValueNoEvent(int index);
    int segmentValue() const;
    int segments() const { return mSegments; }
    void setSegments(int count) { mSegments = count; }
    /** Two detents at least; fewer (-1 by custom) make a continuous knob. */
    bool detented() const { return mSegments > 1; }

    /** The last drag step, (previous y - current y) / 180. */
    float adjustmentValue() const { return mAdjustmentValue; }
    bool down() const { return mDown; }
    void setDown(bool isDown) { mDown = isDown; }
    bool valueChanging() const { return mValueChanging; }
    bool isInfinite() const { return mIsInfinite; }
    void setIsInfinite(bool endless) { mIsInfinite = endless; }
    bool precisionViewEnabled() const { return mPrecisionViewEnabled; }
    void setPrecisionViewEnabled(bool enabled) { mPrecisionViewEnabled = enabled; }
    const juce::String& knobName() const { return mKnobName; }
    void setKnobName(const juce::String& name) { mKnobName = name; }
    bool usesMask() const { return mUseMask; }

    /** The view showing the knob's picture; panels that draw the knob themselves set its image. */
    platform::ui::ImageView& contentView() { return mContent; }

    // Value indicator
    // ----------------------------------------------------------------------------------------
    /** A view shown while the knob is away from a value; a clear button over it restores the default. */
    void setValueIndicatorView(platform::ui::View* indicator, float forValue, float tolerance);
    void checkValueForIndicator();
    platform::ui::Button* indicatorButton() const { return mIndicatorButton.get(); }

    /** Whether the editor's gauge grows from the top towards either side; nothing for a knob without that
        notion (the gauge keeps its last setting). */
    virtual std::optional<bool> arcCenter() const { return std::nullopt; }

    // Precision editor and panel
    // -----------------------------------------------------------------------------
    /** Opens the editor on a single tap when editors are active, this knob allows one and no drag changed the
        value. */
    void tapped(platform::ui::GestureRecognizer& recognizer);
    /** Starts the editor's closing animation and removes it 0.2 s later. */
    void tappedOff(platform::ui::GestureRecognizer& recognizer);
    PrecisionKnobViewController* precisionEditor() const { return mPrecisionEditor.get(); }

    /** Writes the controller value into every sequence of the panel's machine. */
    void setCurrentValueForTable();
    MachineControlOwner* machineViewController() const { return mMachineViewController; }
    void setMachineViewController(MachineControlOwner* owner) { mMachineViewController = owner; }

    // Touches
    // ------------------------------------------------------------------------------------------------
    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

    void layoutSubviews() override;

protected:
    /** Keeps the content view over the whole knob; a look that sizes it otherwise overrides. */
    virtual void placeContent();
    /** The image list, for looks that fill it otherwise. */
    std::vector<juce::String>& imagePathList() { return mImagePaths; }
    /** Installs a drawing action of this knob (it draws at once). */
    void installDrawing(void (Knob::*action)());
    void setUseMask(bool mask) { mUseMask = mask; }

private:
    const platform::ui::Touch* trackedTouch(const platform::ui::TouchSet& touches) const;
    void endTouch();
    void openPrecisionEditor();
    void removePrecisionEditor();

    juce::String mKnobName;
    float mAdjustmentValue = 0.0f;
    platform::ui::ImageView mContent;
    float mKnobPosition = 0.5f;
    float mBeginValue = 0.0f;
    bool mValueChanging = false;
    bool mIsInfinite = false;
    int mSegments = -1;
    bool mPrecisionViewEnabled = true;
    bool mDown = false;
    int mTouchId = 0; // the finger turning the knob, 0 when none
    juce::Point<float> mLastLoc;
    juce::Point<float> mStartLoc;
    int mImageIndex = -1; // none shown yet, so the first drawing always sets a picture
    std::vector<juce::String> mImagePaths;
    bool mUseMask = false;
    juce::Component::SafePointer<platform::ui::View> mIndicator;
    float mIndicatorValue = noDefault;
    float mTolerance = 0.01f;
    std::unique_ptr<platform::ui::Button> mIndicatorButton;
    platform::ui::Control::TargetAttachment mIndicatorButtonTarget;
    std::unique_ptr<PrecisionKnobViewController> mPrecisionEditor;
    std::unique_ptr<platform::ui::ToolkitTimer> mEditorRemoval; // made on the clock in use when closing
    MachineControlOwner* mMachineViewController = nullptr;
    platform::ui::TapRecognizer* mTap = nullptr;
};

} // namespace orvane
