/*
 * Holds a session's description and reads and writes its pictures as PNG files. Both save
 * overloads end in the static one, which derives the smaller pictures by scaling and hands encoded
 * bytes to the atomic writer. The first failure ends the set, so pictures written before it stay.
 * Nothing is cached: asking for a screenshot reads the disk again.
 */
#include "sessions/OVSession.h"

#include "platform/UserDefaults.h"

namespace orvane
{

namespace
{

/** Scaled to a width, keeping the aspect ratio; an image taller than wide takes the width as its height. */
juce::Image scaledToWidth(const juce::Image& image, int width)
{
    const int w = image.getWidth(), h = image.getHeight();
    if (w <= 0 || h <= 0)
        return image;
    // A 2048 x 1536 image at width 868 becomes 868 x 651. The floor of 1 keeps a very flat image
    // from losing its height.
    if (w > h)
        return image.rescaled(width, juce::jmax(1, juce::roundToInt(double(h) * width / w)));
    // A square image comes here too and gets the width on both sides.
    return image.rescaled(juce::jmax(1, juce::roundToInt(double(w) * width / h)), width);
}

[[nodiscard]] juce::Result writePng(const juce::Image& image, const juce::File& file)
{
    // Encoding goes to memory first, so a picture that cannot be encoded leaves the file as it
    // was.
    juce::MemoryOutputStream bytes;
    juce::PNGImageFormat png;
    if (!png.writeImageToStream(image, bytes))
        return juce::Result::fail("cannot encode " + file.getFileName());
    return platform::writeFileAtomically(file, bytes.getData(), bytes.getDataSize());
}

} // namespace

void OVSession::setDict(const SessionInfo& info)
{
    // The info's screenshotPath is not taken over: pictures are found from mPath.
    mName = info.name;
    mPath = info.path;
    mCreationDateString = info.creationDate;
    mModifiedDateString = info.modifiedDate;
    mModifiedDate = info.modifiedDateValue;
    mIsFactory = info.isFactory;
    mIsDemo = info.isDemo;
}

juce::Image OVSession::getScreenshotOfType(int type) const
{
    auto file = folder().getChildFile(type == 1 ? "screenshot_small.png" : "screenshot.png");
    // A session made from the program's stock pictures (an automatic save) has no small one: its tile
    // shows the large one scaled.
    if (!file.existsAsFile() && type == 1)
        file = folder().getChildFile("screenshot.png");
    if (!file.existsAsFile())
        return {};
    return juce::ImageFileFormat::loadFrom(file);
}

juce::Result OVSession::saveScreenshot(const juce::Image& image, float scale) const
{
    return saveScreenshot(image, scale, "screenshot", folder());
}

juce::Result OVSession::saveScreenshot(const juce::Image& image, float scale, const juce::String& baseName,
                                       const juce::File& folder)
{
    if (!image.isValid())
        return juce::Result::fail("no screenshot to save");
    auto picture = image;
    if (scale >= 2.0f)
    {
        if (auto r = writePng(picture, folder.getChildFile(baseName + "@2x.png")); r.failed())
            return r;
        if (auto r = writePng(scaledToWidth(picture, 868), folder.getChildFile(baseName + "_small@2x.png"));
            r.failed())
            return r;
        // The plain pair is made from this reduced picture: 2048 x 1536 is stored as 1024 x 768,
        // and the 434 wide one is scaled from that.
        picture = scaledToWidth(picture, 1024);
    }
    if (auto r = writePng(picture, folder.getChildFile(baseName + ".png")); r.failed())
        return r;
    return writePng(scaledToWidth(picture, 434), folder.getChildFile(baseName + "_small.png"));
}

} // namespace orvane
