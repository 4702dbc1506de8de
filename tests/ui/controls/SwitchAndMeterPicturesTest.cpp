/*
 * Judges the painted switch and meter pictures by counting and averaging pixels, so no reference
 * images are needed. The fixture fills an image library of its own with both sets, then the tests
 * fetch pictures by name and hand them to coverage() or brightness(). The colour test stands apart
 * from the fixture and compares cell indices directly.
 */
#include "ui/controls/MeterPictures.h"
#include "ui/controls/SwitchPictures.h"

#include <gtest/gtest.h>

namespace
{

using platform::ui::ImageLibrary;

/** Share of the picture's pixels that are drawn (not transparent). */
double coverage(const juce::Image& image)
{
    int drawn = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            drawn += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    // A picture without pixels gives 0.0 / 0, which is NaN; NaN is not greater than anything, so
    // the EXPECT_GT on the result fails.
    return static_cast<double>(drawn) / (image.getWidth() * image.getHeight());
}

/** Mean brightness of the drawn pixels. */
float brightness(const juce::Image& image)
{
    double sum = 0.0;
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (const auto c = image.getPixelAt(x, y); c.getAlpha() > 128)
            {
                sum += c.getBrightness();
                ++count;
            }
    // With no pixel above half alpha the answer is 0, so an empty lit picture loses to its dark
    // one instead of dividing by zero.
    return count > 0 ? static_cast<float>(sum / count) : 0.0f;
}

struct Pictures : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ImageLibrary library{ juce::File(), false };

    Pictures()
    {
        orvane::registerSwitchPictures(library);
        orvane::registerMeterPictures(library);
    }
};

TEST_F(Pictures, EveryNamedPictureIsPaintedAndNotBlank)
{
    auto names = orvane::switchPictureNames();
    names.addArray(orvane::meterPictureNames());
    names.addArray({ "menu-switch-cap.png", "menus-switch-tray-inactive.png", "onoff_shadow.png",
                     "meter-cell07_dim.png", "meter-cell00.png" });
    for (const auto& name : names)
    {
        SCOPED_TRACE(name);
        EXPECT_TRUE(library.contains(name));
        const auto image = library.image(name, 2.0f);
        // A shadow is mostly empty, so it has to cover just over a twentieth of its area, the
        // others over half.
        EXPECT_GT(coverage(image), name.startsWith("onoff_shadow") ? 0.05 : 0.5);
    }
}

TEST_F(Pictures, LitLooksAreBrighterThanTheirDarkOnes)
{
    const std::pair<const char*, const char*> pairs[] = {
        { "menu-switch-tray-active", "menus-switch-tray-inactive" },
        { "toggle-mono_on", "toggle-mono_off" },
        { "meter-cell03_lit", "meter-cell03_dim" },
        { "meter-bar-red-lit", "meter-bar-red-dim" },
    };
    for (auto [lit, dark] : pairs)
    {
        SCOPED_TRACE(lit);
        EXPECT_GT(brightness(library.image(lit, 2.0f)), brightness(library.image(dark, 2.0f)) + 0.1f);
    }
}

TEST(MeterCellColours, TheTwelveStepsRunGreenYellowOrangeRed)
{
    // The ends of each colour band are compared: 0 with 6, 7 with 9, then 10 alone. Index 15 lies
    // past the twelfth cell, 11, and still gets the last colour.
    EXPECT_EQ(orvane::meterCellColour(0), orvane::meterCellColour(6));
    EXPECT_NE(orvane::meterCellColour(6), orvane::meterCellColour(7));
    EXPECT_EQ(orvane::meterCellColour(9), orvane::meterCellColour(7));
    EXPECT_NE(orvane::meterCellColour(10), orvane::meterCellColour(9));
    EXPECT_NE(orvane::meterCellColour(11), orvane::meterCellColour(10));
    EXPECT_EQ(orvane::meterCellColour(11), orvane::meterCellColour(15));
}

} // namespace
