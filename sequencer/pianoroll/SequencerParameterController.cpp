/*
 * Runs a small popover with two stepper buttons that change a note parameter by fixed steps. The
 * factory builds the controller, asks for its view to learn the size, and wraps it in a popover;
 * the buttons are made once that view has loaded. A press travels from a button through its
 * valueChanged target to the delegate as a signed step, and nothing is sent while no delegate is
 * set.
 */
#include "sequencer/pianoroll/SequencerParameterController.h"

#include "platform/ui/Style.h"
#include "platform/ui/View.h"
#include "ui/controls/OVPopoverBackgroundView.h"

namespace orvane
{

using platform::ui::Control;
using Rect = juce::Rectangle<float>;

SequencerParameterController::SequencerParameterController()
{
    setPreferredContentSize({ width, height });
}

SequencerParameterController::~SequencerParameterController() = default;

std::unique_ptr<SequencerParameterController>
SequencerParameterController::parameterControllerInPopover(SequencerParameterControllerDelegate* delegate)
{
    // The popover is given a reference to the controller, which lives on the heap, so returning
    // the unique_ptr does not move what the popover refers to.
    auto controller = std::make_unique<SequencerParameterController>();
    const auto size = controller->view().bounds();
    controller->mContainingPopover = std::make_unique<platform::ui::Popover>(*controller);
    controller->mContainingPopover->setPopoverContentSize({ size.getWidth(), size.getHeight() });
    controller->mContainingPopover->setBackgroundFactory(
        [] { return std::make_unique<OVPopoverBackgroundView>(); });
    controller->mDelegate = delegate;
    return controller;
}

void SequencerParameterController::loadView()
{
    setView(std::make_unique<platform::ui::View>(Rect(0, 0, width, height)));
}

void SequencerParameterController::viewDidLoad()
{
    ViewController::viewDidLoad();
    mParameter = 0.0f;
    const auto stepper = [this](Rect frame, const juce::String& title, float delta)
    {
        auto button = std::make_unique<IncredibleButton>(frame);
        button->setTitle(title);
        button->setBackgroundColour(platform::ui::Style::raised);
        button->setBorderWidth(1.0f);
        button->setBorderColour(platform::ui::Style::border);
        button->setCornerRadius(platform::ui::Style::smallRadius);
        // Both buttons are bound to the same mParameter, so up twice and down once leaves it at
        // 0.01.
        button->setupWithValueRef(&mParameter, -1.0f, 1.0f, delta);
        button->setEndTimeInterval(endRepeatInterval);
        // The plain pointer stays valid after the return, since handing over the unique_ptr leaves
        // the button itself in place.
        auto* raw = button.get();
        targets.push_back(raw->addTarget(
            [this, raw](Control&, Control::Event) { parameterValueChanged(*raw); }, Control::valueChanged));
        view().addSubview(*raw);
        return button;
    };
    mParameterUp = stepper(Rect(8, 8, 48, 48), "+", step);
    mParameterDown = stepper(Rect(64, 8, 48, 48), "-", -step);
}

void SequencerParameterController::parameterValueChanged(IncredibleButton& stepper)
{
    // The bound value only counts presses; the receiver wants the step itself.
    if (mDelegate != nullptr)
        mDelegate->sequencerParameterControllerValueChanged(*this, stepper.deltaValue());
}

} // namespace orvane
