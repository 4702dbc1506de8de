/*
 * Checks how machine views and their port views size themselves, find their edges and answer
 * touches, using live views with a clock moved by hand. The MachineViews fixture brings up JUCE,
 * the clock and the pictures, and RoutedMachine adds a root view with layers for jacks and
 * shadows. In the touch tests a TouchScript is played through a TouchDispatcher on the root, the
 * machine or port reacts and calls its delegate, and the surface logs the call in told for
 * comparison. One surface object serves as both screen and delegate. The type is set before ports
 * are added, because it fixes the size whose edges decide where a port belongs.
 */
#include "host/OVMachineView.h"

#include "host/HostServices.h"
#include "host/MachineViewPictures.h"
#include "host/OVMachineViewDelegate.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using orvane::OVMachinePortView;
using orvane::OVMachineView;
using platform::ui::ImageLibrary;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

// Members are built in the order they are declared, so JUCE is running and the clock is in place
// before the constructor body registers the pictures. They go in reverse, which ends the scoped
// clock before the clock it refers to.
struct MachineViews : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };

    // Registers into the shared library, which outlives a single test, so this runs again for each
    // test in the same process.
    MachineViews() { orvane::registerMachineViewPictures(ImageLibrary::shared()); }
};

TEST_F(MachineViews, FixedSizeTypesKeepOnlyTheOriginAsked)
{
    struct Case
    {
        int type;
        float width;
        float height;
    };
    // Types 0 to 5 have a size of their own. 6, 7 and the unknown -1 keep the 300 x 200 that is
    // asked for below.
    const Case cases[] = {
        { 0, 1004, 688 }, { 1, 1004, 310 }, { 2, 468, 688 }, { 3, 468, 310 },  { 4, 1024, 768 },
        { 5, 1024, 708 }, { 6, 300, 200 },  { 7, 300, 200 }, { -1, 300, 200 },
    };
    for (const auto& c : cases)
    {
        OVMachineView machine;
        machine.setType(c.type);
        // The size asked for here comes after the type, so a fixed type has to override it: type 2
        // asked for 300 x 200 at (20, 30) ends as 468 x 688 at (20, 30).
        machine.setFrame({ 20, 30, 300, 200 });
        EXPECT_EQ(machine.frame(), Rect(20, 30, c.width, c.height)) << "type " << c.type;
    }
    // Setting the type sizes the view already there.
    OVMachineView machine{ Rect(5, 6, 10, 10) };
    EXPECT_EQ(machine.frame(), Rect(5, 6, 1004, 688)); // the type starts at 0
    machine.setType(3);
    EXPECT_EQ(machine.frame(), Rect(5, 6, 468, 310));
}

TEST_F(MachineViews, ShadowIsMadeForEveryTypeButTheUnshadowedOnes)
{
    // Having a shadow does not follow from having a fixed size: 7 and -2 have no fixed size and
    // still get one, while 5 has a fixed size and gets none.
    for (const int type : { 0, 3, 4, 7, -2 })
    {
        OVMachineView machine;
        machine.setType(type);
        // A fatal check, since the next lines dereference the pointer.
        ASSERT_NE(machine.shadowView(), nullptr) << type;
        // The shadow is measured against the machine's own bounds, so the rule also holds for
        // types without a fixed size. For type 3 it is 468 + 5 = 473 wide and 310 + 14 = 324 high.
        EXPECT_EQ(machine.shadowView()->frame().getWidth(), machine.bounds().getWidth() + 5) << type;
        EXPECT_EQ(machine.shadowView()->frame().getHeight(), machine.bounds().getHeight() + 14) << type;
    }
    for (const int type : { 5, 6 })
    {
        OVMachineView machine;
        machine.setType(type);
        EXPECT_EQ(machine.shadowView(), nullptr) << type;
    }
}

