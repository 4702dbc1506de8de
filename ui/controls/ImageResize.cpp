/*
 * Crops, scales and turns pictures. The resizing calls all end in the resizedImage overload that
 * takes a transform, which does the drawing; the content-mode call first works out a size, and the
 * orientation call supplies the turn. For quarter turns transformForOrientation and isTransposed
 * have to agree, since one turns the drawing and the other swaps the sides of the rectangle drawn
 * into. Where there is nothing to draw the result is an invalid Image, which callers can test with
 * isValid().
 */
#include "ui/controls/ImageResize.h"

#include <stdexcept>

namespace orvane::ImageResize
{

namespace
{
// True for the quarter turns, where the stored width becomes the upright height.
bool isTransposed(ImageOrientation o)
{
    return o == ImageOrientation::left || o == ImageOrientation::right ||
           o == ImageOrientation::leftMirrored || o == ImageOrientation::rightMirrored;
}
} // namespace

juce::Image croppedImage(const juce::Image& image, juce::Rectangle<int> rect)
{
    // A rectangle reaching past the picture is cut to it, so the result can be smaller than asked
    // for.
    const auto area = rect.getIntersection(image.getBounds());
    if (area.isEmpty())
        return {};
    // A clipped image still refers to the source's pixels; the copy makes the result independent
    // of later drawing on either.
    return image.getClippedImage(area).createCopy();
}

juce::Image resizedImage(const juce::Image& image, ImageOrientation orientation, juce::Point<int> newSize,
                         juce::Graphics::ResamplingQuality quality)
{
    return resizedImage(image, newSize, transformForOrientation(orientation, newSize.toFloat()),
                        isTransposed(orientation), quality);
}

juce::Image resizedImageWithContentMode(const juce::Image& image, ImageOrientation orientation,
                                        int contentMode, juce::Point<float> bounds,
                                        juce::Graphics::ResamplingQuality quality)
{
    // A 200 x 100 picture in bounds of 100 x 100 has ratios 0.5 and 1: fitting takes 0.5 and gives
    // 100 x 50, filling takes 1 and gives 200 x 100, wider than the bounds.
    const float horizontal = bounds.x / static_cast<float>(image.getWidth());
    const float vertical = bounds.y / static_cast<float>(image.getHeight());
    float ratio = 0.0f;
    if (contentMode == aspectFit)
        ratio = std::min(horizontal, vertical);
    else if (contentMode == aspectFill)
        ratio = std::max(horizontal, vertical);
    else
        throw std::invalid_argument("Unsupported content mode: " + std::to_string(contentMode));
    const juce::Point<float> size{ static_cast<float>(image.getWidth()) * ratio,
                                   static_cast<float>(image.getHeight()) * ratio };
    // A side that rounds to 0 makes resizedImage return an invalid picture.
    return resizedImage(image, orientation, { juce::roundToInt(size.x), juce::roundToInt(size.y) }, quality);
}

juce::Point<float> aspectScaleToWidth(juce::Point<float> imageSize, float w)
{
    // With w = 100, 400 x 200 becomes 100 x 50 and 200 x 400 becomes 50 x 100; a square takes the
    // second path and becomes 100 x 100.
    if (imageSize.x > imageSize.y)
        return { w, w * imageSize.y / imageSize.x };
    return { w * imageSize.x / imageSize.y, w };
}

juce::Image resizedImage(const juce::Image& image, juce::Point<int> newSize,
                         const juce::AffineTransform& transform, bool drawTransposed,
                         juce::Graphics::ResamplingQuality quality)
{
    const auto rect =
        juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(newSize.x), static_cast<float>(newSize.y))
            .getSmallestIntegerContainer();
    if (rect.isEmpty() || !image.isValid())
        return {};
    // RGB has no alpha, so see-through parts of the source blend onto the cleared, black ground.
    juce::Image out(juce::Image::RGB, rect.getWidth(), rect.getHeight(), true);
    juce::Graphics g(out);
    g.addTransform(transform);
    g.setImageResamplingQuality(quality);
    // The target is given in coordinates before the transform. For a new size of 100 x 200 a
    // quarter turn draws into 200 x 100, which the turn then stands up to fill the picture.
    const auto target = drawTransposed
                            ? juce::Rectangle<float>(0.0f, 0.0f, static_cast<float>(rect.getHeight()),
                                                     static_cast<float>(rect.getWidth()))
                            : rect.toFloat();
    g.drawImage(image, target, juce::RectanglePlacement::stretchToFit);
    return out;
}

juce::AffineTransform transformForOrientation(ImageOrientation orientation, juce::Point<float> size)
{
    using O = ImageOrientation;
    const float pi = juce::MathConstants<float>::pi;
    // Each step applies before the ones already in the transform, as the turns are written from the
    // drawing's point of view.
    juce::AffineTransform t;
    const auto before = [&t](const juce::AffineTransform& step) { t = step.followedBy(t); };
    switch (orientation)
    {
    case O::down:
    case O::downMirrored:
        // Half a turn about the origin carries the box to negative coordinates, and the
        // translation, which takes effect after it, brings it back: for size (100, 50) the corner
        // (0, 0) ends at (100, 50).
        before(juce::AffineTransform::translation(size.x, size.y));
        before(juce::AffineTransform::rotation(pi));
        break;
    case O::left:
    case O::leftMirrored:
        // The turn takes (x, y) to (-y, x), so only x needs shifting back. For size (100, 200) the
        // point (200, 0) of the transposed box turns to (0, 200) and ends at (100, 200).
        before(juce::AffineTransform::translation(size.x, 0.0f));
        before(juce::AffineTransform::rotation(pi / 2.0f));
        break;
    case O::right:
    case O::rightMirrored:
        before(juce::AffineTransform::translation(0.0f, size.y));
        before(juce::AffineTransform::rotation(-pi / 2.0f));
        break;
    case O::up:
    case O::upMirrored:
        break;
    }
    switch (orientation)
    {
    case O::upMirrored:
    case O::downMirrored:
        before(juce::AffineTransform::translation(size.x, 0.0f));
        before(juce::AffineTransform::scale(-1.0f, 1.0f));
        break;
    case O::leftMirrored:
    case O::rightMirrored:
        // The mirror acts on the picture before its quarter turn, when the box is still size.y
        // wide, hence y and not x here.
        before(juce::AffineTransform::translation(size.y, 0.0f));
        before(juce::AffineTransform::scale(-1.0f, 1.0f));
        break;
    default:
        break;
    }
    return t;
}

} // namespace orvane::ImageResize
