// The synthesizer panel's sequence menu button.

#include "synth/panels/VorthelVSController.h"

namespace orvane
{

// Shows the sequence menu in a popover beside the pressed button, once the other popovers are
// dismissed; the first press fetches the menu and makes this panel its delegate, later presses
// reuse it.
void VorthelVSController::sequenceMenuPressed(platform::ui::Button& sender)
{
    auto* parent = sender.superview();
    if (parent == nullptr)
        return;
    dismissAllPopovers(false);
    if (mSequenceMenu == nullptr)
    {
        mSequenceMenu = SequenceMenuController::sequenceMenuInPopover();
        mSequenceMenu->setDelegate(this);
    }
    mSequenceMenu->containingPopover()->presentFromRect(
        sender.frame(), *parent, platform::ui::ArrowDirection::left | platform::ui::ArrowDirection::right,
        false);
}

} // namespace orvane
