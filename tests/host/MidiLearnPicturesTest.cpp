/*
 * Checks the drawn pictures of MIDI learn by their pixels. One test counts green and blue pixels
 * to tell chosen pictures from plain ones; the other draws a box marker over a wide control and
 * probes single pixels to see that its frame was not stretched.
 */
#include "host/MidiLearnPictures.h"

#include "host/MidiLearnMarker.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using platform::ui::ImageLibrary;

/** How many opaque-ish pixels lean to green, and how many to blue. */
std::pair<int, int> greenAndBlue(const juce::Image& image)
{
    // Pixels with alpha under 200 are skipped, which leaves out soft edges. A pixel counts for a
    // colour only if it leads the other by more than 40: green 201 against blue 160 counts, 200
    // against 160 does not, and greys or white count for neither.
    int green = 0, blue = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto pixel = image.getPixelAt(x, y);
            if (pixel.getAlpha() < 200)
                continue;
            green += pixel.getGreen() > pixel.getBlue() + 40 ? 1 : 0;
            blue += pixel.getBlue() > pixel.getGreen() + 40 ? 1 : 0;
        }
    return { green, blue };
}

TEST(MidiLearnPictures, EveryPictureIsDrawnAtItsSizeAndTheChosenOnesAreGreen)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // A library of its own, so pictures that another test put into the shared one cannot make this
    // pass.
    ImageLibrary library{ juce::File(), false };
    registerMidiLearnPictures(library);

    struct Case
    {
        const char* name;
        int width, height;
        bool green;
    };
    const Case cases[] = { { "midi-circle-sm-blue.png", 44, 44, false },
                           { "midi-circle-sm-green.png", 44, 44, true },
                           { "midi-box-stretch-blue.png", 20, 20, false },
                           { "midi-box-stretch-green.png", 20, 20, true },
                           { "midi-check.png", 24, 24, true },
                           { "popover-btn-on", 50, 30, true },
                           { "popover-btn-off", 50, 30, false } };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(library.contains(c.name)) << c.name;
        const auto image = library.image(c.name);
        EXPECT_EQ(image.getWidth(), c.width) << c.name;
        EXPECT_EQ(image.getHeight(), c.height) << c.name;
        const auto [green, blue] = greenAndBlue(image);
        EXPECT_EQ(green > blue, c.green) << c.name;
    }
    // Fails when a picture is added to the names without a row in the table above.
    EXPECT_EQ(midiLearnPictureNames().size(), int(std::size(cases)));
}

TEST(MidiLearnPictures, ABoxKeepsItsThinFrameOverAWideControl)
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The shared library is used here because overlayForControl() is passed none.
    registerMidiLearnPictures(ImageLibrary::shared());
    platform::ui::Button wide{ platform::ui::Button::Type::custom, juce::Rectangle<float>(0, 0, 400, 60) };
    auto marker = MidiLearnMarker::overlayForControl(wide);
    const auto drawn = marker->snapshot();
    ASSERT_EQ(drawn.getWidth(), 400);
    EXPECT_GT(drawn.getPixelAt(1, 30).getAlpha(), 200) << "the frame at the edge";
    // Drawn at full stretch, a picture 20 pixels wide would grow twentyfold over 400, so even a
    // one-pixel frame would cover x 0 to 19 and be opaque at 12.
    EXPECT_LT(drawn.getPixelAt(12, 30).getAlpha(), 120) << "a stretched picture would widen the frame here";
    EXPECT_LT(drawn.getPixelAt(200, 30).getAlpha(), 120);
    EXPECT_GT(drawn.getPixelAt(200, 1).getAlpha(), 200);
}

} // namespace
} // namespace orvane
