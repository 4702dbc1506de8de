#pragma once

#include "platform/ui/Popover.h"
#include "platform/ui/ViewController.h"
#include "ui/controls/IncredibleButton.h"

#include <memory>

namespace orvane
{

class SequencerParameterController;

/** Hears each step of the note-parameter popover. */
class SequencerParameterControllerDelegate
{
public:
    virtual ~SequencerParameterControllerDelegate() = default;
    virtual void sequencerParameterControllerValueChanged(SequencerParameterController& controller,
                                                          float value) = 0;
};

/** The small popover with an up and a down stepper by which the piano roll changes a note parameter step by
    step. Each step reports the stepper's delta (+0.01 or -0.01): the bound value moves only by the steppers,
    so the receiver treats what it hears as a change, not a level. Main thread. */
class SequencerParameterController : public platform::ui::ViewController
{
public:
    static constexpr float step = 0.01f;
    static constexpr float endRepeatInterval = 0.0125f;
    static constexpr float width = 120.0f, height = 64.0f;

    SequencerParameterController();
    ~SequencerParameterController() override;

    /** A controller shown in a popover of its size with the house popover background; the popover is the
        controller's (containingPopover) and the controller the caller's. */
    static std::unique_ptr<SequencerParameterController>
    parameterControllerInPopover(SequencerParameterControllerDelegate* delegate);

    float parameter() const { return mParameter; }
    int parameterType() const { return _parameterType; }
    void setParameterType(int type) { _parameterType = type; }
    void setDelegate(SequencerParameterControllerDelegate* d) { mDelegate = d; }
    platform::ui::Popover* containingPopover() const { return mContainingPopover.get(); }

    IncredibleButton* upButton() const { return mParameterUp.get(); }
    IncredibleButton* downButton() const { return mParameterDown.get(); }

    void parameterValueChanged(IncredibleButton& stepper);

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    float mParameter = 0.0f;
    std::unique_ptr<IncredibleButton> mParameterUp, mParameterDown;
    SequencerParameterControllerDelegate* mDelegate = nullptr;
    std::unique_ptr<platform::ui::Popover> mContainingPopover;
    std::vector<platform::ui::Control::TargetAttachment> targets;
    int _parameterType = 0;
};

} // namespace orvane
