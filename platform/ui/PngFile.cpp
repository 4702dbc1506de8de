/*
 * Encodes a picture as PNG in memory first, so an invalid picture or a failed encoding returns an
 * error before the target is touched.
 */
#include "platform/ui/PngFile.h"

#include "platform/FileOps.h"

namespace platform::ui
{

juce::Result writePngFile(const juce::File& target, const juce::Image& image)
{
    juce::MemoryOutputStream bytes;
    if (!image.isValid() || !juce::PNGImageFormat().writeImageToStream(image, bytes))
        return juce::Result::fail("cannot make a PNG of the picture");
    return writeRegularFileAtomically(target, bytes.getData(), bytes.getDataSize());
}

} // namespace platform::ui
