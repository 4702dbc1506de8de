/*
 * Resolves a picture name in steps: the name is parsed, the cache is tried by stem and scale, then
 * a PNG is loaded, a painter is run or a placeholder is drawn, and the result is remembered.
 * Cached entries also carry the size in points, which pointSize() reads back. The cache and its
 * order queue change together, and a new painter or folder empties both, since either can change
 * what a name resolves to.
 */
#include "platform/ui/ImageLibrary.h"

#include "platform/ui/BuiltInPictures.h"
#include "platform/ui/Style.h"

namespace platform::ui
{

namespace
{

const juce::String pngSuffix = ".png";
const juce::String doubleSuffix = "@2x";

/** Scales at or above this prefer a "@2x" file. */
constexpr float doubleFileThreshold = 1.5f;
constexpr float smallestScale = 0.1f;
constexpr float largestScale = 8.0f;
/** The longest frame number read; more digits stay part of the prefix. */
constexpr int maxFrameDigits = 6;

// Keeps image sizes bounded and keys usable: 0 becomes 0.1, 20 becomes 8, and infinity or
// not-a-number becomes 1.
float saneScale(float scale)
{
    return std::isfinite(scale) ? juce::jlimit(smallestScale, largestScale, scale) : 1.0f;
}

} // namespace

ImageLibrary::ImageLibrary() : ImageLibrary(sourceTreeFolder(), true)
{
}

ImageLibrary::ImageLibrary(const juce::File& folder, bool withBuiltInPainters) : pictureFolder(folder)
{
    // All members are constructed by now, so registering into this library from its own
    // constructor works.
    if (withBuiltInPainters)
        BuiltInPictures::registerAll(*this);
}

juce::File ImageLibrary::sourceTreeFolder()
{
    // Nothing here checks that the folder exists; without it no PNG is found and the painters
    // answer.
    return juce::File(IVS_SOURCE_TREE).getChildFile("resources").getChildFile("images");
}

// Names ----------------------------------------------------------------------------------------------------

ImageLibrary::ParsedName ImageLibrary::parseName(const juce::String& name)
{
    ParsedName parsed;
    auto stem = name;
    if (stem.endsWithIgnoreCase(pngSuffix))
        stem = stem.dropLastCharacters(pngSuffix.length());
    if (stem.endsWith(doubleSuffix))
    {
        stem = stem.dropLastCharacters(doubleSuffix.length());
        parsed.doubleScale = true;
    }
    parsed.stem = stem;

    int digits = 0;
    // Counts back from the end; the length test stops the loop for a name made up of digits alone.
    while (digits < stem.length() && juce::CharacterFunctions::isDigit(stem[stem.length() - 1 - digits]))
        ++digits;
    // Six digits at most keep the number well within an int. With seven the whole stem is the
    // prefix and frame stays noFrame.
    if (digits > 0 && digits <= maxFrameDigits)
    {
        parsed.prefix = stem.dropLastCharacters(digits);
        parsed.frame = stem.getLastCharacters(digits).getIntValue();
    }
    else
    {
        parsed.prefix = stem;
    }
    return parsed;
}

// Look-up --------------------------------------------------------------------------------------------------

juce::Image ImageLibrary::image(const juce::String& name, float scale)
{
    const auto parsed = parseName(name);
    // The doubling comes after the clamp, so the result can reach 16. "led@2x" at scale 1 and
    // "led" at scale 2 both get the key "led|2.000" and share one entry.
    const auto effectiveScale = saneScale(scale) * (parsed.doubleScale ? 2.0f : 1.0f);
    const auto key = parsed.stem + "|" + juce::String(effectiveScale, 3);
    if (auto found = cache.find(key); found != cache.end())
        return found->second.image;

    Entry entry;
    if (const auto file = pngFor(parsed, effectiveScale); file != juce::File())
    {
        entry.image = juce::ImageFileFormat::loadFrom(file);
        if (entry.image.isValid())
        {
            // Judged by the file found, not the name asked, as either file may stand in for the
            // other. A 64-pixel "@2x" file is 32 points wide; an odd size rounds down.
            const int divisor = file.getFileNameWithoutExtension().endsWith(doubleSuffix) ? 2 : 1;
            entry.pointSize = { entry.image.getWidth() / divisor, entry.image.getHeight() / divisor };
        }
        else
        {
            juce::Logger::writeToLog("ImageLibrary: cannot read " + file.getFullPathName());
        }
    }
    // Reached both when there is no file and when the file could not be read, so a painter can
    // still take over.
    if (!entry.image.isValid())
    {
        if (const auto* registration = painterFor(parsed.stem))
        {
            entry.image = paint(parsed, name, *registration, effectiveScale);
            entry.pointSize = registration->size;
        }
        else
        {
            reportUnknown(name);
            entry.image = placeholder(effectiveScale);
            entry.pointSize = { placeholderSize, placeholderSize };
        }
    }
    // Placeholders are kept too, so a PNG added later under that name shows only once the entry
    // has been dropped or the cache cleared.
    remember(key, entry);
    return entry.image;
}

juce::Point<int> ImageLibrary::pointSize(const juce::String& name)
{
    const auto parsed = parseName(name);
    const auto effectiveScale = parsed.doubleScale ? 2.0f : 1.0f;
    // Must match the key image() builds for scale 1, or the look-up below would insert an empty
    // entry and return a zero size.
    const auto key = parsed.stem + "|" + juce::String(effectiveScale, 3);
    // Called for its effect on the cache: it leaves the entry in place, loading or drawing the
    // picture if needed.
    image(name, 1.0f);
    return cache[key].pointSize;
}

bool ImageLibrary::contains(const juce::String& name) const
{
    const auto parsed = parseName(name);
    // Any scale would do, as pngFor falls back to the other file. Nothing is loaded or drawn.
    return pngFor(parsed, 1.0f) != juce::File() || painterFor(parsed.stem) != nullptr;
}

juce::File ImageLibrary::pngFor(const ParsedName& parsed, float effectiveScale) const
{
    const auto single = pictureFolder.getChildFile(parsed.stem + pngSuffix);
    const auto twice = pictureFolder.getChildFile(parsed.stem + doubleSuffix + pngSuffix);
    // Prefer the file drawn for this scale; take the other one when it is all there is.
    const bool wantsDouble = effectiveScale >= doubleFileThreshold;
    for (const auto& file : { wantsDouble ? twice : single, wantsDouble ? single : twice })
        if (file.existsAsFile())
            return file;
    // An empty File means none was found; callers compare against that.
    return {};
}

// The longest matching prefix wins whatever the order of registration: "knob_big_07" goes to
// "knob_big_" rather than "knob_". The pointer refers into the painters map, so it must not
// outlive its entry.
const ImageLibrary::Registration* ImageLibrary::painterFor(const juce::String& stem) const
{
    const Registration* best = nullptr;
    int bestLength = -1;
    for (const auto& [prefix, registration] : painters)
    {
        if (prefix.length() > bestLength && stem.startsWith(prefix))
        {
            best = &registration;
            bestLength = prefix.length();
        }
    }
    return best;
}

// Drawing --------------------------------------------------------------------------------------------------

juce::Image ImageLibrary::paint(const ParsedName& parsed, const juce::String& name,
                                const Registration& registration, float effectiveScale) const
{
    const auto size = registration.size;
    // At least one pixel each way: 4 points at scale 0.1 would round to 0.
    const int width = juce::jmax(1, juce::roundToInt(static_cast<float>(size.x) * effectiveScale));
    const int height = juce::jmax(1, juce::roundToInt(static_cast<float>(size.y) * effectiveScale));
    juce::Image result(juce::Image::ARGB, width, height, true);
    juce::Graphics g(result);
    // Uses the rounded pixel size rather than effectiveScale, so the bounds fill the image
    // exactly: 33 points at 1.3 make 43 pixels, a factor of 43/33. The size is never zero, as
    // registerPainter raises it to at least 1.
    g.addTransform(juce::AffineTransform::scale(static_cast<float>(width) / static_cast<float>(size.x),
                                                static_cast<float>(height) / static_cast<float>(size.y)));
    registration.painter(
        g, juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(size.x), static_cast<float>(size.y)),
        parsed.frame, name);
    return result;
}

