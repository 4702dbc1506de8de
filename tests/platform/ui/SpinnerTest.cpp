/*
 * Checks how a spinner steps with time, when it hides, how it is sized and what colour it is drawn
 * in. Once started, its phase follows the manual clock, one segment per step, and stopping freezes
 * it. The fixture installs the clock before a test builds its spinner, so only the test moves
 * time.
 */
#include "platform/ui/Spinner.h"
#include "platform/ui/Style.h"
#include "platform/ui/ToolkitClock.h"

#include <gtest/gtest.h>

namespace
{

using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::Spinner;

struct SpinnerTest : ::testing::Test
{
    ManualToolkitClock clock{ 10.0 };
    ScopedToolkitClock scoped{ clock };
    // The time one segment takes, so phases can be counted in steps whatever the length of a turn.
    static constexpr double step = Spinner::secondsPerTurn / Spinner::segments;
};

TEST_F(SpinnerTest, StepsOneSegmentPerTwelfthOfATurnAndWrapsRound)
{
    Spinner spinner;
    spinner.startAnimating();
    EXPECT_EQ(spinner.phase(), 0);
    clock.advance(step * 0.5);
    EXPECT_EQ(spinner.phase(), 0);
    clock.advance(step * 0.5);
    EXPECT_EQ(spinner.phase(), 1);
    EXPECT_FLOAT_EQ(spinner.angle(), juce::MathConstants<float>::twoPi / 12.0f);
    clock.advance(step * 10);
    EXPECT_EQ(spinner.phase(), 11);
    clock.advance(step);
    EXPECT_EQ(spinner.phase(), 0);
    // Three whole turns drop out and five steps remain, even though they pass in a single advance.
    clock.advance(Spinner::secondsPerTurn * 3 + step * 5);
    EXPECT_EQ(spinner.phase(), 5);
}

TEST_F(SpinnerTest, StoppedSpinnerStandsStill)
{
    Spinner spinner;
    spinner.startAnimating();
    clock.advance(step * 3);
    spinner.stopAnimating();
    EXPECT_FALSE(spinner.isAnimating());
    clock.advance(step * 5);
    // The three steps from before the stop; counting on would have given 8.
    EXPECT_EQ(spinner.phase(), 3);
}

TEST_F(SpinnerTest, HidesWhileStoppedUnlessToldNotTo)
{
    Spinner spinner;
    EXPECT_TRUE(spinner.isHidden());
    spinner.startAnimating();
    EXPECT_FALSE(spinner.isHidden());
    spinner.stopAnimating();
    EXPECT_TRUE(spinner.isHidden());

    spinner.setHidesWhenStopped(false);
    // Shown by hand, so the last check depends only on what starting and stopping do.
    spinner.setHidden(false);
    spinner.startAnimating();
    spinner.stopAnimating();
    EXPECT_FALSE(spinner.isHidden());
}

TEST_F(SpinnerTest, StyleSetsTheSizeAboutTheCentre)
{
    Spinner spinner;
    spinner.setCenter({ 100, 100 });
    EXPECT_EQ(spinner.frame(), juce::Rectangle<float>(90, 90, 20, 20));
    spinner.setStyle(Spinner::Style::large);
    // A width of 37 puts the left edge at 81.5, so it is the corner that moves and the centre that
    // stays.
    EXPECT_EQ(spinner.frame().getCentre(), juce::Point<float>(100, 100));
    EXPECT_FLOAT_EQ(spinner.frame().getWidth(), 37.0f);
}

TEST_F(SpinnerTest, ItsLeadingSegmentIsDrawnInTheStylesTextColourUnlessGivenOne)
{
    Spinner spinner(Spinner::Style::large);
    spinner.startAnimating();
    auto topOfTheRing = [&]
    {
        // Sized for the large style. The clock is not moved, so both pictures are taken at phase
        // 0.
        juce::Image picture(juce::Image::ARGB, 37, 37, true);
        juce::Graphics g(picture);
        spinner.paintEntireComponent(g, false);
        return picture.getPixelAt(18, 5); // inside the twelve o'clock segment, which leads at phase 0
    };
    EXPECT_EQ(topOfTheRing(), platform::ui::Style::text);
    spinner.setColour(juce::Colours::orange);
    EXPECT_EQ(topOfTheRing(), juce::Colours::orange);
}

} // namespace
