/*
 * Places machines on a surface, joins their jacks with cables and checks the resulting views,
 * geometry and pictures. Surface positions count four to a screen, so 19 means screen 4, quarter
 * 3, since 4 * 4 + 3 = 19. Rig sets up machines at given positions, and in0 and out0 fetch the
 * jacks that the cable calls take. Fades and pulses run on the fixture's manual clock, so a test
 * either advances it to the moment of interest or finishes all animations outright. Machines are
 * owned outside the surface, which makes the order of teardown matter.
 */
#include "surface/OVSurfaceView.h"

#include "app/orvaneViewController.h"
#include "host/MachineViewController.h"
#include "host/MachineViewPictures.h"
#include "host/OVDeviceManager.h"
#include "host/OVMachinePortView.h"
#include "host/OVMachineView.h"
#include "platform/Clock.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolkitClock.h"
#include "surface/OVMachineLoadingView.h"
#include "surface/SurfacePictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::Animator;
using platform::ui::ImageLibrary;
using platform::ui::View;
using Port = OVMachinePortView;
using Rect = juce::Rectangle<float>;

/** A quarter-screen machine with an input jack on its top edge and an output jack on its bottom edge. */
std::unique_ptr<OVMachineView> quarterMachine()
{
    auto machine = std::make_unique<OVMachineView>();
    machine->setType(3);
    // Type 3 measures 468 by 310. A 50-point jack is therefore centred across at (468 - 50) / 2 =
    // 209, and half of it hangs over the edge: y runs from -25 on the top edge, and from 310 - 25
    // = 285 on the bottom one.
    machine->addPort(Port::tagFor(Port::input, 0), { 209, -25, 50, 50 });
    machine->addPort(Port::tagFor(Port::output, 0), { 209, 285, 50, 50 });
    return machine;
}

Port& in0(OVMachineView& machine)
{
    // The result of getPort is dereferenced unchecked, so these two helpers suit machines that
    // have a jack numbered 0 of the kind asked for, as quarterMachine gives them.
    return *machine.getPort(0, Port::input);
}

Port& out0(OVMachineView& machine)
{
    return *machine.getPort(0, Port::output);
}

// Member order matters: the toolkit clock override refers to the manual clock, so it is declared
// after it and destroyed before it.
struct SurfaceTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };

    SurfaceTest()
    {
        registerMachineViewPictures(ImageLibrary::shared());
        registerSurfacePictures(ImageLibrary::shared());
    }
    // The destructor body runs before the members go, so pending animations are finished while the
    // manual clock is still installed, and none carries over into the next test.
    ~SurfaceTest() override { Animator::finishAll(); }
};

/** A surface with quarter machines at the positions given. */
struct Rig
{
    OVSurfaceView surface;
    // Held by pointer, so the references handed out by operator[] and given to the surface stay
    // good when the vector grows.
    std::vector<std::unique_ptr<OVMachineView>> machines;

    explicit Rig(std::initializer_list<int> positions)
    {
        for (const auto position : positions)
        {
            machines.push_back(quarterMachine());
            surface.placeMachine(*machines.back(), position);
        }
    }
    OVMachineView& operator[](size_t i) { return *machines[i]; }
    ~Rig()
    {
        // Members are destroyed in reverse order, which would end the machines while the surface
        // still had cables joined to their jacks. Clearing the surface first takes those away
        // while both ends still exist.
        surface.clear();
        machines.clear();
    }
};

