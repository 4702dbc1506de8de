/*
 * Drives two kinds of level meter through setValue and reads back what they show. The cell meter
 * is checked by which cells are lit and which picture each holds; the stretch meter by its bar,
 * peak marker and clip view, whose appearance can lag behind the frames set on them. Time for the
 * stretch meter moves when a test advances the manual clock, so a reading can be checked at an
 * exact instant of a fall. The picture tests depend on the fixture filling the shared image
 * library first.
 */
#include "ui/controls/ZELMeter.h"
#include "ui/controls/StretchZELMeter.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ToolkitClock.h"
#include "ui/controls/MeterPictures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{

using orvane::StretchZELMeter;
using orvane::ZELMeter;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;

using Rect = juce::Rectangle<float>;

/** Which cells are lit, in position order, as a string of '#' and '.'. */
std::string lit(const ZELMeter& meter)
{
    std::string result;
    for (int t = 0; t < meter.cellCount(); ++t)
        result += meter.isCellLit(t) ? '#' : '.';
    return result;
}

const ImageView& imageCell(const ZELMeter& meter, int t)
{
    // A cast to a reference throws std::bad_cast when the cell is not an ImageView, so a cell of
    // another type fails the test by exception instead of giving a null to check.
    return dynamic_cast<const ImageView&>(meter.cell(t));
}

juce::Image picture(const juce::String& name)
{
    // juce::Image equality asks whether both refer to the same pixel data, not whether they look
    // alike. The comparisons with a cell's picture therefore hold only if the library hands out
    // its stored image again for the same name and scale.
    return ImageLibrary::shared().image(name, 2.0f);
}

struct LedMeter : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    LedMeter() { orvane::registerMeterPictures(ImageLibrary::shared()); }
};

// Lighting -------------------------------------------------------------------------------------------------

TEST_F(LedMeter, AValueLightsRoundCellsTimesValueFromTheBottomOrTheLeft)
{
    struct Case
    {
        float value;
        const char* column; // top to bottom
        const char* row;    // left to right
    };
    // Ten cells times the value, rounded with halves going up: 0.25 gives 2.5 and lights three,
    // 0.24 gives 2.4 and lights two, 0.05 gives 0.5 and lights one. Values beyond 0 to 1 are
    // clamped, and NaN lights nothing.
    const Case cases[] = {
        { 0.25f, ".......###", "###......." },         { 0.24f, "........##", "##........" },
        { 0.0f, "..........", ".........." },          { 1.0f, "##########", "##########" },
        { 0.05f, ".........#", "#........." },         { 0.049f, "..........", ".........." },
        { 1.7f, "##########", "##########" },          { -0.2f, "..........", ".........." },
        { std::nanf(""), "..........", ".........." },
    };
    ZELMeter column{ Rect(0, 0, 20, 200) };
    column.setupMeterWithName({}, 10, 20.0f, { 0, 0, 20, 18 }, false);
    ZELMeter row{ Rect(0, 0, 200, 20) };
    row.setupMeterWithName("meter-cell", 10, 20.0f, { 0, 0, 18, 20 }, true);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.value);
        column.setValue(c.value);
        row.setValue(c.value);
        EXPECT_EQ(lit(column), c.column);
        EXPECT_EQ(lit(row), c.row);
        // NaN fails both comparisons, so these also prove that the meter stored a number in range
        // in its place.
        EXPECT_GE(column.value(), 0.0f);
        EXPECT_LE(column.value(), 1.0f);
    }
}

TEST_F(LedMeter, SettingTheSameValueAgainTouchesNoCell)
{
    ZELMeter meter{ Rect(0, 0, 20, 100) };
    meter.setupMeterWithName({}, 5, 20.0f, { 0, 0, 20, 18 }, false);
    EXPECT_EQ(meter.litCount(), -1);
    meter.setValue(0.0f);
    EXPECT_EQ(meter.litCount(), 0); // a fresh pattern meter applies even nothing lit

    meter.setValue(0.4f);
    EXPECT_EQ(lit(meter), "...##");
    meter.cell(4).setBackgroundColour(juce::Colours::red); // a mark that only a new lighting would undo
    meter.setValue(0.4f);
    EXPECT_EQ(meter.cell(4).backgroundColour(), juce::Colours::red);
    meter.setValue(0.41f); // still two cells
    EXPECT_EQ(meter.cell(4).backgroundColour(), juce::Colours::red);
    meter.setValue(0.6f);
    EXPECT_EQ(meter.cell(4).backgroundColour(), ZELMeter::plainCellLit);
    EXPECT_EQ(meter.cell(0).backgroundColour(), ZELMeter::plainCellDark);
}

// Cells ----------------------------------------------------------------------------------------------------