TEST_F(MachineViews, PortTagsGiveNumberAndDirection)
{
    struct Case
    {
        int tag;
        int number;
        OVMachinePortView::Type type;
    };
    // The sign of a tag holds the direction and its size holds the number plus one, because a
    // number of 0 could not carry a sign. Input 2 is tag 3, and output 3 is tag -4.
    const Case cases[] = {
        { 1, 0, OVMachinePortView::input },
        { 3, 2, OVMachinePortView::input },
        { -1, 0, OVMachinePortView::output },
        { -4, 3, OVMachinePortView::output },
    };
    for (const auto& c : cases)
    {
        OVMachinePortView port;
        port.setTag(c.tag);
        EXPECT_EQ(port.portNumber(), c.number) << c.tag;
        EXPECT_EQ(port.type(), c.type) << c.tag;
        // tagFor must be the exact inverse of reading a tag, or a port built from a type and
        // number would be found under another one.
        EXPECT_EQ(OVMachinePortView::tagFor(c.type, c.number), c.tag);
    }
    // A later tag of the other sign turns the port round.
    OVMachinePortView port;
    port.setTag(-2);
    port.setTag(2);
    EXPECT_EQ(port.type(), OVMachinePortView::input);
}

TEST_F(MachineViews, PortsAreFoundByNumberAndTypeAndTheFreeOneWithTheLowestNumberIsNext)
{
    OVMachineView machine;
    machine.setType(3);
    // Output 1 is added before output 0 on purpose, so a search that went by order of adding would
    // give the wrong port below. The references are kept across later addPort calls, so adding a
    // port must not move the earlier ones.
    auto& in0 = machine.addPort(1, { 0, 100, 30, 30 });
    auto& out1 = machine.addPort(-2, { 438, 150, 30, 30 });
    auto& out0 = machine.addPort(-1, { 438, 100, 30, 30 });
    EXPECT_EQ(machine.inputCount(), 1);
    EXPECT_EQ(machine.outputCount(), 2);
    EXPECT_EQ(machine.getPort(0, OVMachinePortView::input), &in0);
    EXPECT_EQ(machine.getPort(1, OVMachinePortView::output), &out1);
    // Number 1 exists only as an output. Inputs and outputs are numbered separately, so the type
    // has to be part of the lookup.
    EXPECT_EQ(machine.getPort(1, OVMachinePortView::input), nullptr);
    EXPECT_EQ(out0.machine(), &machine);
    EXPECT_EQ(out0.superview(), &machine);

    EXPECT_EQ(machine.getNextAvailablePortOfType(OVMachinePortView::output), &out0);
    // A connected port is no longer free, so the search passes on to output 1. Only this end is
    // set here.
    out0.setConnectedTo(&in0);
    EXPECT_EQ(machine.getNextAvailablePortOfType(OVMachinePortView::output), &out1);
    out1.setConnectedTo(&in0);
    EXPECT_EQ(machine.getNextAvailablePortOfType(OVMachinePortView::output), nullptr);

    // A gap in the numbers ends the search.
    OVMachineView gapped;
    // Tags 2 and 3 are inputs 1 and 2. The search starts at number 0, finds no such port and
    // stops, although two unconnected inputs exist.
    gapped.addPort(2, { 0, 0, 30, 30 });
    gapped.addPort(3, { 0, 40, 30, 30 });
    EXPECT_EQ(gapped.getNextAvailablePortOfType(OVMachinePortView::input), nullptr);
}

TEST_F(MachineViews, PortSideIsTheEdgeStripItOverlapsMost)
{
    // A 468 x 310 machine; strips of 25 points along each edge.
    struct Case
    {
        const char* what;
        Rect portFrame;
        int side;
    };
    // The winner is the strip with the largest shared area. The port at x 448 shares 20 x 30 with
    // the right strip, which runs from 443 to 468. The 40 x 20 port shares 800 with the top strip
    // and 500 with the left, so top wins, while the 20 x 20 one shares 400 with both, and a tie
    // decides nothing.
    const Case cases[] = {
        { "on the right edge", { 448, 100, 30, 30 }, OVMachinePortView::right },
        { "on the left edge", { -10, 100, 30, 30 }, OVMachinePortView::left },
        { "on the top edge", { 200, -10, 30, 30 }, OVMachinePortView::top },
        { "on the bottom edge", { 200, 290, 30, 30 }, OVMachinePortView::bottom },
        { "in the middle", { 200, 100, 30, 30 }, OVMachinePortView::undecided },
        { "where top and left strips overlap equally", { 0, 0, 20, 20 }, OVMachinePortView::undecided },
        { "in the top-left corner, more in the top strip", { 0, 0, 40, 20 }, OVMachinePortView::top },
        { "outside the machine", { 600, 100, 30, 30 }, OVMachinePortView::undecided },
    };
    for (const auto& c : cases)
    {
        OVMachineView machine;
        machine.setType(3);
        auto& port = machine.addPort(-1, c.portFrame);
        // The side is read straight from the frame given to addPort, with no call to
        // updatePortLocations first. The tag is the same in all cases, so direction has no part in
        // it.
        EXPECT_EQ(port.location(), c.side) << c.what;
    }
}