TEST_F(SurfaceTest, NewSurfaceHasNineScreensBetweenTheShadowAndRoutingLayers)
{
    OVSurfaceView surface;
    EXPECT_EQ(surface.frame(), Rect(0, 0, 3312, 2364));
    ASSERT_EQ(surface.screens().size(), 9u);
    for (int i = 0; i < 9; ++i)
    {
        EXPECT_EQ(surface.getScreenAtIndex(i).frame(), SurfaceGeometry::screenRect(i));
        EXPECT_EQ(surface.getScreenAtIndex(i).index(), i);
        EXPECT_EQ(surface.getScreenAtIndex(i).deviceContainer().frame(), Rect(10, 10, 1004, 688));
    }
    // Subviews are listed from the bottom of the stack to the top, so the front entry is drawn
    // beneath everything and the back entry above it.
    const auto layers = surface.subviews();
    EXPECT_EQ(layers.front(), &surface.shadowLayerView());
    EXPECT_EQ(layers.back(), &surface.routingLayerView());
    EXPECT_TRUE(surface.routingLayerView().isHidden());
    EXPECT_EQ(surface.dragWire().superview(), &surface.routingLayerView());
    // The wire is enlarged by the inverse of the lowest zoom, about 3.34 times, so it shows at its
    // natural size when the surface is fully zoomed out. That zoom equals 708 / 2364, the scale at
    // which the surface's whole height comes to 708 points.
    EXPECT_FLOAT_EQ(surface.dragWire().scaleFactor(), 1.0f / 0.29949239f);
    EXPECT_FLOAT_EQ(surface.minZoomScale(), 0.29949239f);
    // 35 / 4 gives screen 8 with remainder 3, the last quarter of the last screen.
    EXPECT_EQ(surface.getScreenAtSurfacePosition(35).index(), 8);
    EXPECT_EQ(surface.getScreenContainingPoint({ 1100, 400 }), nullptr); // in a gap
    EXPECT_EQ(surface.getScreenContainingPoint({ 1200, 900 })->index(), 4);
    EXPECT_EQ(surface.getMostOverLappingScreen({ 1000, 700, 300, 300 })->index(), 4);
}

TEST_F(SurfaceTest, ScreenPlacesMachinesInTheFirstFreeQuarterAndIgnoresOtherScreensPositions)
{
    OVSurfaceView surface;
    auto& screen = surface.getScreenAtIndex(2);
    std::vector<std::unique_ptr<OVMachineView>> machines;
    // Screen 2 owns positions 2 * 4 = 8 up to 11. The fifth machine finds no quarter left and gets
    // -1, which ends the loop before it is added.
    for (const int expected : { 8, 9, 10, 11, -1 })
    {
        machines.push_back(quarterMachine());
        auto& machine = *machines.back();
        const auto position = screen.getFirstAvailableSurfacePositionForDevice(machine);
        EXPECT_EQ(position, expected);
        if (position < 0)
            break;
        // Adding the machine is what occupies the quarter, so it has to happen before the next
        // round asks for the first free position.
        screen.addDevice(machine, position, false);
        EXPECT_EQ(machine.surfacePosition(), position);
        EXPECT_EQ(machine.screen(), &screen);
        EXPECT_EQ(machine.delegate(), &surface);
        EXPECT_EQ(machine.frame(), SurfaceGeometry::subscreenRect(position % 4));
    }
    EXPECT_EQ(screen.getMachineViews().size(), 4u);

    auto stray = quarterMachine();
    // Position 13 belongs to screen 3, since 13 / 4 = 3. Screen 2 must refuse it without a trace:
    // no superview, and the position stays at -1.
    screen.addDevice(*stray, 13, false);
    EXPECT_EQ(stray->superview(), nullptr);
    EXPECT_EQ(stray->surfacePosition(), -1);
    machines.clear();
}

TEST_F(SurfaceTest, DroppedMachineLandsInTheNearestFreeQuarter)
{
    Rig rig{ 0 };
    auto& machine = rig[0];
    rig.surface.setIsZoomedOut(true);
    ASSERT_TRUE(rig.surface.canDragMachine(machine));
    // Beginning a drag lifts the machine out of its screen onto the surface itself, so the frame
    // set next is in surface coordinates.
    rig.surface.machineWillBeginDragging(machine);
    EXPECT_EQ(machine.superview(), &rig.surface);
    // Over screen 4's bottom-right quarter.
    machine.setFrame({ 1690, 1216, 468, 310 });
    rig.surface.machineDidEndDragging(machine);
    // The landing is animated. It is run to its end here so that the checks see the settled place.
    Animator::finishAll();
    EXPECT_EQ(machine.surfacePosition(), 19);
    EXPECT_EQ(machine.screen(), &rig.surface.getScreenAtIndex(4));
    // The frame is back in the coordinates of the screen's device container. 536 + 468 = 1004 and
    // 378 + 310 = 688, so the machine fills the container's bottom-right corner exactly.
    EXPECT_EQ(machine.frame(), Rect(536, 378, 468, 310));
    EXPECT_EQ(rig.surface.getScreenAtIndex(0).getMachineViews().size(), 0u);
}