juce::Image ImageLibrary::placeholder(float effectiveScale) const
{
    // Loud on purpose: a missing picture should be seen at once, not mistaken for a look.
    const int side = juce::jmax(1, juce::roundToInt(placeholderSize * effectiveScale));
    juce::Image result(juce::Image::ARGB, side, side, true);
    juce::Graphics g(result);
    // Drawn directly in pixels with no transform, so the inset and line widths are multiplied by
    // the scale to look alike at any size.
    const auto area = result.getBounds().toFloat().reduced(effectiveScale);
    g.setColour(Style::raised);
    g.fillRect(area);
    g.setColour(juce::Colours::magenta);
    g.drawRect(area, 2.0f * effectiveScale);
    g.drawLine({ area.getTopLeft(), area.getBottomRight() }, effectiveScale);
    g.drawLine({ area.getBottomLeft(), area.getTopRight() }, effectiveScale);
    return result;
}

void ImageLibrary::reportUnknown(const juce::String& name)
{
    // insert() reports true just the first time. Clearing the cache leaves this set alone, so a
    // name drawn again is not logged again.
    if (reportedUnknown.insert(name).second)
        juce::Logger::writeToLog("ImageLibrary: no picture named \"" + name + "\"");
}

// Registration and cache -----------------------------------------------------------------------------------

