#pragma once

#include <juce_graphics/juce_graphics.h>

namespace platform::ui
{

/** Turns the font names the interface asks for into fonts installed here.

    Every sans-serif name (the Helvetica, Arial, Futura and Avenir families and anything unknown) becomes
    Inter at the weight and slant the name states, or DejaVu Sans when Inter is missing. The seven-segment
    display names become DSEG7 Classic, or a monospaced face when that is missing; the DSEG14 names, for
    displays that show names, become DSEG14 Classic, or the sans-serif face. A name never fails: the
    last resort is JUCE's default sans-serif face. Sizes are point sizes, as the interface gives them.
    The installed families are read once. Message thread only. */
class Fonts
{
public:
    Fonts() = delete;

    /** Weights from lightest to heaviest. */
    enum class Weight
    {
        thin,
        extraLight,
        light,
        regular,
        medium,
        semiBold,
        bold,
        extraBold,
        black
    };

    /** Which face a name resolves to. */
    struct Choice
    {
        juce::String family;
        juce::String style; // the face's own style name in that family
        Weight weight = Weight::regular;
        bool italic = false;
        bool segmentDisplay = false;
        bool drawsLetters = false; // a segment face with letters (fourteen segments)

        bool isBold() const { return weight >= Weight::semiBold; }
    };

    static juce::Font named(const juce::String& name, float pointSize);
    /** The interface's plain and bold system fonts. */
    static juce::Font system(float pointSize);
    static juce::Font boldSystem(float pointSize);

    /** The face for a name, given the families installed (exact family names). */
    static Choice choose(const juce::String& name, const juce::StringArray& installedFamilies);

    /** The families installed on this machine, read on first use. */
    static const juce::StringArray& installedFamilies();

    static constexpr const char* sansFamily = "Inter";
    static constexpr const char* sansFallbackFamily = "DejaVu Sans";
    static constexpr const char* segmentFamily = "DSEG7 Classic";
    static constexpr const char* letterSegmentFamily = "DSEG14 Classic";
    static constexpr const char* segmentFallbackFamily = "DejaVu Sans Mono";
    static constexpr const char* systemFontName = "HelveticaNeue";
    static constexpr const char* boldSystemFontName = "HelveticaNeue-Bold";
};

} // namespace platform::ui