TEST_F(SurfaceTest, CableLayoutIsTheSameEachTimeTheSameJacksAreJoined)
{
    Rig rig{ 0, 19 };
    auto& first = rig.surface.addRouteFrom(out0(rig[0]), in0(rig[1]));
    // Kept aside now, because the comparison comes after this cable has been removed.
    const auto corners = first.corners();
    ASSERT_FALSE(corners.empty());
    EXPECT_EQ(out0(rig[0]).connectedTo(), &in0(rig[1]));
    EXPECT_EQ(in0(rig[1]).connectedTo(), &out0(rig[0]));
    EXPECT_TRUE(rig.surface.isPortConnectedToPort(in0(rig[1]), out0(rig[0])));

    // Removed with the jacks the other way round, then joined again.
    rig.surface.removeRouteFrom(in0(rig[1]), out0(rig[0]));
    EXPECT_TRUE(rig.surface.cables().empty());
    EXPECT_EQ(out0(rig[0]).connectedTo(), nullptr);
    auto& again = rig.surface.addRouteFrom(out0(rig[0]), in0(rig[1]));
    EXPECT_EQ(again.corners(), corners);
    EXPECT_EQ(again.superview(), &rig.surface);
    // Cables lie over the shadows and under the screens.
    EXPECT_EQ(rig.surface.subviews()[0], &rig.surface.shadowLayerView());
    EXPECT_EQ(rig.surface.subviews()[1], &again);
}

TEST_F(SurfaceTest, RemovingCablesInEitherOrderLeavesTheSamePicture)
{
    // Builds a fresh rig for every call, joins four machines in a chain and removes the two outer
    // cables, so the middle one is left whatever the arguments. The flags choose which jack is
    // named first and which cable goes first.
    auto picture = [](bool sourceFirst, bool inOrder)
    {
        Rig rig{ 0, 5, 18, 33 };
        rig.surface.addRouteFrom(out0(rig[0]), in0(rig[1]));
        rig.surface.addRouteFrom(out0(rig[1]), in0(rig[2]));
        rig.surface.addRouteFrom(out0(rig[2]), in0(rig[3]));
        // New cables start out transparent and fade in, so the fades are finished before any cable
        // is removed; otherwise the remaining cable could be missing from the snapshot.
        Animator::finishAll();
        auto remove = [&](size_t from, size_t to)
        {
            if (sourceFirst)
                rig.surface.removeRouteFrom(out0(rig[from]), in0(rig[to]));
            else
                rig.surface.removeRouteFrom(in0(rig[to]), out0(rig[from]));
        };
        if (inOrder)
        {
            remove(0, 1);
            remove(2, 3);
        }
        else
        {
            remove(2, 3);
            remove(0, 1);
        }
        // This has to be an EXPECT: a failing ASSERT returns without a value, which does not
        // compile in a lambda that returns an image.
        EXPECT_EQ(rig.surface.cables().size(), 1u);
        // A tenth of full size keeps the pixel loop to an image of about 331 by 236.
        return rig.surface.snapshot(0.1f);
    };
    const auto reference = picture(true, true);
    // These are the three combinations left over once the reference has used sourceFirst and
    // inOrder both true.
    for (const auto& [sourceFirst, inOrder] : { std::pair{ true, false }, { false, true }, { false, false } })
    {
        const auto other = picture(sourceFirst, inOrder);
        // Sizes must match before the loop below, which reads both images at the same coordinates.
        ASSERT_EQ(other.getBounds(), reference.getBounds());
        int differing = 0;
        for (int y = 0; y < other.getHeight(); ++y)
            for (int x = 0; x < other.getWidth(); ++x)
                differing += other.getPixelAt(x, y) != reference.getPixelAt(x, y) ? 1 : 0;
        EXPECT_EQ(differing, 0) << sourceFirst << inOrder;
    }
}

TEST_F(SurfaceTest, LayingOutACableLeavesTheProcessRandomSequenceAlone)
{
    Rig rig{ 0, 19 };
    std::srand(99);
    const int first = std::rand();
    const int second = std::rand();
    // Seeding again rewinds the sequence. A single std::rand call during the layout would use up
    // the first number, and the next draw would then give the second one instead.
    std::srand(99);
    rig.surface.addRouteFrom(out0(rig[0]), in0(rig[1]));
    EXPECT_EQ(std::rand(), first);
    EXPECT_EQ(std::rand(), second);
}

