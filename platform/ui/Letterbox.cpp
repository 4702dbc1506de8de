/*
 * Fits content into a window with one scale and a centring offset, and maps points either way with
 * them.
 */
#include "platform/ui/Letterbox.h"

namespace platform::ui
{

juce::Point<float> Letterbox::toContent(juce::Point<float> windowPoint) const
{
    if (scale <= 0.0f)
        return {};
    return (windowPoint - offset) / scale;
}

juce::Point<float> Letterbox::toWindow(juce::Point<float> contentPoint) const
{
    return contentPoint * scale + offset;
}

juce::AffineTransform Letterbox::transform() const
{
    // Scale first, then offset, the same order as toWindow().
    return juce::AffineTransform::scale(scale).translated(offset);
}

Letterbox letterbox(juce::Point<float> windowSize, juce::Point<float> contentSize)
{
    if (windowSize.x <= 0.0f || windowSize.y <= 0.0f || contentSize.x <= 0.0f || contentSize.y <= 0.0f)
        return { 0.0f, {} };
    const auto scale = juce::jmin(windowSize.x / contentSize.x, windowSize.y / contentSize.y);
    // Content of 50 x 50 in a 200 x 100 window gets scale 2 and offset (50, 0).
    return { scale, (windowSize - contentSize * scale) * 0.5f };
}

} // namespace platform::ui
