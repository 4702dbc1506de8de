/*
 * Shows a still, highlighted or animated picture in a view's bounds, placed by a content mode.
 * Starting an animation records a clock reading and sets a timer for the next frame boundary; a
 * tick works out the frame from the time elapsed since then, sets the timer again and asks for a
 * redraw. Measuring and drawing both ask displayedImage() for the current picture, so they agree
 * on what is shown. The frame arithmetic divides by the number of frames, so playback must not run
 * with an empty list.
 */
#include "platform/ui/ImageView.h"

#include "platform/ui/ToolkitClock.h"
#include "platform/ui/ToolkitTimer.h"

#include <cmath>

namespace platform::ui
{

namespace
{

// Clock readings and timer due times are sums of doubles that may miss a frame boundary by a rounding
// error either way: a frame due within this many seconds counts as due, and the timer is set that early.
constexpr double frameTolerance = 1e-6;

} // namespace

juce::Rectangle<float> placeContent(ContentMode mode, juce::Rectangle<float> area, float imageWidth,
                                    float imageHeight)
{
    // An image without size has no aspect ratio, and the divisions below would divide by zero.
    if (imageWidth <= 0.0f || imageHeight <= 0.0f)
        return {};
    switch (mode)
    {
    case ContentMode::scaleToFill:
        return area;
    case ContentMode::aspectFit:
    case ContentMode::aspectFill:
    {
        const float sx = area.getWidth() / imageWidth;
        const float sy = area.getHeight() / imageHeight;
        // A 200 x 100 image in a 100 x 100 area has sx 0.5 and sy 1: fitting takes 0.5 and gives
        // 100 x 50, filling takes 1 and gives 200 x 100, 50 too wide on either side.
        const float scale = mode == ContentMode::aspectFit ? std::min(sx, sy) : std::max(sx, sy);
        return juce::Rectangle<float>(imageWidth * scale, imageHeight * scale).withCentre(area.getCentre());
    }
    case ContentMode::centre:
        return juce::Rectangle<float>(imageWidth, imageHeight).withCentre(area.getCentre());
    case ContentMode::topLeft:
        return { area.getX(), area.getY(), imageWidth, imageHeight };
    }
    return area;
}

ImageView::ImageView()
{
    setUserInteractionEnabled(false);
}

ImageView::ImageView(juce::Rectangle<float> initialFrame) : ImageView()
{
    setFrame(initialFrame);
}

ImageView::ImageView(const juce::Image& image) : ImageView()
{
    still = image;
    // An invalid image leaves the frame as it was.
    if (still.isValid())
        setFrame({ 0.0f, 0.0f, static_cast<float>(still.getWidth()), static_cast<float>(still.getHeight()) });
}

ImageView::~ImageView() = default;

void ImageView::setImage(const juce::Image& newImage)
{
    still = newImage;
    setNeedsDisplay();
}

void ImageView::setHighlightedImage(const juce::Image& newImage)
{
    highlightedStill = newImage;
    setNeedsDisplay();
}

void ImageView::setHighlighted(bool shouldBeHighlighted)
{
    highlighted = shouldBeHighlighted;
    setNeedsDisplay();
}

void ImageView::setContentMode(ContentMode newMode)
{
    mode = newMode;
    setNeedsDisplay();
}

void ImageView::setAnimationImages(std::vector<juce::Image> images)
{
    // Must come before the swap: a tick on an emptied list would take a remainder by zero.
    stopAnimating();
    frames = std::move(images);
}

void ImageView::setAnimationDuration(double seconds)
{
    duration = std::max(0.0, seconds);
}

void ImageView::setAnimationRepeatCount(int count)
{
    repeatCount = std::max(0, count);
}

double ImageView::effectiveDuration() const
{
    // With the duration left at 0, 15 frames last 15 / 30 = 0.5 seconds.
    return duration > 0.0 ? duration : static_cast<double>(frames.size()) / defaultFramesPerSecond;
}

void ImageView::startAnimating()
{
    if (frames.empty())
        return;
    // The timer is made on the clock installed now, so a view built before a test installs its clock
    // still runs on that clock.
    timer = std::make_unique<ToolkitTimer>([this] { tick(); });
    startTime = ToolkitClock::get().now();
    animating = true;
    frameIndex = 0;
    scheduleNextFrame(0.0);
    setNeedsDisplay();
}

void ImageView::stopAnimating()
{
    if (timer != nullptr)
        timer->stop();
    // A redraw is needed only if a frame was on show, since the still or highlighted image now
    // takes its place.
    if (animating)
    {
        animating = false;
        setNeedsDisplay();
    }
}

void ImageView::scheduleNextFrame(double elapsed)
{
    const double frameLength = effectiveDuration() / static_cast<double>(frames.size());
    const double nextBoundary = static_cast<double>(frameIndexAt(elapsed) + 1) * frameLength;
    // With frames of 0.1 s and 0.25 s elapsed, the index is 2, the next boundary 0.3 and the delay
    // just under 0.05. The lower bound keeps the delay above zero when a boundary is already due.
    timer->start(std::max(frameTolerance, nextBoundary - frameTolerance - elapsed), false);
}

long long ImageView::frameIndexAt(double elapsed) const
{
    const double frameLength = effectiveDuration() / static_cast<double>(frames.size());
    // The tolerance makes up for the timer being set early: without it, a tick just before 0.3
    // would round down to the frame already shown.
    return static_cast<long long>(std::floor((elapsed + frameTolerance) / frameLength));
}

void ImageView::tick()
{
    // The frame comes from the elapsed time, not from counting ticks, so a late pump shows the right frame.
    const double elapsed = ToolkitClock::get().now() - startTime;
    const long long step = frameIndexAt(elapsed);
    const auto frameCount = static_cast<long long>(frames.size());
    // Four frames played twice end at step 8. The frame count is 64-bit, so the product is too.
    if (repeatCount > 0 && step >= frameCount * repeatCount)
    {
        // This stops the timer but keeps the object, whose callback is running at this moment.
        stopAnimating();
        return;
    }
    frameIndex = static_cast<int>(step % frameCount);
    // Uses the same elapsed time as the step above, so the boundary set is the one after the frame
    // now shown.
    scheduleNextFrame(elapsed);
    setNeedsDisplay();
}

juce::Image ImageView::displayedImage() const
{
    if (animating && frameIndex >= 0 && frameIndex < static_cast<int>(frames.size()))
        return frames[static_cast<size_t>(frameIndex)];
    if (highlighted && highlightedStill.isValid())
        return highlightedStill;
    return still;
}

juce::Rectangle<float> ImageView::imageRect() const
{
    const auto shown = displayedImage();
    if (!shown.isValid())
        return {};
    return placeContent(mode, bounds(), static_cast<float>(shown.getWidth()),
                        static_cast<float>(shown.getHeight()));
}

// Only the still image counts, not the highlighted one or the frames; without one, sizeToFit()
// shrinks the view to nothing.
juce::Rectangle<float> ImageView::sizeThatFits(juce::Rectangle<float>) const
{
    if (!still.isValid())
        return {};
    return { 0.0f, 0.0f, static_cast<float>(still.getWidth()), static_cast<float>(still.getHeight()) };
}

void ImageView::sizeToFit()
{
    const auto size = sizeThatFits(bounds());
    const auto f = frame();
    setFrame({ f.getX(), f.getY(), size.getWidth(), size.getHeight() });
}

void ImageView::draw(juce::Graphics& g)
{
    const auto shown = displayedImage();
    if (!shown.isValid())
        return;
    const auto target = imageRect();
    if (target.isEmpty())
        return;
    juce::Graphics::ScopedSaveState state(g);
    // Filling and the natural-size modes can reach past the bounds. The saved state above undoes
    // this clip on return.
    g.reduceClipRegion(bounds().getSmallestIntegerContainer());
    // Scales about the image's origin first, then moves it, so the offset itself is not scaled.
    const auto placement =
        juce::AffineTransform::scale(target.getWidth() / static_cast<float>(shown.getWidth()),
                                     target.getHeight() / static_cast<float>(shown.getHeight()))
            .translated(target.getX(), target.getY());
    // Images are drawn at the context's current opacity, which an earlier colour may have lowered.
    g.setOpacity(1.0f);
    g.drawImageTransformed(shown, placement, false);
}

} // namespace platform::ui
