/*
 * Checks the base view: which view a point hits, how points and rectangles convert between views,
 * the order and lifetime of subviews, and when layout, window and touch callbacks run. Expected
 * values are worked out by hand for small trees with transforms and scrolled bounds. Where it
 * matters, results are also compared with JUCE's own component placement, because views are JUCE
 * components and must be drawn where hit testing and conversion say they are.
 */
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace
{

using platform::ui::Touch;
using platform::ui::TouchSet;
using platform::ui::View;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

// A quarter turn in radians. It is not exact in float, so results that pass through a rotation are
// compared with a tolerance.
constexpr float rightAngle = juce::MathConstants<float>::halfPi;

/** A round button: only the inscribed circle counts as inside. */
struct RoundView : View
{
    using View::View;
    // The point is in the view's own coordinates, like bounds(). Half the width serves as the
    // radius, so the circle is the inscribed one only in a square view.
    bool pointInside(Point p) const override
    {
        const auto b = bounds();
        return p.getDistanceFrom(b.getCentre()) <= b.getWidth() / 2.0f;
    }
};

// Counts callbacks. touchesBegan does not call the base class, so a touch that arrives here goes
// no further up.
struct CountingView : View
{
    using View::View;
    int layouts = 0;
    int windowMoves = 0;
    int touchesBeganCalls = 0;
    void layoutSubviews() override { ++layouts; }
    void didMoveToWindow() override { ++windowMoves; }
    void touchesBegan(const TouchSet&) override { ++touchesBeganCalls; }
};

// Hit testing ---------------------------------------------------------------------------------------------

struct HitTesting : ::testing::Test
{
    // In root's coordinates child covers 10 to 60 and grandchild 10 to 30, since its origin is
    // child's corner. Root is declared first and so destroyed last.
    View root{ Rect(0, 0, 200, 200) };
    View child{ Rect(10, 10, 50, 50) };
    View grandchild{ Rect(0, 0, 20, 20) };

    HitTesting()
    {
        root.addSubview(child);
        child.addSubview(grandchild);
    }
};

TEST_F(HitTesting, FindsTheDeepestViewUnderThePointOrTheParentAroundIt)
{
    // (15, 15) is (5, 5) in child and in grandchild, so the deepest one answers. (40, 40) is (30,
    // 30) there, past grandchild's 20, so child answers.
    EXPECT_EQ(root.hitTest({ 15, 15 }), &grandchild);
    EXPECT_EQ(root.hitTest({ 40, 40 }), &child);
    EXPECT_EQ(root.hitTest({ 100, 100 }), &root);
    EXPECT_EQ(root.hitTest({ 250, 100 }), nullptr);
}

TEST_F(HitTesting, HiddenTransparentAndDisabledViewsAndTheirSubviewsLetThePointThrough)
{
    struct Case
    {
        const char* name;
        std::function<void(View&)> change;
        bool hitsChild;
    };
    // Each change is made to the middle view only; that inner is missed too shows that a refusing
    // view takes its subtree with it. The alpha threshold is inclusive: 0.01 is still hit, 0.009
    // is not. The two flattening transforms have no inverse, so a point cannot be carried into
    // such a view and must count as a miss.
    const Case cases[] = {
        { "hidden", [](View& v) { v.setHidden(true); }, false },
        { "alpha just below the threshold", [](View& v) { v.setAlpha(0.009f); }, false },
        { "alpha zero", [](View& v) { v.setAlpha(0.0f); }, false },
        { "alpha at the threshold", [](View& v) { v.setAlpha(0.01f); }, true },
        { "interaction disabled", [](View& v) { v.setUserInteractionEnabled(false); }, false },
        { "hidden then shown",
          [](View& v)
          {
              v.setHidden(true);
              v.setHidden(false);
          },
          true },
        { "scaled to nothing", [](View& v) { v.setTransform(juce::AffineTransform::scale(0.0f)); }, false },
        { "squashed flat", [](View& v) { v.setTransform(juce::AffineTransform::scale(1.0f, 0.0f)); }, false },
    };
    for (const auto& c : cases)
    {
        // New views for each case, so one change cannot leak into the next.
        View parent(Rect(0, 0, 100, 100));
        View view(Rect(10, 10, 50, 50));
        View inner(Rect(0, 0, 20, 20));
        parent.addSubview(view);
        view.addSubview(inner);
        c.change(view);
        EXPECT_EQ(parent.hitTest({ 15, 15 }), c.hitsChild ? &inner : &parent) << c.name;
        EXPECT_EQ(parent.hitTest({ 40, 40 }), c.hitsChild ? &view : &parent) << c.name;
    }
}

TEST_F(HitTesting, RootThatRefusesTouchesAnswersNothing)
{
    root.setUserInteractionEnabled(false);
    EXPECT_EQ(root.hitTest({ 15, 15 }), nullptr);
    // Undone first, so that hiding is the only reason for the second miss.
    root.setUserInteractionEnabled(true);
    root.setHidden(true);
    EXPECT_EQ(root.hitTest({ 15, 15 }), nullptr);
}

TEST_F(HitTesting, TransformedViewIsHitWhereItIsShownNotWhereItsFrameWouldBe)
{
    // A 60 x 20 bar centred at (100, 100), turned a quarter: it now spans x 90..110, y 70..130.
    View bar(Rect(70, 90, 60, 20));
    bar.setTransform(juce::AffineTransform::rotation(rightAngle));
    root.addSubview(bar);
    EXPECT_EQ(root.hitTest({ 100, 75 }), &bar);
    EXPECT_EQ(root.hitTest({ 100, 125 }), &bar);
    // Inside the frame the bar had before the turn, x 70 to 130, but outside the 90 to 110 it
    // spans now.
    EXPECT_EQ(root.hitTest({ 75, 100 }), &root);
    EXPECT_EQ(root.hitTest({ 125, 100 }), &root);

    // Doubled about its centre, a 20 x 20 square at (150, 150) covers 140..180.
    View square(Rect(150, 150, 20, 20));
    // The transform works about the view's centre, (160, 160), not its corner: 20 to each side
    // gives 140 to 180.
    square.setTransform(juce::AffineTransform::scale(2.0f));
    root.addSubview(square);
    EXPECT_EQ(root.hitTest({ 142, 178 }), &square);
    EXPECT_EQ(root.hitTest({ 138, 160 }), &root);
}

TEST_F(HitTesting, SubviewOutsideItsParentIsNotHitThere)
{
    View overhanging(Rect(40, 40, 50, 50)); // reaches past the child's 50 x 50
    child.addSubview(overhanging);
    EXPECT_EQ(root.hitTest({ 55, 55 }), &overhanging);
    // The view reaches to 100 in root, but child ends at 60. The search does not enter a child
    // that does not contain the point, so root answers.
    EXPECT_EQ(root.hitTest({ 80, 80 }), &root);
}

TEST_F(HitTesting, OverlappingSiblingsAnswerTheFrontOneAndFollowZOrderChanges)
{
    View back(Rect(100, 100, 50, 50));
    View front(Rect(120, 120, 50, 50));
    root.addSubview(back);
    root.addSubview(front);
    // The two overlap from 120 to 150, and the one added later is in front.
    EXPECT_EQ(root.hitTest({ 130, 130 }), &front);
    root.sendSubviewToBack(front);
    EXPECT_EQ(root.hitTest({ 130, 130 }), &back);
    root.bringSubviewToFront(front);
    EXPECT_EQ(root.hitTest({ 130, 130 }), &front);
}

TEST_F(HitTesting, OverriddenPointInsideShapesTheHitArea)
{
    RoundView round(Rect(100, 100, 40, 40));
    root.addSubview(round);
    EXPECT_EQ(root.hitTest({ 120, 120 }), &round);
    // 18 off the centre on both axes, about 25.5 away against a radius of 20, though still inside
    // the frame.
    EXPECT_EQ(root.hitTest({ 102, 102 }), &root); // a corner outside the circle
}

TEST_F(HitTesting, ScrolledBoundsOriginShiftsTheSubviews)
{
    View content(Rect(0, 0, 20, 200));
    root.addSubview(content);
    // hitTest takes points in root's bounds coordinates, which now run from y = 100 to 300.
    // Content ends at 200, so y = 250 finds root itself, and y = 50 is outside root.
    root.setBounds(Rect(0, 100, 200, 200)); // shows content from y = 100
    EXPECT_EQ(root.hitTest({ 5, 150 }), &content);
    EXPECT_EQ(root.hitTest({ 5, 250 }), &root);
    EXPECT_EQ(root.hitTest({ 5, 50 }), nullptr); // scrolled out of sight
}

// Geometry and conversion ---------------------------------------------------------------------------------

TEST(ViewGeometry, FrameIsTheBoxAroundTheTransformedViewAndCentreStaysPut)
{
    View view(Rect(70, 90, 60, 20));
    view.setTransform(juce::AffineTransform::rotation(rightAngle));
    // The frame is derived from bounds, centre and transform: 60 x 20 turned about (100, 100)
    // gives a box of 20 x 60 at (90, 70). Centre and bounds are stored values and stay exact.
    const auto frame = view.frame();
    EXPECT_NEAR(frame.getX(), 90.0f, 1e-4f);
    EXPECT_NEAR(frame.getY(), 70.0f, 1e-4f);
    EXPECT_NEAR(frame.getWidth(), 20.0f, 1e-4f);
    EXPECT_NEAR(frame.getHeight(), 60.0f, 1e-4f);
    EXPECT_EQ(view.center(), Point(100, 100));
    EXPECT_EQ(view.bounds(), Rect(0, 0, 60, 20));
}

TEST(ViewGeometry, FramesKeepFractionsOfAPoint)
{
    // These fractions are exact in binary, so equality is fair. JUCE component bounds are whole
    // numbers, so the view has to keep its frame itself.
    View view(Rect(10.25f, 20.5f, 30.75f, 40.125f));
    EXPECT_EQ(view.frame(), Rect(10.25f, 20.5f, 30.75f, 40.125f));
}

struct Conversion : ::testing::Test
{
    // root
    //   a: frame (50, 50, 100, 100), doubled about its centre
    //     b: frame (10, 10, 20, 20), turned a quarter
    //   c: frame (300, 300, 50, 50), turned a half
    //   d: frame (0, 200, 100, 100), bounds scrolled to y = 30
    //     e: frame (0, 30, 10, 10)
    View root{ Rect(0, 0, 400, 400) };
    View a{ Rect(50, 50, 100, 100) };
    View b{ Rect(10, 10, 20, 20) };
    View c{ Rect(300, 300, 50, 50) };
    View d{ Rect(0, 200, 100, 100) };
    View e{ Rect(0, 30, 10, 10) };

    Conversion()
    {
        root.addSubview(a);
        a.addSubview(b);
        root.addSubview(c);
        root.addSubview(d);
        d.addSubview(e);
        // The frames above are those before the transform. Doubled about (100, 100), a covers 0 to
        // 200 in root.
        a.setTransform(juce::AffineTransform::scale(2.0f));
        b.setTransform(juce::AffineTransform::rotation(rightAngle));
        c.setTransform(juce::AffineTransform::rotation(2.0f * rightAngle));
        // The size stays, only the origin moves to y = 30, so e at (0, 30) shows in d's top left
        // corner, at (0, 200) in root.
        d.setBounds(Rect(0, 30, 100, 100));
    }
};

TEST_F(Conversion, PointsMoveBetweenAnyTwoViewsThroughScalesRotationsAndScrolling)
{
    struct Case
    {
        const View* from;
        const View* to; // nullptr: the root's (window's) coordinates
        Point point;
        Point expected;
    };
    // The first case by steps: (0, 0) in b is (-10, -10) from its centre, and a quarter turn makes
    // that (10, -10). Added to b's centre (20, 20) this is (30, 10) in a. That is (-20, -40) from
    // a's centre, doubled (-40, -80), and with a's centre at (100, 100) in root it gives (60, 20).
    const Case cases[] = {
        { &b, nullptr, { 0, 0 }, { 60, 20 } }, { &b, nullptr, { 20, 0 }, { 60, 60 } },
        { &b, &a, { 0, 0 }, { 30, 10 } },      { &a, nullptr, { 100, 0 }, { 200, 0 } },
        { &root, &b, { 60, 60 }, { 20, 0 } },  { &b, &c, { 0, 0 }, { 290, 330 } },
        { &a, &c, { 50, 50 }, { 250, 250 } },  { &c, nullptr, { 0, 0 }, { 350, 350 } },
        { &e, nullptr, { 0, 0 }, { 0, 200 } }, { &e, &b, { 0, 0 }, { 90, 30 } },
        { &b, &b, { 3, 4 }, { 3, 4 } },
    };
    for (const auto& c : cases)
    {
        const auto there = c.from->convertPointTo(c.point, c.to);
        EXPECT_NEAR(there.x, c.expected.x, 1e-3f) << c.point.toString() << " -> " << c.expected.toString();
        EXPECT_NEAR(there.y, c.expected.y, 1e-3f) << c.point.toString() << " -> " << c.expected.toString();

        // A null target has no view to convert back from, so the return trip asks the source view
        // to read root coordinates.
        const auto back =
            c.to != nullptr ? c.to->convertPointTo(there, c.from) : c.from->convertPointFrom(there, nullptr);
        EXPECT_NEAR(back.x, c.point.x, 1e-3f);
        EXPECT_NEAR(back.y, c.point.y, 1e-3f);

        // What JUCE draws must sit where the view says it is: its components convert alike.
        if (c.to != nullptr)
        {
            // JUCE counts from a component's top left corner, a view from its bounds origin. The
            // origin is therefore taken off before the call and the target's added after it.
            const auto inJuce = c.to->getLocalPoint(c.from, c.point - c.from->bounds().getPosition()) +
                                c.to->bounds().getPosition();
            EXPECT_NEAR(inJuce.x, c.expected.x, 1e-2f) << "component placement";
            EXPECT_NEAR(inJuce.y, c.expected.y, 1e-2f) << "component placement";
        }
    }
}

TEST_F(Conversion, RectanglesConvertToTheBoxAroundTheirCorners)
{
    // The turn carries b's origin corner to (60, 20), the top right, so converting two opposite
    // corners without sorting them would give a negative width. The box spans 20 to 60 both ways,
    // twice b's size because a is doubled.
    const auto inRoot = b.convertRectTo(b.bounds(), nullptr);
    EXPECT_NEAR(inRoot.getX(), 20.0f, 1e-3f);
    EXPECT_NEAR(inRoot.getY(), 20.0f, 1e-3f);
    EXPECT_NEAR(inRoot.getWidth(), 40.0f, 1e-3f);
    EXPECT_NEAR(inRoot.getHeight(), 40.0f, 1e-3f);
}

// Hierarchy -----------------------------------------------------------------------------------------------

TEST(ViewHierarchy, SubviewsKeepZOrderThroughInsertFrontBackAndRemove)
{
    View parent;
    View one, two, three, four;
    parent.addSubview(one);
    parent.addSubview(two);
    parent.addSubview(three);
    // The list runs from back to front; a view added later goes to the end.
    EXPECT_EQ(parent.subviews(), (std::vector<View*>{ &one, &two, &three }));
    parent.bringSubviewToFront(one);
    EXPECT_EQ(parent.subviews(), (std::vector<View*>{ &two, &three, &one }));
    parent.sendSubviewToBack(three);
    EXPECT_EQ(parent.subviews(), (std::vector<View*>{ &three, &two, &one }));
    // The index counts from the back, so 1 puts the view directly in front of the rearmost one.
    parent.insertSubview(four, 1);
    EXPECT_EQ(parent.subviews(), (std::vector<View*>{ &three, &four, &two, &one }));
    two.removeFromSuperview();
    EXPECT_EQ(two.superview(), nullptr);
    EXPECT_EQ(parent.subviews(), (std::vector<View*>{ &three, &four, &one }));
}

TEST(ViewHierarchy, AddingAViewThatLivesElsewhereMovesIt)
{
    View first, second, moved;
    first.addSubview(moved);
    second.addSubview(moved);
    // A view has one superview, so adding it to the second must take it out of the first.
    EXPECT_TRUE(first.subviews().empty());
    EXPECT_EQ(moved.superview(), &second);
}

TEST(ViewHierarchy, MovedViewKeepsItsFrameInItsNewParent)
{
    View scrolled(Rect(0, 0, 100, 100));
    scrolled.setBounds(Rect(0, 50, 100, 100));
    View plain(Rect(0, 0, 100, 100));
    View moved(Rect(10, 60, 10, 10));
    // With scrolled's origin at y = 50, the component sits 10 below its top. In plain the same
    // frame needs 60, so the component has to be placed anew on the move, which the getLocalPoint
    // check confirms.
    scrolled.addSubview(moved);
    EXPECT_EQ(moved.convertPointTo({ 0, 0 }, &scrolled), Point(10, 60));
    plain.addSubview(moved);
    EXPECT_EQ(moved.convertPointTo({ 0, 0 }, &plain), Point(10, 60));
    EXPECT_EQ(plain.getLocalPoint(&moved, Point(0, 0)), Point(10, 60));
}

TEST(ViewHierarchy, ViewsMayBeDestroyedInAnyOrder)
{
    // Declared outside the block so that it outlives both its superview and the window.
    CountingView child;
    {
        auto windowRoot = std::make_unique<View>();
        windowRoot->setWindowRoot(true);
        View middle;
        windowRoot->addSubview(middle);
        middle.addSubview(child);
        // One call only: middle was already in the window when child joined it.
        EXPECT_EQ(child.windowMoves, 1);
        windowRoot.reset(); // the parent goes first
        EXPECT_EQ(middle.superview(), nullptr);
        EXPECT_EQ(child.window(), nullptr);
        // Losing the window because its root was destroyed counts as a move too.
        EXPECT_EQ(child.windowMoves, 2);
    }
    EXPECT_EQ(child.superview(), nullptr);
}

TEST(ViewHierarchy, ViewWithTagFindsItselfOrTheFirstDescendant)
{
    View root, child, grandchild, other;
    root.addSubview(child);
    child.addSubview(grandchild);
    root.addSubview(other);
    root.setTag(1);
    grandchild.setTag(7);
    other.setTag(7);
    EXPECT_EQ(root.viewWithTag(1), &root);
    // Two views carry tag 7. The deeper one wins, as child's subtree is searched to the bottom
    // before its sibling; a search level by level would have found other first.
    EXPECT_EQ(root.viewWithTag(7), &grandchild);
    EXPECT_EQ(other.viewWithTag(7), &other);
    EXPECT_EQ(root.viewWithTag(99), nullptr);
}

// Layout, window and touches ------------------------------------------------------------------------------

TEST(ViewLayout, LayoutSubviewsRunsOnSizeChangesOnly)
{
    struct Case
    {
        const char* name;
        std::function<void(View&)> change;
        int layouts;
    };
    // Only a change of width or height asks for layout; moving, scrolling, transforming or fading
    // does not. Half a point taller already counts, and two changes in a row give two layouts, so
    // they are not gathered into one.
    const Case cases[] = {
        { "frame moved", [](View& v) { v.setFrame(Rect(30, 40, 100, 50)); }, 0 },
        { "same frame", [](View& v) { v.setFrame(Rect(0, 0, 100, 50)); }, 0 },
        { "centre moved",
          [](View& v) {
              v.setCenter({ 7, 8 });
          },
          0 },
        { "transformed", [](View& v) { v.setTransform(juce::AffineTransform::scale(3.0f)); }, 0 },
        { "bounds origin moved", [](View& v) { v.setBounds(Rect(0, 20, 100, 50)); }, 0 },
        { "hidden and faded",
          [](View& v)
          {
              v.setHidden(true);
              v.setAlpha(0.5f);
          },
          0 },
        { "frame wider", [](View& v) { v.setFrame(Rect(0, 0, 101, 50)); }, 1 },
        { "bounds taller", [](View& v) { v.setBounds(Rect(0, 0, 100, 50.5f)); }, 1 },
        { "size changed twice",
          [](View& v)
          {
              v.setFrame(Rect(0, 0, 1, 1));
              v.setFrame(Rect(0, 0, 2, 2));
          },
          2 },
    };
    for (const auto& c : cases)
    {
        CountingView view(Rect(0, 0, 100, 50));
        // Cleared after construction, so layouts caused by the first frame are not counted.
        view.layouts = 0;
        c.change(view);
        EXPECT_EQ(view.layouts, c.layouts) << c.name;
    }
}

TEST(ViewWindow, DidMoveToWindowReachesTheWholeSubtreeWhenItsWindowChanges)
{
    View windowRoot;
    windowRoot.setWindowRoot(true);
    View detached;
    CountingView parent, child;
    parent.addSubview(child);

    // From no window to no window is no change, so no callback comes.
    detached.addSubview(parent); // no window either way
    EXPECT_EQ(parent.windowMoves, 0);
    EXPECT_EQ(child.windowMoves, 0);

    windowRoot.addSubview(parent);
    EXPECT_EQ(parent.windowMoves, 1);
    EXPECT_EQ(child.windowMoves, 1);
    EXPECT_EQ(child.window(), &windowRoot);

    parent.removeFromSuperview();
    EXPECT_EQ(parent.windowMoves, 2);
    EXPECT_EQ(child.windowMoves, 2);
    EXPECT_EQ(child.window(), nullptr);

    // Turning the detached parent into a window root gives its subtree a window without adding a
    // view anywhere, and child must hear of that as well.
    parent.setWindowRoot(true);
    EXPECT_EQ(child.windowMoves, 3);
    EXPECT_EQ(child.window(), &parent);
}

TEST(ViewTouches, UnhandledTouchesGoToTheSuperview)
{
    CountingView parent;
    View child;
    parent.addSubview(child);
    Touch touch;
    touch.view = &child;
    // Called directly, without a dispatcher: the base implementation itself passes the touch up.
    child.touchesBegan({ &touch });
    EXPECT_EQ(parent.touchesBeganCalls, 1);
}

// Drawing -------------------------------------------------------------------------------------------------

TEST(ViewDrawing, BackgroundIsDrawnWhereTheFrameIs)
{
    View root(Rect(0, 0, 40, 40));
    root.setBackgroundColour(juce::Colours::black);
    View child(Rect(10, 20, 10, 10));
    child.setBackgroundColour(juce::Colours::red);
    root.addSubview(child);
    // Uses JUCE's own snapshot instead of snapshot(), so this checks the normal component
    // painting. The child covers x 10 to 20 and y 20 to 30; the other two points are left of it
    // and above it.
    const auto image = root.createComponentSnapshot(root.getLocalBounds());
    EXPECT_EQ(image.getPixelAt(15, 25).getRed(), 255);
    EXPECT_EQ(image.getPixelAt(5, 25).getRed(), 0);
    EXPECT_EQ(image.getPixelAt(15, 15).getRed(), 0);
}

} // namespace
