/*
 * Checks the geometry of the two popover backgrounds and the drawing of the envelope view, without
 * a window or touches. The background tests set frame, arrow offset and direction, then compare
 * the arrow's unturned frame, its rotation and the box with worked-out rectangles. The envelope
 * tests read pixels from a snapshot, then use a hand-moved clock to show how changed points wait
 * for the next frame.
 */
#include "synth/panels/VorthelVSEnvelopeView.h"
#include "synth/panels/VorthelVSPanEditBackgroundView.h"
#include "synth/panels/VorthelVSPopoverBackgroundView.h"

#include "platform/ui/ToolkitClock.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using platform::ui::ArrowDirection;
using Rect = juce::Rectangle<float>;

constexpr float pi = juce::MathConstants<float>::pi;

struct FrameCase
{
    const char* name;
    ArrowDirection direction;
    Rect arrow; // before it is turned
    float turn; // radians, clockwise on screen
    Rect border;
};

/** The arrow's frame before its turn, and the turn, read back from the view. */
void expectArrow(platform::ui::ImageView& arrow, const FrameCase& c)
{
    // The rectangle before the turn is rebuilt from the view's own size and its centre; a quarter
    // turn would otherwise swap the 32 and the 16.
    const auto untransformed = arrow.bounds().withCentre(arrow.center());
    EXPECT_EQ(untransformed, c.arrow) << c.name;
    const auto t = arrow.transform();
    EXPECT_NEAR(t.mat00, std::cos(c.turn), 1e-5) << c.name;
    // The sine is what tells left's -pi / 2 from right's pi / 2, as the cosine is 0 for both.
    EXPECT_NEAR(t.mat10, std::sin(c.turn), 1e-5) << c.name;
}

TEST(PanelPopoverBackground, ArrowAndBoxFollowTheArrowsSide)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // W 200, H 150, the arrow 10 points along from the middle of its side.
    const FrameCase cases[] = {
        { "up", ArrowDirection::up, { 94, 0, 32, 16 }, 0.0f, { 0, 14, 200, 134 } },
        { "down", ArrowDirection::down, { 94, 132, 32, 16 }, pi, { 0, 0, 200, 134 } },
        { "left", ArrowDirection::left, { 0, 77, 32, 16 }, -pi / 2, { 29, 0, 168, 150 } },
        { "right", ArrowDirection::right, { 168, 77, 32, 16 }, pi / 2, { 2, 0, 176, 150 } },
        { "any", ArrowDirection::any, { 94, 0, 32, 16 }, 0.0f, { 0, 14, 200, 134 } },
        { "unknown", ArrowDirection::unknown, { 94, 0, 32, 16 }, 0.0f, { 0, 14, 200, 134 } },
    };
    for (const auto& c : cases)
    {
        VorthelVSPopoverBackgroundView background;
        background.setFrame({ 0, 0, 200, 150 });
        background.setArrowOffset(10.0f);
        background.setArrowDirection(c.direction);
        expectArrow(background.arrowView(), c);
        EXPECT_EQ(background.borderView().frame(), c.border) << c.name;
    }

    // A side it does not know leaves the arrow where it was, unturned, and the box over the whole view.
    VorthelVSPopoverBackgroundView background;
    background.setFrame({ 0, 0, 200, 150 });
    background.setArrowOffset(10.0f);
    // Setting right first gives the arrow a place and a turn, so the next call can show that the
    // place stays and the turn goes.
    background.setArrowDirection(ArrowDirection::right);
    background.setArrowDirection(static_cast<ArrowDirection>(3));
    expectArrow(background.arrowView(), { "other", ArrowDirection::up, { 168, 77, 32, 16 }, 0.0f, {} });
    EXPECT_EQ(background.borderView().frame(), Rect(0, 0, 200, 150));

    EXPECT_EQ(background.arrowHeight(), 16.0f);
    EXPECT_EQ(background.arrowBase(), 32.0f);
    EXPECT_EQ(background.contentViewInsets(), juce::BorderSize<float>(3.0f));
    EXPECT_TRUE(VorthelVSPopoverBackgroundView::wantsDefaultContentAppearance());
}

