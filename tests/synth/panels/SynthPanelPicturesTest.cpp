/*
 * Paints the panel's pictures through an image library and checks them by measuring pixels. Colour
 * tests such as isPointer, isAccent and isBall pick out the moving part of a picture, centroidOf
 * turns the matching pixels into a position, and the tests compare that position with the angle,
 * height or grid cell the frame number stands for. The joystick tests also repeat the main page's
 * rotation in both directions, and the wave tests compare the drawn trace with the ROM and the
 * oscillator. Pictures are mostly rendered at twice their point size, so measured pixels are
 * halved wherever points are wanted.
 */
#include "synth/panels/SynthPanelPictures.h"

#include "host/OVDeviceManager.h"

#include "synth/ModBufferPool.h"
#include "synth/VoiceState.h"
#include "synth/WaveOscillator.h"
#include "synth/WaveRom.h"
#include "synth/panels/WaveTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <set>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::ImageLibrary;

struct SynthPanelPicturesTest : ::testing::Test
{
    // Declared before the library, so JUCE is initialised before the library is built and shut
    // down only after it is gone.
    juce::ScopedJuceInitialiser_GUI gui;
    ImageLibrary library{ juce::File(), false };
    SynthPanelPicturesTest() { registerSynthPanelPictures(library); }
};

using PixelTest = std::function<bool(juce::Colour)>;

