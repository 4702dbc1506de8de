/*
 * Exercises picture lookup by name, where a readable PNG in the library's folder comes first, then
 * the painter with the longest matching prefix, then a placeholder. The fixture gives a test its
 * own folder and a library bound to it, and painters made by the fixture log their calls, so a
 * test can tell a fresh drawing from a file or a cached picture. The later tests build libraries
 * with the built-in painters instead and judge the drawn pixels by size, coverage and difference.
 * The last test looks at the shared instance without changing it.
 */
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/BuiltInPictures.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <stdlib.h>
#include <string>
#include <vector>

namespace
{

using platform::ui::BuiltInPictures;
using platform::ui::ImageLibrary;

// The arguments of one painter call, kept so that a test can check them after the library has
// returned the picture. The number of entries tells how often something was really drawn.
struct PainterCall
{
    int frame;
    juce::String name;
    juce::Rectangle<float> bounds;
};

/** A library over an empty temporary folder, without the built-in painters unless a test adds them. */
struct ImageLibraryTest : ::testing::Test
{
    /** A folder of this test's own, made in one step: tests run side by side in separate processes, and a
        name merely free when asked could be taken by another one a moment later. */
    static juce::File makeFolder()
    {
        // The base directory is created first because mkdtemp makes only the last part of the path
        // and fails when the parent is missing.
        const auto base = juce::File::getSpecialLocation(juce::File::tempDirectory);
        base.createDirectory();
        // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
        // string, and the folder's real name is in it only after the call.
        std::string pattern = base.getChildFile("ivs-image-library-XXXXXX").getFullPathName().toStdString();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a temporary folder");
        return juce::File(pattern);
    }

    // Must stay declared before the library, which takes it as a constructor argument, since
    // members are initialised in the order of their declaration.
    juce::File folder = makeFolder();
    ImageLibrary library{ folder, false };
    std::vector<PainterCall> calls;

    ImageLibraryTest() = default;
    // Cleaning up here rather than at the end of a test also covers a failed ASSERT, which leaves
    // the test body early.
    ~ImageLibraryTest() override { folder.deleteRecursively(); }

    /** A painter that records its calls and fills the left half of its bounds with a colour. */
    ImageLibrary::Painter recorder(juce::Colour colour = juce::Colours::red)
    {
        // The painter keeps a pointer to the fixture, so it may only be called while the fixture
        // lives. The library that holds it is a member of the same fixture.
        return [this, colour](juce::Graphics& g, juce::Rectangle<float> bounds, int frame,
                              const juce::String& name)
        {
            calls.push_back({ frame, name, bounds });
            g.setColour(colour);
            // The right half stays untouched, which lets a test see from two pixels whether the
            // drawing was scaled to the whole picture.
            g.fillRect(bounds.withWidth(bounds.getWidth() / 2.0f));
        };
    }

    // The name may hold a subfolder, as in "installed/icon.png", but that folder must exist
    // already. A failing ASSERT in here ends only this helper, and the calling test carries on
    // with its failure recorded.
    void writePng(const juce::String& fileName, int width, int height, juce::Colour colour)
    {
        // The pixels start out uninitialised, which is fine because the next line fills the whole
        // area.
        juce::Image picture(juce::Image::ARGB, width, height, false);
        picture.clear(picture.getBounds(), colour);
        const auto file = folder.getChildFile(fileName);
        // A JUCE file stream opens an existing file at its end, so without the deletion a second
        // picture would be appended behind the first.
        file.deleteFile();
        juce::FileOutputStream out(file);
        ASSERT_TRUE(out.openedOk());
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(picture, out));
    }
};

