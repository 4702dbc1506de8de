/*
 * Checks how font names turn into a family and style that are installed, and how real fonts are
 * built from that choice. Most tests pass Fonts::choose a list of families, so their results do
 * not depend on the machine; two others read the fonts actually installed and skip themselves if
 * those they need are absent. The last test covers reading the family list in the background.
 * Style names have to match the spelling of the chosen family, which is why the tables state
 * family and style together.
 */
#include "platform/ui/Fonts.h"
#include "platform/ui/InstalledFamilies.h"

#include <gtest/gtest.h>

namespace
{

using platform::ui::Fonts;
using platform::ui::InstalledFamilies;
using Weight = Fonts::Weight;

// With all four families on offer no fallback is needed, so the table below tests the mapping of
// names alone.
const juce::StringArray everythingInstalled{ "DejaVu Sans", "DejaVu Sans Mono", "DSEG7 Classic", "Inter" };

// One name and the full choice expected for it. In the table, bold holds from "Semi Bold" upwards,
// while "Medium" and lighter do not count as bold.
struct NameCase
{
    const char* name;
    const char* family;
    const char* style;
    bool bold;
    bool italic;
};

// Weight and slant are read out of the name, whatever its spelling: "DIGITALDREAMFATSKEWNARROW"
// gives bold from FAT and italic from SKEW, while NARROW changes nothing. The segment face gets
// fewer weights: a name with "Black" gives "Black" in Inter but "Bold" in DSEG7 Classic.
TEST(Fonts, InterfaceNamesMapToTheFreeFacesAtTheWeightAndSlantTheyState)
{
    const NameCase cases[] = {
        { "Helvetica", "Inter", "Regular", false, false },
        { "Helvetica-Bold", "Inter", "Bold", true, false },
        { "Helvetica-Oblique", "Inter", "Italic", false, true },
        { "Helvetica-BoldOblique", "Inter", "Bold Italic", true, true },
        { "HelveticaNeue", "Inter", "Regular", false, false },
        { "HelveticaNeue-Bold", "Inter", "Bold", true, false },
        { "HelveticaNeue-Light", "Inter", "Light", false, false },
        { "HelveticaNeue-UltraLight", "Inter", "Extra Light", false, false },
        { "HelveticaNeue-Medium", "Inter", "Medium", false, false },
        { "HelveticaNeue-LightItalic", "Inter", "Light Italic", false, true },
        { "Arial", "Inter", "Regular", false, false },
        { "ArialMT", "Inter", "Regular", false, false },
        { "Arial-BoldMT", "Inter", "Bold", true, false },
        { "Arial-BoldItalicMT", "Inter", "Bold Italic", true, true },
        { "Futura-Medium", "Inter", "Medium", false, false },
        { "Futura-CondensedExtraBold", "Inter", "Extra Bold", true, false },
        { "Avenir-Heavy", "Inter", "Extra Bold", true, false },
        { "Avenir-Black", "Inter", "Black", true, false },
        { "AvenirNext-DemiBold", "Inter", "Semi Bold", true, false },
        { "Avenir-Book", "Inter", "Regular", false, false },
        { "DIGITALDREAMFATSKEWNARROW", "DSEG7 Classic", "Bold Italic", true, true },
        { "DIGITALDREAMNARROW", "DSEG7 Classic", "Regular", false, false },
        { "DIGITALDREAMSKEW", "DSEG7 Classic", "Italic", false, true },
        { "DBLCDTempBlack", "DSEG7 Classic", "Bold", true, false },
        { "DS-Digital", "DSEG7 Classic", "Regular", false, false },
        { "DS-Digital-Italic", "DSEG7 Classic", "Italic", false, true },
        { "Marker Felt", "Inter", "Regular", false, false }, // unknown names read as sans
        { "", "Inter", "Regular", false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const auto choice = Fonts::choose(c.name, everythingInstalled);
        EXPECT_EQ(choice.family, c.family);
        EXPECT_EQ(choice.style, c.style);
        EXPECT_EQ(choice.isBold(), c.bold);
        EXPECT_EQ(choice.italic, c.italic);
    }
}

// The style is respelled for the family that is finally chosen: a bold slanted face is "Bold
// Italic" in Inter but "Bold Oblique" in DejaVu Sans, and light becomes "Book" there. Segment
// names prefer DejaVu Sans Mono to Inter when both are present. With nothing suitable installed
// the answer is JUCE's placeholder for the default sans-serif face, so the family is not empty.
TEST(Fonts, MissingFamiliesFallBackInTurnAndNeverLeaveAnEmptyFamily)
{
    struct Case
    {
        const char* name;
        juce::StringArray installed;
        const char* family;
        const char* style;
    };
    const Case cases[] = {
        { "HelveticaNeue-Bold", { "DejaVu Sans", "DSEG7 Classic" }, "DejaVu Sans", "Bold" },
        { "HelveticaNeue-Light", { "DejaVu Sans" }, "DejaVu Sans", "Book" },
        { "HelveticaNeue-UltraLight", { "DejaVu Sans" }, "DejaVu Sans", "ExtraLight" },
        { "Helvetica-BoldOblique", { "DejaVu Sans" }, "DejaVu Sans", "Bold Oblique" },
        { "DIGITALDREAMFATSKEWNARROW", { "Inter", "DejaVu Sans Mono" }, "DejaVu Sans Mono", "Bold Oblique" },
        { "DIGITALDREAMFATSKEWNARROW", { "Inter" }, "Inter", "Bold Italic" },
        { "Helvetica-Bold", { "Some Serif" }, "<Sans-Serif>", "Bold" },
        { "DIGITALDREAMSKEW", {}, "<Sans-Serif>", "Italic" },
        { "inter-bold", { "inter" }, "Inter", "Bold" }, // family names compare without case
        { "DSEG14Classic-BoldItalic",
          { "DSEG14 Classic", "DSEG7 Classic", "Inter" },
          "DSEG14 Classic",
          "Bold Italic" },
        // Names need letters: seven segments cannot draw them, the panel's face can.
        { "DSEG14Classic-BoldItalic", { "DSEG7 Classic", "Inter" }, "Inter", "Bold Italic" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.name) + " with " + c.installed.joinIntoString(", "));
        const auto choice = Fonts::choose(c.name, c.installed);
        EXPECT_EQ(choice.family, c.family);
        EXPECT_EQ(choice.style, c.style);
    }
}

// Runs every weight and slant through the mapping for each installed family, and looks up the
// resulting style among those the font itself reports.
TEST(Fonts, EveryStyleTheMappingNamesExistsInTheInstalledFamilies)
{
    // A style name the face does not have silently gives its regular face, so check them against the fonts.
    const auto& installed = Fonts::installedFamilies();
    const juce::String families[] = { "Inter", "DejaVu Sans", "DSEG7 Classic", "DejaVu Sans Mono" };
    const juce::String probes[] = {
        "X",           "X-Thin",  "X-UltraLight", "X-Light",       "X-Medium",     "X-SemiBold",   "X-Bold",
        "X-ExtraBold", "X-Black", "X-Italic",     "X-LightItalic", "X-BoldItalic", "X-BlackItalic"
    };
    int checked = 0;
    for (const auto& family : families)
    {
        if (!installed.contains(family))
            continue;
        const auto styles = juce::Font::findAllTypefaceStyles(family);
        // Offer only this family (and, for the segment probes, nothing better) to reach its own table.
        const juce::StringArray only{ family };
        for (const auto& probe : probes)
        {
            // Two spellings of each probe, as "X-Bold" and "DIGITALDREAM-Bold", because plain
            // names lead to the text faces and the others to the segment face.
            for (const auto& name : { probe, "DIGITALDREAM" + probe.substring(1) })
            {
                const auto choice = Fonts::choose(name, only);
                // A probe that lands on another family, such as the sans-serif placeholder, says
                // nothing about this family's styles and is not counted.
                if (choice.family != family)
                    continue;
                SCOPED_TRACE(name + " -> " + family + " " + choice.style);
                EXPECT_TRUE(styles.contains(choice.style));
                ++checked;
            }
        }
    }
    // With none of the families installed the loops check nothing, and the test would pass without
    // having tested anything. It reports itself as skipped instead.
    if (checked == 0)
        GTEST_SKIP()
            << "none of Inter, DejaVu Sans, DSEG7 Classic, DejaVu Sans Mono is installed (scripts/setup)";
}

TEST(Fonts, NamedFontsUseTheInstalledFaceAtThePointSizeAsked)
{
    // The checks below compare the names of loaded typefaces, which would be those of a fallback
    // if either family were absent.
    if (!Fonts::installedFamilies().contains("Inter") ||
        !Fonts::installedFamilies().contains("DSEG7 Classic"))
        GTEST_SKIP() << "fonts-inter or fonts-dseg is not installed (scripts/setup)";

    const auto light = Fonts::named("HelveticaNeue-Light", 26.0f);
    EXPECT_EQ(light.getTypefacePtr()->getName(), "Inter");
    EXPECT_EQ(light.getTypefacePtr()->getStyle(), "Light");
    // Compares the height in points, since JUCE's plain font height is a different measure and
    // would not equal the size asked for.
    EXPECT_NEAR(light.getHeightInPoints(), 26.0f, 0.01f);

    const auto bold = Fonts::boldSystem(12.0f);
    EXPECT_EQ(bold.getTypefacePtr()->getName(), "Inter");
    EXPECT_TRUE(bold.isBold());

    const auto display = Fonts::named("DIGITALDREAMFATSKEWNARROW", 20.0f);
    EXPECT_EQ(display.getTypefacePtr()->getName(), "DSEG7 Classic");
    EXPECT_TRUE(display.isBold());
    EXPECT_TRUE(display.isItalic());
    EXPECT_GT(display.getStringWidthFloat("88"), 0.0f);
}

TEST(Fonts, FamiliesReadInTheBackgroundAreTakenByTheFirstFontAsked)
{
    // Run alone (as ctest runs each test) this starts the read; after other tests it keeps what they read.
    InstalledFamilies::readInBackground();
    // Asking for a font needs the family list, so this call takes over the background result;
    // afterwards no read may be pending.
    const auto font = Fonts::system(12.0f);
    EXPECT_FALSE(InstalledFamilies::isReadingInBackground());
    EXPECT_NE(font.getTypefacePtr(), nullptr);
    EXPECT_EQ(Fonts::installedFamilies(), juce::Font::findAllTypefaceNames());

    // Once read, the families are never read again.
    InstalledFamilies::readInBackground();
    EXPECT_FALSE(InstalledFamilies::isReadingInBackground());
}

} // namespace