TEST_F(SurfaceTest, AJackNumberAMachineLacksGetsNoCable)
{
    Rig rig{ 0, 19 };
    // Each machine has one output and one input, both numbered 0. This call names an output that
    // does not exist; the next has a good output but no such input, so it also shows that the good
    // end is not left half joined.
    EXPECT_EQ(rig.surface.addRouteBetween(rig[0], 3, rig[1], 0), nullptr);
    EXPECT_EQ(rig.surface.addRouteBetween(rig[0], 0, rig[1], 1), nullptr);
    EXPECT_TRUE(rig.surface.cables().empty());
    EXPECT_EQ(in0(rig[1]).connectedTo(), nullptr);
    EXPECT_EQ(out0(rig[0]).connectedTo(), nullptr);
    auto* cable = rig.surface.addRouteBetween(rig[0], 0, rig[1], 0);
    ASSERT_NE(cable, nullptr);
    EXPECT_EQ(cable->src(), &out0(rig[0]));
    EXPECT_EQ(cable->dest(), &in0(rig[1]));
}

TEST_F(SurfaceTest, RewiringLaysOutAgainOnlyTheCablesThatTouchOrCrossTheMachine)
{
    Rig rig{ 0, 19, 35 };
    auto& cable = rig.surface.addRouteFrom(out0(rig[0]), in0(rig[1]));
    const auto corners = cable.corners();
    // The machine at 35 is neither joined nor crossed.
    rig.surface.rewireMachine(rig[2]);
    ASSERT_EQ(rig.surface.cables().size(), 1u);
    // Comparing addresses shows that the cable object itself was kept, not replaced by one with an
    // equal layout.
    EXPECT_EQ(rig.surface.cables().front(), &cable);

    // Moving a joined machine gives one new cable in its new place.
    rig.surface.placeMachine(rig[1], 22);
    rig.surface.rewireMachine(rig[1]);
    ASSERT_EQ(rig.surface.cables().size(), 1u);
    EXPECT_NE(rig.surface.cables().front()->corners(), corners);
    EXPECT_EQ(rig.surface.getCableForPort(in0(rig[1])), rig.surface.cables().front());
    EXPECT_EQ(rig.surface.getCablesForMachine(rig[0]).size(), 1u);
}

TEST_F(SurfaceTest, ScreenGuttersJoinTheSurfacesInSurfaceCoordinates)
{
    Rig rig{};
    // Nine screens without machines give two strips each, 18 in all, on top of the 8 that do not
    // depend on what the screens hold.
    EXPECT_EQ(rig.surface.gutters().size(), 8u + 18u);
    auto half = std::make_unique<OVMachineView>();
    half->setType(2);
    rig.surface.placeMachine(*half, 0);
    const auto strips = rig.surface.getScreenAtIndex(0).getGutterRectsInView(&rig.surface);
    ASSERT_EQ(strips.size(), 2u);
    // The strip's height is the space between the two rows of quarters, 378 - 310 = 68. Adding 40
    // to both coordinates turns the screen's own position into one on the surface.
    EXPECT_EQ(strips[1], Rect(388 + 40, 310 + 40, 716, 68));
    auto whole = std::make_unique<OVMachineView>();
    whole->setType(0);
    rig.surface.placeMachine(*whole, 4);
    EXPECT_TRUE(rig.surface.getScreenAtIndex(1).getGutterRectsInView(&rig.surface).empty());
    // A type 0 machine leaves its screen without strips, so the 18 falls by two to 16, while the
    // type 2 machine on screen 0 still leaves two.
    EXPECT_EQ(rig.surface.gutters().size(), 8u + 16u);
}

