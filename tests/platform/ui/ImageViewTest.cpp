/*
 * Checks where a picture lands inside its view, which picture is on show, and how a sequence of
 * frames follows time. Placement is tested as plain rectangles and once through real painting. The
 * animation tests never wait, as they move a manual clock and then read the frame index and the
 * displayed image, which must agree. Images compare equal only when they share the same pixels, so
 * the tests keep the ones they hand over.
 */
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolkitClock.h"

#include <gtest/gtest.h>

namespace
{

using platform::ui::ContentMode;
using platform::ui::ImageView;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;

using Rect = juce::Rectangle<float>;

juce::Image filled(int width, int height, juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, width, height, false);
    image.clear(image.getBounds(), colour);
    return image;
}

// Placement ------------------------------------------------------------------------------------------------

TEST(ImageViewPlacement, EachContentModePlacesAWideImageInASquare)
{
    // A 100 x 50 picture in a 200 x 200 area whose origin is not zero, as in a scrolled view.
    const Rect area(10, 20, 200, 200);
    struct Case
    {
        ContentMode mode;
        Rect expected;
    };
    // Fitting takes the smaller of 200 / 100 and 200 / 50, so the picture doubles to 200 x 100 and
    // starts at 20 + (200 - 100) / 2 = 70. Filling takes the larger, 4, and the 400 wide result
    // overhangs evenly from 10 - 100 = -90.
    const Case cases[] = {
        { ContentMode::scaleToFill, Rect(10, 20, 200, 200) },
        { ContentMode::aspectFit, Rect(10, 70, 200, 100) },
        { ContentMode::aspectFill, Rect(-90, 20, 400, 200) },
        { ContentMode::centre, Rect(60, 95, 100, 50) },
        { ContentMode::topLeft, Rect(10, 20, 100, 50) },
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::ui::placeContent(c.mode, area, 100, 50), c.expected) << static_cast<int>(c.mode);
    // A picture without width has no aspect ratio to keep, so the result is an empty rectangle.
    EXPECT_TRUE(platform::ui::placeContent(ContentMode::aspectFit, area, 0, 50).isEmpty());
}

