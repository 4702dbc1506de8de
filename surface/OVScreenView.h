#pragma once

#include "host/HostServices.h"
#include "platform/ui/View.h"
#include "surface/SurfaceGeometry.h"

#include <vector>

namespace orvane
{

class OVMachineView;
class OVSurfaceView;

/** One of the surface's nine screens: a 1024 x 708 view whose container (inset by 10 points) holds up to four
    machine views in the quarters their types allow.

    A machine view on a screen has the screen as its screen, through which it asks the surface's mode and
    layers; the screen answers for its surface. The screen only points to its machine views: their panels
    own them. Message thread only. */
class OVScreenView : public platform::ui::View, public MachineSurface
{
public:
    using Rect = juce::Rectangle<float>;

    static constexpr double addDeviceDuration = 0.2;

    OVScreenView(Rect frame, int index, OVSurfaceView& surface);
    ~OVScreenView() override;

    int index() const { return mIndex; }
    void setIndex(int newIndex) { mIndex = newIndex; }
    OVSurfaceView& surface() const { return mSurface; }
    platform::ui::View& deviceContainer() { return container; }
    const platform::ui::View& deviceContainer() const { return container; }

    /** The container's machine views, back to front; other subviews are ignored. */
    std::vector<OVMachineView*> getMachineViews() const;
    bool canAddDeviceWithRect(Rect rect) const;
    bool canAddDevice(const OVMachineView& machine) const;
    /** The slot the machine snaps to from where it stands now. */
    Rect getRectForDevice(const OVMachineView& machine) const;
    Rect getRectForDevice(const OVMachineView& machine, int subscreen) const;
    int getSubscreenContainingPoint(juce::Point<float> point) const;
    int getSurfacePositionContainingPoint(juce::Point<float> point) const;
    int getFirstAvailableSurfacePositionForDevice(const OVMachineView& machine) const;
    std::vector<Rect> getAvailableSpacesForDevice(const OVMachineView& machine) const;

    /** Places the machine in the slot it snaps to. */
    void addDevice(OVMachineView& machine, bool animated);
    /** Places the machine at a position of this screen; a position of another screen is ignored. */
    void addDevice(OVMachineView& machine, int position, bool animated);
    /** Puts a dragged machine back where its drag began, or onto this screen when it came from another. */
    void returnDevice(OVMachineView& machine);
    OVMachineView* findMachineThatIntersectsMachine(const OVMachineView& machine) const;

    void enableDeviceInteraction(bool enable) { container.setUserInteractionEnabled(enable); }
    void enableRouting(bool enable);
    void enableRouting(bool enable, int portType);

    /** The strips between the quarters that cables may run along, in the given view's coordinates. */
    std::vector<Rect> getGutterRectsInView(const platform::ui::View* view) const;

    // MachineSurface: the machines on this screen ask their surface.
    void addRoute(OVMachinePortView& from, OVMachinePortView& to) override;
    void removeRoute(OVMachinePortView& from, OVMachinePortView& to) override;
    void willSleep() override {}
    bool isRouting() const override;
    bool isZoomedOut() const override;
    float minZoomScale() const override;
    platform::ui::View* routingLayer() override;
    platform::ui::View* shadowLayer() override;
    float actualSurfaceWidth() const override;

private:
    /** Into the container with its screen and delegate set. */
    void adopt(OVMachineView& machine);
    /** Routing as the surface's, shadow shown, the routing layer in front. */
    void settle(OVMachineView& machine);
    void place(OVMachineView& machine, Rect slot, bool animated);
    void animateInto(OVMachineView& machine, Rect slot);
    /** A machine larger than the screen (a full-window panel) is scaled down about its centre and centred on
        the screen, so it shows whole under the bar; the slot of any other machine is kept. */
    Rect fitIntoScreen(OVMachineView& machine, Rect slot) const;

    int mIndex;
    OVSurfaceView& mSurface;
    platform::ui::View container;
};

} // namespace orvane
