/*
 * Checks the frame drawn around a popover: where the arrow and the box lie for each side, that the
 * arrow picture meets the point the popover aims at, and that content sits inside the insets. The
 * layout tests drive the background view alone through its frame, offset and direction, and one
 * test lets a real popover create it. The picture tests read pixels from a separate image library,
 * so that size, opacity and arrow shape agree with what the layout relies on.
 */
#include "ui/controls/OVPopoverBackgroundView.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ToolkitClock.h"
#include "ui/controls/MenuPictures.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{

using orvane::OVPopoverBackgroundView;
using platform::ui::ArrowDirection;
using platform::ui::ImageLibrary;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::View;

using Rect = juce::Rectangle<float>;

/** Within a ten-thousandth of a point: a half turn leaves rounding dust in a frame. */
::testing::AssertionResult sameRect(const Rect& actual, const Rect& expected)
{
    const auto near = [](float a, float b) { return std::abs(a - b) < 1e-4f; };
    if (near(actual.getX(), expected.getX()) && near(actual.getY(), expected.getY()) &&
        near(actual.getWidth(), expected.getWidth()) && near(actual.getHeight(), expected.getHeight()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toString() << " is not " << expected.toString();
}

// The pictures are registered before each test body because the background views look theirs up by
// name in the shared library.
struct PopoverFrames : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    PopoverFrames() { orvane::registerMenuPictures(ImageLibrary::shared()); }
};

struct FrameCase
{
    const char* name;
    // The value passed to the view; several values may lead to the same layout.
    ArrowDirection direction;
    const char* arrowImage; // empty: the arrow stays as it was made
    Rect arrow;
    Rect border;
    // True when the arrow view carries a transform, as on the right, where the side picture is
    // reused after a half turn.
    bool turned;
};

// W = 300, H = 200, offset 10; a = 23, b = 36.
const char* const upPicture = "ov-os-popover-pointer.png";
const char* const downPicture = "ov-os-popover-pointer-bottom.png";
const char* const sidePicture = "ov-os-popover-pointer-side.png";
// The value 3 equals no single side, so no layout branch applies: the arrow keeps its 36 x 23 size
// at the origin and the box fills the whole frame.
constexpr auto neither = static_cast<ArrowDirection>(3u);
// For up, the arrow is centred at 300 / 2 + 10 = 160, so its left edge is 160 - 18 = 142. For
// left, 200 / 2 + 10 - 18 = 92 is its top. On each of the four sides arrow and box overlap by 4
// points, which hides the seam: up, the arrow ends at 23 and the box starts at 19; down, the arrow
// starts at 173 and the box ends at 177.
const FrameCase frameCases[] = {
    { "up", ArrowDirection::up, upPicture, { 142, 0, 36, 23 }, { 0, 19, 300, 181 }, false },
    { "any", ArrowDirection::any, upPicture, { 142, 0, 36, 23 }, { 0, 19, 300, 181 }, false },
    { "not yet chosen", ArrowDirection::unknown, upPicture, { 142, 0, 36, 23 }, { 0, 19, 300, 181 }, false },
    { "down", ArrowDirection::down, downPicture, { 142, 173, 36, 23 }, { 0, 0, 300, 177 }, false },
    { "left", ArrowDirection::left, sidePicture, { 4, 92, 23, 36 }, { 23, 0, 277, 200 }, false },
    { "right", ArrowDirection::right, sidePicture, { 273, 92, 23, 36 }, { 0, 0, 277, 200 }, true },
    { "up and down at once", neither, "", { 0, 0, 36, 23 }, { 0, 0, 300, 200 }, false },
};

// The direction is set last, when frame and offset are already in place, so the expected frames
// depend on all three values.
TEST_F(PopoverFrames, EachArrowSideHasItsPictureArrowFrameAndBoxFrame)
{
    for (const auto& c : frameCases)
    {
        SCOPED_TRACE(c.name);
        OVPopoverBackgroundView background;
        background.setArrowDirection(neither); // nothing laid out yet
        background.setFrame({ 0, 0, 300, 200 });
        background.setArrowOffset(10.0f);
        background.setArrowDirection(c.direction);

        EXPECT_EQ(background.arrowImageName(), c.arrowImage);
        EXPECT_TRUE(sameRect(background.arrowView().frame(), c.arrow));
        EXPECT_TRUE(sameRect(background.borderView().frame(), c.border));
        const bool turned = !background.arrowView().transform().isIdentity();
        EXPECT_EQ(turned, c.turned);
        if (c.turned)
        {
            // A transform that is merely not the identity would not be enough. Sending (1, 0) to
            // (-1, 0) rules out a quarter turn, which would lay the arrow along the wrong axis.
            float x = 1.0f, y = 0.0f;
            background.arrowView().transform().transformPoint(x, y);
            EXPECT_NEAR(x, -1.0f, 1e-5f);
            EXPECT_NEAR(y, 0.0f, 1e-5f);
        }
    }
}

// No offset is set, so this also covers the default of zero: 100 / 2 - 36 / 2 = 32.
TEST_F(PopoverFrames, ALeftArrowOnAHundredPointSideSitsInItsMiddle)
{
    OVPopoverBackgroundView background(Rect(0, 0, 200, 100));
    background.setArrowDirection(ArrowDirection::left);
    EXPECT_TRUE(sameRect(background.arrowView().frame(), Rect(4, 32, 23, 36)));
}

// Here the offset is set after the direction, so changing it alone has to move the arrow. The aim
// is 260 / 2 - 17 = 113 across for up and down, and 180 / 2 - 17 = 73 down for left and right. A
// half turn that also flipped the offset would put the right arrow at 107.
TEST_F(PopoverFrames, TheArrowPicturePointsWhereThePopoverAimsOnEverySide)
{
    // The popover aims the arrow at the middle of its side plus the offset; the picture must be centred
    // there, on the right side as on the left.
    const ArrowDirection sides[] = { ArrowDirection::up, ArrowDirection::down, ArrowDirection::left,
                                     ArrowDirection::right };
    for (const auto side : sides)
    {
        SCOPED_TRACE(static_cast<int>(side));
        OVPopoverBackgroundView background(Rect(0, 0, 260, 180));
        background.setArrowDirection(side);
        background.setArrowOffset(-17.0f);
        const auto aim = background.arrowTip();
        const auto centre = background.arrowView().frame().getCentre();
        // Up and down arrows slide along x, the others along y, so only that coordinate is
        // compared.
        const bool vertical = side == ArrowDirection::up || side == ArrowDirection::down;
        EXPECT_FLOAT_EQ(vertical ? centre.x : centre.y, vertical ? aim.x : aim.y);
    }
}

// The arrow takes 23 points above the content and the inset 5 on the sides checked, so the box is
// 23 + 5 + 150 + 5 = 183 high for content of 150.
TEST_F(PopoverFrames, APopoverWithThisFrameHoldsItsContentInsideTheArrowAndInsets)
{
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View window{ Rect(0, 0, 1024, 768) };
    window.setWindowRoot(true);
    View anchor{ Rect(500, 20, 40, 40) };
    window.addSubview(anchor);
    platform::ui::ViewController content;
    content.setPreferredContentSize({ 200, 150 });
    platform::ui::Popover popover(content);
    popover.setBackgroundFactory([] { return std::make_unique<OVPopoverBackgroundView>(); });

    popover.presentFromRect(anchor.bounds(), anchor, ArrowDirection::up, false);

    const auto box = popover.boxFrame();
    const auto inner = popover.contentFrame();
    EXPECT_EQ(inner.getWidth(), 200.0f);
    EXPECT_EQ(inner.getHeight(), 150.0f);
    EXPECT_FLOAT_EQ(inner.getY() - box.getY(), 23.0f + 5.0f);
    EXPECT_FLOAT_EQ(inner.getX() - box.getX(), 5.0f);
    EXPECT_FLOAT_EQ(box.getBottom() - inner.getBottom(), 5.0f);
    // The popover makes the view through the factory, so the cast confirms that this class was
    // used; the assertion stops the test before a null pointer is read.
    auto* background = dynamic_cast<OVPopoverBackgroundView*>(popover.backgroundView());
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->arrowImageName(), "ov-os-popover-pointer.png");
    popover.dismiss(false);
}

