#pragma once

#include "host/HostServices.h"
#include "host/OVMachineViewDelegate.h"
#include "platform/ui/View.h"
#include "surface/CableLayout.h"
#include "surface/OVDragWire.h"
#include "surface/OVRoutingCable.h"
#include "surface/OVScreenView.h"
#include "surface/SurfaceGeometry.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform::ui
{
class LongPressRecognizer;
class PinchRecognizer;
class TapRecognizer;
} // namespace platform::ui

namespace orvane
{

class HistoryItem;
class HistoryManager;
class MachineViewController;
class OVMachinePortView;
class OVMachineView;
class OVSurfaceViewDelegate;
class TransportBarViewController;
class HostRoot;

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
    explicit OVSurfaceView(HostRoot& orvane);
    ~OVSurfaceView() override;

    HostRoot* orvane() const { return mOrvane; }
    /** Told before the surface changes what it shows; nullptr tells no one. */
    void setDelegate(OVSurfaceViewDelegate* delegate) { mDelegate = delegate; }
    OVSurfaceViewDelegate* delegate() const { return mDelegate; }
    /** Where moves and cables are recorded for undo; the application's shared history unless set. */
    void setHistoryManager(HistoryManager& history) { mHistory = &history; }
    HistoryManager& historyManager() const { return *mHistory; }

    // Zoom and screens --------------------------------------------------------------------------------
    static constexpr double zoomOutDuration = 0.25;
    static constexpr double zoomInDuration = 0.2;
    /** Where the surface's centre goes in its superview when every screen shows. */
    static constexpr float zoomedOutCentreX = 512.0f;
    static constexpr float zoomedOutCentreY = 414.0f;
    /** Zoomed out, the room between the surface and the display's edges (the bar above it), in surface
        points: a machine carried there, up to the bar's trash, is drawn whole. */
    static float carriedMachineRoom();
    /** A touch on a view with this tag never starts a swipe. */
    static constexpr int noSwipeTag = 31338;
    /** Pinch distances (surface points) and speeds that zoom in or out. */
    static constexpr float pinchInDistance = 800.0f;
    static constexpr float pinchOutStartDistance = 400.0f;
    static constexpr float pinchOutEndDistance = 200.0f;
    static constexpr float pinchSpeed = 3.0f;

    /** Scales every screen down to fit, below the bar; machines switch to their low-resolution look. */
    void showSurface(bool animated);
    /** One screen at full size below the bar. */
    void showScreenAtIndex(int index, bool animated);
    /** The surface's centre, in its superview, that shows the screen at full size below the bar. */
    static juce::Point<float> centreForScreen(int index);
    /** The next screen in a swipe's direction (a SwipeRecognizer direction), or the same one at an edge. */
    static int screenAfterSwipe(int index, int direction);
    void swipeToward(int direction);
    /** Views of these kinds (controls that follow a finger) never start a swipe. */
    template <typename ViewClass> void addGestureCancelClass()
    {
        mGestureCancelClasses.push_back([](const platform::ui::View& view)
                                        { return dynamic_cast<const ViewClass*>(&view) != nullptr; });
    }
    /** A tap at a point of the surface: a machine zooms in, or routing mode ends away from a jack. */
    void singleTapAt(juce::Point<float> point);
    /** A long press while zoomed out lights a machine's routes, or the cable of the jack being held. */
    void longPressAt(juce::Point<float> point, platform::ui::GestureRecognizer::State state);
    /** Two fingers at a distance (surface points) moving at a speed: far and fast opens the screen under
        them, near and closing fast after a wide start zooms out. */
    void pinchWith(int touchCount, float distance, float velocity, juce::Point<float> location,
                   platform::ui::GestureRecognizer::State state);
    bool isPinchingOut() const { return mIsPinchingOut; }
    platform::ui::TapRecognizer& tapRecognizer() const { return *mTapGesture; }
    platform::ui::LongPressRecognizer& longPressRecognizer() const { return *mLongPressGesture; }
    platform::ui::PinchRecognizer& pinchRecognizer() const { return *mPinchGesture; }
    const std::vector<platform::ui::SwipeRecognizer*>& swipeRecognizers() const { return mSwipeGestures; }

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
    /** Routing mode on or off: every jack lifts onto the routing layer and can be dragged. */
    void toggleRoute() override;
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
    void showSurface() override { showSurface(true); }
    bool isSwipeModeEnabled() const override { return mIsSwipeModeEnabled; }
    /** Only while zoomed in. */
    void toggleSwipeMode() override;
    void swipeDetected(platform::ui::SwipeRecognizer& swipe) override;
    /** The swipe filter: no swipe starts on a control or with swipe mode off. */
    bool gestureShouldReceiveTouch(platform::ui::GestureRecognizer& recognizer,
                                   const platform::ui::Touch& touch) override;

