/*
 * Drives the vector page as a user and the synth engine would. Touches go through a dispatcher in
 * window points, engine values go in through the page's setters, and the checks read the page's
 * views and the controller messages the fake machine recorded. Most tests rest on one loop: a
 * touch only sends, and nodes, titles and labels change when the value comes back as an echo, so
 * tests feed that echo in themselves. Time comes from two hand-driven clocks: `time` stamps
 * messages, and `clock` runs the toolkit's taps, menus and redraws. Helper structs add a display
 * that draws on request and wave pickers registered with the fake parent.
 */
#include "PageFixture.h"
#include "synth/panels/VorthelVSVectorPanel.h"

#include "FakePanelServices.h"
#include "RecordingMachine.h"

#include "synth/panels/VectorPanelPictures.h"
#include "synth/panels/VorthelVSPopoverBackgroundView.h"
#include "synth/panels/VorthelVSVectorView.h"
#include "synth/panels/VorthelVSWaveSelectionPopover.h"
#include "synth/panels/WaveTable.h"

#include "platform/Clock.h"
#include "platform/ui/Button.h"
#include "platform/ui/Fonts.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "ui/controls/IndicatorKnob.h"
#include "ui/controls/MusicTheoryMenuViewController.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace orvane
{
namespace
{

using platform::ui::Button;
using platform::ui::ImageView;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::Touch;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;
using Point = juce::Point<float>;
using Bytes = std::vector<std::uint8_t>;

/** The vector page in a window under a 64-point top bar, as the panel places it. */
struct VectorPage : PageInWindow<VorthelVSVectorPanel>
{
    VectorPage() : PageInWindow(800000456.5) {}

    /** A point of the turned square (its own, unturned coordinates) in window points. */
    Point onSquare(Point local) const { return inWindow(*page.mixerEnvelopeView(), local); }
    // A node's centre is held in the square's unturned coordinates, so it has to go through
    // onSquare before it can be used as a touch position.
    Point nodeCentre(int k) const { return onSquare(page.node(k)->center()); }
    Point joystickAt(Point local) const { return inWindow(*page.vectorJoystick(), local); }

    /** Puts node k where the engine's values x and y put it. */
    void place(int k, int x, int y)
    {
        // Each axis is its own echo, with x on the even number and y on the odd one: node 0 takes
        // 170 and 171, node 4 takes 178 and 179. Between the two calls the node stands at the new
        // x and the old y.
        page.setMixerNodeParams(170 + 2 * k, x);
        page.setMixerNodeParams(171 + 2 * k, y);
    }

    void tap(const View& view)
    {
        // The tap only plays out the touches; the extra second on the toolkit clock lets whatever
        // the tap started, such as a menu opening or closing, finish before the test looks.
        TouchScript().tap(centreOf(view)).play(dispatcher, clock);
        clock.advance(1.0);
    }

    // Goes through at(), so asking for a message that was not sent throws and fails the test
    // instead of reading past the end.
    Bytes sent(size_t i) const { return machine.posted.at(i).bytes; }
    static Bytes cc(int channel, int number, int value)
    {
        return RecordingMachine::controller(channel, number, value);
    }
};

//==================================================================================================
// Nodes

TEST_F(VectorPage, TheSquareIsTurnedAndItsSideIsTheFramesWidthOverRootTwo)
{
    auto& square = *page.mixerEnvelopeView();
    // Taken from the bounds, the view's own measure, which the turn does not change.
    const float side = square.bounds().getWidth();
    EXPECT_NEAR(page.squareWidth(), side, 1e-3);
    EXPECT_NEAR(page.squareHeight(), square.bounds().getHeight(), 1e-3);
    // Turned a quarter of a half turn to the left: the square's top-right corner is the diamond's top.
    const auto top = onSquare({ side, 0 });
    // After the turn the unturned top-left corner is the diamond's left tip, so it must lie level
    // with the centre, while the top-right corner lies straight above it. Turning the other way
    // would swap these roles and fail here.
    const auto left = onSquare({ 0, 0 });
    EXPECT_NEAR(top.x, centreOf(square).x, 1e-2);
    EXPECT_LT(top.y, left.y);
    EXPECT_NEAR(left.y, centreOf(square).y, 1e-2);
}

TEST_F(VectorPage, AnEchoPlacesItsNodeOnOneAxisHalfANodeInFromTheEdges)
{
    // A centre can travel only the square's side less one node, starting half a node in: centre =
    // value / 127 * (side - node) + node / 2. With a 157-point square and a 30-point node, value
    // 64 would put the centre at 64 + 15 = 79.
    const float sw = page.squareWidth(), sh = page.squareHeight();
    for (int k = 0; k < VorthelVSVectorPanel::nodeCount; ++k)
    {
        const auto& node = *page.node(k);
        const float w = node.frame().getWidth(), h = node.frame().getHeight();
        struct Case
        {
            int xValue, yValue;
            Point centre;
        };
        // Four corners, then one pair with unequal values inside the square, which would show up
        // swapped axes or a wrong scale that the end values cannot reveal.
        const Case cases[] = {
            { 0, 0, { w / 2, h / 2 } },
            { 127, 0, { sw - w / 2, h / 2 } },
            { 127, 127, { sw - w / 2, sh - h / 2 } },
            { 0, 127, { w / 2, sh - h / 2 } },
            { 64, 32, { 64.0f / 127 * (sw - w) + w / 2, 32.0f / 127 * (sh - h) + h / 2 } },
        };
        for (const auto& c : cases)
        {
            place(k, c.xValue, c.yValue);
            EXPECT_NEAR(node.center().x, c.centre.x, 1e-3) << "node " << k << " x " << c.xValue;
            EXPECT_NEAR(node.center().y, c.centre.y, 1e-3) << "node " << k << " y " << c.yValue;
            // Compared exactly, not within a tolerance: the line must run through the very centre
            // the node was given.
            EXPECT_EQ(page.mixerEnvelopeView()->points()[size_t(k)], node.center()) << "the line follows";
        }
        // One axis at a time: the other stays.
        page.setMixerNodeParams(170 + 2 * k, 0);
        // The last case left y at 32, so an x echo on its own must leave the node at that height.
        EXPECT_NEAR(node.center().y, cases[4].centre.y, 1e-3);
    }
    // 180 is the first number after node 4's pair, 178 and 179. The loop left node 4 at x = 0, so
    // a range check one too wide would show here as a moved node.
    page.setMixerNodeParams(180, 127); // a time, not a node
    EXPECT_NEAR(page.node(4)->center().x, page.node(4)->frame().getWidth() / 2, 1e-3);
    EXPECT_TRUE(machine.posted.empty()) << "an echo is never sent back";
}

TEST_F(VectorPage, DraggingANodeSendsItsControllersOnChannelTwoAndTheNodeWaitsForTheEcho)
{
    for (int k = 0; k < VorthelVSVectorPanel::nodeCount; ++k)
    {
        machine.posted.clear();
        // Brings node k to the top, so that another node lying over the same spot cannot take the
        // touch.
        page.selectNode(k);
        place(k, 40, 90);
        const auto before = page.node(k)->center();
        dispatcher.fingerDown(1, nodeCentre(k));
        EXPECT_TRUE(machine.posted.empty()) << "landing sends nothing";
        EXPECT_TRUE(page.node(k)->isHighlighted());

        // Moves the message clock between landing and dragging, so a stamp taken when the finger
        // came down would not match time.now() below.
        time.advance(0.5);
        dispatcher.fingerMove(1, onSquare(before + Point{ 20, -10 }));
        ASSERT_EQ(machine.posted.size(), 2u) << "node " << k;
        const float sw = page.squareWidth(), w = page.node(k)->frame().getWidth();
        // The placing formula solved for the value. Since x was placed at 40, dragging 20 points
        // to the right should give 40 + 127 * 20 / (side - node), rounded. The node's width serves
        // for both axes, so this relies on node and square being as high as they are wide.
        const int vx = juce::roundToInt(127.0f * (before.x + 20 - w / 2) / (sw - w));
        const int vy = juce::roundToInt(127.0f * (before.y - 10 - w / 2) / (sw - w));
        // Node k owns controllers 42 + 2k and 43 + 2k, so node 0 sends 42 and 43 and node 4 sends
        // 50 and 51. The order within the pair is part of what is checked.
        EXPECT_EQ(sent(0), cc(2, 42 + 2 * k, vx)) << "horizontal first";
        EXPECT_EQ(sent(1), cc(2, 43 + 2 * k, vy));
        EXPECT_EQ(machine.posted[1].timeStamp, time.now());
        EXPECT_EQ(page.node(k)->center(), before) << "the node moves only with the echo";

        dispatcher.fingerUp(1, onSquare(before));
        EXPECT_FALSE(page.node(k)->isHighlighted());
        EXPECT_TRUE(page.heldNodes().empty());
        clock.advance(1.0);
    }
}

TEST_F(VectorPage, ANodeDraggedToOrPastAnEdgeSendsTheEndValue)
{
    place(2, 0, 64);
    page.selectNode(2);
    const float s = page.squareWidth(), w = page.node(2)->frame().getWidth();
    // One finger stays down through the cases below. No echo is fed in, so the node itself stays
    // at (0, 64) and the values can come only from where the finger is.
    dispatcher.fingerDown(1, nodeCentre(2));
    struct Case
    {
        Point at;
        int x, y;
    };
    const Case cases[] = {
        { { w / 2, w / 2 }, 0, 0 },             // centre exactly half a node in: 0
        { { s - w / 2, s - w / 2 }, 127, 127 }, // half a node from the far edge: 127
        { { 1, s - 1 }, 0, 127 },               // past the edges, still on the square
        { { s - 1, 2 }, 127, 0 },
    };
    for (const auto& c : cases)
    {
        machine.posted.clear();
        dispatcher.fingerMove(1, onSquare(c.at));
        ASSERT_EQ(machine.posted.size(), 2u) << c.at.toString();
        EXPECT_EQ(sent(0), cc(2, 46, c.x)) << c.at.toString();
        EXPECT_EQ(sent(1), cc(2, 47, c.y)) << c.at.toString();
    }
    // Off the square the node's finger sends nothing, and takes up again when it comes back.
    machine.posted.clear();
    dispatcher.fingerMove(1, onSquare({ -10, s / 2 }));
    dispatcher.fingerMove(1, onSquare({ s / 2, s + 5 }));
    EXPECT_TRUE(machine.posted.empty());
    // The finger was never lifted, so the node is still held and a single move back onto the
    // square is enough to send a pair again.
    dispatcher.fingerMove(1, onSquare({ s / 2, s / 2 }));
    EXPECT_EQ(machine.posted.size(), 2u);
}

TEST_F(VectorPage, ANodePlacedAtZeroAndTouchedWhereItStandsSendsZeroAgain)
{
    place(0, 0, 0);
    page.selectNode(0);
    dispatcher.fingerDown(1, nodeCentre(0));
    // A move over no distance still sends, because the values come from the finger's position and
    // not from how far it went. At the centre of a node at zero that is 127 * (w/2 - w/2) / (s -
    // w) = 0.
    dispatcher.fingerMove(1, nodeCentre(0));
    ASSERT_EQ(machine.posted.size(), 2u);
    EXPECT_EQ(sent(0), cc(2, 42, 0));
    EXPECT_EQ(sent(1), cc(2, 43, 0));
}

TEST_F(VectorPage, ANodeTouchedWhereTheEchoPutItSendsTheSameValuesBack)
{
    // Otherwise a purely horizontal drag would move the node a step vertically, and the other way round.
    page.selectNode(1);
    // Covers the whole value range on both axes. Because 127 is odd, v and 127 - v are never
    // equal, so swapped axes would fail at each step.
    for (int v = 0; v <= 127; ++v)
    {
        place(1, v, 127 - v);
        machine.posted.clear();
        dispatcher.fingerDown(1, nodeCentre(1));
        // The move is needed because landing alone sends nothing. The trip through the turned
        // square and back adds small float errors; rounding to the nearest value absorbs them,
        // whereas cutting off could turn 40 into 39.
        dispatcher.fingerMove(1, nodeCentre(1));
        dispatcher.fingerUp(1, nodeCentre(1));
        // Exactly one pair also shows that lifting the finger adds no message of its own.
        ASSERT_EQ(machine.posted.size(), 2u);
        EXPECT_EQ(sent(0), cc(2, 44, v));
        EXPECT_EQ(sent(1), cc(2, 45, 127 - v));
        clock.advance(1.0);
    }
}

TEST_F(VectorPage, TwoFingersDragTwoNodesEachWithItsOwnPair)
{
    // Placed far apart, so that neither node lies under the other and each finger meets its own.
    place(1, 20, 20);
    place(3, 100, 100);
    const auto one = page.node(1)->center(), three = page.node(3)->center();
    dispatcher.dispatch(
        { { 1, Touch::Phase::began, nodeCentre(1) }, { 2, Touch::Phase::began, nodeCentre(3) } });
    EXPECT_EQ(page.heldNodes(), (std::vector<ImageView*>{ page.node(1), page.node(3) }));

    // Both move in one event: each finger's pair, in the event's order.
    dispatcher.dispatch({ { 1, Touch::Phase::moved, onSquare(one + Point{ 30, 0 }) },
                          { 2, Touch::Phase::moved, onSquare(three - Point{ 0, 30 }) } });
    const float s = page.squareWidth(), w = page.node(1)->frame().getWidth();
    // The same inverse of the placing formula as in the single-finger drag. For the axis a finger
    // does not move along it gives back the placed value: 20 for node 1's y, 100 for node 3's x.
    const auto value = [&](float at) { return juce::roundToInt(127.0f * (at - w / 2) / (s - w)); };
    ASSERT_EQ(machine.posted.size(), 4u);
    EXPECT_EQ(sent(0), cc(2, 44, value(one.x + 30)));
    EXPECT_EQ(sent(1), cc(2, 45, value(one.y)));
    EXPECT_EQ(sent(2), cc(2, 48, value(three.x)));
    EXPECT_EQ(sent(3), cc(2, 49, value(three.y - 30)));

    // Lifting one finger lets go of its own node only.
    dispatcher.fingerUp(1, onSquare(one));
    EXPECT_FALSE(page.node(1)->isHighlighted());
    EXPECT_TRUE(page.node(3)->isHighlighted());
    machine.posted.clear();
    // Node 3 got no echo, so `three` is still its centre, and moving the finger back there must
    // send the values it was placed with.
    dispatcher.fingerMove(2, onSquare(three));
    ASSERT_EQ(machine.posted.size(), 2u);
    EXPECT_EQ(sent(0), cc(2, 48, value(three.x)));
}

TEST_F(VectorPage, WhereNodesOverlapTheNodeOnTopIsTaken)
{
    place(2, 64, 64);
    place(4, 64, 64);
    EXPECT_EQ(page.selectedNode(), 4) << "node 4 lies on top from the start";
    EXPECT_EQ(page.nodeMenuButton()->currentTitle(), "4");
    // Both nodes have the same centre, so this point belongs to node 2 as much as to node 4, and
    // only the stacking order decides who gets the touch.
    dispatcher.fingerDown(1, nodeCentre(2));
    EXPECT_EQ(page.heldNodes(), std::vector<ImageView*>{ page.node(4) });
    dispatcher.fingerUp(1, nodeCentre(2));

    // Selecting a node moves it to the end of the square's subviews, which is the front, and puts
    // its number in the menu button's title. The earlier finger was lifted first, so no node is
    // still held when the order changes.
    page.selectNode(2);
    EXPECT_EQ(page.nodeMenuButton()->currentTitle(), "2");
    EXPECT_EQ(page.mixerEnvelopeView()->subviews().back(), page.node(2));
    // Diagnostic output only: the view the window's hit test finds at that point, node 2's frame
    // and the point in the square's coordinates. No expectation depends on it.
    std::cerr << "hit " << root.hitTest(nodeCentre(2)) << " page " << &page.view() << " "
              << page.node(2)->frame().toString() << " "
              << page.mixerEnvelopeView()->convertPointFrom(nodeCentre(2), nullptr).toString() << "\n";
    dispatcher.fingerDown(1, nodeCentre(2));
    EXPECT_EQ(page.heldNodes(), std::vector<ImageView*>{ page.node(2) });
    EXPECT_FALSE(page.node(4)->isHighlighted());
    EXPECT_TRUE(machine.posted.empty());
}

TEST_F(VectorPage, NodeSignalsNameEachNodesParameters)
{
    for (int k = 0; k < VorthelVSVectorPanel::nodeCount; ++k)
    {
        EXPECT_EQ(page.XSignalForNode(page.node(k)), 170 + 2 * k);
        EXPECT_EQ(page.YSignalForNode(page.node(k)), 171 + 2 * k);
    }
    // Anything that is not one of the nodes, a null pointer included, answers 0, which is no
    // node's parameter.
    EXPECT_EQ(page.XSignalForNode(page.vectorJoystick()), 0);
    EXPECT_EQ(page.YSignalForNode(nullptr), 0);
}

//==================================================================================================
// Joystick

TEST_F(VectorPage, JoystickCornersAndMiddle)
{
    const auto size = page.vectorJoystick()->bounds();
    const float w = size.getWidth(), h = size.getHeight();
    // The two values run along the pad's diagonals: x grows from bottom-left to top-right, y from
    // top-left to bottom-right. Each corner therefore pins down one value at its end, and the
    // checks look at that one.
    const auto at = [&](Point p) { return VorthelVSVectorPanel::joyTouchToMidi(p, w, h); };
    EXPECT_FLOAT_EQ(at({ w, 0 }).x, 127.0f) << "top-right";
    EXPECT_FLOAT_EQ(at({ 0, h }).x, 0.0f) << "bottom-left";
    EXPECT_FLOAT_EQ(at({ 0, 0 }).y, 0.0f) << "top-left";
    EXPECT_FLOAT_EQ(at({ w, h }).y, 127.0f) << "bottom-right";
    EXPECT_NEAR(at({ w / 2, h / 2 }).x, 63.5f, 1e-4);
    EXPECT_NEAR(at({ w / 2, h / 2 }).y, 63.5f, 1e-4);
    EXPECT_EQ(at({ -50, -50 }), at({ 0, 0 })) << "held within the square";
}

TEST_F(VectorPage, ATouchOnTheJoystickSendsThePadRoundedAndHoldsItsControls)
{
    const auto size = page.vectorJoystick()->bounds();
    // Unlike a node, the joystick sends as soon as the finger lands, before any move.
    dispatcher.fingerDown(1, joystickAt(size.getCentre()));
    ASSERT_EQ(machine.posted.size(), 2u);
    EXPECT_EQ(sent(0), cc(1, 57, 64)) << "63.5 goes up";
    EXPECT_EQ(sent(1), cc(1, 58, 64));
    EXPECT_EQ(machine.posted[0].timeStamp, time.now());
    // Arguments are controller number and channel. While the finger is down both of the joystick's
    // controls count as touched; lifting must clear both without sending anything more.
    EXPECT_TRUE(isTouched(57, 1));
    EXPECT_TRUE(isTouched(58, 1));

    dispatcher.fingerMove(1, joystickAt({ size.getWidth() / 2, 0 }));
    ASSERT_EQ(machine.posted.size(), 4u);
    // The top middle is 63.5 steps straight up from the centre. Turned by an eighth of a circle
    // that makes 63.5 * 0.7071 = 44.9 on each axis, so x is 63.5 + 44.9 = 108.4 and y is 63.5 -
    // 44.9 = 18.6, rounded to 108 and 19.
    EXPECT_EQ(sent(2), cc(1, 57, 108));
    EXPECT_EQ(sent(3), cc(1, 58, 19));

    dispatcher.fingerUp(1, joystickAt({ size.getWidth() / 2, 0 }));
    EXPECT_FALSE(isTouched(57, 1));
    EXPECT_FALSE(isTouched(58, 1));
    EXPECT_EQ(machine.posted.size(), 4u);
}

TEST_F(VectorPage, ATouchOnNeitherJoystickNorNodeDoesNothing)
{
    const auto between = inWindow(page.view(), { 650, 120 });
    // Guards the premise: if the layout changed and a control came to lie at this point, the test
    // would stop here rather than check the wrong thing.
    ASSERT_EQ(root.hitTest(between), &page.view());
    dispatcher.fingerDown(1, between);
    // Sliding onto the joystick does not take hold of it; what counts is where the touch began.
    dispatcher.fingerMove(1, centreOf(*page.vectorJoystick()));
    EXPECT_TRUE(machine.posted.empty());
    EXPECT_FALSE(isTouched(57, 1));
    EXPECT_TRUE(page.heldNodes().empty());
}

TEST_F(VectorPage, LiftingAnyFingerEndsTheJoysticksHold)
{
    place(0, 64, 64);
    page.selectNode(0);
    dispatcher.fingerDown(1, centreOf(*page.vectorJoystick()));
    dispatcher.fingerDown(2, nodeCentre(0));
    ASSERT_TRUE(isTouched(57, 1));

    // While held, a node's move also sends the joystick again.
    machine.posted.clear();
    dispatcher.fingerMove(2, nodeCentre(0));
    // The node's pair comes first, then the joystick's, repeated although its own finger did not
    // move. Index 1 of a controller message is the controller number, so the next line checks only
    // that node 0's x leads.
    ASSERT_EQ(machine.posted.size(), 4u);
    EXPECT_EQ(sent(0)[1], 42);
    EXPECT_EQ(sent(2), cc(1, 57, 64));
    EXPECT_EQ(sent(3), cc(1, 58, 64));

    // Finger 2 held the node, not the joystick, and finger 1 is still down. The hold ends all the
    // same, and finger 1 has to land anew before it can send again.
    dispatcher.fingerUp(2, nodeCentre(0));
    EXPECT_FALSE(isTouched(57, 1));
    EXPECT_FALSE(isTouched(58, 1));
    EXPECT_FALSE(page.isJoystickHeld());
    machine.posted.clear();
    dispatcher.fingerMove(1, joystickAt({ 10, 10 }));
    EXPECT_TRUE(machine.posted.empty()) << "no joystick messages after the hold ended";
}

TEST_F(VectorPage, ATouchOnTheJoystickEndsTheLookAtItsEvent)
{
    place(3, 64, 64);
    page.selectNode(3);
    // Joystick first: the node under the finger that follows in the same event is not taken.
    dispatcher.dispatch({ { 1, Touch::Phase::began, centreOf(*page.vectorJoystick()) },
                          { 2, Touch::Phase::began, nodeCentre(3) } });
    EXPECT_TRUE(page.isJoystickHeld());
    EXPECT_TRUE(page.heldNodes().empty());
    EXPECT_FALSE(page.node(3)->isHighlighted());
    // Ends both touches, so the second half starts with nothing held; it uses new finger numbers
    // for the same two places in the opposite order.
    dispatcher.dispatch({ { 1, Touch::Phase::ended, centreOf(*page.vectorJoystick()) },
                          { 2, Touch::Phase::ended, nodeCentre(3) } });

    // Node first: both are taken.
    dispatcher.dispatch({ { 3, Touch::Phase::began, nodeCentre(3) },
                          { 4, Touch::Phase::began, centreOf(*page.vectorJoystick()) } });
    EXPECT_EQ(page.heldNodes(), std::vector<ImageView*>{ page.node(3) });
    EXPECT_TRUE(page.isJoystickHeld());
}

TEST_F(VectorPage, ACancelledTouchLetsGoOfJoystickAndNode)
{
    place(1, 64, 64);
    page.selectNode(1);
    dispatcher.fingerDown(1, centreOf(*page.vectorJoystick()));
    dispatcher.fingerDown(2, nodeCentre(1));
    // A cancelled touch never gets a lift, so letting go must not depend on one; otherwise the
    // controls would stay marked as touched and the node highlighted.
    dispatcher.cancelAll();
    EXPECT_FALSE(isTouched(57, 1));
    EXPECT_FALSE(page.node(1)->isHighlighted());
    EXPECT_TRUE(page.heldNodes().empty());
}

TEST_F(VectorPage, APageClosedUnderTheFingerLetsTheJoystickGo)
{
    // A second panel with the same parent and machine, added last at the page's own position, so
    // it lies on top and receives the touch.
    auto other = std::make_unique<VorthelVSVectorPanel>(parent, machine);
    other->view().setFrame(other->view().frame().withPosition(0, 64));
    root.addSubview(other->view());
    dispatcher.fingerDown(1, centreOf(*other->vectorJoystick()));
    ASSERT_TRUE(isTouched(57, 1));
    // The touched state outlives the panel, so the panel has to release it as it is destroyed. No
    // lift will reach it afterwards to do so.
    other.reset();
    EXPECT_FALSE(isTouched(57, 1));
    EXPECT_FALSE(isTouched(58, 1));
}

TEST_F(VectorPage, TheJoystickPictureShowsTheEchoTurnedBack)
{
    struct Case
    {
        int x, y;
        const char* picture;
    };
    // The name ends in column and row, two digits each, from 00 to 24 with 12 in the middle. The
    // values run along the diagonals, so turning them back puts 127, 0 at the top middle and 127,
    // 127 at the right edge.
    const Case cases[] = {
        { 127, 0, "vrtx-js-1200" },                                // column 12, row 0
        { 0, 127, "vrtx-js-1224" },                                // column 12, row 24
        { 0, 0, "vrtx-js-0012" },                                  // column 0, row 12
        { 127, 127, "vrtx-js-2412" },                              // column 24, row 12
        { 64, 64, "vrtx-js-1212" },   { 108, 19, "vrtx-js-1200" }, // the echo of a touch at the top middle
    };
    for (const auto& c : cases)
    {
        // The pair arrives as two echoes, and after the first the page still combines the new x
        // with the old y, so the picture is checked only after the second.
        page.setJoystick(57, c.x);
        page.setJoystick(58, c.y);
        EXPECT_EQ(page.joystickPicture(), c.picture) << c.x << ", " << c.y;
    }
    // Only x is sent, so y must still be 19 from the last case.
    page.setJoystick(57, 0);
    EXPECT_EQ(page.joystickX(), 0);
    EXPECT_EQ(page.joystickY(), 19) << "the other value is remembered";
    page.setJoystick(3, 127); // any other number only redraws
    EXPECT_EQ(page.joystickX(), 0);
    EXPECT_EQ(page.joystickY(), 19);
    EXPECT_EQ(page.joystickPicture(), VorthelVSVectorPanel::joystickPictureName(0, 19));
    EXPECT_TRUE(machine.posted.empty());
}

//==================================================================================================
// Labels, titles and waves

TEST_F(VectorPage, TimeLabelsShowTwoDigits)
{
    struct Case
    {
        int value;
        const char* shown;
    };
    // The values fit 0 to 127 spread over 0 to 99 and rounded: 64 * 99 / 127 = 49.9 shows 50, 13
    // gives 10.1 and shows 10, and 1 gives 0.8 and shows 01. Cutting off would show 49 and 00
    // instead.
    const Case cases[] = { { 0, "00" }, { 64, "50" }, { 127, "99" }, { 1, "01" }, { 13, "10" } };
    for (int k = 0; k < 4; ++k)
        for (const auto& c : cases)
        {
            page.setMixerEnvTime(180 + k, c.value);
            EXPECT_EQ(page.envTimeLabel(k)->text(), c.shown) << "time " << k + 1 << " = " << c.value;
        }
    // Numbers on either side of the four times, 180 to 183. The labels must keep the 10 that the
    // last case, value 13, left in them.
    page.setMixerEnvTime(184, 0); // the alternate time 4 has no label
    page.setMixerEnvTime(179, 0);
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(page.envTimeLabel(k)->text(), "10");
}

TEST_F(VectorPage, AnEchoBeforeThePageWasShownIsKept)
{
    VorthelVSVectorPanel unseen{ parent, machine };
    ASSERT_FALSE(unseen.isViewLoaded());
    // No view exists yet to take these values, so the page has to remember them itself and apply
    // them once its views are made.
    unseen.setMixerEnvTime(181, 127);
    unseen.setLoop(186, 2);
    unseen.setMixerNodeParams(171, 127);
    EXPECT_EQ(unseen.envTimeLabel(1)->text(), "99");
    EXPECT_EQ(unseen.loopMenuButton()->currentTitle(), "1 > 3");
    EXPECT_NEAR(unseen.node(0)->center().y, unseen.squareHeight() - unseen.node(0)->frame().getHeight() / 2,
                1e-3);
}

TEST_F(VectorPage, LoopAndRepeatEchoesAreHeldToTheirRows)
{
    struct Case
    {
        int parameter, value;
        int loop, repeat;
        const char* loopTitle;
        const char* repeatTitle;
    };
    // Loop rows run from 0 to 6 and repeat rows from 0 to 7; a value outside is held to the
    // nearest end, so 9 becomes 6 and -3 becomes 0. The cases build on each other: each also
    // expects the other setting as the earlier cases left it, so their order matters.
    const Case
        cases[] = {
            { 186, 9, 6, 0, "2 >< 3", "C" }, { 187, 127, 6, 7, "2 >< 3", "7" },
            { 186, 1, 1, 7, "0 > 3", "7" },  { 187, -3, 1, 0, "0 > 3", "C" },
            { 185, 5, 1, 0, "0 > 3", "C" }, // the envelope switch is not this page's
        };
    for (const auto& c : cases)
    {
        page.setLoop(c.parameter, c.value);
        EXPECT_EQ(page.loop(), c.loop) << c.parameter << " = " << c.value;
        EXPECT_EQ(page.repeat(), c.repeat) << c.parameter << " = " << c.value;
        EXPECT_EQ(page.loopMenuButton()->currentTitle(), c.loopTitle);
        EXPECT_EQ(page.repeatMenuButton()->currentTitle(), c.repeatTitle);
    }
}

TEST_F(VectorPage, AWaveEchoNamesTheWaveAndShowsItsPicture)
{
    auto& library = platform::ui::ImageLibrary::shared();
    registerVectorPanelPictures(library);
    struct Case
    {
        int parameter, index, oscillator;
    };
    // Wave parameters are three apart: 5, 8, 11 and 14 belong to oscillators 0 to 3.
    const Case cases[] = { { 5, 0, 0 }, { 5, 95, 0 }, { 8, 10, 1 }, { 11, 93, 2 }, { 14, 1, 3 } };
    for (const auto& c : cases)
    {
        // The echo carries a controller value, not a wave index, so the index is converted first.
        // The page must turn it back: index 10 has to give the name at 10 and the picture
        // "vrtx-vec-wave-010".
        page.setOsc(c.parameter, WaveTable::midiFromOsc(c.index));
        const int index = c.index;
        EXPECT_EQ(page.oscWaveSelectButton(c.oscillator)->currentTitle(), WaveTable::names()[index]);
        const auto name = juce::String::formatted("vrtx-vec-wave-%03d", index);
        EXPECT_EQ(page.oscImageView(c.oscillator)->image(),
                  library.image(name, platform::ui::ImageLibrary::controlPictureScale))
            << name;
    }
    // Oscillator 0 was last set to index 95, so that is the name the two ignored echoes must leave
    // in place.
    const auto shownA = page.oscWaveSelectButton(0)->currentTitle();
    page.setOsc(6, 0);  // a fine tune, not a wave
    page.setOsc(5, -1); // no wave has it: nothing to name
    EXPECT_EQ(page.oscWaveSelectButton(0)->currentTitle(), shownA);
}

TEST_F(VectorPage, KnobsAreMappedOnTheParentAndDrawnAsStandardKnobs)
{
    const auto mappings = page.mappings();
    // Pairs of controller number and channel, compared by position, so the order of mapping is
    // checked too. The four envelope time knobs come last, on channel 2, which is why they are
    // looked up from index 8 below.
    const int expected[][2] = { { 7, 1 },  { 6, 1 },  { 10, 1 }, { 9, 1 },  { 13, 1 }, { 12, 1 },
                                { 16, 1 }, { 15, 1 }, { 52, 2 }, { 53, 2 }, { 54, 2 }, { 55, 2 } };
    ASSERT_EQ(parent.mappings.size(), std::size(expected));
    for (size_t i = 0; i < std::size(expected); ++i)
    {
        EXPECT_EQ(parent.mappings[i].number, expected[i][0]) << i;
        EXPECT_EQ(parent.mappings[i].channel, expected[i][1]) << i;
        EXPECT_EQ(parent.mappings[i].control, mappings[i].control);
    }
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(parent.mappings[size_t(8 + k)].control, page.envTimeKnob(k));
    EXPECT_EQ(parent.standardKnobs.size(), 12u);
    EXPECT_TRUE(parent.chickenheadKnobs.empty());
}

//==================================================================================================
// Menus

TEST_F(VectorPage, TheLoopAndRepeatMenusSendTheRowStayOpenAndWaitForTheEcho)
{
    struct Case
    {
        Button* button;
        // A function rather than a pointer, because the menu has to be asked for after the tap
        // that opens it; a pointer taken while this table is built would date from before that.
        std::function<MusicTheoryMenuViewController*()> menu;
        int tag, controller, row;
        const juce::StringArray* items;
    };
    const Case cases[] = {
        { page.loopMenuButton(), [&] { return page.loopMenu(); }, 2, 58, 4, &page.loopOptions() },
        { page.repeatMenuButton(), [&] { return page.repeatMenu(); }, 3, 59, 6, &page.repeatOptions() },
    };
    for (const auto& c : cases)
    {
        machine.posted.clear();
        const auto title = c.button->currentTitle();
        tap(*c.button);
        auto* menu = c.menu();
        ASSERT_NE(menu, nullptr);
        auto* popover = menu->popover();
        ASSERT_TRUE(popover->isVisible());
        EXPECT_EQ(menu->view().tag(), c.tag);
        EXPECT_EQ(menu->itemNames(), *c.items);
        EXPECT_EQ(popover->arrowDirection(), platform::ui::ArrowDirection::right);
        EXPECT_NE(dynamic_cast<VorthelVSPopoverBackgroundView*>(popover->backgroundView()), nullptr);
        for (auto* cell : menu->tableView().visibleCells())
        {
            EXPECT_EQ(cell->textLabel().textColour(), juce::Colours::white);
            EXPECT_EQ(cell->backgroundColour(), juce::Colours::transparentBlack);
        }

        auto& table = menu->tableView();
        // The row's centre is converted from the table to the window, since the dispatcher works
        // in window points.
        TouchScript()
            .tap(table.convertPointTo(table.rectForRow({ 0, c.row }).getCentre(), nullptr))
            .play(dispatcher, clock);
        ASSERT_EQ(machine.posted.size(), 1u);
        // The channel matters here: 58 on channel 2 is the loop row, while 58 on channel 1 is the
        // joystick's vertical value.
        EXPECT_EQ(sent(0), cc(2, c.controller, c.row));
        EXPECT_EQ(machine.posted[0].timeStamp, time.now());
        EXPECT_TRUE(popover->isVisible()) << "stays open";
        EXPECT_EQ(c.button->currentTitle(), title) << "the title waits for the echo";

        tap(*c.button); // the button closes its menu again
        EXPECT_FALSE(popover->isVisible());
    }
    // Only now does the title change. Row 4 is the one tapped earlier, and this call stands in for
    // the engine's answer.
    page.setLoop(186, 4);
    EXPECT_EQ(page.loopMenuButton()->currentTitle(), "0 >< 3");
}

TEST_F(VectorPage, TheNodeMenuPutsANodeOnTopClosesAndSendsNothing)
{
    tap(*page.nodeMenuButton());
    auto* menu = page.nodeMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(menu->popover()->isVisible());
    EXPECT_EQ(menu->selectedIndex(), 4) << "ticks the node on top";
    auto& table = menu->tableView();
    TouchScript()
        .tap(table.convertPointTo(table.rectForRow({ 0, 1 }).getCentre(), nullptr))
        .play(dispatcher, clock);
    // Gives the menu time to close by itself; the loop and repeat menus stay open after a choice.
    // Nothing is sent, because the choice only changes which node lies on top of the page.
    clock.advance(1.0);
    EXPECT_FALSE(menu->popover()->isVisible());
    EXPECT_EQ(page.selectedNode(), 1);
    EXPECT_EQ(page.nodeMenuButton()->currentTitle(), "1");
    EXPECT_EQ(page.mixerEnvelopeView()->subviews().back(), page.node(1));
    EXPECT_TRUE(machine.posted.empty());
}

TEST_F(VectorPage, OpeningAMenuClosesTheOthersThroughTheParent)
{
    tap(*page.loopMenuButton());
    ASSERT_TRUE(page.loopMenu()->popover()->isVisible());
    // Counted from here because opening the first menu may already have asked the parent to
    // dismiss; only the one request caused by the second button is of interest.
    const int before = parent.popoverDismissals;
    tap(*page.repeatMenuButton()); // passes through the open menu
    EXPECT_EQ(parent.popoverDismissals, before + 1);
    EXPECT_TRUE(page.repeatMenu()->popover()->isVisible());
    // The checks follow with no step of the clock, so a popover dismissed with false has to be
    // gone at once.
    page.dismissAllPopovers(false);
    EXPECT_FALSE(page.repeatMenu()->popover()->isVisible());
    EXPECT_FALSE(page.loopMenu()->popover()->isVisible());
}

//==================================================================================================
// The line view

/** Runs the display as a screen would: whatever the view asked to draw is drawn at the next pass. */
struct LineDisplay
{
    explicit LineDisplay(VorthelVSVectorView& shown) : view(shown) {}

    VorthelVSVectorView& view;
    // The number of redraw requests already served. Several requests between two passes make the
    // counter jump but lead to one drawing, and a pass with no new request draws nothing.
    int seen = 0;
    std::vector<double> drawTimes;

    void pass()
    {
        if (view.redrawRequests() == seen)
            return;
        // Noted before drawing, so a request made while the view draws is not lost but served by
        // the next pass.
        seen = view.redrawRequests();
        view.snapshot();
        drawTimes.push_back(view.drawnTime);
    }
};

TEST_F(VectorPage, UnderAFloodOfNodeEchoesTheLineIsDrawnAtMostOncePer15msAndEndsOnTheLastPoints)
{
    auto& line = *page.mixerEnvelopeView();
    EXPECT_DOUBLE_EQ(line.frameTime, 0.015);
    LineDisplay display(line);
    // Serves any request left from building the page, then clears the record, so the flood is
    // measured without it.
    display.pass();
    clock.advance(1.0);
    display.drawTimes.clear();

    // A node dragged at touch rate and a preset load at once: an echo every millisecond for 300 ms.
    const double start = clock.now();
    for (int i = 0; i < 300; ++i)
    {
        // Goes round the ten node parameters, 170 to 179. When a parameter's turn comes again its
        // value has moved on by 70 modulo 128, so it never repeats the one before and there is
        // always something new to draw.
        page.setMixerNodeParams(170 + i % 10, (i * 7) % 128);
        // One pass before and one after the clock step, so both a drawing asked for directly by
        // the echo and one released by the passing of time are caught.
        display.pass();
        clock.advance(0.001);
        display.pass();
    }
    const double flood = clock.now() - start;
    ASSERT_GE(display.drawTimes.size(), 2u);
    // The small slack absorbs the rounding error of adding up many steps of 0.001.
    for (size_t i = 1; i < display.drawTimes.size(); ++i)
        EXPECT_GE(display.drawTimes[i] - display.drawTimes[i - 1], 0.015 - 1e-9) << "drawing " << i;
    // 300 ms at 15 ms a frame is about 20 drawings. One more is allowed for a drawing right at the
    // start, and one fewer in the check below for a last frame that is still due.
    EXPECT_LE(display.drawTimes.size(), size_t(flood / 0.015) + 1);
    EXPECT_GE(display.drawTimes.size(), size_t(flood / 0.015) - 1)
        << "it keeps drawing while the flood lasts";

    // The flood stops between frames: the last points are drawn when the frame comes.
    clock.advance(0.015);
    display.pass();
    EXPECT_EQ(line.drawnPoints(), line.points());
    EXPECT_FALSE(line.isRedrawPending());
}

TEST_F(VectorPage, ALineViewMadeInCodeDrawsEveryChange)
{
    VorthelVSVectorView line{ { 0, 0, 100, 100 } };
    LineDisplay display(line);
    for (int i = 0; i < 5; ++i)
    {
        // The clock is never advanced here, so five drawings are possible only if this view holds
        // none of them back. Each call changes the first point, and the last one leaves x = 4.
        line.setEnvelopeP0({ float(i), 0 }, {}, {}, {}, { 50, 50 });
        display.pass();
    }
    EXPECT_EQ(display.drawTimes.size(), 5u);
    EXPECT_EQ(line.drawnPoints()[0].x, 4.0f);
}

//==================================================================================================
// Wave pickers

struct VectorPageWithPickers : VectorPage
{
    // Owns the pickers. Members are destroyed in reverse order, so the popovers declared below go
    // before the pickers that made them; keep this order.
    std::vector<std::unique_ptr<VorthelVSWaveSelectionPopover>> pickers;
    std::vector<std::unique_ptr<platform::ui::Popover>> popovers;

    VectorPageWithPickers()
    {
        for (int parameter : { 5, 8, 11, 14 })
        {
            // The reference stays good while the vector grows, because what moves is the owning
            // pointer and not the picker it points to.
            auto& picker =
                *pickers.emplace_back(std::make_unique<VorthelVSWaveSelectionPopover>(parent, machine));
            picker.selectOscillator(parameter);
            popovers.push_back(picker.makePopover());
            // The parent keeps a plain pointer under the oscillator's wave parameter; ownership
            // stays with `pickers`.
            parent.pickers[parameter] = &picker;
            // Lets a tap on a wave button through while a picker is open, so the button itself can
            // close its picker again.
            popovers.back()->setPassthroughViews({ page.oscAWaveSelectButton(), page.oscBWaveSelectButton(),
                                                   page.oscCWaveSelectButton(),
                                                   page.oscDWaveSelectButton() });
        }
    }
    VorthelVSWaveSelectionPopover& picker(int i) { return *pickers[size_t(i)]; }
};

TEST_F(VectorPageWithPickers, AWaveButtonTogglesItsOscillatorsPickerAndTheStepButtonsStep)
{
    tap(*page.oscCWaveSelectButton());
    auto* popover = picker(2).popover();
    ASSERT_TRUE(popover->isVisible());
    EXPECT_EQ(popover->arrowDirection(), platform::ui::ArrowDirection::left);
    tap(*page.oscCWaveSelectButton());
    EXPECT_FALSE(popover->isVisible());
    EXPECT_TRUE(machine.posted.empty());

    // Sets the starting wave and must send nothing itself, as the single message counted below
    // belongs to the step button.
    picker(1).selectWave(WaveTable::midiFromOsc(10));
    const auto& wave = *page.oscBWaveSelectButton();
    const auto b = wave.bounds();
    // The tap lands 18 points to the right of the wave button, outside its bounds, where the step
    // forward lies. From wave 10 it must send wave 11, on the same number, 8, that brings
    // oscillator B's echo.
    TouchScript().tap(inWindow(wave, { b.getRight() + 18, b.getCentreY() })).play(dispatcher, clock);
    ASSERT_EQ(machine.posted.size(), 1u);
    EXPECT_EQ(sent(0), cc(1, 8, WaveTable::midiFromOsc(11)));
}

} // namespace
} // namespace orvane
