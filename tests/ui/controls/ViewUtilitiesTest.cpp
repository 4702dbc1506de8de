/*
 * Checks the helpers that place, find, fade and present views, the picture resizing functions and
 * the naming of the hardware. The view tests build small trees, with a window at the root where
 * one is needed, and read the resulting frames, alphas and controllers. Fades and touches run on a
 * manual clock, so their timing is exact. The picture tests draw a source with one red corner and
 * sample pixels to see where that corner went. Most tests walk a table of cases with expected
 * results.
 */
#include "ui/controls/ViewUtilities.h"
#include "ui/controls/DeviceHardware.h"
#include "ui/controls/ImageResize.h"

#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"

#include <gtest/gtest.h>

#include <sys/utsname.h>

#include <stdexcept>

namespace
{

namespace VU = orvane::ViewUtilities;
namespace IR = orvane::ImageResize;
using orvane::ImageOrientation;
using platform::ui::Label;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::TouchDispatcher;
using platform::ui::TouchScript;
using platform::ui::View;
using platform::ui::ViewController;

using Point = juce::Point<float>;
using Rect = juce::Rectangle<float>;

TEST(AdjacentPlacement, TheAnchorChoosesTheSideAndHowTheBoxLinesUpWithTheReference)
{
    const Rect reference{ 100, 100, 60, 40 }; // middle (130, 120)
    const Point size{ 80, 20 };
    // An ay of 1 puts the box below and 0 above, with x at the reference's middle minus ax *
    // width: for (0.5, 1) that is 130 - 40 = 90. Otherwise an ax of 1 puts it on the right and 0.5
    // on the left, with y at the middle minus ay * height: for (1, 0.25) that is 120 - 5 = 115.
    const struct
    {
        Point anchor;
        Rect expected;
    } cases[] = {
        { { 0.5f, 1.0f }, { 90, 140, 80, 20 } },  // below, centred
        { { 0.5f, 0.0f }, { 90, 80, 80, 20 } },   // above, centred
        { { 0.0f, 1.0f }, { 130, 140, 80, 20 } }, // below, starting at the middle
        { { 1.0f, 0.5f }, { 160, 110, 80, 20 } }, // right, vertically centred
        { { 0.5f, 0.5f }, { 20, 110, 80, 20 } },  // left
        { { 0.0f, 0.0f }, { 130, 80, 80, 20 } },  // ay = 0 wins over the sides
        { { 1.0f, 0.25f }, { 160, 115, 80, 20 } },
        { { 1.000001f, 0.999999f }, { 50, 140, 80, 20 } }, // within the tolerance: below
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.anchor.toString());
        const auto r = VU::adjacentRect(reference, size, c.anchor);
        EXPECT_NEAR(r.getX(), c.expected.getX(), 1e-3);
        EXPECT_NEAR(r.getY(), c.expected.getY(), 1e-3);
        EXPECT_EQ(r.getWidth(), 80.0f);
        EXPECT_EQ(r.getHeight(), 20.0f);
    }
}

TEST(AdjacentPlacement, FromAViewTheReferenceIsItsFrameSeenInTheGivenView)
{
    View window{ Rect(0, 0, 1024, 768) };
    window.setWindowRoot(true);
    View panel{ Rect(200, 100, 400, 300) };
    View anchor{ Rect(10, 20, 60, 40) };
    View popup{ Rect(0, 0, 80, 20) };
    window.addSubview(panel);
    panel.addSubview(anchor);

    // Seen in the window the anchor starts at (210, 120), so its middle is at x = 240 and its
    // bottom at 160; the popup, 80 wide, starts at 200. In the panel the same sum uses (10, 20)
    // and gives (0, 60).
    EXPECT_EQ(VU::adjacentRectFromView(popup, anchor, &window, { 0.5f, 1.0f }), Rect(200, 160, 80, 20));
    EXPECT_EQ(VU::adjacentRectFromView(popup, anchor, &panel, { 0.5f, 1.0f }), Rect(0, 60, 80, 20));

    View loose{ Rect(10, 20, 60, 40) }; // no superview: a zero reference
    // The loose view's own position, (10, 20), plays no part: the popup is centred about x = 0,
    // which gives -40.
    EXPECT_EQ(VU::adjacentRectFromView(popup, loose, &window, { 0.5f, 1.0f }), Rect(-40, 0, 80, 20));
}

