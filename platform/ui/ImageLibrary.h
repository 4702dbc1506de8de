#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <functional>
#include <map>
#include <set>
#include <vector>

namespace platform::ui
{

/** Answers a picture's name with an image.

    A PNG of that name in the picture folder wins. Otherwise the painter registered for the longest prefix
    of the name draws it: a name is a prefix, an optional frame number and optional "@2x" and ".png"
    suffixes ("knob_big_07.png" is frame 7 of "knob_big_"; "led-red-on" has no frame). Painted pictures
    have a fixed size in points and are drawn at the scale asked (pixels per point; "@2x" doubles it), and
    are kept per name and scale, up to a bound. An unknown name gives a visible placeholder, logged once,
    never a null image.

    A painter must draw the same picture for the same name every time, as it is called once per name and
    scale. Message thread only. */
class ImageLibrary
{
public:
    /** Draws a picture into bounds (in points, origin 0, 0). frame is noFrame for a name without a number. */
    using Painter = std::function<void(juce::Graphics& g, juce::Rectangle<float> bounds, int frame,
                                       const juce::String& name)>;

    static constexpr int noFrame = -1;
    /** Pictures kept before the oldest is dropped. */
    static constexpr size_t cacheLimit = 512;
    /** The size of the placeholder for unknown names, in points. */
    static constexpr int placeholderSize = 32;

    /** A library reading the source tree's resources/images, with the built-in painters registered. */
    ImageLibrary();
    /** A library reading the given folder, with the built-in painters when asked. */
    ImageLibrary(const juce::File& folder, bool withBuiltInPainters);

    ImageLibrary(const ImageLibrary&) = delete;
    ImageLibrary& operator=(const ImageLibrary&) = delete;

    /** Controls take their pictures at twice their size, so they stay crisp in a window scaled up. */
    static constexpr float controlPictureScale = 2.0f;

    /** The picture for a name at the given pixels per point. Never null. A PNG comes at its own
        resolution, the "@2x" file preferred from scale 1.5 up and standing in when it is the only one. */
    juce::Image image(const juce::String& name, float scale = 1.0f);

    /** The picture's size in points: a PNG's pixel size (halved for an "@2x" file), a painter's size, or the
        placeholder's. */
    juce::Point<int> pointSize(const juce::String& name);

    /** Whether a name has a PNG or a painter (so image() would not give the placeholder). */
    bool contains(const juce::String& name) const;

    /** The picture, or a null image (no placeholder) while nothing draws that name. */
    juce::Image imageIfKnown(const juce::String& name, float scale = 1.0f)
    {
        return contains(name) ? image(name, scale) : juce::Image();
    }

    /** Registers the painter for names starting with prefix, at a size in points. Replaces one of the same
        prefix and forgets the pictures kept. The library keeps the painter as long as it lives, so a painter
        captures nothing that may go first (painters are plain drawing functions). */
    void registerPainter(const juce::String& prefix, juce::Point<int> sizeInPoints, Painter painter);

    /** The folder searched for PNGs; changing it forgets every picture kept. */
    void setFolder(const juce::File& folder);
    const juce::File& folder() const { return pictureFolder; }

    /** Forgets every picture kept (the next request loads or draws again). */
    void clearCache();
    size_t cachedCount() const { return cache.size(); }

    /** A name taken apart: stem is the name without "@2x" and ".png"; prefix the stem without the trailing
        digits, frame those digits (noFrame when there are none). */
    struct ParsedName
    {
        juce::String stem;
        juce::String prefix;
        int frame = noFrame;
        bool doubleScale = false;
    };
    static ParsedName parseName(const juce::String& name);

    /** The source tree's picture folder, the default. */
    static juce::File sourceTreeFolder();

    /** The library the interface uses. */
    static ImageLibrary& shared();

private:
    struct Registration
    {
        juce::Point<int> size;
        Painter painter;
    };

    struct Entry
    {
        juce::Image image;
        juce::Point<int> pointSize;
    };

    const Registration* painterFor(const juce::String& stem) const;
    juce::File pngFor(const ParsedName& parsed, float scale) const;
    juce::Image paint(const ParsedName& parsed, const juce::String& name, const Registration& registration,
                      float scale) const;
    juce::Image placeholder(float scale) const;
    void remember(const juce::String& key, const Entry& entry);
    void reportUnknown(const juce::String& name);

    juce::File pictureFolder;
    std::map<juce::String, Registration> painters;
    std::map<juce::String, Entry> cache; // by stem and scale
    std::deque<juce::String> cacheOrder; // oldest first
    std::set<juce::String> reportedUnknown;
};

} // namespace platform::ui