TEST_F(SurfaceTest, PulseLightsThePiecesInOrderThenFadesThemAndStopsWhenCancelled)
{
    Rig rig{ 0, 19 };
    auto& cable = rig.surface.addRouteFrom(out0(rig[0]), in0(rig[1]));
    const auto pieces = cable.pieces();
    ASSERT_GE(pieces.size(), 3u);
    // The cable's image list runs parallel to its pieces. A piece counts as lit when it shows the
    // lit picture named by its own list entry, fetched at the same scale.
    auto lit = [&](size_t i)
    {
        const auto name = CablePieces::pictureName(cable.imageList()[int(i)], true);
        return pieces[i]->image() == ImageLibrary::shared().image(name, ImageLibrary::controlPictureScale);
    };
    auto litCount = [&]
    {
        size_t count = 0;
        for (size_t i = 0; i < pieces.size(); ++i)
            count += lit(i) ? 1 : 0;
        return count;
    };

    cable.pulse();
    // The first piece lights half a second after the pulse starts. Checking at 0.49 and then 0.51
    // brackets that moment, and the spare 0.01 keeps the later steps just past their due times.
    clock.advance(0.49);
    EXPECT_EQ(litCount(), 0u);
    clock.advance(0.02);
    EXPECT_TRUE(lit(0));
    EXPECT_NE(rig[0].viewWithTag(OVMachineView::highlightTag), nullptr);
    for (size_t i = 1; i < pieces.size(); ++i)
    {
        // Checked before the clock moves, so a piece that lit too early fails as well as one that
        // lit late.
        EXPECT_FALSE(lit(i));
        clock.advance(OVRoutingCable::pulseStep);
        EXPECT_TRUE(lit(i)) << i;
    }
    clock.advance(OVRoutingCable::pulseHold);
    EXPECT_FALSE(lit(0));
    EXPECT_EQ(rig[0].viewWithTag(OVMachineView::highlightTag), nullptr);
    // One step for every piece, which is one more than the pieces after the first need to go out
    // in turn.
    clock.advance(OVRoutingCable::pulseStep * double(pieces.size()));
    EXPECT_EQ(litCount(), 0u);
    EXPECT_FALSE(cable.isPulsing());

    cable.pulse();
    // Piece 0 lights at 0.5 and piece 1 one step later, so exactly two are lit when the pulse is
    // cancelled. Cancelling freezes them as they are and does not put them out.
    clock.advance(0.5 + OVRoutingCable::pulseStep);
    EXPECT_EQ(litCount(), 2u);
    cable.cancelPulse();
    clock.advance(2.0);
    EXPECT_EQ(litCount(), 2u);
    EXPECT_NE(rig[0].viewWithTag(OVMachineView::highlightTag), nullptr); // kept as it was
    // Cancelling is final for this cable: asking for another pulse starts nothing.
    cable.pulse();
    EXPECT_FALSE(cable.isPulsing());
}

TEST_F(SurfaceTest, CableFadesInAfterAShortDelay)
{
    Rig rig{ 0, 19 };
    auto& cable = rig.surface.addRouteFrom(out0(rig[0]), in0(rig[1]));
    // The presentation holds the value as animated at the current clock time, which is what makes
    // the delay visible to the test.
    EXPECT_EQ(cable.presentation().alpha, 0.0f);
    clock.advance(OVSurfaceView::cableFadeDelay + OVSurfaceView::cableFadeDuration + 0.05);
    EXPECT_EQ(cable.presentation().alpha, 1.0f);
}

TEST_F(SurfaceTest, DragWireHangsFromItsTopEdgeTowardsTheFinger)
{
    OVSurfaceView surface;
    auto& wire = surface.dragWire();
    // Undoes the enlargement for zoom, so that the width and lengths below are in plain points.
    wire.setScaleFactor(1.0f);
    struct Case
    {
        juce::Point<float> finger;
        bool plugShown;
    };
    // The first two fingers are 300 points from the start, straight down and straight across. The
    // third is 20 across and 160 down, about 161 points away, and at that short length the plug is
    // hidden.
    for (const auto& c :
         { Case{ { 100, 400 }, true }, Case{ { 400, 100 }, true }, Case{ { 120, 260 }, false } })
    {
        wire.drawFromPoint({ 100, 100 }, c.finger);
        const auto& layout = wire.layout();
        EXPECT_EQ(wire.bounds().getHeight(), layout.length);
        EXPECT_EQ(wire.width(), 15.0f);
        EXPECT_EQ(wire.backgroundColour(), juce::Colours::white);
        EXPECT_EQ(wire.plugView().isHidden(), !c.plugShown);
        // The top edge's middle stays at the start whatever the turn; the far end points at the finger.
        const auto top = wire.convertPointTo({ 7.5f, 0.0f }, wire.superview());
        EXPECT_NEAR(top.x, layout.start.x + 7.5f, 1e-3);
        EXPECT_NEAR(top.y, layout.start.y, 1e-3);
        const auto end = wire.convertPointTo({ 7.5f, layout.length }, wire.superview());
        EXPECT_NEAR(end.x, layout.tip().x, 1e-2);
        EXPECT_NEAR(end.y, layout.tip().y, 1e-2);
    }
    // The wire lies over the surface during a drag but takes no touches itself.
    EXPECT_EQ(wire.hitTest({ 5, 5 }), nullptr);
}