TEST_F(ImageLibraryTest, APngOnDiskWinsOverThePainterOfItsPrefix)
{
    // The painter's 10 x 10 differs from the 3 x 2 of the file, so the size alone tells which
    // source answered.
    library.registerPainter("knob_big_", { 10, 10 }, recorder());
    writePng("knob_big_07.png", 3, 2, juce::Colours::blue);

    const auto fromDisk = library.image("knob_big_07.png");
    EXPECT_EQ(fromDisk.getWidth(), 3);
    EXPECT_EQ(fromDisk.getHeight(), 2);
    EXPECT_EQ(fromDisk.getPixelAt(1, 1), juce::Colours::blue);
    EXPECT_TRUE(calls.empty());
    // The point size has to follow the same choice of source as the picture, here also without the
    // extension.
    EXPECT_EQ(library.pointSize("knob_big_07"), juce::Point<int>(3, 2));

    // Its neighbour without a file is painted.
    EXPECT_EQ(library.image("knob_big_08.png").getWidth(), 10);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].frame, 8);
}

TEST_F(ImageLibraryTest, AnUnreadablePngFallsBackToThePainter)
{
    // The file exists but cannot be decoded, so its presence alone must not keep the painter from
    // being used. The width of 10 and the single call show that the painter stepped in.
    library.registerPainter("knob_", { 10, 10 }, recorder());
    ASSERT_TRUE(folder.getChildFile("knob_01.png").replaceWithText("not a picture"));

    const auto picture = library.image("knob_01.png");
    EXPECT_EQ(picture.getWidth(), 10);
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ImageLibraryTest, TheLongestMatchingPrefixPaintsWithTheFrameNumberOfTheName)
{
    // Gets one entry for each entry in calls, so index 0 of both describes the same painter call.
    std::vector<juce::String> painterOf;
    auto tagged = [&](juce::String tag)
    {
        // The tag is copied into the painter because the parameter is gone once tagged returns,
        // while painterOf is a local of the test that outlives every lookup made here.
        return [&painterOf, tag, this](juce::Graphics&, juce::Rectangle<float>, int frame,
                                       const juce::String& name)
        {
            painterOf.push_back(tag);
            calls.push_back({ frame, name, {} });
        };
    };
    library.registerPainter("knob_", { 8, 8 }, tagged("knob"));
    library.registerPainter("knob_big_", { 8, 8 }, tagged("big"));
    library.registerPainter("led-", { 8, 8 }, tagged("led"));
    library.registerPainter("vrtx-wave-", { 8, 8 }, tagged("wave"));

    struct Case
    {
        const char* name;
        const char* painter;
        int frame;
    };
    // "knob_big_07" begins with both "knob_" and "knob_big_", and the longer one wins, while
    // "knob_cut_03" matches only "knob_". Digits are read as decimal despite leading zeros, so 096
    // is 96, and 000 is a real frame 0 rather than a missing number.
    const Case cases[] = {
        { "knob_big_07.png", "big", 7 },
        { "knob_big_07@2x.png", "big", 7 },
        { "knob_big_7", "big", 7 },
        { "knob_big_", "big", ImageLibrary::noFrame },
        { "knob_cut_03.png", "knob", 3 },
        { "knob_49", "knob", 49 },
        { "vrtx-wave-096", "wave", 96 },
        { "vrtx-wave-000", "wave", 0 },
        { "led-red-on.png", "led", ImageLibrary::noFrame },
        { "led-green-off", "led", ImageLibrary::noFrame },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        painterOf.clear();
        calls.clear();
        library.image(c.name);
        // Exactly one call is needed before index 0 is read below. It also shows that
        // "knob_big_07.png" and its @2x form do not share one cached picture.
        ASSERT_EQ(painterOf.size(), 1u);
        EXPECT_EQ(painterOf[0], c.painter);
        EXPECT_EQ(calls[0].frame, c.frame);
        EXPECT_EQ(calls[0].name, c.name); // painters see the name as asked
    }
}