TEST_F(MachineViews, UpdateLocationStraddlesTheEdgeWithThatEdgesJack)
{
    struct Case
    {
        Rect portFrame;
        Rect placed;
        const char* picture;
        juce::Point<float> pictureOrigin;
    };
    // A placed port becomes 50 x 50 and crosses its edge: right gives x = 468 - 25 = 443, bottom
    // gives y = 310 - 25 = 285, left gives x = -25, and top sits at y = -20. The position along
    // the edge is kept but loses its fraction, so 200.6 becomes 200. The picture origin is
    // relative to the port and shifts the jack 10 points towards the inside of the machine.
    const Case cases[] = {
        { { 200, 5, 30, 30 }, { 200, -20, 50, 50 }, "jack_top.png", { 0, 10 } },
        { { 200.6f, 290, 30, 30 }, { 200, 285, 50, 50 }, "jack_bottom.png", { 0, -10 } },
        { { 450, 120, 30, 30 }, { 443, 120, 50, 50 }, "jack_right.png", { -10, 0 } },
        { { -5, 120, 30, 30 }, { -25, 120, 50, 50 }, "jack_left.png", { 10, 0 } },
    };
    for (const auto& c : cases)
    {
        OVMachineView machine;
        machine.setType(3);
        auto& port = machine.addPort(1, c.portFrame);
        machine.updatePortLocations();
        EXPECT_EQ(port.frame(), c.placed) << c.picture;
        auto* jack = dynamic_cast<platform::ui::ImageView*>(port.viewWithTag(OVMachinePortView::edgeJackTag));
        ASSERT_NE(jack, nullptr) << c.picture;
        EXPECT_EQ(jack->frame().getPosition(), c.pictureOrigin) << c.picture;
        EXPECT_EQ(jack->image(), ImageLibrary::shared().image(c.picture, 2.0f)) << c.picture;

        // Placing again replaces the jack picture, never adds a second.
        port.updateLocation();
        // The second placing starts from the 50 x 50 frame the first one left. Subviews are
        // counted by tag because viewWithTag gives back a single view and would not show a
        // duplicate.
        int jacks = 0;
        for (auto* sub : port.subviews())
            jacks += sub->tag() == OVMachinePortView::edgeJackTag ? 1 : 0;
        EXPECT_EQ(jacks, 1) << c.picture;
    }

    OVMachineView machine;
    machine.setType(3);
    // A port that touches no edge strip has no side, so placing leaves its frame and size alone
    // and adds no jack picture.
    auto& middle = machine.addPort(1, { 200, 100, 30, 30 });
    machine.updatePortLocations();
    EXPECT_EQ(middle.frame(), Rect(200, 100, 30, 30));
    EXPECT_EQ(middle.viewWithTag(OVMachinePortView::edgeJackTag), nullptr);
}

TEST_F(MachineViews, CableEndsSitInsideTheJackByTheInset)
{
    OVMachineView machine;
    machine.setType(3);
    auto& leftPort = machine.addPort(1, { -5, 120, 30, 30 });
    auto& bottomPort = machine.addPort(-1, { 200, 290, 30, 30 });
    machine.updatePortLocations();
    // The placed left port is at (-25, 120, 50, 50), so its centre (0, 145) lies on the machine's
    // edge and the cable ends at (15, 145). The bottom port's centre (225, 310) gives (225, 295).
    // Both need the placing above, which decides the edge and so the direction of the inset.
    EXPECT_EQ(leftPort.getRealCenter(), leftPort.center() + juce::Point<float>(15, 0));
    EXPECT_EQ(bottomPort.getRealCenter(), bottomPort.center() + juce::Point<float>(0, -15));
}