TEST(ImageViewPlacement, AspectFitDrawsThePictureWithEmptyBandsAroundIt)
{
    ImageView view(Rect(0, 0, 40, 40));
    view.setImage(filled(20, 10, juce::Colours::red));
    view.setContentMode(ContentMode::aspectFit);
    // Starts fully transparent, so an alpha of 0 later proves that nothing was drawn in the bands.
    juce::Image canvas(juce::Image::ARGB, 40, 40, true);
    {
        juce::Graphics g(canvas);
        view.paintEntireComponent(g, true);
    }
    // The 20 x 10 picture doubles to 40 x 20 and covers rows 10 to 29. Rows 12 and 20 are
    // therefore red, while 5 and 35 lie in the bands.
    EXPECT_EQ(canvas.getPixelAt(20, 20).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ(canvas.getPixelAt(2, 12).getARGB(), juce::Colours::red.getARGB());
    EXPECT_EQ(canvas.getPixelAt(20, 5).getAlpha(), 0);
    EXPECT_EQ(canvas.getPixelAt(20, 35).getAlpha(), 0);
}

TEST(ImageViewPlacement, HighlightedImageIsShownOnlyWhenHighlightedAndSet)
{
    const auto normal = filled(4, 4, juce::Colours::red);
    const auto lit = filled(4, 4, juce::Colours::yellow);
    ImageView view(normal);
    EXPECT_EQ(view.frame(), Rect(0, 0, 4, 4));
    view.setHighlighted(true);
    // Without a highlighted image the normal one stays on show.
    EXPECT_EQ(view.displayedImage(), normal);
    view.setHighlightedImage(lit);
    EXPECT_EQ(view.displayedImage(), lit);
    view.setHighlighted(false);
    EXPECT_EQ(view.displayedImage(), normal);
}

// Frame animation ------------------------------------------------------------------------------------------

struct ImageViewAnimation : ::testing::Test
{
    // The helper at() repeats this start value of 50, so the two have to change together. Clock
    // and scope are declared before the view and so outlive it.
    ManualToolkitClock clock{ 50.0 };
    ScopedToolkitClock scoped{ clock };
    juce::Image still = filled(4, 4, juce::Colours::grey);
    std::vector<juce::Image> frames{ filled(4, 4, juce::Colours::red), filled(4, 4, juce::Colours::green),
                                     filled(4, 4, juce::Colours::blue), filled(4, 4, juce::Colours::white) };
    ImageView view{ still };

    ImageViewAnimation() { view.setAnimationImages(frames); }

    /** Advances the clock to the given seconds after the start. */
    void at(double secondsAfterStart) { clock.advance(50.0 + secondsAfterStart - clock.now()); }
};

TEST_F(ImageViewAnimation, ShowsEachFrameForItsShareOfTheDurationAndStopsAfterTheRepeats)
{
    view.setAnimationDuration(0.4);
    view.setAnimationRepeatCount(2);
    view.startAnimating();
    struct Step
    {
        double time;
        int frame;
    };
    // Four frames in 0.4 seconds get 0.1 each. At 0.55 five of them have passed, which is frame 1
    // of the second pass, and after 2 * 0.4 = 0.8 the index is -1 and the still image returns.
    const Step steps[] = { { 0.0, 0 },  { 0.05, 0 }, { 0.1, 1 },  { 0.25, 2 }, { 0.3, 3 },
                           { 0.39, 3 }, { 0.4, 0 },  { 0.55, 1 }, { 0.79, 3 }, { 0.8, -1 } };
    for (const auto& step : steps)
    {
        at(step.time);
        EXPECT_EQ(view.currentFrameIndex(), step.frame) << "at " << step.time;
        EXPECT_EQ(view.displayedImage(), step.frame < 0 ? still : frames[static_cast<size_t>(step.frame)])
            << "at " << step.time;
    }
    EXPECT_FALSE(view.isAnimating());
    at(2.0);
    EXPECT_EQ(view.currentFrameIndex(), -1);
}

TEST_F(ImageViewAnimation, RepeatCountZeroPlaysUntilStopped)
{
    view.setAnimationDuration(0.4);
    view.startAnimating();
    // 100.25 / 0.4 = 250.625 passes, and 0.625 of four frames is 2.5, hence index 2.
    at(100.25); // 250 passes and a bit: frame 2
    EXPECT_TRUE(view.isAnimating());
    EXPECT_EQ(view.currentFrameIndex(), 2);
    view.stopAnimating();
    EXPECT_EQ(view.displayedImage(), still);
    at(101.0);
    EXPECT_FALSE(view.isAnimating());
    EXPECT_EQ(view.currentFrameIndex(), -1);
}

TEST_F(ImageViewAnimation, ALatePumpShowsTheFrameOfNowNotTheNextInLine)
{
    view.setAnimationDuration(0.4);
    view.startAnimating();
    // Time moves on by itself here and the pump follows once. Going by elapsed time gives frame 3,
    // while one step per pump would give frame 1.
    clock.time().advance(0.31); // the message thread was busy for three frames
    clock.pump();
    EXPECT_EQ(view.currentFrameIndex(), 3);
}

TEST_F(ImageViewAnimation, DefaultDurationIsThirtyFramesASecondAndNoFramesMeansNoAnimation)
{
    // No duration is set, so four frames take 4 / 30 of a second and the second one is due after 1
    // / 30.
    view.startAnimating();
    at(1.0 / 30.0);
    EXPECT_EQ(view.currentFrameIndex(), 1);

    ImageView empty{ still };
    empty.startAnimating();
    EXPECT_FALSE(empty.isAnimating());
    EXPECT_EQ(empty.displayedImage(), still);
}

} // namespace
