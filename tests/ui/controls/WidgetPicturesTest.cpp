/*
 * Registers the widget pictures in a fresh image library before each test and looks at what the
 * library paints for them. Names, sizes in points and single pixels are compared, so a picture
 * that is missing, mis-sized or blank at the sampled spot fails without any stored reference
 * image.
 */
#include "ui/controls/WidgetPictures.h"

#include <gtest/gtest.h>

namespace
{

using platform::ui::ImageLibrary;

struct WidgetPictures : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ImageLibrary library{ juce::File(), false };

    WidgetPictures() { orvane::registerWidgetPictures(library); }
};

TEST_F(WidgetPictures, EveryTurntableAndPadPictureIsPaintedAtItsSize)
{
    const struct
    {
        const char* name;
        int w, h;
        bool clearMiddle; // the shade over the rim lets the platter show through
    } cases[] = {
        { "turntable-wheel-rotate.png", 319, 319, false },
        { "turntable-wheel-fixedshade.png", 319, 319, true },
        { "turntable-slipmat-riser.png", 293, 294, false },
        { "turntable-slipmat-rotate.png", 289, 289, false },
        { "turntable-record-riser.png", 288, 290, false },
        { "turntable-platter-spoke.png", 17, 22, false },
        { "turntable-record-mask.png", 285, 285, false },
        { "zel-pad-lit.png", 100, 100, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(library.contains(c.name));
        EXPECT_EQ(library.pointSize(c.name), juce::Point<int>(c.w, c.h));
        const auto image = library.image(c.name, 1.0f);
        // At scale 1.0 a 319-point wheel is read at (159, 239): the middle column, three quarters
        // of the way down. Full transparency there is expected of the shade alone.
        const auto middle = image.getPixelAt(image.getWidth() / 2, image.getHeight() * 3 / 4);
        EXPECT_EQ(middle.getAlpha() == 0, c.clearMiddle);
    }
}

TEST_F(WidgetPictures, TheRecordMaskIsDarkOverTheDiscAndLightAtTheCornersAndTheSpindle)
{
    const auto mask = library.image("turntable-record-mask.png", 1.0f);
    // The picture is 285 wide, so 142 is its middle column and row; row 40 lies about a hundred
    // pixels above the spindle.
    EXPECT_LT(mask.getPixelAt(142, 40).getBrightness(), 0.1f);
    EXPECT_GT(mask.getPixelAt(1, 1).getBrightness(), 0.9f);
    EXPECT_GT(mask.getPixelAt(142, 142).getBrightness(), 0.9f);
}

} // namespace
