#pragma once

#include "platform/ui/Popover.h"
#include "platform/ui/ViewController.h"
#include "sequencer/SettingsViewControllerDelegate.h"
#include "sequencer/TempoSteppers.h"

#include <memory>

namespace orvane
{

/** A popover content with the tempo alone: the steppers of whole and hundredth beats per minute and the tap
    button, sending whole and hundredths to its delegate. Main thread only. */
class TempoViewController final : public platform::ui::ViewController
{
public:
    static constexpr float width = 320.0f;
    static constexpr float height = 116.0f;

    TempoViewController();
    ~TempoViewController() override;

    TempoViewControllerDelegate* delegate() const { return mDelegate; }
    void setDelegate(TempoViewControllerDelegate* newDelegate) { mDelegate = newDelegate; }
    /** The popover that shows it, not owned; while it is not visible a step cancels every repeat. */
    platform::ui::Popover* containingPopover() const { return mContainingPopover; }
    void setContainingPopover(platform::ui::Popover* popover) { mContainingPopover = popover; }

    /** Whole = floor(tempo), hundredths = floor(fraction x 100 + 0.5), to the delegate. */
    void tempoValueChanged(float tempo);
    static void splitTempo(float tempo, int& whole, int& hundredths);

    float tempo() const { return mTempo; }
    TempoSteppers& tempoSteppers() const { return *mTempoSteppers; }

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    TempoViewControllerDelegate* mDelegate = nullptr;
    platform::ui::Popover* mContainingPopover = nullptr;
    float mTempo = 120.0f;
    std::unique_ptr<TempoSteppers> mTempoSteppers;
};

} // namespace orvane
