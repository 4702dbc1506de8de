/*
 * Draws a library picture as nine pieces cut along its caps, so a frame keeps its corners while
 * its sides and middle stretch. The constructor looks up the picture and its size in points under
 * the same name. Drawing turns those points into pixels for the cuts and lays the pieces over the
 * view's current bounds, so a resize needs no new setup.
 */
#include "ui/controls/StretchedImageView.h"

#include "platform/ui/ImageLibrary.h"

namespace orvane
{

StretchedImageView::StretchedImageView(const juce::String& name, juce::BorderSize<int> capInsets)
    : caps(capInsets)
{
    auto& library = platform::ui::ImageLibrary::shared();
    setImage(library.image(name));
    pointSize = library.pointSize(name).toFloat();
    setUserInteractionEnabled(false);
}

void StretchedImageView::draw(juce::Graphics& g)
{
    const auto picture = image();
    if (!picture.isValid() || pointSize.x <= 0.0f || pointSize.y <= 0.0f)
        return;
    // The cuts are reckoned in points but made in pixels, and this one scale, taken from the
    // width, serves both axes. A picture 40 points wide that holds 80 pixels gives 2, so a
    // 10-point cap is cut 20 pixels deep.
    const float pixelsPerPoint = static_cast<float>(picture.getWidth()) / pointSize.x;
    const auto area = bounds();

    // Caps wider than the area shrink together so they meet in its middle.
    auto fit = [](float first, float second, float room)
    {
        // Caps of 20 and 10 in a room of 15 scale by 0.5 to 10 and 5, which leaves no middle.
        const float total = first + second;
        const float scale = total > room && total > 0.0f ? room / total : 1.0f;
        return std::pair<float, float>{ first * scale, second * scale };
    };
    const auto [left, right] =
        fit(static_cast<float>(caps.getLeft()), static_cast<float>(caps.getRight()), area.getWidth());
    const auto [top, bottom] =
        fit(static_cast<float>(caps.getTop()), static_cast<float>(caps.getBottom()), area.getHeight());
    // The source cuts keep the full caps even when the target caps shrink, so a tight view shows
    // whole corners made smaller, not cropped ones.
    const float sourceX[] = { 0.0f, static_cast<float>(caps.getLeft()),
                              pointSize.x - static_cast<float>(caps.getRight()), pointSize.x };
    const float sourceY[] = { 0.0f, static_cast<float>(caps.getTop()),
                              pointSize.y - static_cast<float>(caps.getBottom()), pointSize.y };
    const float targetX[] = { area.getX(), area.getX() + left, area.getRight() - right, area.getRight() };
    const float targetY[] = { area.getY(), area.getY() + top, area.getBottom() - bottom, area.getBottom() };

    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
        {
            const auto source = juce::Rectangle<float>::leftTopRightBottom(
                                    sourceX[column], sourceY[row], sourceX[column + 1], sourceY[row + 1]) *
                                pixelsPerPoint;
            const auto target = juce::Rectangle<float>::leftTopRightBottom(
                targetX[column], targetY[row], targetX[column + 1], targetY[row + 1]);
            const auto sourcePixels = source.getSmallestIntegerContainer();
            // A cap of 0 makes an empty strip with nothing to draw.
            if (sourcePixels.isEmpty() || target.isEmpty())
                continue;
            g.drawImage(picture.getClippedImage(sourcePixels), target,
                        juce::RectanglePlacement::stretchToFit);
        }
}

} // namespace orvane