    // OVMachineViewDelegate: a machine dragged while zoomed out drops into the nearest free slot.
    bool canDragMachine(OVMachineView& machine) override;
    void machineWillBeginDragging(OVMachineView& machine) override;
    void machineDidDrag(OVMachineView& machine) override;
    void machineDidEndDragging(OVMachineView& machine) override;
    bool machineWillDragPort(OVMachineView& machine, OVMachinePortView& port) override;
    void machineDraggingPort(OVMachineView& machine, OVMachinePortView& port) override;
    void machineDoneDraggingPort(OVMachineView& machine, OVMachinePortView& port) override;
    /** Ends the drag with nothing dropped: the wire goes and every jack is back in routing. */
    void machineCancelledDraggingPort(OVMachineView& machine, OVMachinePortView& port) override;

    // Dragging machines ---------------------------------------------------------------------------------
    /** What became of a dropped machine. */
    enum DropResult
    {
        dropPlaced = 0,
        dropNotPlaced = 1,
        dropDeleted = 2
    };
    static constexpr double trashDuration = 0.3;
    /** Drops the machine being dragged: it snaps into the nearest free place, or goes into the trash. */
    DropResult dropMachine(OVMachineView& machine);
    bool isDragging() const { return mIsDragging; }
    /** Whether the machine covers a quarter of the trash icon (a loading view: its centre is inside it). */
    bool isOverTrash(const OVMachineView& machine) const;
    /** The keys of a move record's positions. */
    static constexpr const char* originalPositionKey = "original_surface_position";
    static constexpr const char* newPositionKey = "new_surface_position";
    void undoMachineMove(HistoryItem& item);
    void redoMachineMove(HistoryItem& item);

    // Routing -----------------------------------------------------------------------------------------
    /** How near a touch must land to pick up a jack, in surface points. */
    static constexpr float portSearchRadius = 125.0f;
    /** The longest pull, in surface points, that leaves a cable where it is. */
    static constexpr int cablePullLimit = 100;
    /** The jack of a routing layer nearest the point within the threshold, of a type (3: either). */
    OVMachinePortView* closestPortView(juce::Point<float> point, float threshold, int type) const;
    OVMachinePortView* relayedPort() const { return mRelayedPort; }
    OVMachinePortView* dropTarget() const { return mDropTarget; }
    /** The keys of a connection record: the output's machine position and number, the input's. */
    static constexpr const char* fromPositionKey = "from_surface_position";
    static constexpr const char* fromPortKey = "from_port_number";
    static constexpr const char* toPositionKey = "to_surface_position";
    static constexpr const char* toPortKey = "to_port_number";
    void undoMachineConnect(HistoryItem& item);
    void redoMachineConnect(HistoryItem& item);

    void touchesBegan(const platform::ui::TouchSet& touches) override;
    void touchesMoved(const platform::ui::TouchSet& touches) override;
    void touchesEnded(const platform::ui::TouchSet& touches) override;
    void touchesCancelled(const platform::ui::TouchSet& touches) override;

private:
    void setUp();
    void setUpGestures();
    TransportBarViewController* transportBar() const;
    /** Every machine view on every screen, screen by screen. */
    std::vector<OVMachineView*> machineViewsOnScreens() const;
    void animateCentre(juce::Point<float> centre, double duration);
    void deleteDroppedMachine(OVMachineView& machine);
    void pushMoveRecord(const OVMachineView& machine, int before, int after);
    /** The panel at the record's position and its machine view's jack, or nullptr for either missing. */
    OVMachinePortView* recordedPort(const HistoryItem& item, const char* positionKey, const char* numberKey,
                                    int type) const;
    /** Connections join different machines unless the panel allows wiring to itself. */
    static bool mayConnect(const OVMachinePortView& source, const OVMachinePortView& destination);
    void pushConnectionRecord(bool connected, OVMachinePortView& source, OVMachinePortView& destination);
    void moveRecordedMachine(const HistoryItem& item, const char* fromKey, const char* toKey);
    Rect frameInSurface(const platform::ui::View& view) const;
    void removeCable(const OVRoutingCable& cable);
    void removeCables(const std::vector<OVRoutingCable*>& old);

    HostRoot* mOrvane = nullptr;
    OVSurfaceViewDelegate* mDelegate = nullptr;
    HistoryManager* mHistory;
    std::vector<std::function<bool(const platform::ui::View&)>> mGestureCancelClasses;
    platform::ui::TapRecognizer* mTapGesture = nullptr;
    platform::ui::LongPressRecognizer* mLongPressGesture = nullptr;
    platform::ui::PinchRecognizer* mPinchGesture = nullptr;
    std::vector<platform::ui::SwipeRecognizer*> mSwipeGestures;
    OVMachinePortView* mRelayedPort = nullptr;
    OVMachinePortView* mDropTarget = nullptr;
    bool mIsPinchingOut = false;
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