TEST_F(ImageLibraryTest, NamesComeApartIntoPrefixFrameAndSuffixes)
{
    struct Case
    {
        const char* name;
        const char* stem;
        const char* prefix;
        int frame;
        bool doubleScale;
    };
    // Only digits at the very end count as a frame, so "percent_100" splits into "percent_" and
    // 100, whereas the 4 in "btn_quantize_4_off" stays in the prefix. Without a frame the prefix
    // equals the stem. An empty name and a bare extension both come out with an empty stem.
    const Case cases[] = {
        { "knob_big_07.png", "knob_big_07", "knob_big_", 7, false },
        { "knob_big_07@2x.png", "knob_big_07", "knob_big_", 7, true },
        { "screenshot@2x", "screenshot", "screenshot", ImageLibrary::noFrame, true },
        { "WhiteKeyOn", "WhiteKeyOn", "WhiteKeyOn", ImageLibrary::noFrame, false },
        { "percent_100", "percent_100", "percent_", 100, false },
        { "btn_quantize_4_off", "btn_quantize_4_off", "btn_quantize_4_off", ImageLibrary::noFrame, false },
        { "x1234567", "x1234567", "x1234567", ImageLibrary::noFrame, false }, // too long to be a frame
        { "", "", "", ImageLibrary::noFrame, false },
        { ".png", "", "", ImageLibrary::noFrame, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto parsed = ImageLibrary::parseName(c.name);
        EXPECT_EQ(parsed.stem, c.stem);
        EXPECT_EQ(parsed.prefix, c.prefix);
        EXPECT_EQ(parsed.frame, c.frame);
        EXPECT_EQ(parsed.doubleScale, c.doubleScale);
    }
}

TEST_F(ImageLibraryTest, APictureIsPaintedOncePerNameAndScale)
{
    library.registerPainter("knob_", { 10, 10 }, recorder());

    // These copies stay alive through the comparison below, so equal pixel data means one shared
    // picture and not a new one at a reused address.
    const auto first = library.image("knob_03.png");
    const auto again = library.image("knob_03.png");
    // The name without its extension must find the same cache entry, so it adds no painter call.
    const auto withoutSuffix = library.image("knob_03");
    EXPECT_EQ(calls.size(), 1u);
    EXPECT_EQ(first.getPixelData(), again.getPixelData());
    EXPECT_EQ(first.getPixelData(), withoutSuffix.getPixelData());

    // A new scale and a new name each cost one drawing, which makes 1 + 1 + 1 = 3 calls in all.
    library.image("knob_03.png", 2.0f);
    library.image("knob_04.png");
    EXPECT_EQ(calls.size(), 3u);
}

TEST_F(ImageLibraryTest, TheCacheIsBoundedAndDropsItsOldestPicturesFirst)
{
    library.registerPainter("p", { 1, 1 }, recorder());
    // The loop includes the limit itself, so it asks for one picture more than the cache holds and
    // forces exactly one out, p0.
    for (size_t i = 0; i <= ImageLibrary::cacheLimit; ++i)
        library.image("p" + juce::String(static_cast<int>(i)));
    EXPECT_EQ(library.cachedCount(), ImageLibrary::cacheLimit);

    // Forgets the calls made while filling the cache, so that the checks below see only the
    // repeated lookups.
    calls.clear();
    library.image("p" + juce::String(static_cast<int>(ImageLibrary::cacheLimit))); // the newest is kept
    EXPECT_TRUE(calls.empty());
    library.image("p0"); // the oldest was dropped
    EXPECT_EQ(calls.size(), 1u);
}

TEST_F(ImageLibraryTest, ScaleAndTheDoubleSuffixMultiplyThePixelsButNotThePoints)
{
    library.registerPainter("icon", { 10, 6 }, recorder());

    struct Case
    {
        const char* name;
        float scale;
        int width;
        int height;
    };
    // Pixels are the point size times the scale, doubled again for @2x. "icon@2x" at scale 2
    // therefore gives 10 * 2 * 2 = 40 by 6 * 2 * 2 = 24. Scale 0 still yields a picture of one
    // pixel instead of an empty one.
    const Case cases[] = {
        { "icon", 1.0f, 10, 6 },
        { "icon", 2.0f, 20, 12 },
        { "icon@2x.png", 1.0f, 20, 12 },
        { "icon@2x", 2.0f, 40, 24 },
        { "icon", 1.5f, 15, 9 },
        { "icon", 0.0f, 1, 1 },                                     // nonsense scales are kept in range
        { "icon", std::numeric_limits<float>::quiet_NaN(), 10, 6 }, // and NaN is read as 1
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.name) + " at " + juce::String(c.scale));
        calls.clear();
        const auto picture = library.image(c.name, c.scale);
        EXPECT_EQ(picture.getWidth(), c.width);
        EXPECT_EQ(picture.getHeight(), c.height);
        // The painter always draws in points: its left half fills the left half of the pixels.
        if (!calls.empty())
        {
            EXPECT_EQ(calls[0].bounds, juce::Rectangle<float>(0, 0, 10, 6));
        }
        // The 1 x 1 picture has no two sides to compare. For width 15 the halves meet at 7.5, so
        // the samples are columns 6 and 8, and the half-covered column 7 is left out.
        if (c.width >= 4)
        {
            EXPECT_EQ(picture.getPixelAt(c.width / 2 - 1, c.height / 2), juce::Colours::red);
            EXPECT_TRUE(picture.getPixelAt(c.width / 2 + 1, c.height / 2).isTransparent());
        }
    }
    EXPECT_EQ(library.pointSize("icon@2x"), juce::Point<int>(10, 6));
}