TEST(ViewAncestry, AKindIsFoundOnTheViewOrAnAncestorBelowTheWindowAndHiddenIsInherited)
{
    View window{ Rect(0, 0, 1024, 768) };
    window.setWindowRoot(true);
    // A label serves as the container because the search needs a kind that a plain View is not.
    Label caption{ Rect(0, 0, 300, 300) };
    View inner{ Rect(10, 10, 100, 100) };
    View leaf{ Rect(5, 5, 20, 20) };
    window.addSubview(caption);
    caption.addSubview(inner);
    inner.addSubview(leaf);

    EXPECT_TRUE(VU::isDescendantOfKindOfView<Label>(leaf));
    // The view that is asked about counts as well as its ancestors.
    EXPECT_TRUE(VU::isDescendantOfKindOfView<Label>(caption));
    EXPECT_FALSE(VU::isDescendantOfKindOfView<View>(window)); // the window itself never counts
    EXPECT_TRUE(VU::isDescendantOfKindOfView<View>(leaf));
    View other{ Rect(0, 0, 10, 10) };
    window.addSubview(other);
    EXPECT_FALSE(VU::isDescendantOfKindOfView<Label>(other));

    EXPECT_FALSE(VU::isHiddenOrSuperViewHidden(leaf));
    caption.setHidden(true);
    // The hidden view is two levels above the leaf, so looking at the direct superview would not
    // be enough.
    EXPECT_TRUE(VU::isHiddenOrSuperViewHidden(leaf));
    EXPECT_FALSE(VU::isHiddenOrSuperViewHidden(other));
}

struct Fading : ::testing::Test
{
    ManualToolkitClock clock{ 10.0 };
    ScopedToolkitClock scopedClock{ clock };
    View window{ Rect(0, 0, 1024, 768) };
    View view{ Rect(0, 0, 100, 100) };
    int completions = 0;

    Fading()
    {
        window.setWindowRoot(true);
        window.addSubview(view);
    }
};

TEST_F(Fading, AnAnimatedFadeStartsFromItsStartValueWhateverTheAlphaWasAndCompletesAtTheEnd)
{
    const struct
    {
        bool in;
        // startAlpha is what the view has before the call, from is what must be drawn first. The
        // first case fades out a view that is already at 0, so it has to jump to 1 and start
        // there.
        float startAlpha, from, to;
    } cases[] = { { false, 0.0f, 1.0f, 0.0f }, { true, 1.0f, 0.0f, 1.0f }, { true, 0.5f, 0.0f, 1.0f } };
    for (const auto& c : cases)
    {
        view.setAlpha(c.startAlpha);
        completions = 0;
        VU::fadeIn(view, c.in, true, [this] { ++completions; });
        // alpha() gives the end value as soon as the fade begins; presentation() gives what is
        // drawn at this moment.
        EXPECT_EQ(view.alpha(), c.to);
        EXPECT_NEAR(view.presentation().alpha, c.from, 1e-6); // drawn from the start value
        // Still unfinished after 0.2 s and finished by 0.45 s, so the test fixes a range for the
        // length and not an exact figure.
        clock.advance(0.2);
        EXPECT_EQ(completions, 0);
        clock.advance(0.25);
        EXPECT_EQ(completions, 1);
        EXPECT_NEAR(view.presentation().alpha, c.to, 1e-6);
    }
}

TEST_F(Fading, WithoutAnimationTheEndValueIsSetAndTheCompletionIsNotRun)
{
    // The completion belongs to the animated path, so a caller that passes false must do its
    // follow-up work itself.
    VU::fadeIn(view, false, false, [this] { ++completions; });
    EXPECT_EQ(view.alpha(), 0.0f);
    clock.advance(1.0);
    EXPECT_EQ(completions, 0);
}