TEST_F(MachineViews, HighlightSitsBehindEverythingAndGoesAgain)
{
    OVMachineView machine;
    machine.setType(3);
    machine.addPort(1, { 0, 0, 30, 30 });
    machine.highlight(true);
    // Highlighting is a state and not a count: the second call adds no second glow, and a single
    // highlight(false) later clears it.
    machine.highlight(true);
    auto* glow = machine.viewWithTag(OVMachineView::highlightTag);
    ASSERT_NE(glow, nullptr);
    // The first subview is drawn first, so the glow stays behind the port although it was added
    // after it.
    EXPECT_EQ(machine.subviews().front(), glow);
    EXPECT_EQ(machine.subviews().size(), 2u);
    // The glow reaches 12 points past the left and top edges and 28 - 12 = 16 past the right and
    // bottom ones.
    EXPECT_EQ(glow->frame(), Rect(-12, -12, 468 + 28, 310 + 28));
    machine.highlight(false);
    EXPECT_EQ(machine.viewWithTag(OVMachineView::highlightTag), nullptr);
}

/** The root controller's side of a surface, unused by these views. */
struct ViewsOnlySurface : orvane::MachineSurface
{
    void addRoute(orvane::OVMachinePortView&, orvane::OVMachinePortView&) override {}
    void removeRoute(orvane::OVMachinePortView&, orvane::OVMachinePortView&) override {}
    void willSleep() override {}
};

/** A surface that is zoomed out, with a delegate that lets every machine be dragged. */
struct ZoomedOutSurface final : ViewsOnlySurface, orvane::OVMachineViewDelegate
{
    // Can be changed in the middle of a test, since the machine asks isRouting() when it handles a
    // touch.
    bool routing = false;
    // Delegate calls in the order they came, so a test can check their sequence as well as their
    // number.
    std::vector<std::string> told;

    bool isRouting() const override { return routing; }
    bool isZoomedOut() const override { return true; }
    float minZoomScale() const override { return 0.5f; }
    View* routingLayer() override { return nullptr; }
    View* shadowLayer() override { return nullptr; }
    float actualSurfaceWidth() const override { return 2048; }

    bool canDragMachine(OVMachineView&) override { return true; }
    void machineWillBeginDragging(OVMachineView&) override { told.push_back("begin"); }
    void machineDidDrag(OVMachineView&) override { told.push_back("drag"); }
    void machineDidEndDragging(OVMachineView&) override { told.push_back("end"); }
    bool machineWillDragPort(OVMachineView&, OVMachinePortView&) override { return true; }
    void machineDraggingPort(OVMachineView&, OVMachinePortView&) override { told.push_back("port drag"); }
    void machineDoneDraggingPort(OVMachineView&, OVMachinePortView&) override { told.push_back("port end"); }
};

TEST_F(MachineViews, MachineFollowsATouchOnlyOnceItHasMovedMoreThanTheThreshold)
{
    // The two distances stand on either side of the limit: exactly 100 points must not start a
    // drag, 101 must.
    for (const float distance : { 100.0f, 101.0f })
    {
        View root{ Rect(0, 0, 2000, 1000) };
        root.setWindowRoot(true);
        ZoomedOutSurface surface;
        OVMachineView machine;
        machine.setType(3);
        // Only the origin counts here, as type 3 keeps its 468 x 310. The touch at (50, 50)
        // therefore lands on the machine despite the empty size.
        machine.setFrame({ 0, 0, 0, 0 });
        machine.setScreen(&surface);
        machine.setDelegate(&surface);
        root.addSubview(machine);
        TouchDispatcher dispatcher{ root };

        TouchScript script;
        script.down(0, { 50, 50 }).move(0, { 50, 50 + distance });
        // A second move is needed to see motion, because the move that crosses the threshold only
        // starts the drag.
        if (distance > 100.0f)
            script.move(0, { 60, 50 + distance });
        script.up(0, { 60, 50 + distance }).play(dispatcher, clock);
        if (distance == 100.0f)
        {
            EXPECT_TRUE(surface.told.empty());
            EXPECT_EQ(machine.frame().getPosition(), juce::Point<float>(0, 0));
        }
        else
        {
            EXPECT_EQ(surface.told, (std::vector<std::string>{ "begin", "drag", "end" }));
            // The move that starts the drag does not move the machine; the next one does.
            EXPECT_EQ(machine.frame().getPosition(), juce::Point<float>(10, 0));
        }
        // Holds for both distances: lifting the finger leaves no drag behind, whether or not one
        // had started.
        EXPECT_FALSE(machine.isDragging());
    }
}