TEST_F(ImageLibraryTest, TheDoubleFileServesLargeScalesAndStandsInForAMissingSingleFile)
{
    // Each file has its own colour and size, so one pixel or one width reveals which of them was
    // used.
    writePng("icon.png", 4, 4, juce::Colours::red);
    writePng("icon@2x.png", 8, 8, juce::Colours::blue);
    writePng("solo@2x.png", 6, 6, juce::Colours::green);

    EXPECT_EQ(library.image("icon").getPixelAt(0, 0), juce::Colours::red);
    EXPECT_EQ(library.image("icon", 2.0f).getPixelAt(0, 0), juce::Colours::blue);
    EXPECT_EQ(library.image("icon@2x.png").getPixelAt(0, 0), juce::Colours::blue);
    EXPECT_EQ(library.pointSize("icon"), juce::Point<int>(4, 4));
    // The 8 pixels of the double file count as 4 points, so both spellings of the name report the
    // same size.
    EXPECT_EQ(library.pointSize("icon@2x"), juce::Point<int>(4, 4));

    EXPECT_EQ(library.image("solo").getWidth(), 6);
    EXPECT_EQ(library.pointSize("solo"), juce::Point<int>(3, 3));
    EXPECT_TRUE(library.contains("solo.png"));
}

// Keeps the messages in order so that a test can count them. It has to be uninstalled before it is
// destroyed, because JUCE holds only a plain pointer to the current logger.
struct CapturingLogger : juce::Logger
{
    juce::StringArray lines;
    void logMessage(const juce::String& message) override { lines.add(message); }
};

TEST_F(ImageLibraryTest, AnUnknownNameGivesAVisiblePlaceholderAndIsLoggedOnce)
{
    CapturingLogger logger;
    juce::Logger::setCurrentLogger(&logger);
    const auto picture = library.image("no-such-picture.png");
    // Neither another scale nor an emptied cache may bring a second message, so the record of
    // reported names has to outlast clearCache.
    library.image("no-such-picture.png", 2.0f);
    library.clearCache();
    library.image("no-such-picture.png");
    // Done before the first ASSERT, since leaving the test early would otherwise leave JUCE with a
    // pointer to a destroyed logger.
    juce::Logger::setCurrentLogger(nullptr);

    ASSERT_TRUE(picture.isValid());
    EXPECT_EQ(picture.getWidth(), ImageLibrary::placeholderSize);
    EXPECT_FALSE(picture.getPixelAt(picture.getWidth() / 2, picture.getHeight() / 2).isTransparent());
    EXPECT_EQ(library.pointSize("no-such-picture"),
              juce::Point<int>(ImageLibrary::placeholderSize, ImageLibrary::placeholderSize));
    // The placeholder does not count as having the picture, so contains is how a caller can tell
    // the two apart.
    EXPECT_FALSE(library.contains("no-such-picture.png"));
    ASSERT_EQ(logger.lines.size(), 1);
    EXPECT_TRUE(logger.lines[0].contains("no-such-picture.png"));
}