TEST_F(LedMeter, APatternMeterNumbersItsCellsFromTheFarEndAndSpacesThemAlongItsLength)
{
    ZELMeter meter{ Rect(0, 0, 100, 20) };
    meter.setupMeterWithName("meter-cell", 4, 25.0f, { 2, 1, 20, 18 }, true);
    ASSERT_EQ(meter.cellCount(), 4);
    EXPECT_TRUE(meter.highlight());
    for (int t = 0; t < 4; ++t)
    {
        SCOPED_TRACE(t);
        // Cell 0 is the leftmost but carries the highest number: with four cells, position 0 uses
        // 03 and position 3 uses 00, so the picture number counts down as the position grows.
        const auto number = juce::String(3 - t).paddedLeft('0', 2);
        EXPECT_EQ(imageCell(meter, t).image(), picture("meter-cell" + number + "_dim.png"));
        EXPECT_EQ(imageCell(meter, t).highlightedImage(), picture("meter-cell" + number + "_lit.png"));
        EXPECT_EQ(meter.cell(t).frame(), Rect(2.0f + 25.0f * static_cast<float>(t), 1, 20, 18));
    }
    meter.setValue(0.25f);
    EXPECT_EQ(lit(meter), "#...");

    // Without dim pictures a cell shows nothing until lit.
    ZELMeter plain{ Rect(0, 0, 20, 100) };
    plain.setupMeterWithName("meter-cell", 3, 30.0f, { 0, 5, 20, 25 }, false);
    EXPECT_FALSE(imageCell(plain, 0).image().isValid());
    EXPECT_EQ(imageCell(plain, 0).highlightedImage(), picture("meter-cell02.png"));
    // The third cell starts at 5 + 2 * 30 = 65: the step is added to the given rectangle's y in a
    // standing meter and to its x in a lying one.
    EXPECT_EQ(plain.cell(2).frame(), Rect(0, 65, 20, 25));

    // A second set-up replaces the cells; none at all for a count below one.
    plain.setupMeterWithName({}, 0, 30.0f, { 0, 0, 20, 25 }, false);
    EXPECT_EQ(plain.cellCount(), 0);
    EXPECT_TRUE(plain.subviews().empty());
    plain.setValue(1.0f);
}

TEST_F(LedMeter, ANameListMeterRepeatsItsLitNamesAndShowsNoPictureWhereTheListsRunShort)
{
    ZELMeter meter{ Rect(0, 0, 200, 20) };
    const juce::StringArray litNames{ "meter-bar-green-lit", "meter-bar-yellow-lit", "meter-bar-red-lit" };
    const juce::StringArray dimNames{ "meter-bar-green-dim", "meter-bar-yellow-dim" };
    meter.setupMeterWithNames(dimNames, litNames, 12, 16.0f, { 0, 0, 12, 20 });
    ASSERT_EQ(meter.cellCount(), 12);
    for (int t = 0; t < 12; ++t)
    {
        SCOPED_TRACE(t);
        // Three lit names over twelve cells repeat as green, yellow, red. The dim list has two
        // names and is not wrapped by its own length, so cells 2, 5, 8 and 11 have no dim picture.
        const int j = t % 3;
        EXPECT_EQ(imageCell(meter, t).highlightedImage(), picture(litNames[j]));
        if (j < 2)
            EXPECT_EQ(imageCell(meter, t).image(), picture(dimNames[j]));
        else
            EXPECT_FALSE(imageCell(meter, t).image().isValid());
    }
    meter.setValue(0.5f);
    EXPECT_EQ(lit(meter), "######......");

    // No lit names at all: cells that never show anything, and no crash.
    ZELMeter blank{ Rect(0, 0, 20, 100) };
    blank.setupMeterWithNames({}, {}, 4, 20.0f, { 0, 0, 20, 18 });
    EXPECT_EQ(blank.cellCount(), 4);
    blank.setValue(1.0f);
    EXPECT_FALSE(imageCell(blank, 3).displayedImage().isValid());
}

TEST_F(LedMeter, CellPicturesAreDrawnInTheColourOfTheirStep)
{
    const auto centre = [](const juce::String& name)
    {
        const auto image = picture(name);
        return image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2);
    };
    EXPECT_GT(centre("meter-cell02_lit").getGreen(), centre("meter-cell02_lit").getRed());
    EXPECT_GT(centre("meter-cell11_lit").getRed(), centre("meter-cell11_lit").getGreen());
    EXPECT_GT(centre("meter-cell05_lit").getBrightness(), centre("meter-cell05_dim").getBrightness() + 0.3f);
    EXPECT_EQ(centre("meter-cell05"), centre("meter-cell05_lit"));
}

// Stretch meter --------------------------------------------------------------------------------------------

