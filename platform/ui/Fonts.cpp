#include "platform/ui/Fonts.h"

#include "platform/ui/InstalledFamilies.h"

#include <array>
#include <cstring>

namespace platform::ui
{

namespace
{

using Weight = Fonts::Weight;

constexpr size_t weightCount = static_cast<size_t>(Weight::black) + 1;

/** A family and the style names its faces go by, per weight, upright and slanted. A family without a face
    at some weight names its nearest one. */
struct FaceFamily
{
    const char* family;
    std::array<const char*, weightCount> upright;
    std::array<const char*, weightCount> italic;
};

const FaceFamily inter{ Fonts::sansFamily,
                        { "Thin", "Extra Light", "Light", "Regular", "Medium", "Semi Bold", "Bold",
                          "Extra Bold", "Black" },
                        { "Thin Italic", "Extra Light Italic", "Light Italic", "Italic", "Medium Italic",
                          "Semi Bold Italic", "Bold Italic", "Extra Bold Italic", "Black Italic" } };

const FaceFamily dejaVuSans{ Fonts::sansFallbackFamily,
                             { "ExtraLight", "ExtraLight", "Book", "Book", "Book", "Bold", "Bold", "Bold",
                               "Bold" },
                             { "Oblique", "Oblique", "Oblique", "Oblique", "Oblique", "Bold Oblique",
                               "Bold Oblique", "Bold Oblique", "Bold Oblique" } };

const FaceFamily dseg7{ Fonts::segmentFamily,
                        { "Light", "Light", "Light", "Regular", "Regular", "Bold", "Bold", "Bold", "Bold" },
                        { "Light Italic", "Light Italic", "Light Italic", "Italic", "Italic", "Bold Italic",
                          "Bold Italic", "Bold Italic", "Bold Italic" } };

/** The fourteen-segment face draws letters as well as digits, for displays that show names. */
const FaceFamily dseg14{ Fonts::letterSegmentFamily,
                         { "Light", "Light", "Light", "Regular", "Regular", "Bold", "Bold", "Bold", "Bold" },
                         { "Light Italic", "Light Italic", "Light Italic", "Italic", "Italic", "Bold Italic",
                           "Bold Italic", "Bold Italic", "Bold Italic" } };

const FaceFamily dejaVuSansMono{ Fonts::segmentFallbackFamily,
                                 { "Book", "Book", "Book", "Book", "Book", "Bold", "Bold", "Bold", "Bold" },
                                 { "Oblique", "Oblique", "Oblique", "Oblique", "Oblique", "Bold Oblique",
                                   "Bold Oblique", "Bold Oblique", "Bold Oblique" } };

/** Families tried for each kind of name, best first. */
const std::array<const FaceFamily*, 2> sansFamilies{ &inter, &dejaVuSans };
const std::array<const FaceFamily*, 4> segmentFamilies{ &dseg7, &dejaVuSansMono, &inter, &dejaVuSans };
// Without the letter face a name is better read in the panel's face than in seven segments.
const std::array<const FaceFamily*, 3> letterSegmentFamilies{ &dseg14, &inter, &dejaVuSans };

/** Names of the segment display faces that draw letters; checked before the seven-segment names. */
const std::array<const char*, 1> letterSegmentNamePrefixes{ "DSEG14" };

/** Names of seven-segment display faces: the name starts with one of these, its style follows. */
const std::array<const char*, 4> segmentNamePrefixes{ "DIGITALDREAM", "DBLCDTemp", "DS-Digital", "DSEG" };

/** Words in a face name that state its weight, most specific first (so "ExtraBold" is not read as "Bold"). */
struct WeightWord
{
    const char* word;
    Weight weight;
};
const std::array<WeightWord, 13> weightWords{ { { "ultralight", Weight::extraLight },
                                                { "extralight", Weight::extraLight },
                                                { "thin", Weight::thin },
                                                { "light", Weight::light },
                                                { "semibold", Weight::semiBold },
                                                { "demibold", Weight::semiBold },
                                                { "extrabold", Weight::extraBold },
                                                { "ultrabold", Weight::extraBold },
                                                { "heavy", Weight::extraBold },
                                                { "black", Weight::black },
                                                { "fat", Weight::bold },
                                                { "bold", Weight::bold },
                                                { "medium", Weight::medium } } };

const std::array<const char*, 3> italicWords{ "italic", "oblique", "skew" };

Weight weightOf(const juce::String& styleWords)
{
    const auto lower = styleWords.toLowerCase();
    for (const auto& entry : weightWords)
        if (lower.contains(entry.word))
            return entry.weight;
    return Weight::regular;
}

bool isItalic(const juce::String& styleWords)
{
    const auto lower = styleWords.toLowerCase();
    for (const auto* word : italicWords)
        if (lower.contains(word))
            return true;
    return false;
}

template <size_t N>
const FaceFamily* firstInstalled(const std::array<const FaceFamily*, N>& candidates,
                                 const juce::StringArray& installed)
{
    for (const auto* candidate : candidates)
        if (installed.contains(candidate->family, true))
            return candidate;
    return nullptr;
}

} // namespace

Fonts::Choice Fonts::choose(const juce::String& name, const juce::StringArray& installed)
{
    Choice choice;
    juce::String styleWords;
    for (const auto* prefix : letterSegmentNamePrefixes)
    {
        if (name.startsWithIgnoreCase(prefix))
        {
            choice.segmentDisplay = choice.drawsLetters = true;
            styleWords = name.substring(static_cast<int>(std::strlen(prefix)));
            break;
        }
    }
    for (const auto* prefix : segmentNamePrefixes)
    {
        if (choice.segmentDisplay)
            break;
        if (name.startsWithIgnoreCase(prefix))
        {
            choice.segmentDisplay = true;
            styleWords = name.substring(static_cast<int>(std::strlen(prefix)));
            break;
        }
    }
    if (!choice.segmentDisplay)
        styleWords =
            name.fromFirstOccurrenceOf("-", false, false); // "Arial-BoldMT"; a bare family is regular

    choice.weight = weightOf(styleWords);
    choice.italic = isItalic(styleWords);

    const auto* family = choice.drawsLetters     ? firstInstalled(letterSegmentFamilies, installed)
                         : choice.segmentDisplay ? firstInstalled(segmentFamilies, installed)
                                                 : firstInstalled(sansFamilies, installed);
    const auto index = static_cast<size_t>(choice.weight);
    if (family != nullptr)
    {
        choice.family = family->family;
        choice.style = choice.italic ? family->italic[index] : family->upright[index];
    }
    else
    {
        // Nothing of ours is installed: JUCE's default face with plain style names, which it always has.
        choice.family = juce::Font::getDefaultSansSerifFontName();
        const bool bold = choice.isBold();
        choice.style = bold && choice.italic ? "Bold Italic"
                       : bold                ? "Bold"
                       : choice.italic       ? "Italic"
                                             : "Regular";
    }
    return choice;
}

const juce::StringArray& Fonts::installedFamilies()
{
    return InstalledFamilies::get();
}

juce::Font Fonts::named(const juce::String& name, float pointSize)
{
    const auto choice = choose(name, installedFamilies());
    return juce::Font(choice.family, choice.style, pointSize).withPointHeight(pointSize);
}

juce::Font Fonts::system(float pointSize)
{
    return named(systemFontName, pointSize);
}

juce::Font Fonts::boldSystem(float pointSize)
{
    return named(boldSystemFontName, pointSize);
}

} // namespace platform::ui
