#pragma once

#include <juce_core/juce_core.h>

namespace platform::ui
{
class View;
}

namespace orvane
{

class MachineViewController;
class OVMachineLoadingView;

/** What the device picker asks of the root controller: to add a machine by a tap, and to carry out a drag
    out of the list (a placeholder under the finger on the surface, the machine made where it lands).
    Message thread only. */
class DeviceStoreControllerDelegate
{
public:
    virtual ~DeviceStoreControllerDelegate() = default;

    /** The machine at the first free position; nullptr when none was added. */
    virtual MachineViewController* addMachineFromStoreOfClass(const juce::String& className) = 0;
    /** A placeholder for the class, kept by the delegate until the drag is over; nullptr refuses the drag. */
    virtual OVMachineLoadingView* getViewForMachineOfClass(const juce::String& className) = 0;
    /** The view the placeholder moves over. */
    virtual platform::ui::View* getDragSurfaceView() = 0;
    virtual void willBeginDraggingMachineFromStore(OVMachineLoadingView& placeholder) = 0;
    virtual void didDragMachineFromStore(OVMachineLoadingView& placeholder) = 0;
    virtual void doneDraggingMachineFromStore(OVMachineLoadingView& placeholder) = 0;
    virtual void didCancelDraggingMachineFromStore(OVMachineLoadingView& placeholder) = 0;

    /** Whether this system can make a machine of the class at all (a partner's own program may not be
        here); the picker offers no drag of one it cannot. */
    virtual bool canPlaceMachineOfClass(const juce::String& /*className*/) { return true; }
    /** A drag of a device this system cannot make was tried: the player is told why nothing comes. */
    virtual void refusedMachineOfClass(const juce::String& /*className*/, const juce::String& /*deviceName*/)
    {
    }
};

} // namespace orvane