/** The mean position of the pixels that pass the test, in the image's pixels; none when no pixel does. */
std::optional<juce::Point<float>> centroidOf(const juce::Image& image, const PixelTest& test)
{
    // Sums pixel centres, hence the added halves: a shape symmetric in a 128-pixel image averages
    // 64, the value getCentre gives, and not 63.5.
    double x = 0.0, y = 0.0;
    int count = 0;
    for (int py = 0; py < image.getHeight(); ++py)
        for (int px = 0; px < image.getWidth(); ++px)
            if (test(image.getPixelAt(px, py)))
            {
                x += px + 0.5;
                y += py + 0.5;
                ++count;
            }
    // Avoids dividing by zero and lets the caller tell a missing shape from one at the origin.
    if (count == 0)
        return std::nullopt;
    return juce::Point<float>(static_cast<float>(x / count), static_cast<float>(y / count));
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    // Sizes are compared first, since the loop below reads both images with the bounds of the
    // first.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

int paintedPixels(const juce::Image& image)
{
    // Any alpha above zero counts, so translucent shadows and smoothed edges are painted pixels
    // too.
    int painted = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            painted += image.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
    return painted;
}

// Names and sizes -------------------------------------------------------------------------------------------

TEST_F(SynthPanelPicturesTest, EveryNameThePanelsUseIsPaintedAtItsSize)
{
    // Sizes are in points. The names are looked up exactly as written, some with an extension and
    // some without.
    const std::pair<juce::String, juce::Point<int>> cases[] = {
        { "vrtx-dial-001.png", { 64, 64 } },       { "vrtx-dial-127.png", { 64, 64 } },
        { "vrtx-wheel-00.png", { 30, 157 } },      { "vrtx-wheel-94.png", { 30, 157 } },
        { "vrtx-js-0000", { 180, 180 } },          { "vrtx-js-2412", { 180, 180 } },
        { "vrtx-wave-000", { 64, 32 } },           { "vrtx-wave-095", { 64, 32 } },
        { "vrtx-selected-wave", { 320, 44 } },     { "vorthelvs-selected-waveform", { 320, 44 } },
        { "vrtx-popover-bg", { 64, 64 } },         { "vrtx-panedit-bg", { 64, 64 } },
        { "vrtx-popover-arrow-vert", { 32, 16 } }, { "vrtx-popover-arrow-horiz", { 16, 32 } },
    };
    for (const auto& [name, size] : cases)
    {
        ASSERT_TRUE(library.contains(name)) << name;
        EXPECT_EQ(library.pointSize(name), size) << name;
        const auto image = library.image(name, 2.0f);
        EXPECT_EQ(image.getWidth(), size.x * 2) << name;
        EXPECT_EQ(image.getHeight(), size.y * 2) << name;
        // A quarter is a loose floor that even the arrows should clear, although a triangle leaves
        // about half of its rectangle empty.
        EXPECT_GT(paintedPixels(image), image.getWidth() * image.getHeight() / 4) << name;
    }

    // Every frame the panels name has a painter of its own, not some other prefix's.
    for (int n = 1; n <= 127; ++n)
        EXPECT_TRUE(library.contains(juce::String::formatted("vrtx-dial-%03d.png", n))) << n;
    for (int n = 0; n <= 94; ++n)
        EXPECT_TRUE(library.contains(juce::String::formatted("vrtx-wheel-%02d.png", n))) << n;
    for (int w = 0; w < WaveTable::waveCount; ++w)
        EXPECT_TRUE(library.contains(juce::String::formatted("vrtx-wave-%03d", w))) << w;
    // Both grid indices run from 0 to 24 with two digits each, which makes 625 names.
    for (int i = 0; i <= 24; ++i)
        for (int j = 0; j <= 24; ++j)
            EXPECT_TRUE(library.contains(juce::String::formatted("vrtx-js-%02d%02d", i, j))) << i << " " << j;
}

// Four parent steps lead from this source file through panels, synth and tests to the root that
// holds resources.
TEST_F(SynthPanelPicturesTest, TheCatalogueIconOfTheSynthesizerIsPaintedNotThePlaceholder)
{
    // The catalogue as the source tree holds it, which the program installs beside itself.
    const OVDeviceManager catalogue(juce::File(__FILE__)
                                        .getParentDirectory()
                                        .getParentDirectory()
                                        .getParentDirectory()
                                        .getParentDirectory()
                                        .getChildFile("resources/initialDevices.plist"));
    const auto record = catalogue.deviceDataForClassName("VorthelVSController");
    ASSERT_NE(record, nullptr);
    const auto name = record->iconName();
    ASSERT_TRUE(library.contains(name)) << name;
    // The scale used next relies on this size: 2 * 34 / 64 is 1.0625, which makes the icon 68
    // pixels wide.
    EXPECT_EQ(library.pointSize(name), juce::Point<int>(64, 64));
    // As the piano roll's bar shows it, 34 points across at twice the scale.
    const auto icon = library.image(name, 2.0f * 34.0f / 64.0f);
    EXPECT_GT(paintedPixels(icon), icon.getWidth() * icon.getHeight() / 2);
    // Not one flat colour: the pad's lines stand out on the tile.
    std::set<juce::uint32> colours;
    for (int y = 0; y < icon.getHeight(); ++y)
        for (int x = 0; x < icon.getWidth(); ++x)
            colours.insert(icon.getPixelAt(x, y).getARGB());
    EXPECT_GT(colours.size(), 20u);
}

// Dial ------------------------------------------------------------------------------------------------------

bool isPointer(juce::Colour c)
{
    // Testing the smallest channel demands that all three be high, so only nearly opaque, nearly
    // white pixels pass.
    return c.getAlpha() > 200 && juce::jmin(c.getRed(), c.getGreen(), c.getBlue()) > 200;
}

/** Where the dial's pointer points, in degrees clockwise from twelve o'clock. */
double pointerDegrees(ImageLibrary& library, int frame)
{
    const auto image = library.image(juce::String::formatted("vrtx-dial-%03d.png", frame), 2.0f);
    const auto at = centroidOf(image, isPointer);
    // NaN marks a missing pointer. Comparisons with it are false, so an expectation on the angle
    // fails instead of passing by accident.
    if (!at)
        return std::nan("");
    const auto centre = image.getBounds().toFloat().getCentre();
    // Passing x first and negated y second puts zero at twelve o'clock and makes clockwise
    // positive, as image rows grow downwards. A pointer directly to the right gives atan2(10, 0),
    // which is 90 degrees. The result jumps at six o'clock, which the sweep of -150 to 150 never
    // reaches.
    return juce::radiansToDegrees(std::atan2(at->x - centre.x, -(at->y - centre.y)));
}

TEST_F(SynthPanelPicturesTest, TheDialsPointerTurnsClockwiseWithTheFrameOverItsSweep)
{
    double previous = -180.0;
    // Steps of three from 1 land exactly on 127, so both ends of the sweep take part. Neighbouring
    // samples should lie about 7 degrees apart.
    for (int n = 1; n <= 127; n += 3)
    {
        const auto degrees = pointerDegrees(library, n);
        ASSERT_FALSE(std::isnan(degrees)) << "no pointer in frame " << n;
        EXPECT_GT(degrees, previous) << "frame " << n;
        previous = degrees;
    }
    // The sweep is 300 degrees over 126 steps, about 2.4 degrees a frame, so the tolerance of 4 is
    // less than two frames.
    EXPECT_NEAR(pointerDegrees(library, 1), -150.0, 4.0) << "seven o'clock";
    EXPECT_NEAR(pointerDegrees(library, 64), 0.0, 4.0) << "straight up in the middle";
    EXPECT_NEAR(pointerDegrees(library, 127), 150.0, 4.0) << "five o'clock";
}

TEST_F(SynthPanelPicturesTest, KnobsOfAFewPositionsPointClearlyApart)
{
    // The frames knobs of five and of three positions show (11 + round(106 v), 84 + round(34 v)).
    const std::vector<std::vector<int>> strips = { { 11, 38, 64, 91, 117 }, { 84, 101, 118 } };
    // The closest positions are 17 frames apart, as 84 and 101 are, which is about 40 degrees. The
    // frames themselves follow from the formula: v = 0.25 gives 11 + round(26.5) = 38.
    for (const auto& frames : strips)
        for (size_t k = 1; k < frames.size(); ++k)
            EXPECT_GT(pointerDegrees(library, frames[k]) - pointerDegrees(library, frames[k - 1]), 30.0)
                << frames[k - 1] << " and " << frames[k];
}

// Wheel -----------------------------------------------------------------------------------------------------

bool isAccent(juce::Colour c)
{
    // Requiring blue to exceed red by more than 80 keeps out white and grey, however bright.
    return c.getAlpha() > 200 && c.getBlue() > 150 && c.getBlue() - c.getRed() > 80;
}

TEST_F(SynthPanelPicturesTest, TheWheelsMarkerRollsUpFromTheMiddleAsTheFrameGrows)
{
    // Returns the marker's height in points: the frame is painted at scale 2 and the row halved.
    const auto markerY = [&](int n)
    {
        const auto image = library.image(juce::String::formatted("vrtx-wheel-%02d.png", n), 2.0f);
        const auto at = centroidOf(image, isAccent);
        return at ? at->y / 2.0f : std::nanf("");
    };
    EXPECT_NEAR(markerY(SynthPanelPictures::wheelCentreFrame), 157.0f / 2.0f, 1.0f);
    // Rows grow downwards, so rolling up means a falling y. The start value lies below the
    // 157-point picture and lets the first frame pass.
    float previous = 1000.0f;
    // Steps of four end at 92, so the last frame, 94, is checked separately below.
    for (int n = 0; n <= 94; n += 4)
    {
        const auto y = markerY(n);
        ASSERT_FALSE(std::isnan(y)) << "no marker in frame " << n;
        EXPECT_LT(y, previous) << "frame " << n;
        previous = y;
    }
    EXPECT_GT(markerY(0), 157.0f * 0.75f);
    EXPECT_LT(markerY(94), 157.0f * 0.25f);
    // The ridges roll too: neighbouring frames differ.
    EXPECT_FALSE(samePixels(library.image("vrtx-wheel-10.png"), library.image("vrtx-wheel-11.png")));
}

// Joystick --------------------------------------------------------------------------------------------------

bool isBall(juce::Colour c)
{
    // The window on green selects orange: white fails on its blue, and a pure red fails on its
    // green.
    return c.getAlpha() > 200 && c.getRed() > 200 && c.getGreen() > 90 && c.getGreen() < 210 &&
           c.getBlue() < 120;
}

juce::Point<float> ballOnScreen(ImageLibrary& library, int i, int j)
{
    // At scale 1 a pixel is a point, so the centroid needs no conversion.
    const auto image = library.image(juce::String::formatted("vrtx-js-%02d%02d", i, j), 1.0f);
    const auto at = centroidOf(image, isBall);
    // A missing ball gives a point far outside the picture, so the position checks fail with a
    // clear distance.
    return at.value_or(juce::Point<float>(-1000.0f, -1000.0f));
}

/** The main page's maths: a touch in the joystick turned by +45 degrees about the centre, as x/y 0 to 127. */
juce::Point<double> midiOfTouch(juce::Point<float> touch)
{
    const double side = SynthPanelPictures::joystickSize;
    const double c = std::cos(juce::MathConstants<double>::pi / 4.0);
    const double s = std::sin(juce::MathConstants<double>::pi / 4.0);
    const double dx = touch.x - side / 2.0;
    const double dy = touch.y - side / 2.0;
    // The result is not limited to 0 to 127. The centre (90, 90) gives 63.5 for both, while the
    // top right corner (180, 0) gives an x of about 153, which the caller has to sort out.
    return { (side / 2.0 + dx * c - dy * s) / side * 127.0, (side / 2.0 + dx * s + dy * c) / side * 127.0 };
}

/** The picture the main page shows for x/y: turned back by 45 degrees about (64, 64), then the grid cell. */
std::pair<int, int> pictureOfMidi(juce::Point<double> midi)
{
    const double c = std::cos(juce::MathConstants<double>::pi / 4.0);
    const double s = std::sin(juce::MathConstants<double>::pi / 4.0);
    const double dx = midi.x - 64.0;
    const double dy = midi.y - 64.0;
    // The limits matter at the ends of the square: for 0/0 the rotation gives x = 64 - 90.5, about
    // -26.5, which is held at 0, while y stays 64. That is cell (0, 12), the middle of the left
    // side.
    const double x = juce::jlimit(0.0, 127.0, 64.0 + dx * c + dy * s);
    const double y = juce::jlimit(0.0, 127.0, 64.0 - dx * s + dy * c);
    // Adding a half before truncation rounds to the nearest cell, which holds because the limits
    // above rule out negative values. 127 becomes 24.5 and so cell 24.
    return { static_cast<int>(x * 24.0 / 127.0 + 0.5), static_cast<int>(y * 24.0 / 127.0 + 0.5) };
}

TEST_F(SynthPanelPicturesTest, TheJoysticksBallLiesWhereItsGridCellIsOnScreen)
{
    struct Case
    {
        int i, j;
        juce::Point<float> expected; // in points
    };
    // A grid of 25 positions has 24 gaps of 7.5 points each, so cell (6, 18) belongs at (45, 135).
    const float step = 180.0f / 24.0f;
    const float edge = 9.0f; // the ball stays whole at the frame
    const Case cases[] = { { 12, 12, { 90.0f, 90.0f } },       { 24, 0, { 180.0f - edge, edge } },
                           { 0, 24, { edge, 180.0f - edge } }, { 0, 12, { edge, 90.0f } },
                           { 12, 0, { 90.0f, edge } },         { 6, 18, { 6 * step, 18 * step } },
                           { 20, 9, { 20 * step, 9 * step } } };
    for (const auto& c : cases)
    {
        const auto ball = ballOnScreen(library, c.i, c.j);
        EXPECT_NEAR(ball.x, c.expected.x, 1.0f) << c.i << " " << c.j;
        EXPECT_NEAR(ball.y, c.expected.y, 1.0f) << c.i << " " << c.j;
        // Ties the published centre to the painted pixels, so the next test can use
        // joystickBallCentre without searching the picture.
        EXPECT_LT(ball.getDistanceFrom(SynthPanelPictures::joystickBallCentre(c.i, c.j)), 1.0f);
    }
}

TEST_F(SynthPanelPicturesTest, ATouchOnTheBallShowsTheSamePicture)
{
    // Wherever the joystick can be held, the picture it then shows has its ball under the finger.
    int checked = 0;
    // The outermost cells stay out because the ball is held 9 points from the frame there: 9 / 7.5
    // is 1.2, so a touch on the ball of cell 0 would read back as cell 1.
    for (int i = 1; i < 24; ++i)
        for (int j = 1; j < 24; ++j)
        {
            const auto midi = midiOfTouch(SynthPanelPictures::joystickBallCentre(i, j));
            if (midi.x < 0.0 || midi.x > 127.0 || midi.y < 0.0 || midi.y > 127.0)
                continue; // beyond the oscillators' square: the page holds such touches at its edge
            EXPECT_EQ(pictureOfMidi(midi), std::make_pair(i, j)) << i << " " << j;
            ++checked;
        }
    // Makes sure the skip above leaves most of the 529 inner cells tested.
    EXPECT_GT(checked, 300);
}

TEST_F(SynthPanelPicturesTest, EachOscillatorsCornerShowsTheBallAtItsTip)
{
    // The mixer plays A alone at x/y 0/0, B at 127/0, C at 127/127, D at 0/127.
    struct Case
    {
        const char* oscillator;
        juce::Point<double> midi;
        juce::Point<float> tip;
    };
    const Case cases[] = { { "A", { 0.0, 0.0 }, { 0.0f, 90.0f } },
                           { "B", { 127.0, 0.0 }, { 90.0f, 0.0f } },
                           { "C", { 127.0, 127.0 }, { 180.0f, 90.0f } },
                           { "D", { 0.0, 127.0 }, { 90.0f, 180.0f } } };
    for (const auto& c : cases)
    {
        const auto [i, j] = pictureOfMidi(c.midi);
        // The ball is held 9 points inside the frame, so it cannot reach the tip itself. A's 0/0
        // lands on cell (0, 12) with the ball near (9, 90), and 12 leaves a little room for
        // rounding.
        EXPECT_LT(ballOnScreen(library, i, j).getDistanceFrom(c.tip), 12.0f) << c.oscillator;
    }
}

// Waves -----------------------------------------------------------------------------------------------------

/** Per column of the picture, the mean row of the bright trace (nan where there is none). */
std::vector<float> traceRows(const juce::Image& image)
{
    std::vector<float> rows;
    for (int x = 0; x < image.getWidth(); ++x)
    {
        double sum = 0.0;
        int count = 0;
        for (int y = 0; y < image.getHeight(); ++y)
        {
            const auto c = image.getPixelAt(x, y);
            // High blue and green with limited red picks the light blue trace and rejects white.
            if (c.getBlue() > 200 && c.getGreen() > 170 && c.getRed() < 200)
            {
                sum += y + 0.5;
                ++count;
            }
        }
        // Each column adds an entry even when it has no trace, so an index into the result is
        // always a pixel column.
        rows.push_back(count > 0 ? static_cast<float>(sum / count) : std::nanf(""));
    }
    return rows;
}

TEST_F(SynthPanelPicturesTest, TheCosinePictureCrossesItsCentreLineWhereTheRomDoes)
{
    const auto rows = traceRows(library.image("vrtx-wave-000", 2.0f));
    int first = -1, last = -1;
    float top = 1e9f, bottom = -1e9f;
    for (int x = 0; x < static_cast<int>(rows.size()); ++x)
        if (!std::isnan(rows[size_t(x)]))
        {
            // Finds the first and last column with a trace, so that empty margins do not shift the
            // fractions worked out below.
            first = first < 0 ? x : first;
            last = x;
            top = juce::jmin(top, rows[size_t(x)]);
            bottom = juce::jmax(bottom, rows[size_t(x)]);
        }
    ASSERT_GT(last - first, 100) << "the trace spans the picture";
    // Taking the middle of the trace's own extremes makes the check independent of where the
    // painter puts the centre line in the picture.
    const auto centre = (top + bottom) / 2.0f;
    // A smaller row is higher up in the picture.
    EXPECT_LT(rows[size_t(first)], centre) << "the cosine starts at its top";

    std::vector<float> crossings;
    // A product of zero or less means the trace changed sides between two columns. Positions
    // become fractions of the trace's width, to be comparable with fractions of the ROM wave.
    for (int x = first + 1; x <= last; ++x)
        if ((rows[size_t(x - 1)] - centre) * (rows[size_t(x)] - centre) <= 0.0f)
            crossings.push_back(static_cast<float>(x - first) / static_cast<float>(last - first));

    std::vector<float> romCrossings;
    const float* wave = vrtx::WaveRom::wave(0);
    // The old sample is tested strictly and the new one is not, so a sample of exactly zero counts
    // once: 0.1, 0, -0.1 is one crossing.
    for (int s = 1; s < vrtx::WaveRom::waveLength; ++s)
        if ((wave[s - 1] > 0.0f && wave[s] <= 0.0f) || (wave[s - 1] < 0.0f && wave[s] >= 0.0f))
            romCrossings.push_back(static_cast<float>(s) / vrtx::WaveRom::waveLength);
    // One cosine cycle crosses zero twice, near a quarter and three quarters of its length. Equal
    // counts are asserted before the lists are compared by index.
    ASSERT_EQ(romCrossings.size(), 2u);
    ASSERT_EQ(crossings.size(), romCrossings.size());
    for (size_t k = 0; k < crossings.size(); ++k)
        EXPECT_NEAR(crossings[k], romCrossings[k], 0.02f) << k;
}

TEST_F(SynthPanelPicturesTest, TheBlankWaveIsFlatTheNoiseBusyAndEveryOtherWaveItsOwn)
{
    const auto flat = traceRows(library.image("vrtx-wave-094", 2.0f));
    float lowest = 1e9f, highest = -1e9f;
    for (auto row : flat)
        if (!std::isnan(row))
        {
            lowest = juce::jmin(lowest, row);
            highest = juce::jmax(highest, row);
        }
    // At scale 2 this is less than half a point between the highest and lowest column.
    EXPECT_LT(highest - lowest, 1.0f);

    const auto noise = traceRows(library.image("vrtx-wave-095", 2.0f));
    int turns = 0;
    // Two successive steps with opposite signs are a turn. Columns without a trace are NaN, and a
    // comparison with NaN is false, so the margins add nothing.
    for (size_t x = 2; x < noise.size(); ++x)
        if ((noise[x] - noise[x - 1]) * (noise[x - 1] - noise[x - 2]) < 0.0f)
            ++turns;
    EXPECT_GT(turns, 30);

    for (int w = 1; w < WaveTable::waveCount; ++w)
        EXPECT_FALSE(samePixels(library.image(juce::String::formatted("vrtx-wave-%03d", w)),
                                library.image(juce::String::formatted("vrtx-wave-%03d", w - 1))))
            << w;
}

// A plain test without the fixture, since it needs neither the image library nor the GUI.
TEST(SynthPanelWavePictures, PictureWShowsTheRomWaveTheOscillatorPlaysForWaveW)
{
    // The pictures draw ROM wave w for table index w; the picker sends index w as its controller value.
    for (int w = 0; w < WaveTable::waveCount; ++w)
    {
        // A fresh pool and oscillator for each wave, so nothing carries over from the wave before.
        vrtx::ModBufferPool pool;
        vrtx::WaveOscillator oscillator;
        oscillator.init(1, pool);
        // Goes the way of a controller: the table index becomes a MIDI value, which is divided by
        // 127 before the oscillator gets it. Reading back w shows that the round trip loses
        // nothing for any index.
        oscillator.setWaveNumber(static_cast<float>(WaveTable::midiFromOsc(w)) / 127.0f);
        oscillator.setVoiceState(vrtx::VoiceState::kSounding);
        EXPECT_EQ(oscillator.getWave(), w);
    }
}

// Rows and popovers -----------------------------------------------------------------------------------------

TEST_F(SynthPanelPicturesTest, RowMarksAreLightEnoughForTheirBlackText)
{
    for (const auto* name : { "vrtx-selected-wave", "vorthelvs-selected-waveform" })
    {
        const auto image = library.image(name);
        // One pixel from the middle stands for the area behind the text, away from borders and
        // rounded corners.
        const auto middle = image.getPixelAt(image.getWidth() / 2, image.getHeight() / 2);
        EXPECT_GT(middle.getPerceivedBrightness(), 0.5f) << name;
    }
}

TEST_F(SynthPanelPicturesTest, StretchedBodiesKeepTheirCornersAndArrowsJoinThemWithoutASeam)
{
    for (const auto* name : { "vrtx-popover-bg", "vrtx-panedit-bg" })
    {
        const auto source = library.image(name, 2.0f);
        // The size is given in points and the scale doubles it, hence 600 by 840 pixels.
        const auto big = SynthPanelPictures::stretched(library, name, { 300, 420 }, 2.0f);
        ASSERT_EQ(big.getWidth(), 600);
        ASSERT_EQ(big.getHeight(), 840);
        // The 16-point corners come over pixel for pixel, so the rounded corners stay round.
        for (int y = 0; y < 32; y += 3)
            for (int x = 0; x < 32; x += 3)
            {
                EXPECT_EQ(big.getPixelAt(x, y), source.getPixelAt(x, y)) << name << " " << x << "," << y;
                // Compares the bottom right corner by counting back from the last pixel: 599 and
                // 839 in the stretched picture, 127 in the 64-point source at scale 2.
                EXPECT_EQ(big.getPixelAt(599 - x, 839 - y), source.getPixelAt(127 - x, 127 - y)) << name;
            }
    }
    // A picture that is not meant to stretch reports empty caps.
    EXPECT_EQ(SynthPanelPictures::stretchCaps("vrtx-dial-001.png"), juce::BorderSize<int>());

    // The arrows' bases carry the body's colour on into it.
    const auto body = library.image("vrtx-popover-bg").getPixelAt(32, 32);
    // This arrow is 32 by 16 points with its tip at the top, so its base is row 15. The horizontal
    // one points left and has its base in column 15.
    const auto up = library.image("vrtx-popover-arrow-vert");
    const auto left = library.image("vrtx-popover-arrow-horiz");
    const auto sameAsBody = [&](juce::Colour c)
    {
        // The small tolerances allow for rounding in the blend, while the alpha floor rules out a
        // see-through base that would show as a seam.
        return c.getAlpha() >= 250 && std::abs(c.getRed() - body.getRed()) <= 2 &&
               std::abs(c.getGreen() - body.getGreen()) <= 2 && std::abs(c.getBlue() - body.getBlue()) <= 2;
    };
    EXPECT_TRUE(sameAsBody(up.getPixelAt(16, 15)));
    EXPECT_TRUE(sameAsBody(left.getPixelAt(15, 16)));
    // And they point: the tip's side is narrow.
    EXPECT_EQ(up.getPixelAt(2, 1).getAlpha(), 0);
    // Sampled beside the tip and off the arrow's axis, where a full rectangle would be painted but
    // a triangle is empty.
    EXPECT_EQ(left.getPixelAt(1, 2).getAlpha(), 0);
}

} // namespace
} // namespace orvane
