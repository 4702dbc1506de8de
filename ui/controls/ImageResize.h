#pragma once

#include <juce_graphics/juce_graphics.h>

namespace orvane
{

/** How a picture's pixels are turned from the way it is meant to be seen (camera pictures carry this). */
enum class ImageOrientation
{
    up,
    down,
    left,
    right,
    upMirrored,
    downMirrored,
    leftMirrored,
    rightMirrored
};

/** Cropping and resizing of pictures, such as the screenshots kept with sessions. */
namespace ImageResize
{

/** Content modes of resizedImageWithContentMode, by number. */
constexpr int aspectFit = 1;
constexpr int aspectFill = 2;

/** A new picture of the pixels inside the rectangle. */
juce::Image croppedImage(const juce::Image& image, juce::Rectangle<int> rect);

/** The picture redrawn upright at the new size, for a picture stored in the given orientation. */
juce::Image resizedImage(const juce::Image& image, ImageOrientation orientation, juce::Point<int> newSize,
                         juce::Graphics::ResamplingQuality quality);

/** The picture scaled by one ratio to fit within (aspectFit) or to cover (aspectFill) the bounds. Any other
    mode throws std::invalid_argument ("Unsupported content mode: N") and resizes nothing. */
juce::Image resizedImageWithContentMode(const juce::Image& image, ImageOrientation orientation,
                                        int contentMode, juce::Point<float> bounds,
                                        juce::Graphics::ResamplingQuality quality);

/** A size whose longer side is w, keeping the picture's proportions. */
juce::Point<float> aspectScaleToWidth(juce::Point<float> imageSize, float w);

/** Draws the picture through the transform into a new opaque picture of the new size (its rectangle
    rounded out to whole pixels), into the transposed rectangle when asked. */
juce::Image resizedImage(const juce::Image& image, juce::Point<int> newSize,
                         const juce::AffineTransform& transform, bool drawTransposed,
                         juce::Graphics::ResamplingQuality quality);

/** The turn (and mirror) that draws a picture of the given orientation upright into a box of this size. */
juce::AffineTransform transformForOrientation(ImageOrientation orientation, juce::Point<float> newSize);

} // namespace ImageResize

} // namespace orvane
