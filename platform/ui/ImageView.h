#pragma once

#include "platform/ui/View.h"

#include <memory>
#include <vector>

namespace platform::ui
{

class ToolkitTimer;

/** How an image is placed in a view of another size. */
enum class ContentMode
{
    scaleToFill, ///< stretched to the bounds
    aspectFit,   ///< as large as fits whole, centred
    aspectFill,  ///< covers the bounds, centred, the overflow cut off
    centre,      ///< natural size, centred
    topLeft      ///< natural size, at the top-left corner
};

/** The rectangle an image of the given size takes inside area in a content mode. */
juce::Rectangle<float> placeContent(ContentMode mode, juce::Rectangle<float> area, float imageWidth,
                                    float imageHeight);

/** Shows a picture, or a highlighted one, or a run of frames played on the toolkit clock.

    The frame animation plays its images evenly over the duration, repeatCount times (0: until stopped), and
    then shows the still image again. Message thread only. */
class ImageView : public View
{
public:
    ImageView();
    explicit ImageView(juce::Rectangle<float> frame);
    explicit ImageView(const juce::Image& image);
    ~ImageView() override;

    const juce::Image& image() const { return still; }
    void setImage(const juce::Image& newImage);

    const juce::Image& highlightedImage() const { return highlightedStill; }
    void setHighlightedImage(const juce::Image& newImage);
    bool isHighlighted() const { return highlighted; }
    void setHighlighted(bool shouldBeHighlighted);

    ContentMode contentMode() const { return mode; }
    void setContentMode(ContentMode newMode);

    // Frame animation -------------------------------------------------------------------------------------
    const std::vector<juce::Image>& animationImages() const { return frames; }
    void setAnimationImages(std::vector<juce::Image> images);

    /** Seconds for one pass over all frames; 0 means one thirtieth of a second per frame. */
    double animationDuration() const { return duration; }
    void setAnimationDuration(double seconds);

    /** Passes to play; 0 plays until stopped. */
    int animationRepeatCount() const { return repeatCount; }
    void setAnimationRepeatCount(int count);

    /** Starts from the first frame (restarts when already playing); nothing happens without frames. */
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating; }

    /** The animation frame on show, or -1 when the still image is shown. */
    int currentFrameIndex() const { return animating ? frameIndex : -1; }

    /** The picture drawn now: the animation frame, else the highlighted image when highlighted and set,
        else the image. */
    juce::Image displayedImage() const;

    /** Where the displayed image is drawn, in bounds coordinates. */
    juce::Rectangle<float> imageRect() const;

    /** The image's own size. */
    juce::Rectangle<float> sizeThatFits(juce::Rectangle<float> available) const;
    void sizeToFit();

    void draw(juce::Graphics& g) override;

    /** Frame rate of an animation whose duration is left at 0. */
    static constexpr double defaultFramesPerSecond = 30.0;

private:
    double effectiveDuration() const;
    void tick();
    /** Frames shown since the start, counting every pass. */
    long long frameIndexAt(double elapsed) const;
    void scheduleNextFrame(double elapsed);

    juce::Image still;
    juce::Image highlightedStill;
    ContentMode mode = ContentMode::scaleToFill;
    bool highlighted = false;

    std::vector<juce::Image> frames;
    double duration = 0.0;
    int repeatCount = 0;
    bool animating = false;
    int frameIndex = 0;
    double startTime = 0.0;
    std::unique_ptr<ToolkitTimer> timer;
};

} // namespace platform::ui