TEST(PanelPopoverBackground, ThePanEditorsArrowStaysOnTopWhateverTheSide)
{
    juce::ScopedJuceInitialiser_GUI gui;
    for (auto direction : { ArrowDirection::up, ArrowDirection::down, ArrowDirection::left,
                            ArrowDirection::right, ArrowDirection::unknown })
    {
        VorthelVSPanEditBackgroundView background;
        background.setFrame({ 0, 0, 300, 120 });
        background.setArrowOffset(-20.0f);
        background.setArrowDirection(direction);
        // 300 / 2 - 20 - 16 is 114 for each direction, and the box ends at 14 + 104 = 118, 2
        // points above the view's bottom.
        expectArrow(background.arrowView(), { "pan", direction, { 114, 0, 32, 16 }, 0.0f, {} });
        EXPECT_EQ(background.borderView().frame(), Rect(0, 14, 300, 104));
    }
    VorthelVSPanEditBackgroundView background;
    EXPECT_EQ(background.arrowHeight(), 16.0f);
    EXPECT_EQ(background.arrowBase(), 32.0f);
    EXPECT_EQ(background.contentViewInsets(), juce::BorderSize<float>(3.0f));
}

TEST(EnvelopeView, FillsUnderTheFivePointsDownToItsFloor)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scoped{ clock };
    VorthelVSEnvelopeView view({ 0, 0, 100, 50 });
    view.setAdditionalWidth(1.0f);
    view.setMinimumHeight(49.0f);
    // Attack to the top, decay to the middle, sustain, release to the floor.
    view.setEnvelopeP0({ 0, 49 }, { 20, 0 }, { 40, 25 }, { 70, 25 }, { 90, 49 });

    const auto image = view.snapshot(1.0f);
    // y grows downwards: at x 55 the curve runs at 25, so 40 is inside the fill and 15 is above
    // it.
    auto inked = [&](int x, int y) { return image.getPixelAt(x, y).getAlpha() > 0; };
    EXPECT_TRUE(inked(20, 10)) << "under the attack's peak";
    EXPECT_TRUE(inked(55, 40)) << "under the sustain";
    EXPECT_FALSE(inked(55, 15)) << "above the sustain";
    EXPECT_FALSE(inked(95, 45)) << "after the release";
    EXPECT_GE(view.drawnTime, clock.now()) << "drawing notes its time";
}

TEST(EnvelopeView, DrawsAtMostOncePerFrameAndAlwaysTheLastPoints)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scoped{ clock };
    VorthelVSEnvelopeView view({ 0, 0, 100, 50 });
    view.snapshot(1.0f);
    const double drawn = view.drawnTime;

    // Within a frame of the last drawing, points wait for the frame's end.
    clock.advance(0.005);
    view.setEnvelopeP0({ 0, 0 }, { 10, 0 }, { 20, 0 }, { 30, 0 }, { 40, 0 });
    ASSERT_TRUE(view.isRedrawPending());
    // The wait is counted from the last drawing, not from the call, so the second call 4 ms later
    // must not push it back.
    EXPECT_NEAR(view.pendingRedrawTime(), drawn + view.frameTime, 1e-9);
    clock.advance(0.004);
    view.setEnvelopeP0({ 0, 9 }, { 10, 9 }, { 20, 9 }, { 30, 9 }, { 40, 9 }); // still one request
    EXPECT_NEAR(view.pendingRedrawTime(), drawn + view.frameTime, 1e-9);
    EXPECT_EQ(view.points()[4], juce::Point<float>(40, 9));
    // This brings the time to 19 ms after the drawing, past the end of the frame.
    clock.advance(0.01);
    EXPECT_FALSE(view.isRedrawPending());

    // A frame after the last drawing, at once.
    view.snapshot(1.0f);
    clock.advance(0.02);
    view.setEnvelopeP0({ 0, 1 }, { 10, 1 }, { 20, 1 }, { 30, 1 }, { 40, 1 });
    EXPECT_FALSE(view.isRedrawPending());
}

} // namespace
} // namespace orvane