// A machine shown shrunk into a screen (the synthesizer's) keeps its size as it follows the touch: drawn at
// its own size less, it would be cut off.
TEST_F(MachineViews, AShrunkMachineKeepsItsSizeAsItFollowsATouch)
{
    View root{ Rect(0, 0, 2000, 1000) };
    root.setWindowRoot(true);
    ZoomedOutSurface surface;
    OVMachineView machine;
    machine.setType(OVMachineView::synthesizerType);
    // The scale changes the frame but not the bounds: 1024 x 768 is shown as 512 x 384. The
    // machine is placed by its centre, which the scaling leaves where it is.
    machine.setTransform(juce::AffineTransform::scale(0.5f));
    machine.setCenter({ 400, 300 });
    machine.setScreen(&surface);
    machine.setDelegate(&surface);
    root.addSubview(machine);
    TouchDispatcher dispatcher{ root };

    TouchScript()
        .down(0, { 400, 300 })
        .move(0, { 400, 450 })
        .move(0, { 430, 470 })
        .move(0, { 440, 480 })
        .up(0, { 440, 480 })
        .play(dispatcher, clock);
    // The first move covers 150 points and begins the drag, and the two after it are each reported
    // as a drag.
    EXPECT_EQ(surface.told, (std::vector<std::string>{ "begin", "drag", "drag", "end" }));
    EXPECT_EQ(machine.bounds().getWidth(), 1024.0f);
    EXPECT_EQ(machine.bounds().getHeight(), 768.0f);
    // The two drag steps, (30, 20) and (10, 10), carry the centre from (400, 300) to (440, 330).
    // They are applied in the root's points, not doubled to make up for the half scale.
    EXPECT_EQ(machine.frame(), Rect(0, 0, 512, 384).withCentre({ 440, 330 }));
}

TEST_F(MachineViews, WhileRoutingOnlyJacksTakeTouches)
{
    ZoomedOutSurface surface;
    OVMachineView machine;
    machine.setType(3);
    machine.setScreen(&surface);
    auto& port = machine.addPort(-1, { 438, 100, 30, 30 });

    EXPECT_EQ(machine.hitTest({ 200, 200 }), &machine); // zoomed out: the machine takes it
    // Changing the surface's answer is enough. The machine is not told of it, yet the same point
    // now falls through it.
    surface.routing = true;
    EXPECT_EQ(machine.hitTest({ 200, 200 }), nullptr);
    EXPECT_EQ(machine.hitTest({ 450, 110 }), &port);
    // Around a jack counts as inside the machine while routing.
    EXPECT_TRUE(machine.pointInside({ 438 + 30 + 14, 110 }));
    // The machine ends at x = 468, as does the jack, so both points lie outside its bounds. The
    // margin round the jack takes in 14 points beyond it and leaves out 16.
    EXPECT_FALSE(machine.pointInside({ 438 + 30 + 16, 110 }));
}

} // namespace

namespace
{

/** A surface zoomed to half size with layers for ports and shadows, and a delegate that logs port drags. */
struct RoutingSurface final : ViewsOnlySurface, orvane::OVMachineViewDelegate
{
    View routing{ Rect(0, 0, 2048, 1536) };
    View shadows{ Rect(0, 0, 2048, 1536) };
    // The answer given when a port asks to be dragged. Setting it to false makes the surface
    // refuse the cable.
    bool acceptPortDrags = true;
    std::vector<std::string> told;

    bool isRouting() const override { return true; }
    bool isZoomedOut() const override { return false; }
    // The routing pictures are scaled by 1 / 0.5 = 2 and their inward shift is divided by the same
    // value, so the transforms tested below depend on this number.
    float minZoomScale() const override { return 0.5f; }
    View* routingLayer() override { return &routing; }
    View* shadowLayer() override { return &shadows; }
    float actualSurfaceWidth() const override { return 2048; }