TEST_F(ImageLibraryTest, ANewPainterReplacesPicturesAlreadyDrawn)
{
    // The sampled corner lies in the left half that recorder fills, so it shows the painter's
    // colour.
    library.registerPainter("knob_", { 4, 4 }, recorder(juce::Colours::red));
    EXPECT_EQ(library.image("knob_01").getPixelAt(0, 0), juce::Colours::red);
    library.registerPainter("knob_", { 4, 4 }, recorder(juce::Colours::blue));
    EXPECT_EQ(library.image("knob_01").getPixelAt(0, 0), juce::Colours::blue);

    // A name that had the placeholder gets the painter registered after it was asked for.
    library.image("led-red-on");
    library.registerPainter("led-", { 4, 4 }, recorder(juce::Colours::green));
    EXPECT_EQ(library.image("led-red-on").getPixelAt(0, 0), juce::Colours::green);
}

TEST_F(ImageLibraryTest, ChangingTheFolderForgetsPicturesFromTheOldOne)
{
    writePng("icon.png", 4, 4, juce::Colours::red);
    EXPECT_EQ(library.image("icon").getPixelAt(0, 0), juce::Colours::red);

    // Lies inside the fixture's folder, so it is removed together with it. Both folders hold an
    // icon.png, and only the colour tells them apart.
    const auto other = folder.getChildFile("installed");
    ASSERT_TRUE(other.createDirectory());
    writePng("installed/icon.png", 4, 4, juce::Colours::blue);
    library.setFolder(other);
    EXPECT_EQ(library.image("icon").getPixelAt(0, 0), juce::Colours::blue);
}

// Built-in pictures ---------------------------------------------------------------------------------------

/** How much of a picture is covered, 0..1. */
float coverage(const juce::Image& picture)
{
    // Pixels with an alpha of 32 or less, such as faint edges, do not count as covered. The
    // picture must have at least one pixel, or the division below gives NaN.
    int covered = 0;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            if (picture.getPixelAt(x, y).getAlpha() > 32)
                ++covered;
    return static_cast<float>(covered) / static_cast<float>(picture.getWidth() * picture.getHeight());
}

bool samePixels(const juce::Image& a, const juce::Image& b)
{
    // Pictures of unequal size differ at once, which also keeps the loops below within both of
    // them.
    if (a.getBounds() != b.getBounds())
        return false;
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return false;
    return true;
}

