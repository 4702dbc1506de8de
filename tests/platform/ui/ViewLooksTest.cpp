/*
 * Renders views into images and checks single pixels to pin how background, corner radius,
 * clipping, border, shadow and overhang combine. Most tests build a small view tree, change one
 * look at a time and compare points chosen just inside or just outside an expected edge. A view
 * that floods its drawing area with blue shows how far a view's own drawing may reach. The last
 * test checks the size and scale of the snapshots themselves.
 */
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{

using platform::ui::View;

using Rect = juce::Rectangle<float>;

/** Draws blue over everything it is allowed to. */
struct FilledView : View
{
    using View::View;
    // fillAll covers the whole clip region, so blue appears wherever the view lets its drawing
    // through.
    void draw(juce::Graphics& g) override { g.fillAll(juce::Colours::blue); }
};

TEST(ViewLooks, CornerRadiusRoundsTheBackgroundAndWithClippingTheDrawing)
{
    struct Case
    {
        const char* name;
        float radius;
        bool clips;
        bool drawsContent;
        // With radius 10 the corner's circle is centred at (10, 10). The pixel's middle (1.5, 1.5)
        // is about 12 away from it, so it is cut off.
        juce::Colour corner; // at (1, 1)
        juce::Colour middle; // at (20, 20)
    };
    const auto none = juce::Colours::transparentBlack;
    const auto red = juce::Colours::red;
    const auto blue = juce::Colours::blue;
    // The radius alone shapes only the background: unclipped drawing still paints the corner blue.
    // With clipping the drawing is cut too and the corner stays transparent.
    const Case cases[] = {
        { "square", 0.0f, false, false, red, red },
        { "rounded", 10.0f, false, false, none, red },
        { "rounded, drawing not clipped", 10.0f, false, true, blue, blue },
        { "rounded, drawing clipped", 10.0f, true, true, none, blue },
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<View> view = c.drawsContent ? std::make_unique<FilledView>(Rect(0, 0, 40, 40))
                                                    : std::make_unique<View>(Rect(0, 0, 40, 40));
        view->setBackgroundColour(red);
        view->setCornerRadius(c.radius);
        view->setClipsToBounds(c.clips);
        const auto image = view->snapshot();
        EXPECT_EQ(image.getPixelAt(1, 1), c.corner) << c.name;
        EXPECT_EQ(image.getPixelAt(20, 20), c.middle) << c.name;
        // On the top edge only x below 10 and above 30 is rounded, so (20, 0) keeps the middle's
        // colour.
        EXPECT_EQ(image.getPixelAt(20, 0), c.middle)
            << c.name << ": the middle of an edge is not rounded off";
    }
}

TEST(ViewLooks, BorderIsDrawnInsideTheBoundsOverTheViewsOwnDrawing)
{
    FilledView view(Rect(0, 0, 40, 40));
    view.setBorderWidth(4.0f);
    view.setBorderColour(juce::Colours::black);
    const auto image = view.snapshot();
    // A border of 4 inside a 40 wide view covers x 0 to 3 and 36 to 39. So 1 and 38 are black
    // although draw() painted them blue, and 5 is already past the border.
    EXPECT_EQ(image.getPixelAt(1, 20), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(38, 20), juce::Colours::black);
    EXPECT_EQ(image.getPixelAt(5, 20), juce::Colours::blue);
    EXPECT_EQ(image.getPixelAt(20, 20), juce::Colours::blue);
}

TEST(ViewLooks, ShadowFallsOnTheSuperviewBesideTheViewByItsOffset)
{
    struct Case
    {
        const char* name;
        std::function<void(View&, View::Shadow&)> change;
        // The view covers 30 to 70 and its shadow, moved by 6, covers 36 to 76, so 73 is in the
        // shadow only. A full shadow gives 0, and half opacity or half alpha gives 255 / 2, about
        // 128.
        int red; // of the white superview at (73, 73), past the view's corner and inside its offset shadow
    };
    const Case cases[] = {
        { "no shadow", [](View&, View::Shadow& s) { s.opacity = 0.0f; }, 255 },
        { "hard shadow", [](View&, View::Shadow&) {}, 0 },
        { "half opacity", [](View&, View::Shadow& s) { s.opacity = 0.5f; }, 128 },
        { "view at half alpha", [](View& v, View::Shadow&) { v.setAlpha(0.5f); }, 128 },
        { "hidden view", [](View& v, View::Shadow&) { v.setHidden(true); }, 255 },
    };
    for (const auto& c : cases)
    {
        View parent(Rect(0, 0, 100, 100));
        parent.setBackgroundColour(juce::Colours::white);
        View view(Rect(30, 30, 40, 40));
        view.setBackgroundColour(juce::Colours::red);
        parent.addSubview(view);
        View::Shadow shadow;
        shadow.offset = { 6.0f, 6.0f };
        shadow.radius = 0.0f;
        shadow.opacity = 1.0f;
        // Runs before setShadow(), so a case may change the shadow as well as the view.
        c.change(view, shadow);
        view.setShadow(shadow);
        const auto image = parent.snapshot();
        EXPECT_NEAR(image.getPixelAt(73, 73).getRed(), c.red, 2) << c.name;
        // Below the view, but at x = 33 it is left of the shadow's edge at 36.
        EXPECT_EQ(image.getPixelAt(33, 73), juce::Colours::white)
            << c.name << ": the offset moves the shadow";
        // A hidden or half transparent view does not show pure red at its centre.
        if (!view.isHidden() && view.alpha() == 1.0f)
        {
            EXPECT_EQ(image.getPixelAt(50, 50), juce::Colours::red)
                << c.name << ": the view is drawn over its shadow";
        }
    }
}

TEST(ViewLooks, ShadowRadiusSoftensTheEdge)
{
    View parent(Rect(0, 0, 100, 100));
    parent.setBackgroundColour(juce::Colours::white);
    View view(Rect(30, 30, 40, 40));
    parent.addSubview(view);
    View::Shadow shadow;
    shadow.offset = { 6.0f, 6.0f };
    shadow.radius = 4.0f;
    shadow.opacity = 1.0f;
    view.setShadow(shadow);
    const auto image = parent.snapshot();
    // 3 inside the hard edges at 76 on both axes, so still darker than half.
    EXPECT_LT(image.getPixelAt(73, 73).getRed(), 128) << "well inside the shadow";
    const int pastTheEdge = image.getPixelAt(78, 60).getRed();
    EXPECT_GT(pastTheEdge, 0);
    EXPECT_LT(pastTheEdge, 255) << "the blur reaches past the hard edge at x = 76";
}

// A subview carried past its superview's edge: JUCE cuts it off there, unless the superview lets it overhang.
TEST(ViewLooks, OverhangShowsSubviewsPastTheBoundsButNotTheViewsOwnDrawing)
{
    struct Case
    {
        float overhang;
        bool shown; // the subview's part above the middle view, at (50, 10) of the root
    };
    // The point at y = 10 is 10 above the middle view's top edge at y = 20: an overhang of 30
    // reaches it, one of 5 does not.
    for (const auto& c : { Case{ 0.0f, false }, Case{ 30.0f, true }, Case{ 5.0f, false } })
    {
        View root(Rect(0, 0, 100, 100));
        root.setBackgroundColour(juce::Colours::white);
        FilledView middle(Rect(20, 20, 60, 60));
        middle.setBounds({ -10, -10, 60, 60 }); // an origin of its own: subviews stay where they were
        root.addSubview(middle);
        // The bounds origin of -10 shifts it in the root: x = 20 + 10 + 10 = 40 and y = 20 - 25 +
        // 10 = 5.
        View carried(Rect(10, -25, 20, 40)); // from 15 above the middle view's top edge to 5 below it
        carried.setBackgroundColour(juce::Colours::red);
        middle.addSubview(carried);
        middle.setOverhang(c.overhang);
        const auto image = root.snapshot();
        EXPECT_EQ(image.getPixelAt(50, 10), c.shown ? juce::Colours::red : juce::Colours::white)
            << "overhang " << c.overhang;
        EXPECT_EQ(image.getPixelAt(50, 22), juce::Colours::red) << "inside the bounds, whatever the overhang";
        // 5 left of the middle view's edge, so within an overhang of 30, yet the blue fill must
        // not reach it.
        EXPECT_EQ(image.getPixelAt(15, 50), juce::Colours::white)
            << "overhang " << c.overhang << ": the middle view's own drawing keeps to its bounds";
        EXPECT_EQ(image.getPixelAt(25, 50), juce::Colours::blue) << "overhang " << c.overhang;
        // Overhang changes only what is painted; frame and snapshot size stay as they were.
        EXPECT_EQ(middle.frame(), Rect(20, 20, 60, 60));
        EXPECT_EQ(middle.snapshot().getBounds(), juce::Rectangle<int>(0, 0, 60, 60));
    }
}

// Snapshots -----------------------------------------------------------------------------------------------

TEST(ViewSnapshot, DrawsTheViewAndItsSubviewsAtTheScale)
{
    const auto navy = juce::Colour(0xff102040);
    View view(Rect(100, 100, 40, 30)); // its own position does not matter
    view.setBackgroundColour(navy);
    View subview(Rect(10, 5, 10, 10));
    subview.setBackgroundColour(juce::Colours::lime);
    view.addSubview(subview);

    // At scale 2 the image is 80 x 60 and the subview covers x 20 to 40 and y 10 to 30. So (21,
    // 11) is just inside its corner and (18, 20) just left of it.
    const auto image = view.snapshot(2.0f);
    EXPECT_EQ(image.getWidth(), 80);
    EXPECT_EQ(image.getHeight(), 60);
    EXPECT_EQ(image.getPixelAt(30, 20), juce::Colours::lime);
    EXPECT_EQ(image.getPixelAt(21, 11), juce::Colours::lime);
    EXPECT_EQ(image.getPixelAt(18, 20), navy);
    EXPECT_EQ(image.getPixelAt(79, 59), navy);

    const auto plain = view.snapshot();
    EXPECT_EQ(plain.getBounds(), juce::Rectangle<int>(0, 0, 40, 30));
    EXPECT_EQ(plain.getPixelAt(15, 10), juce::Colours::lime);
}

} // namespace