// Pictures -------------------------------------------------------------------------------------------------

int opaquePixels(const juce::Image& image, juce::Rectangle<int> area)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getAlpha() > 200)
                ++count;
    return count;
}

TEST_F(PopoverFrames, ThePicturesArePaintedAtTheirSizesWithArrowsPointingTheirWay)
{
    // A library of its own keeps the result independent of whatever the shared one holds.
    ImageLibrary library{ juce::File(), false };
    orvane::registerMenuPictures(library);
    const std::pair<const char*, juce::Point<int>> sizes[] = {
        { "ov-os-popover-bg", { 40, 60 } },
        { "ov-os-popover-pointer.png", { 36, 23 } },
        { "ov-os-popover-pointer-bottom.png", { 36, 23 } },
        { "ov-os-popover-pointer-side.png", { 23, 36 } },
        { "Tick", { 20, 16 } },
    };
    for (const auto& [name, size] : sizes)
    {
        SCOPED_TRACE(name);
        ASSERT_TRUE(library.contains(name));
        EXPECT_EQ(library.pointSize(name), size);
        const auto image = library.image(name);
        // More than 20 solid pixels means that something was really painted, since a blank image
        // could have the right size too.
        EXPECT_GT(opaquePixels(image, image.getBounds()), 20);
    }
    // Each arrow is wide at its base end and narrow at its point.
    const auto up = library.image("ov-os-popover-pointer.png");
    // Compares the last four rows, 19 to 22, with the first four. Needing more than four times as
    // many solid pixels at the base fails a picture that is upside down or a plain bar.
    EXPECT_GT(opaquePixels(up, { 0, 19, 36, 4 }), 4 * opaquePixels(up, { 0, 0, 36, 4 }));
    const auto down = library.image("ov-os-popover-pointer-bottom.png");
    EXPECT_GT(opaquePixels(down, { 0, 0, 36, 4 }), 4 * opaquePixels(down, { 0, 19, 36, 4 }));
    const auto side = library.image("ov-os-popover-pointer-side.png");
    // The side picture points left, with its base in columns 19 to 22; the layout turns it for the
    // right side.
    EXPECT_GT(opaquePixels(side, { 19, 0, 4, 36 }), 4 * opaquePixels(side, { 0, 0, 4, 36 }));
    // The box is opaque in its middle, where it is stretched.
    const auto box = library.image("ov-os-popover-bg");
    EXPECT_EQ(box.getPixelAt(20, 30).getAlpha(), 255);
}

