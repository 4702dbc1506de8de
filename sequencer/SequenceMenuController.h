#pragma once

#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ToolkitTimer.h"
#include "platform/ui/ViewController.h"
#include "ui/controls/IndicatorKnob.h"

#include <memory>
#include <vector>

namespace orvane
{

class QuantizeMenuController;
class SequenceProtocol;

/** The sequence popover of a machine: record-quantize grid and amount, overdub or replace, cut, copy, paste,
    paste to fill the loop, and the three clears. It reads its state from the delegate each time it shows and
    sends it every command; cut, copy and the pastes close the popover, the clears leave it open.

    The menu keeps its navigation controller and popover (sequenceMenuInPopover), and the quantize list it
    pushes. Main thread only. */
class SequenceMenuController final : public platform::ui::ViewController
{
public:
    static constexpr float width = 300.0f;
    static constexpr float height = 358.0f;
    /** The held amount buttons: first repeat, and the shortest repeat the halving reaches. */
    static constexpr double firstRepeatInterval = 0.3;
    static constexpr double shortestRepeatInterval = 0.075;
    static constexpr float amountStep = 0.1f;
    static constexpr float knobStep = 0.01f;

    SequenceMenuController();
    ~SequenceMenuController() override;

    /** The menu in a navigation controller (so the quantize list can be pushed) in a popover. */
    static std::unique_ptr<SequenceMenuController> sequenceMenuInPopover();

    /** "NONE" for 0 and 1920, "WHOLE NOTE" for 1, "1/4T" and "1/8T" for 12 and 24, else "1/n NOTE". */
    static juce::String stringForQuantizeNote(int note);

    SequenceProtocol* delegate() const { return mDelegate; }
    void setDelegate(SequenceProtocol* newDelegate) { mDelegate = newDelegate; }
    platform::ui::Popover* containingPopover() const { return mContainingPopover.get(); }
    platform::ui::NavigationController* navigation() const { return mNavigation.get(); }

    float quantizeAmount() const { return mQuantizeAmount; }
    /** Clamped to 0..1; shown in percent, in tens. */
    void setQuantizeAmount(float amount);

    void quantizeBtnPressed();
    /** The quantize list last pushed, while the menu keeps it. */
    QuantizeMenuController* quantizeMenu() const { return mQuantizeMenu.get(); }

    /** Press and hold of the amount buttons: a step at once, then repeats that come faster. */
    void changeQuantizeTouchDown(bool increment);
    void changeQuantizeWithTimer();
    /** The finger lifted: repeats stop and the amount goes to the delegate. */
    void changeQuantizeDone();
    bool isRepeating() const { return mTapHoldTimer.isRunning(); }
    void quantizeKnobValueChanged();

    void overdubBtnPressed();
    void replaceBtnPressed();
    void cutBtnPressed();
    void copyBtnPressed();
    void pasteBtnPressed();
    void pasteToFillLoopBtnPressed();
    void clearBtnPressed();
    void clearPitchEventsPressed();
    void clearForTableBtnPressed();

    // Outlets, for tests and the layout ------------------------------------------------------------------
    platform::ui::Button& quantizeButton() const { return *mQuantizeBtn; }
    IndicatorKnob& quantizeKnob() const { return *mQuantizeKnob; }
    platform::ui::Button& amountUpButton() const { return *mQuantizeAmountUp; }
    platform::ui::Button& amountDownButton() const { return *mQuantizeAmountDown; }
    platform::ui::Label& amountLabel() const { return *mQuantizeAmountLbl; }
    platform::ui::Button& overdubButton() const { return *mOverdubBtn; }
    platform::ui::Button& replaceButton() const { return *mReplaceBtn; }
    platform::ui::Button& cutButton() const { return *mCutBtn; }
    platform::ui::Button& copyButton() const { return *mCopyBtn; }
    platform::ui::Button& pasteButton() const { return *mPasteBtn; }
    platform::ui::Button& pasteToFillLoopButton() const { return *mPasteToFillLoopBtn; }
    platform::ui::Button& clearButton() const { return *mClearBtn; }
    platform::ui::Button& clearPitchEventsButton() const { return *mClearPitchEventsButton; }
    platform::ui::Button& clearForTableButton() const { return *mClearForTableBtn; }

protected:
    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

private:
    void stepAmount();
    void dismissPopover();
    platform::ui::Button& commandButton(platform::ui::View& parent, juce::Rectangle<float> frame,
                                        const juce::String& title, void (SequenceMenuController::*action)());

    SequenceProtocol* mDelegate = nullptr;
    platform::ui::ToolkitTimer mTapHoldTimer;
    double mTapHoldInterval = firstRepeatInterval;
    bool mIsQuantizeIncrement = true;
    float mQuantizeAmount = 0.0f;
    float mPrevQuantizeKnobValue = 0.0f;

    std::unique_ptr<platform::ui::NavigationController> mNavigation;
    std::unique_ptr<platform::ui::Popover> mContainingPopover;
    std::unique_ptr<QuantizeMenuController> mQuantizeMenu;

    platform::ui::Button* mQuantizeBtn = nullptr;
    IndicatorKnob* mQuantizeKnob = nullptr;
    platform::ui::Button* mQuantizeAmountUp = nullptr;
    platform::ui::Button* mQuantizeAmountDown = nullptr;
    platform::ui::Label* mQuantizeAmountLbl = nullptr;
    platform::ui::Button* mOverdubBtn = nullptr;
    platform::ui::Button* mReplaceBtn = nullptr;
    platform::ui::Button* mCutBtn = nullptr;
    platform::ui::Button* mCopyBtn = nullptr;
    platform::ui::Button* mPasteBtn = nullptr;
    platform::ui::Button* mPasteToFillLoopBtn = nullptr;
    platform::ui::Button* mClearBtn = nullptr;
    platform::ui::Button* mClearPitchEventsButton = nullptr;
    platform::ui::Button* mClearForTableBtn = nullptr;

    std::vector<std::unique_ptr<platform::ui::View>> parts;
    std::vector<platform::ui::Control::TargetAttachment> actions;
};

} // namespace orvane