/** Rectangles equal to a thousandth of a point: lengths are value times stretch in floats. */
::testing::AssertionResult nearly(Rect actual, Rect expected)
{
    const auto close = [](float a, float b) { return std::abs(a - b) < 1e-3f; };
    if (close(actual.getX(), expected.getX()) && close(actual.getY(), expected.getY()) &&
        close(actual.getWidth(), expected.getWidth()) && close(actual.getHeight(), expected.getHeight()))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << actual.toString() << " is not " << expected.toString();
}

struct StretchMeter : ::testing::Test
{
    // Declared before scopedClock, which is built from it; members are destroyed in reverse order,
    // so the clock outlives the scope that installed it.
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };

    // frame() jumps to the end of an animation as soon as it starts, while the presentation tells
    // where the view appears at the clock's present time. Tests of movement need the latter.
    static Rect shown(const platform::ui::View& view) { return view.presentation().frame(); }
};

TEST_F(StretchMeter, ALyingMeterRisesAtOnceAndFallsToTheNewValueInFourTenths)
{
    StretchZELMeter meter{ Rect(0, 0, 200, 10) };
    meter.setBackgroundColour(juce::Colours::green);
    meter.setup();
    auto& bar = *meter.meterOnView();
    // The meter is wider than it is high, so the bar starts at the left with no width. It takes
    // over the meter's background colour and the meter itself becomes transparent.
    EXPECT_EQ(bar.frame(), Rect(0, 0, 0, 10));
    EXPECT_EQ(bar.backgroundColour(), juce::Colours::green);
    EXPECT_EQ(meter.backgroundColour(), juce::Colours::transparentBlack);
    EXPECT_EQ(meter.maxStretch(), 200.0f);

    meter.setValue(0.8f);
    EXPECT_NEAR(shown(bar).getWidth(), 160.0f, 1e-3f);

    meter.setValue(0.2f);
    EXPECT_NEAR(shown(bar).getWidth(), 160.0f, 1e-3f);
    clock.advance(StretchZELMeter::fallDuration / 2.0);
    EXPECT_GT(shown(bar).getWidth(), 40.0f);
    // Half way between 160 and 40 is 100; at half the time the bar is already past it, which a
    // fall at even speed would not be.
    EXPECT_LT(shown(bar).getWidth(), 100.0f); // a fall starts fast and lands softly

    // A reading above what is shown stops the fall and shows at once.
    meter.setValue(0.6f);
    EXPECT_NEAR(shown(bar).getWidth(), 120.0f, 1e-3f);
    clock.advance(1.0);
    // If the old fall to 40 were still running, the bar would have left 120 by now.
    EXPECT_NEAR(shown(bar).getWidth(), 120.0f, 1e-3f);

    meter.setValue(0.3f);
    clock.advance(StretchZELMeter::fallDuration);
    EXPECT_NEAR(shown(bar).getWidth(), 60.0f, 1e-3f);
}

TEST_F(StretchMeter, AStandingMeterRisesAtOnceAndDecaysToEmptyAtEveryReadingNotAboveWhatItShows)
{
    StretchZELMeter meter{ Rect(0, 0, 20, 100) };
    meter.setupWithPeaks(juce::Colours::white, 2.0f);
    auto& bar = *meter.meterOnView();
    auto& peak = *meter.peakView();
    // Empty for a standing meter means no height at the bottom edge, y 100, from where the bar
    // grows upwards.
    EXPECT_EQ(bar.frame(), Rect(0, 100, 20, 0));
    EXPECT_TRUE(nearly(peak.frame(), Rect(0, 0, 20, 2)));
    EXPECT_TRUE(peak.isHidden());

    meter.setValue(0.6f);
    EXPECT_TRUE(nearly(shown(bar), Rect(0, 40, 20, 60)));
    EXPECT_FALSE(peak.isHidden());
    // The bar's top is at 100 - 60 = 40. The marker is 2 points high with its top at 37, which
    // leaves a gap of one point.
    EXPECT_TRUE(nearly(peak.frame(), Rect(0, 37, 20, 2))); // just above the bar

    // 0.4 is below what is shown: the bar heads for empty, not for 0.4.
    meter.setValue(0.4f);
    EXPECT_EQ(bar.frame(), Rect(0, 100, 20, 0));
    // The clock goes in small steps until the bar is a little under 45 points, which puts the next
    // reading of 0.5 above what is shown although it is below the earlier 0.6.
    while (shown(bar).getHeight() > 45.0f)
        clock.advance(0.01);
    EXPECT_NEAR(peak.frame().getY(), 37.0f, 1e-3f); // the marker stays while the bar falls

    // 0.5 while showing about 0.45: up at once to 0.5, the marker with it.
    meter.setValue(0.5f);
    EXPECT_TRUE(nearly(shown(bar), Rect(0, 50, 20, 50)));
    EXPECT_TRUE(nearly(peak.frame(), Rect(0, 47, 20, 2)));
    clock.advance(1.0);
    EXPECT_TRUE(nearly(shown(bar), Rect(0, 50, 20, 50)));

    meter.setValue(0.0f);
    EXPECT_TRUE(peak.isHidden());
    clock.advance(StretchZELMeter::fallDuration);
    EXPECT_EQ(shown(bar).getHeight(), 0.0f);
}