void ImageLibrary::registerPainter(const juce::String& prefix, juce::Point<int> sizeInPoints, Painter painter)
{
    jassert(sizeInPoints.x > 0 && sizeInPoints.y > 0 && painter != nullptr);
    // The assertion above acts in debug builds; raising the size to 1 here protects the division
    // in paint() in release builds as well.
    painters[prefix] =
        Registration{ { juce::jmax(1, sizeInPoints.x), juce::jmax(1, sizeInPoints.y) }, std::move(painter) };
    // Pictures kept may have come from a shorter prefix or the placeholder; the new painter may take them.
    clearCache();
}

void ImageLibrary::setFolder(const juce::File& folder)
{
    pictureFolder = folder;
    clearCache();
}

void ImageLibrary::clearCache()
{
    // Both go together, as remember() relies on them holding the same keys.
    cache.clear();
    cacheOrder.clear();
}

// Expects a key not yet in the cache, which image() ensures by calling it after a miss; a repeated
// key would be queued twice. Order is by insertion, so using a picture does not keep it longer.
void ImageLibrary::remember(const juce::String& key, const Entry& entry)
{
    // Room is made before inserting, so the new entry is never the one dropped, which pointSize()
    // depends on.
    while (cache.size() >= cacheLimit && !cacheOrder.empty())
    {
        cache.erase(cacheOrder.front());
        cacheOrder.pop_front();
    }
    cache[key] = entry;
    cacheOrder.push_back(key);
}

// The shared library ---------------------------------------------------------------------------------------

namespace
{

/** Holds the shared library until JUCE shuts down, so its images go before JUCE's leak checks run. */
struct SharedImageLibrary : juce::DeletedAtShutdown
{
    ImageLibrary library;
    static SharedImageLibrary* instance;
    // Clears the pointer so that it does not dangle once the library is gone.
    ~SharedImageLibrary() override { instance = nullptr; }
};

SharedImageLibrary* SharedImageLibrary::instance = nullptr;

} // namespace

// Built on first use, without a lock, so calls belong on the message thread. The reference is good
// until JUCE deletes the holder at shutdown.
ImageLibrary& ImageLibrary::shared()
{
    if (SharedImageLibrary::instance == nullptr)
        SharedImageLibrary::instance = new SharedImageLibrary(); // deleted by JUCE at shutdown
    return SharedImageLibrary::instance->library;
}

} // namespace platform::ui