TEST_F(SurfaceTest, LoadingPlaceholderTakesTheMachinesSizeWithASpinner)
{
    const auto catalogue = OVDeviceManager::fromText("");
    OVMachineLoadingView loading{ "SomeMachine", 3, *catalogue };
    EXPECT_EQ(loading.bounds(), Rect(0, 0, 468, 310));
    EXPECT_EQ(loading.machineClassName(), "SomeMachine");
    EXPECT_EQ(loading.spinner().center(), loading.bounds().getCentre());
    EXPECT_EQ(loading.imageView().center(), loading.bounds().getCentre());
    EXPECT_FALSE(loading.spinner().isAnimating());
    EXPECT_EQ(loading.subviews().front()->backgroundColour(), OVMachineLoadingView::faceColour);
}

/** A panel with a quarter machine view, as the root controller makes them. */
class QuarterPanel final : public MachineViewController
{
public:
    // Asking for the view here makes it load at once, so its jacks exist as soon as the panel
    // does. In this constructor the call reaches the loadView below; from the base constructor it
    // would not.
    explicit QuarterPanel(int bufferSize) : MachineViewController(bufferSize) { view(); }

protected:
    void loadView() override { setView(quarterMachine()); }
};

struct StereoMachine final : MachineAudioProcessor
{
    // Two channels in and two out let the same class serve at either end of a connection, as the
    // source and as the effect.
    StereoMachine() { setPlayConfigDetails(2, 2, 44100.0, 1024); }
};

TEST_F(SurfaceTest, RootControllersCablesAreDrawnOnItsSurface)
{
    // This local hides the fixture's member of the same name without ending it, so both overrides
    // hold during the test. It is declared before the root controller and so outlasts it.
    platform::ScopedClock scopedClock{ clock.time() };
    const auto catalogue = OVDeviceManager::fromText("");
    orvaneViewController root{ *catalogue };
    const MachineClass quarterClass{ "QuarterMachine", [](int bufferSize)
                                     {
                                         return MachineClass::Parts{ std::make_unique<QuarterPanel>(
                                                                         bufferSize),
                                                                     std::make_unique<StereoMachine>() };
                                     } };
    {
        // How the host puts its surface in: made with the root controller, under the root view.
        OVSurfaceView surface{ root };
        View rootView{ Rect(0, 0, 1024, 768) };
        rootView.addSubview(surface);
        auto& synth = root.addMachineOfClass(quarterClass);
        auto& effect = root.addMachineOfClass(quarterClass);
        // Without a position the surface picks the first free one and returns it.
        EXPECT_EQ(surface.placeMachine(*synth.machineView()), 0);
        EXPECT_EQ(surface.placeMachine(*effect.machineView()), 1);
        EXPECT_EQ(root.getMachineWithSurfacePosition(1), &effect);

        root.connectSource(synth, out0(*synth.machineView()), effect, in0(*effect.machineView()));
        ASSERT_EQ(surface.cables().size(), 1u);
        EXPECT_EQ(surface.cables().front()->src(), &out0(*synth.machineView()));
        // The ends are given input first here, and the cable must still be found and removed.
        root.disconnectSource(effect, in0(*effect.machineView()), synth, out0(*synth.machineView()));
        EXPECT_TRUE(surface.cables().empty());
        // Joined once more so that a cable is still in place when the surface is destroyed.
        root.connectSource(synth, out0(*synth.machineView()), effect, in0(*effect.machineView()));
        EXPECT_EQ(surface.cables().size(), 1u);
    }
    // Once the surface has gone the controller draws nowhere.
    auto& third = root.addMachineOfClass(quarterClass);
    // There is no surface left to count cables on, so the check is that the call completes without
    // one.
    root.connectSource(third, out0(*third.machineView()), *root.machines().front(),
                       in0(*root.machines().front()->machineView()));
}

} // namespace
} // namespace orvane