TEST(ViewHelpers, FullScreenPlacementADismissButtonAndTheModalPresenter)
{
    ManualToolkitClock clock{ 10.0 };
    ScopedToolkitClock scopedClock{ clock };
    View window{ Rect(0, 0, 1024, 768) };
    window.setWindowRoot(true);
    TouchDispatcher dispatcher{ window };
    View rootView{ Rect(0, 0, 1024, 768) };
    window.addSubview(rootView);

    View sheet{ Rect(10, 10, 50, 50) };
    // The sheet is both resized from 50 by 50 and added as the last subview, which puts it in
    // front.
    VU::showFullScreen(sheet, rootView);
    EXPECT_EQ(sheet.frame(), Rect(0, 0, 1024, 768));
    EXPECT_EQ(rootView.subviews().back(), &sheet);

    int dismissed = 0;
    auto button = VU::dismissButton([&dismissed] { ++dismissed; });
    EXPECT_EQ(button->frame(), Rect()); // placed by the caller
    // The button comes back with an empty frame, so without this the tap at (150, 150) would miss
    // it.
    button->setFrame({ 100, 100, 200, 200 });
    sheet.addSubview(*button);
    // The button has a clear background but must still take touches, as the tap that follows
    // shows.
    EXPECT_EQ(button->backgroundColour().getAlpha(), 0);
    TouchScript().tap({ 150, 150 }).play(dispatcher, clock);
    EXPECT_EQ(dismissed, 1);

    ViewController parent, child, presenter, modal;
    parent.addChild(child);
    // A child controller answers with its parent and a presented one with its presenter; a
    // controller that has neither gives null.
    EXPECT_EQ(VU::modalPresentingViewController(child), &parent);
    EXPECT_EQ(VU::modalPresentingViewController(parent), nullptr);
    presenter.view().setFrame(window.bounds());
    window.addSubview(presenter.view());
    presenter.present(modal, ViewController::PresentationStyle::fullWindow, false);
    EXPECT_EQ(VU::modalPresentingViewController(modal), &presenter);
}

TEST(ViewHelpers, AScreenshotIsTheWholeScreenWithTheViewAtItsTopLeft)
{
    juce::ScopedJuceInitialiser_GUI gui;
    View view{ Rect(0, 0, 200, 100) };
    view.setBackgroundColour(juce::Colours::red);
    // The size is that of the screen, 1024 by 768, although the view is 200 by 100; the rest stays
    // transparent.
    const auto shot = VU::makeScreenshot(view);
    EXPECT_EQ(shot.getWidth(), 1024);
    EXPECT_EQ(shot.getHeight(), 768);
    EXPECT_EQ(shot.getPixelAt(100, 50), juce::Colours::red);
    EXPECT_EQ(shot.getPixelAt(500, 500).getAlpha(), 0);
}

// Pictures
// ----------------------------------------------------------------------------------------------------

TEST(ImageResize, TheLongerSideBecomesTheWidthAsked)
{
    // The width asked for goes to the longer side, so a tall picture gets it as its height: 100 by
    // 200 is scaled by 50 / 200 and becomes 25 by 50.
    const struct
    {
        Point size;
        Point expected;
    } cases[] = { { { 200, 100 }, { 50, 25 } }, { { 100, 200 }, { 25, 50 } }, { { 80, 80 }, { 50, 50 } } };
    for (const auto& c : cases)
        EXPECT_EQ(IR::aspectScaleToWidth(c.size, 50.0f), c.expected) << c.size.toString();
}

TEST(ImageResize, EachOrientationTurnsAndMirrorsIntoTheBox)
{
    // Where the point (10, 5) goes for a 100 x 50 box.
    const struct
    {
        ImageOrientation orientation;
        Point expected;
    } cases[] = {
        { ImageOrientation::up, { 10, 5 } },
        { ImageOrientation::down, { 90, 45 } },
        { ImageOrientation::left, { 95, 10 } },
        { ImageOrientation::right, { 5, 40 } },
        { ImageOrientation::upMirrored, { 90, 5 } },
        { ImageOrientation::downMirrored, { 10, 45 } },
        { ImageOrientation::leftMirrored, { 95, 40 } },
        { ImageOrientation::rightMirrored, { 5, 10 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.orientation));
        auto p = Point(10, 5);
        // transformPoint() writes its result back into p, which is why p is a fresh copy for each
        // case.
        IR::transformForOrientation(c.orientation, { 100, 50 }).transformPoint(p.x, p.y);
        EXPECT_NEAR(p.x, c.expected.x, 1e-4);
        EXPECT_NEAR(p.y, c.expected.y, 1e-4);
    }
}

// With a single red corner, each turn or mirror image used below puts the red in a different
// place, so a pixel or two tell them apart.
juce::Image quarters(int w, int h)
{
    // Red top-left quarter on blue.
    juce::Image image(juce::Image::ARGB, w, h, true);
    image.clear(image.getBounds(), juce::Colours::blue);
    image.clear({ 0, 0, w / 2, h / 2 }, juce::Colours::red);
    return image;
}