TEST_F(StretchMeter, TheClipViewFlashesInWithinFiveHundredthsFromNinetyFivePercentAndFadesInFourTenths)
{
    StretchZELMeter meter{ Rect(0, 0, 200, 10) };
    meter.setBackgroundColour(juce::Colours::green);
    meter.setupWithPeaksandClipColor(juce::Colours::red);
    auto& clip = *meter.clipView();
    EXPECT_EQ(clip.superview(), meter.meterOnView());
    // The clip view is a child of the bar but has the size of the full meter. The bar clips its
    // children, so the colour covers the lit length and no more.
    EXPECT_EQ(clip.frame(), Rect(0, 0, 200, 10));
    EXPECT_EQ(clip.alpha(), 0.0f);
    EXPECT_TRUE(meter.meterOnView()->clipsToBounds());
    EXPECT_EQ(meter.peakView()->frame().getHeight(), 1.0f);
    EXPECT_EQ(meter.peakView()->backgroundColour(), juce::Colours::green);

    meter.setValue(0.94f);
    // 0.94 is just under the threshold. A full flash-in time passes, so a flash started too early
    // would show.
    clock.advance(0.05);
    EXPECT_EQ(clip.presentation().alpha, 0.0f);

    meter.setValue(0.96f);
    clock.advance(0.025);
    EXPECT_GT(clip.presentation().alpha, 0.0f);
    clock.advance(0.025);
    EXPECT_EQ(clip.presentation().alpha, 1.0f);

    meter.setValue(0.5f);
    clock.advance(0.2);
    EXPECT_GT(clip.presentation().alpha, 0.0f);
    EXPECT_LT(clip.presentation().alpha, 0.5f);
    clock.advance(0.2);
    EXPECT_EQ(clip.presentation().alpha, 0.0f);
}

TEST_F(StretchMeter, ReadingsThatAskForTheFallUnderWayDoNotStartItAgain)
{
    // Readings come many times a second; a fade or fall begun again at each would hang where it is.
    StretchZELMeter standing{ Rect(0, 0, 20, 100) };
    standing.setupWithPeaksandClipColor(juce::Colours::red);
    StretchZELMeter lying{ Rect(0, 0, 200, 10) };
    lying.setup();
    standing.setValue(0.97f);
    lying.setValue(0.9f);
    clock.advance(0.1);
    standing.setValue(0.6f); // the fall to empty and the fade begin here
    lying.setValue(0.3f);
    // Twelve ticks of a thirtieth of a second make 0.4, just the length of one fall. A fall or
    // fade restarted by the later readings would still be on its way afterwards.
    for (int tick = 0; tick < 12; ++tick)
    {
        clock.advance(1.0 / 30.0);
        standing.setValue(0.0f);
        lying.setValue(0.3f);
    }
    EXPECT_EQ(shown(*standing.meterOnView()).getHeight(), 0.0f);
    EXPECT_EQ(standing.clipView()->presentation().alpha, 0.0f);
    EXPECT_NEAR(shown(*lying.meterOnView()).getWidth(), 60.0f, 1e-3f);
}

TEST_F(StretchMeter, APictureBarStretchesToItsGivenLengthOrTheMetersOwn)
{
    juce::Image image(juce::Image::ARGB, 50, 8, true);
    StretchZELMeter given{ Rect(0, 0, 200, 8) };
    given.setupWithImage(image, 150.0f);
    EXPECT_EQ(given.maxStretch(), 150.0f);
    given.setValue(0.5f);
    EXPECT_NEAR(shown(*given.meterOnView()).getWidth(), 75.0f, 1e-3f);

    StretchZELMeter standing{ Rect(0, 0, 8, 120) };
    // A stretch of 0 asks for the meter's own length, here the height of 120 since the meter is
    // standing.
    standing.setupWithImage(image, 0.0f);
    EXPECT_EQ(standing.maxStretch(), 120.0f);
    standing.setMaxStretch(60.0f);
    EXPECT_EQ(standing.maxStretch(), 60.0f);

    // A meter with no bar yet takes values without harm.
    StretchZELMeter bare{ Rect(0, 0, 8, 120) };
    // The reading is clamped to 1.0 and kept even though there is no bar to draw it with.
    bare.setValue(2.0f);
    EXPECT_EQ(bare.value(), 1.0f);
}

} // namespace