TEST(BuiltInPictures, EveryBuiltInNameIsDrawnAtItsSizeAndCoversItsArea)
{
    // With no folder given, the pictures come from the built-in painters.
    ImageLibrary library(juce::File(), true);
    struct Case
    {
        const char* name;
        int width;
        int height;
        // A lower bound only, chosen per shape, as a pointer leaves more of its area empty than a
        // button. 0 accepts even a blank picture.
        float minCoverage;
    };
    const Case cases[] = {
        { "btn-generic.png", 44, 44, 0.9f },
        { "transport-btn-devices-on", 32, 32, 0.0f }, // not a built-in: the placeholder
        { "led-red-on.png", 20, 20, 0.4f },
        { "led-green-off.png", 20, 20, 0.4f },
        { "ov-os-popover-bg", 64, 64, 0.7f },
        { "vrtx-popover-bg", 64, 64, 0.7f },
        { "ov-os-popover-pointer.png", 32, 16, 0.3f },
        { "ov-os-popover-pointer-side.png", 16, 32, 0.3f },
        { "vrtx-popover-arrow-horiz", 16, 32, 0.3f },
        { "knob_cut_01.png", 64, 64, 0.4f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto picture = library.image(c.name, 2.0f);
        EXPECT_EQ(picture.getWidth(), c.width * 2);
        EXPECT_EQ(picture.getHeight(), c.height * 2);
        EXPECT_GE(coverage(picture), c.minCoverage);
    }
}

TEST(BuiltInPictures, EveryGalleryNameHasABuiltInPainterAndADistinctLook)
{
    ImageLibrary library(juce::File(), true);
    const auto names = BuiltInPictures::galleryNames();
    // With an empty list the loop below would check nothing and still pass.
    ASSERT_FALSE(names.isEmpty());
    for (int i = 0; i < names.size(); ++i)
    {
        SCOPED_TRACE(names[i]);
        EXPECT_TRUE(library.contains(names[i]));
        // Stopping before i compares each pair once and no picture with itself, so four names
        // would make six comparisons.
        for (int j = 0; j < i; ++j)
            EXPECT_FALSE(samePixels(library.image(names[i]), library.image(names[j])))
                << "same as " << names[j];
    }
}

TEST(BuiltInPictures, PictureStatesInTheNameDrawDifferently)
{
    ImageLibrary library(juce::File(), true);
    // The two names of a pair differ in a single trait, such as on or off, colour, direction or
    // frame number, so equal pixels would mean that the painter ignores it.
    const std::pair<const char*, const char*> pairs[] = {
        { "led-red-on", "led-red-off" },
        { "led-red-on", "led-green-on" },
        { "btn-play", "btn-play-press" },
        { "btn-play", "btn-play-on" },
        { "ov-os-popover-pointer", "ov-os-popover-pointer-bottom" },
        { "knob_01", "knob_25" },
    };
    for (const auto& [a, b] : pairs)
    {
        SCOPED_TRACE(juce::String(a) + " / " + b);
        EXPECT_FALSE(samePixels(library.image(a), library.image(b)));
    }
}

TEST(BuiltInPictures, AKnobFilmstripTurnsItsIndicatorFromTheStartToTheEndAngle)
{
    // Five frames from straight left (90 degrees clockwise from down) to straight right (270).
    ImageLibrary library(juce::File(), false);
    // Five frames have four steps between them, (270 - 90) / 4 = 45 degrees each. Frame 1 stands
    // at 90, frame 3 at 180 and frame 5 at 270, so the numbering starts at 1.
    library.registerPainter("knob_test_", { 64, 64 }, BuiltInPictures::knobFilmstrip(5, 90.0f, 270.0f));

    struct Case
    {
        const char* name;
        juce::Point<int> lit;  // on the indicator
        juce::Point<int> dark; // on the body where the indicator is not
    };
    // The points lie 12 pixels from the centre at (32, 32), and the dark one is opposite the lit
    // one, so an indicator turned the wrong way fails both checks.
    const Case cases[] = {
        { "knob_test_01", { 20, 32 }, { 44, 32 } }, // pointing left
        { "knob_test_03", { 32, 20 }, { 32, 44 } }, // pointing up
        { "knob_test_05", { 44, 32 }, { 20, 32 } }, // pointing right
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto picture = library.image(c.name);
        EXPECT_GT(picture.getPixelAt(c.lit.x, c.lit.y).getBrightness(), 0.8f);
        EXPECT_LT(picture.getPixelAt(c.dark.x, c.dark.y).getBrightness(), 0.4f);
    }
}

TEST(ImageLibraryShared, TheSharedLibraryReadsTheSourceTreeAndDrawsTheBuiltIns)
{
    // This instance outlives the test, so the checks only read from it. A changed folder or
    // painter would carry over to later tests in the same process.
    auto& shared = ImageLibrary::shared();
    EXPECT_EQ(&shared, &ImageLibrary::shared());
    EXPECT_EQ(shared.folder(), ImageLibrary::sourceTreeFolder());
    EXPECT_TRUE(shared.contains("led-green-on.png"));
    // The exact path can be compared only when the environment names the source directory, and
    // otherwise this check is skipped.
    if (const char* sourceDir = std::getenv("IVS_SOURCE_DIR"))
    {
        EXPECT_EQ(ImageLibrary::sourceTreeFolder(),
                  juce::File(sourceDir).getChildFile("resources").getChildFile("images"));
    }
}

} // namespace