    bool canDragMachine(OVMachineView&) override { return false; }
    void machineWillBeginDragging(OVMachineView&) override {}
    void machineDidDrag(OVMachineView&) override {}
    void machineDidEndDragging(OVMachineView&) override {}
    bool machineWillDragPort(OVMachineView&, OVMachinePortView& port) override
    {
        // Logged before the answer is given, so a refused drag still leaves its "will" entry.
        told.push_back("will " + std::to_string(port.tag()));
        return acceptPortDrags;
    }
    void machineDraggingPort(OVMachineView&, OVMachinePortView& port) override
    {
        told.push_back("drag " + std::to_string(port.tag()));
    }
    void machineDoneDraggingPort(OVMachineView&, OVMachinePortView& port) override
    {
        told.push_back("done " + std::to_string(port.tag()));
    }
};

// Compares the six matrix values with a small tolerance, since a quarter turn built from a float
// angle gives cosines that are near zero and not exactly zero.
bool sameTransform(const juce::AffineTransform& a, const juce::AffineTransform& b)
{
    const float av[] = { a.mat00, a.mat01, a.mat02, a.mat10, a.mat11, a.mat12 };
    const float bv[] = { b.mat00, b.mat01, b.mat02, b.mat10, b.mat11, b.mat12 };
    for (int i = 0; i < 6; ++i)
        if (std::abs(av[i] - bv[i]) > 1e-4f)
            return false;
    return true;
}

// The surface is declared before the machine and so outlives it, which matters because the
// machine's shadow and jacks may stand in the surface's layers when the machine is destroyed.
struct RoutedMachine : MachineViews
{
    View root{ Rect(0, 0, 2048, 1536) };
    RoutingSurface surface;
    OVMachineView machine;

