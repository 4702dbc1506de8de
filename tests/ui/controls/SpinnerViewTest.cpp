/*
 * Checks how a full-screen spinner overlay dims and clears, and how a small titled spinner box
 * appears and leaves. Fades run on the fixture's hand-moved clock, so a test can stop in the
 * middle of one. For the overlay, alpha() gives the value set at once and presentation() the one
 * shown at that moment. The last two tests cover a small spinner that leaves its window by itself
 * and one destroyed before its fade is over.
 */
#include "ui/controls/SpinnerView.h"
#include "ui/controls/SmallSpinnerView.h"

#include "platform/ui/ToolkitClock.h"

#include <gtest/gtest.h>

namespace
{

using orvane::SmallSpinnerView;
using orvane::SpinnerView;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::View;

using Rect = juce::Rectangle<float>;

struct Spinners : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View window{ Rect(0, 0, 1024, 768) };
    int completions = 0;

    Spinners() { window.setWindowRoot(true); }
};

TEST_F(Spinners, AnOverlayCoversTheScreenClearWithTheIndicatorInItsMiddle)
{
    SpinnerView overlay;
    // No frame is passed in: the overlay takes the screen's size by itself, before it is added to
    // a window. Its middle is then 512, 384.
    EXPECT_EQ(overlay.frame(), Rect(0, 0, 1024, 768));
    EXPECT_EQ(overlay.alpha(), 1.0f);
    EXPECT_EQ(overlay.backgroundColour(), juce::Colours::transparentBlack);
    EXPECT_EQ(overlay.spinner().style(), platform::ui::Spinner::Style::large);
    EXPECT_EQ(overlay.spinner().center(), juce::Point<float>(512, 384));
    EXPECT_FALSE(overlay.spinner().isAnimating());
}

TEST_F(Spinners, DimmingAtOnceChangesEverythingAndRunsNoCompletion)
{
    struct Case
    {
        bool dim;
        float alpha;
        juce::Colour background;
        bool spinning;
    };
    const Case cases[] = { { true, 0.7f, juce::Colours::black, true },
                           { false, 0.0f, juce::Colours::transparentBlack, false } };
    SpinnerView overlay;
    window.addSubview(overlay);
    // The same overlay goes through both rows, so the second also checks the way back from dimmed.
    for (const auto& c : cases)
    {
        overlay.setDim(c.dim, false, [this] { ++completions; });
        EXPECT_FLOAT_EQ(overlay.presentation().alpha, c.alpha);
        EXPECT_EQ(overlay.backgroundColour(), c.background);
        EXPECT_EQ(overlay.spinner().isAnimating(), c.spinning);
        // Twice the length of an animated fade, so a completion that came late would still be
        // counted.
        clock.advance(1.0);
        EXPECT_EQ(completions, 0);
    }
}

TEST_F(Spinners, AnimatedDimmingMovesOverHalfASecondAndThenCompletes)
{
    SpinnerView overlay;
    window.addSubview(overlay);
    // A new overlay has an alpha of 1, so it is first cleared at once; the fade below then climbs
    // from 0 to 0.7.
    overlay.setDim(false, false);

    overlay.setDim(true, true, [this] { ++completions; });
    EXPECT_FLOAT_EQ(overlay.alpha(), 0.7f) << "the value set at once";
    EXPECT_TRUE(overlay.spinner().isAnimating());
    clock.advance(0.25);
    // Strictly between the two ends, which leaves the shape of the curve open.
    EXPECT_GT(overlay.presentation().alpha, 0.0f);
    EXPECT_LT(overlay.presentation().alpha, 0.7f);
    EXPECT_EQ(completions, 0);
    // Now 0.55 s in, just past the half second, and the completion has run exactly once.
    clock.advance(0.3);
    EXPECT_FLOAT_EQ(overlay.presentation().alpha, 0.7f);
    EXPECT_EQ(completions, 1);

    overlay.setDim(false, true);
    clock.advance(0.6);
    EXPECT_FLOAT_EQ(overlay.presentation().alpha, 0.0f);
    EXPECT_FALSE(overlay.spinner().isAnimating());
}

TEST_F(Spinners, ASmallSpinnerShowsATitledBoxAndLeavesWhenDismissed)
{
    auto small = SmallSpinnerView::create();
    window.addSubview(*small);
    small->titleLabel().setText("Loading bank");

    const auto box = small->contentView().frame();
    EXPECT_EQ(box.getCentre(), juce::Point<float>(512, 384));
    EXPECT_TRUE(small->spinner().isAnimating());
    EXPECT_TRUE(small->spinner().isDescendantOf(small->contentView()));
    EXPECT_TRUE(small->titleLabel().isDescendantOf(small->contentView()));
    // The label's frame is measured in the box's coordinates, hence the comparison with the box's
    // bounds and not its frame.
    EXPECT_TRUE(small->contentView().bounds().contains(small->titleLabel().frame()));

    small->dismissAndCleanUp();
    clock.advance(0.05);
    // Still in the window at 50 ms and gone by 150 ms: the view is removed after the fade, not by
    // the call itself. The pointer here still owns it, so it can be asked for its superview
    // afterwards.
    EXPECT_EQ(small->superview(), &window);
    clock.advance(0.1);
    EXPECT_EQ(small->superview(), nullptr);
}

TEST_F(Spinners, ASmallSpinnerDestroyedWhileFadingIsNotTouchedAfterwards)
{
    auto small = SmallSpinnerView::create();
    window.addSubview(*small);
    small->dismissAndCleanUp();
    small.reset();
    // Carries the clock past the moment when the fade would have removed the view. Anything still
    // pointing at it would then reach freed memory.
    clock.advance(0.2);
    EXPECT_TRUE(window.subviews().empty());
}

} // namespace
