#pragma once

#include "host/HostServices.h"
#include "host/OVMachineViewDelegate.h"
#include "platform/ui/View.h"
#include "surface/CableLayout.h"
#include "surface/OVDragWire.h"
#include "surface/OVRoutingCable.h"
#include "surface/OVScreenView.h"
#include "surface/SurfaceGeometry.h"

#include <memory>
#include <vector>

namespace orvane
{

class MachineViewController;
class OVMachinePortView;
class OVMachineView;
class orvaneViewController;

/** The host's editing table: nine screens of machines in a 3 x 3 grid, the cables between the machines'
    jacks running in the gutters between screens and quarters, a shadow layer under everything and a routing
    layer over it that holds jacks and the drag wire while cables are drawn.

    Made with a root controller, it becomes that controller's surface (the controller's cables are drawn
    here) until it goes. The machine views stay their panels'; the surface owns its screens, layers, wire and
    cables. Message thread only.

    Placing a machine:
        OVSurfaceView surface{ rootController };
        rootView.addSubview(surface);
        auto& machine = *panel.machineView();
        const int position = surface.placeMachine(machine); // the first free slot, screen by screen
        rootController.connectSource(panel, *machine.getPort(0, output), master, *input); // draws a cable */
class OVSurfaceView : public platform::ui::View, public MachineSurface, public OVMachineViewDelegate
{
public:
    using Rect = juce::Rectangle<float>;

    static constexpr double cableFadeDelay = 0.2;
    static constexpr double cableFadeDuration = 0.3;
    static constexpr float dragWireImageRadius = 40.0f;

    /** A surface of its own, drawing no controller's cables. */
    OVSurfaceView();
    /** The controller's surface from now until it goes. */
    explicit OVSurfaceView(orvaneViewController& orvane);
    ~OVSurfaceView() override;

    orvaneViewController* orvane() const { return mOrvane; }

    // Screens and positions ---------------------------------------------------------------------------
    static Rect getRectForScreenAtIndex(int index) { return SurfaceGeometry::screenRect(index); }
    static Rect getRectForScreenAtRow(int row, int column)
    {
        return SurfaceGeometry::screenRect(row, column);
    }
    const std::vector<OVScreenView*>& screens() const { return screenList; }
    OVScreenView& getScreenAtIndex(int index) const { return *screenList.at(size_t(index)); }
    OVScreenView& getScreenAtSurfacePosition(int position) const
    {
        return getScreenAtIndex(SurfaceGeometry::screenOfPosition(position));
    }
    OVScreenView* getScreenContainingPoint(juce::Point<float> point) const;
    OVScreenView* getMostOverLappingScreen(Rect rect) const;
    OVMachineView* findMachineThatIntersectsMachine(const OVMachineView& machine) const;
    /** The free position nearest the machine's centre, or -1. */
    int getClosestSurfacePositionForMachine(const OVMachineView& machine) const;
    /** Puts the machine at the first free position, screen by screen; its position, or -1 when every screen
        is full for its type. */
    int placeMachine(OVMachineView& machine) override;
    /** Puts the machine at a position; false when the position is off the surface. */
    bool placeMachine(OVMachineView& machine, int position) override;

    // Cables ----------------------------------------------------------------------------------------------
    /** Lays out and shows a cable from an output jack to an input jack. */
    OVRoutingCable& addRouteFrom(OVMachinePortView& source, OVMachinePortView& destination);
    /** The same between jacks named by number; no cable when either machine lacks its jack. */
    OVRoutingCable* addRouteBetween(OVMachineView& from, int outputNumber, OVMachineView& to,
                                    int inputNumber);
    /** Removes every cable joining the two jacks, either way round, and unlinks the jacks. */
    void removeRouteFrom(OVMachinePortView& a, OVMachinePortView& b);
    OVRoutingCable* getCableForPort(const OVMachinePortView& port) const;
    bool isPortConnectedToPort(const OVMachinePortView& a, const OVMachinePortView& b) const;
    std::vector<OVRoutingCable*> getCablesForMachine(const OVMachineView& machine) const;
    void hideCablesForMachine(const OVMachineView& machine);
    /** Removes the machine's cables; their jacks stay linked. */
    void removeCablesForMachine(const OVMachineView& machine);
    void bringCableToFront(const OVRoutingCable& cable);
    void highlightRoutes(bool on, const MachineViewController& panel);
    /** The machine's cables drawn highlighted (or plain again), every other cable sent back. */
    void highlightRoutes(bool on, const OVMachineView& machine);
    /** Lays out again every cable that touches the machine or runs across it. */
    void rewireMachine(const OVMachineView& machine);
    void rewireAll();
    /** Removes every cable. */
    void clear();
    /** Every cable, oldest first. */
    std::vector<OVRoutingCable*> cables() const;
    /** The gutters cables run in: the surface's vertical ones, its horizontal ones, then each screen's. */
    std::vector<Rect> gutters() const;
    const std::vector<Rect>& verticalGutters() const { return mVerticalGutters; }
    const std::vector<Rect>& horizontalGutters() const { return mHorizontalGutters; }