TEST_F(PopoverFrames, TheSettingsPicturesLightTheirLEDInTheCapAndFrameABoxThatStretches)
{
    ImageLibrary library{ juce::File(), false };
    orvane::registerMenuPictures(library);
    const auto lit = library.image(orvane::glossLedButtonLitPicture);
    const auto idle = library.image(orvane::glossLedButtonIdlePicture);
    ASSERT_EQ(library.pointSize(orvane::glossLedButtonLitPicture), juce::Point<int>(60, 40));
    // The LED sits inside the left cap, so stretching never moves or widens it; lit, it is green.
    const auto ledCentre = juce::Point<int>(16, 20);
    // If the cap were narrower than the LED's centre, stretching the button would distort the
    // light, so the pixel checks below would say little about a stretched button.
    ASSERT_LT(ledCentre.x, orvane::glossLedButtonCaps.getLeft());
    const auto litLed = lit.getPixelAt(ledCentre.x, ledCentre.y);
    const auto idleLed = idle.getPixelAt(ledCentre.x, ledCentre.y);
    // The channels are 0 to 255, so green must lead red by more than 40; brightness runs from 0 to
    // 1.
    EXPECT_GT(litLed.getGreen(), litLed.getRed() + 40);
    EXPECT_GT(litLed.getBrightness(), idleLed.getBrightness() + 0.3f);
    // Away from the LED both faces are the same black gloss.
    EXPECT_EQ(lit.getPixelAt(45, 30), idle.getPixelAt(45, 30));

    const auto box = library.image(orvane::boundingBoxPicture);
    ASSERT_EQ(library.pointSize(orvane::boundingBoxPicture), juce::Point<int>(32, 32));
    // Opaque where it is stretched, rounded inside its 12-point corners.
    EXPECT_EQ(box.getPixelAt(16, 16).getAlpha(), 255);
    // The outermost corner pixel lies outside the rounding, so it must be mostly transparent. The
    // 12-point corners of a 32-point picture leave 8 points in the middle to stretch, and (16, 16)
    // lies there.
    EXPECT_LT(box.getPixelAt(0, 0).getAlpha(), 64);
}

} // namespace