    RoutedMachine()
    {
        root.setWindowRoot(true);
        root.addSubview(surface.shadows);
        root.addSubview(surface.routing);
        machine.setType(3);
        machine.setFrame({ 100, 200, 0, 0 });
        machine.setScreen(&surface);
        machine.setDelegate(&surface);
        root.addSubview(machine);
        // Gives the order from back to front: shadows, machine, routing layer. Jacks moved into
        // the routing layer must lie over the machine to be seen and to get touches first.
        root.bringSubviewToFront(surface.routing);
    }
};

TEST_F(RoutedMachine, RoutingMovesJacksIntoTheRoutingLayerTurnedInwardsAndBack)
{
    auto& port = machine.addPort(-1, { 448, 100, 30, 30 }); // right edge
    machine.updatePortLocations();
    // Taken in window coordinates, because the port is about to change its superview and its own
    // frame will then be relative to another view. The placed port at (443, 100) in a machine at
    // (100, 200) gives (543, 300, 50, 50).
    const auto onScreen = port.convertRectTo(port.bounds(), nullptr);

    machine.enableRouting(true);
    EXPECT_EQ(port.superview(), &surface.routing);
    EXPECT_EQ(port.convertRectTo(port.bounds(), nullptr), onScreen);
    auto* jack = port.viewWithTag(OVMachinePortView::routingJackTag);
    auto* hover = port.viewWithTag(OVMachinePortView::routingJackHoverTag);
    ASSERT_NE(jack, nullptr);
    ASSERT_NE(hover, nullptr);
    EXPECT_FALSE(jack->isHidden());
    EXPECT_TRUE(hover->isHidden());
    // A right-edge jack: moved 30 points (15 / 0.5) inwards to the left, turned a quarter clockwise, doubled.
    const auto expected = juce::AffineTransform::scale(2.0f)
                              .rotated(juce::MathConstants<float>::halfPi)
                              .translated(-30.0f, 0.0f);
    // JUCE applies the steps in the order they are chained, so the shift comes last and stays 30
    // points. Put before the scale it would become 60 and would be turned as well. Both pictures
    // share one transform, so swapping them on selection moves nothing.
    EXPECT_TRUE(sameTransform(jack->transform(), expected));
    EXPECT_TRUE(sameTransform(hover->transform(), expected));

    // Asked again, nothing more is added.
    machine.enableRouting(true);
    EXPECT_EQ(port.subviews().size(), 3u); // edge jack and the two routing pictures

    port.select(true);
    EXPECT_TRUE(jack->isHidden());
    EXPECT_FALSE(hover->isHidden());
    EXPECT_FALSE(port.nameLabel().isHidden());
    EXPECT_NE(port.viewWithTag(OVMachinePortView::labelPointerTag), nullptr);

    // The port is still selected at this point. Ending the routing has to undo the selection too,
    // hence the checks on the label and its pointer below.
    machine.enableRouting(false);
    EXPECT_EQ(port.superview(), &machine);
    EXPECT_EQ(port.convertRectTo(port.bounds(), nullptr), onScreen);
    EXPECT_EQ(port.viewWithTag(OVMachinePortView::routingJackTag), nullptr);
    EXPECT_EQ(port.viewWithTag(OVMachinePortView::routingJackHoverTag), nullptr);
    EXPECT_TRUE(port.nameLabel().isHidden());
    EXPECT_EQ(port.viewWithTag(OVMachinePortView::labelPointerTag), nullptr);
}

TEST_F(RoutedMachine, RoutingCanBeLimitedToOnePortType)
{
    auto& in = machine.addPort(1, { -5, 100, 30, 30 });
    auto& out = machine.addPort(-1, { 448, 100, 30, 30 });
    machine.enableRouting(true, OVMachinePortView::output);
    EXPECT_EQ(in.viewWithTag(OVMachinePortView::routingJackTag), nullptr);
    EXPECT_NE(out.viewWithTag(OVMachinePortView::routingJackTag), nullptr);
    // Widening the type while routing is already on fills in the ports left out before, with no
    // need to switch routing off in between.
    machine.enableRouting(true, OVMachineView::allPortTypes);
    EXPECT_NE(in.viewWithTag(OVMachinePortView::routingJackTag), nullptr);
}

TEST_F(RoutedMachine, CableDragsGoThroughTheMachineToTheSurfaceOnlyWhenAccepted)
{
    auto& port = machine.addPort(-2, { 448, 100, 30, 30 });
    machine.updatePortLocations();
    machine.enableRouting(true);
    TouchDispatcher dispatcher{ root };
    // Worked out after routing is on, in the root's coordinates that the dispatcher uses. The
    // touch then meets the jack where it stands in the routing layer.
    const auto centre = port.convertPointTo(port.bounds().getCentre(), nullptr);

    TouchScript()
        .down(0, centre)
        .move(0, centre + juce::Point<float>(40, 0))
        .up(0, centre + juce::Point<float>(40, 0))
        .play(dispatcher, clock);
    // Tag -2 is output 1, and the tag in each entry shows that the machine passes on the port that
    // was touched.
    EXPECT_EQ(surface.told, (std::vector<std::string>{ "will -2", "drag -2", "done -2" }));

    surface.told.clear();
    surface.acceptPortDrags = false;
    TouchScript()
        .down(0, centre)
        .move(0, centre + juce::Point<float>(40, 0))
        .up(0, centre + juce::Point<float>(40, 0))
        .play(dispatcher, clock);
    // After a refusal the rest of the same touch is silent: neither the move nor the lift reaches
    // the delegate.
    EXPECT_EQ(surface.told, (std::vector<std::string>{ "will -2" }));
}

TEST_F(RoutedMachine, ShadowStandsInTheShadowLayerUnderTheMachineAndGoesWithIt)
{
    {
        OVMachineView other;
        other.setType(3);
        other.setFrame({ 300, 400, 0, 0 });
        root.addSubview(other);
        other.setScreen(&surface);
        // Puts the shadow in the screen's shadow layer, so the screen has to be set first. The
        // shadow shares the machine's origin, (300, 400), and differs only in size.
        other.showShadow(true);
        ASSERT_NE(other.shadowView(), nullptr);
        EXPECT_EQ(other.shadowView()->superview(), &surface.shadows);
        EXPECT_EQ(other.shadowView()->frame(), Rect(300, 400, 468 + 5, 310 + 14));
        other.showShadow(false);
        // Hiding keeps the view, so shadowView() still returns it and it can be shown again.
        EXPECT_TRUE(other.shadowView()->isHidden());
    }
    // The block above has destroyed the machine, and its shadow must have left the layer with it.
    // The fixture's own machine adds nothing here because showShadow was not called on it.
    EXPECT_TRUE(surface.shadows.subviews().empty());
}

} // namespace
