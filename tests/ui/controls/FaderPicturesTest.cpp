/*
 * Checks the fader and wheel pictures that are registered by name in an image library. The fixture
 * registers them once the library exists, and the tests then fetch them by name, look at sizes and
 * pixels, and follow how a wheel value picks one of the numbered rib pictures.
 */
#include "ui/controls/FaderPictures.h"

#include <gtest/gtest.h>

namespace
{

using orvane::FaderPictures;
using platform::ui::ImageLibrary;

/** How many pixels of the picture hold some paint. */
int paintedPixels(const juce::Image& image)
{
    int painted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 0)
                ++painted;
    return painted;
}

// Walks the bounds of the first picture only, so both should have the same size for the answer to
// cover them whole.
bool samePixels(const juce::Image& a, const juce::Image& b)
{
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

struct FaderPicturesTest : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ImageLibrary library{ juce::File(), false };
    FaderPicturesTest() { orvane::registerFaderPictures(library); }
};

TEST_F(FaderPicturesTest, EveryPictureIsPaintedAtItsSize)
{
    // Sizes are in points. The image is fetched at scale 2, so the thumb of 44 by 26 must come
    // back 88 pixels wide.
    const std::pair<juce::String, juce::Point<int>> cases[] = { { FaderPictures::thumb, { 44, 26 } },
                                                                { FaderPictures::track, { 44, 200 } },
                                                                { "wheel_ribs_01", { 40, 150 } },
                                                                { "wheel_ribs_24", { 40, 150 } },
                                                                { FaderPictures::wheelPointer, { 40, 12 } } };
    for (const auto& [name, size] : cases)
    {
        ASSERT_TRUE(library.contains(name)) << name;
        EXPECT_EQ(library.pointSize(name), size) << name;
        const auto image = library.image(name, 2.0f);
        EXPECT_EQ(image.getWidth(), size.x * 2) << name;
        // More than a tenth of the pixels must hold paint, which catches a picture that has the
        // right size but was left blank. For the thumb that is more than 457 of 88 * 52 = 4576.
        EXPECT_GT(paintedPixels(image), image.getWidth() * image.getHeight() / 10) << name;
    }
    // The thumb's shadow rows are mostly see-through: they only darken what lies under the cap.
    const auto thumb = library.image(FaderPictures::thumb);
    EXPECT_LT(thumb.getPixelAt(2, 25).getAlpha(), 255);
    EXPECT_EQ(thumb.getPixelAt(22, 11).getAlpha(), 255);
}

TEST_F(FaderPicturesTest, TheWheelsRibsRollAsTheValueMoves)
{
    EXPECT_EQ(FaderPictures::wheelRibsName(0.0f), "wheel_ribs_01");
    // A value below the range shows the same picture as zero.
    EXPECT_EQ(FaderPictures::wheelRibsName(-1.0f), "wheel_ribs_01");
    EXPECT_EQ(FaderPictures::wheelRibsName(1.0f), "wheel_ribs_01") << "whole rolls over the range";
    // The sum is 1.5 / 144, halfway between the first and second step boundaries, so float
    // rounding cannot tip it into a neighbouring step.
    EXPECT_EQ(FaderPictures::wheelRibsName(0.5f / 144.0f + 1.0f / 144.0f), "wheel_ribs_02");
    // Different names would prove little if the paint were the same, so two pictures twelve apart
    // are compared pixel by pixel.
    EXPECT_FALSE(samePixels(library.image("wheel_ribs_01"), library.image("wheel_ribs_13")));
}

} // namespace