    // Modes and layers --------------------------------------------------------------------------------
    void setIsZoomedOut(bool zoomedOut) { mIsZoomedOut = zoomedOut; }
    bool isShown() const { return mIsZoomedOut; }
    void setIsRouting(bool routing) { mIsRouting = routing; }
    bool isDeviceDraggingEnabled() const { return mIsDeviceDraggingEnabled; }
    int showingIndex() const { return mShowingIndex; }
    platform::ui::View& routingLayerView() { return mRoutingLayer; }
    platform::ui::View& shadowLayerView() { return mShadowLayer; }
    OVDragWire& dragWire() { return mDragWire; }
    OVMachineView* dragDevice() const { return mDragDevice; }

    // MachineSurface
    void addRoute(OVMachinePortView& from, OVMachinePortView& to) override { addRouteFrom(from, to); }
    void removeRoute(OVMachinePortView& from, OVMachinePortView& to) override { removeRouteFrom(from, to); }
    /** A machine being dragged is dropped. */
    void willSleep() override;
    bool isRouting() const override { return mIsRouting; }
    bool isZoomedOut() const override { return mIsZoomedOut; }
    float minZoomScale() const override { return SurfaceGeometry::minZoomScale(); }
    float maxZoomScale() const { return SurfaceGeometry::maxZoomScale; }
    platform::ui::View* routingLayer() override { return &mRoutingLayer; }
    platform::ui::View* shadowLayer() override { return &mShadowLayer; }
    float actualSurfaceWidth() const override { return float(SurfaceGeometry::surfaceWidth); }
    float actualSurfaceHeight() const { return float(SurfaceGeometry::surfaceHeight); }
    void setIsDeviceDraggingEnabled(bool enabled) override { mIsDeviceDraggingEnabled = enabled; }
    void showSurface() override { mIsZoomedOut = true; }
    bool isSwipeModeEnabled() const override { return mIsSwipeModeEnabled; }
    void toggleSwipeMode() override { mIsSwipeModeEnabled = !mIsSwipeModeEnabled; }

    // OVMachineViewDelegate: a machine dragged while zoomed out drops into the nearest free slot.
    bool canDragMachine(OVMachineView& machine) override;
    void machineWillBeginDragging(OVMachineView& machine) override;
    void machineDidDrag(OVMachineView& machine) override;
    void machineDidEndDragging(OVMachineView& machine) override;
    bool machineWillDragPort(OVMachineView& machine, OVMachinePortView& port) override;
    void machineDraggingPort(OVMachineView& machine, OVMachinePortView& port) override;
    void machineDoneDraggingPort(OVMachineView& machine, OVMachinePortView& port) override;

private:
    void setUp();
    Rect frameInSurface(const platform::ui::View& view) const;
    void removeCable(const OVRoutingCable& cable);
    void removeCables(const std::vector<OVRoutingCable*>& old);

    orvaneViewController* mOrvane = nullptr;
    platform::ui::View mShadowLayer;
    platform::ui::View mRoutingLayer;
    OVDragWire mDragWire;
    std::vector<std::unique_ptr<OVScreenView>> ownedScreens;
    std::vector<OVScreenView*> screenList;
    std::vector<Rect> mHorizontalGutters;
    std::vector<Rect> mVerticalGutters;
    std::vector<std::unique_ptr<OVRoutingCable>> mCables;
    OVMachineView* mDragDevice = nullptr;
    Rect mDragDeviceStartingRect;
    bool mIsZoomedOut = false;
    bool mIsDragging = false;
    bool mIsRouting = false;
    bool mIsSwipeModeEnabled = true;
    bool mIsDeviceDraggingEnabled = true;
    int mShowingIndex = 0;
};

} // namespace orvane