TEST(ImageResize, ResizingRedrawsOpaqueAtTheNewSizeTurnedByTheOrientation)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto source = quarters(40, 20);
    const auto up =
        IR::resizedImage(source, ImageOrientation::up, { 20, 10 }, juce::Graphics::lowResamplingQuality);
    // The source has an alpha channel, but the redrawn picture does not.
    EXPECT_EQ(up.getFormat(), juce::Image::RGB);
    EXPECT_EQ(up.getBounds(), juce::Rectangle<int>(0, 0, 20, 10));
    EXPECT_EQ(up.getPixelAt(2, 2), juce::Colours::red);
    EXPECT_EQ(up.getPixelAt(17, 7), juce::Colours::blue);

    const auto down =
        IR::resizedImage(source, ImageOrientation::down, { 20, 10 }, juce::Graphics::lowResamplingQuality);
    // A half turn moves the red from the top left to the bottom right, so the two sample points
    // swap colours.
    EXPECT_EQ(down.getPixelAt(17, 7), juce::Colours::red);
    EXPECT_EQ(down.getPixelAt(2, 2), juce::Colours::blue);

    const auto mirrored = IR::resizedImage(source, ImageOrientation::upMirrored, { 20, 10 },
                                           juce::Graphics::lowResamplingQuality);
    EXPECT_EQ(mirrored.getPixelAt(17, 2), juce::Colours::red);

    // A quarter turn draws the picture across the box, so it fills it.
    const auto left =
        IR::resizedImage(source, ImageOrientation::left, { 10, 20 }, juce::Graphics::lowResamplingQuality);
    // The red corner ends at the top right, over x from 5 to 10 and y from 0 to 10 in the 10 by 20
    // box.
    EXPECT_EQ(left.getPixelAt(7, 2), juce::Colours::red);
    EXPECT_EQ(left.getPixelAt(2, 17), juce::Colours::blue);
}

TEST(ImageResize, AContentModeScalesByOneRatioAndAnUnknownModeIsRefused)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto source = quarters(200, 100);
    const auto q = juce::Graphics::lowResamplingQuality;
    // The ratios are 100 / 200 = 0.5 and 100 / 100 = 1. Fit takes the smaller and gives 100 by 50;
    // fill takes the larger and gives 200 by 100, which overflows the box asked for and is not
    // cropped.
    EXPECT_EQ(IR::resizedImageWithContentMode(source, ImageOrientation::up, IR::aspectFit, { 100, 100 }, q)
                  .getBounds(),
              juce::Rectangle<int>(0, 0, 100, 50));
    EXPECT_EQ(IR::resizedImageWithContentMode(source, ImageOrientation::up, IR::aspectFill, { 100, 100 }, q)
                  .getBounds(),
              juce::Rectangle<int>(0, 0, 200, 100));
    // Written as try and catch so that the message can be checked too: it has to name the mode
    // that was refused.
    try
    {
        (void)IR::resizedImageWithContentMode(source, ImageOrientation::up, 0, { 100, 100 }, q);
        FAIL() << "no exception";
    }
    catch (const std::invalid_argument& e)
    {
        EXPECT_STREQ(e.what(), "Unsupported content mode: 0");
    }
}

TEST(ImageResize, CroppingCopiesThePixelsInsideTheRectangle)
{
    juce::ScopedJuceInitialiser_GUI gui;
    const auto source = quarters(40, 20);
    const auto crop = IR::croppedImage(source, { 15, 5, 10, 10 });
    EXPECT_EQ(crop.getBounds(), juce::Rectangle<int>(0, 0, 10, 10));
    // Crop pixel (0, 0) is source pixel (15, 5), inside the red that ends at (20, 10); (9, 9) is
    // (24, 14), in the blue.
    EXPECT_EQ(crop.getPixelAt(0, 0), juce::Colours::red);
    EXPECT_EQ(crop.getPixelAt(9, 9), juce::Colours::blue);
    // A rectangle wholly outside the source gives an invalid image, so callers have to check the
    // result before using it.
    EXPECT_FALSE(IR::croppedImage(source, { 50, 50, 10, 10 }).isValid());
}

// Hardware
// ----------------------------------------------------------------------------------------------------

TEST(DeviceHardware, TheIdentifierIsTheMachineFieldAndUnknownOnesComeBackAsTheyAre)
{
    utsname names{};
    // Stops the test if the call fails, since names would then hold nothing to compare with. The
    // expected value is read from the machine running the test, so no particular hardware is
    // assumed.
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(orvane::DeviceHardware::platform(), juce::String(names.machine));

    // Identifiers without an entry, the empty one included, come back unchanged, so the result can
    // always be shown as text.
    const struct
    {
        const char* id;
        const char* name;
    } cases[] = {
        { "x86_64", "PC (64-bit)" }, { "aarch64", "ARM (64-bit)" }, { "Board9,9", "Board9,9" }, { "", "" }
    };
    for (const auto& c : cases)
        EXPECT_EQ(orvane::DeviceHardware::platformString(c.id), c.name) << c.id;
}

} // namespace
