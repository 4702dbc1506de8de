#include "ui/controls/OVPopoverBackgroundView.h"

#include "platform/ui/ImageLibrary.h"
#include "ui/controls/MenuPictures.h"

namespace orvane
{

using platform::ui::ArrowDirection;
using platform::ui::ImageLibrary;
using platform::ui::ImageView;

namespace
{
const juce::String boxImageName{ "ov-os-popover-bg" };
const juce::String upArrowImageName{ "ov-os-popover-pointer.png" };
const juce::String downArrowImageName{ "ov-os-popover-pointer-bottom.png" };
const juce::String sideArrowImageName{ "ov-os-popover-pointer-side.png" };
} // namespace

/** An image drawn in nine pieces: the caps (in points) at their own size, the rest stretched. */
class OVPopoverBackgroundView::StretchedImageView final : public ImageView
{
public:
    StretchedImageView(const juce::String& name, juce::BorderSize<int> capInsets) : caps(capInsets)
    {
        auto& library = ImageLibrary::shared();
        setImage(library.image(name));
        pointSize = library.pointSize(name).toFloat();
        setUserInteractionEnabled(false);
    }

    void draw(juce::Graphics& g) override
    {
        const auto picture = image();
        if (!picture.isValid() || pointSize.x <= 0.0f || pointSize.y <= 0.0f)
            return;
        const float pixelsPerPoint = static_cast<float>(picture.getWidth()) / pointSize.x;
        const auto area = bounds();

        // Caps wider than the area shrink together so they meet in its middle.
        auto fit = [](float first, float second, float room)
        {
            const float total = first + second;
            const float scale = total > room && total > 0.0f ? room / total : 1.0f;
            return std::pair<float, float>{ first * scale, second * scale };
        };
        const auto [left, right] =
            fit(static_cast<float>(caps.getLeft()), static_cast<float>(caps.getRight()), area.getWidth());
        const auto [top, bottom] =
            fit(static_cast<float>(caps.getTop()), static_cast<float>(caps.getBottom()), area.getHeight());
        const float sourceX[] = { 0.0f, static_cast<float>(caps.getLeft()),
                                  pointSize.x - static_cast<float>(caps.getRight()), pointSize.x };
        const float sourceY[] = { 0.0f, static_cast<float>(caps.getTop()),
                                  pointSize.y - static_cast<float>(caps.getBottom()), pointSize.y };
        const float targetX[] = { area.getX(), area.getX() + left, area.getRight() - right, area.getRight() };
        const float targetY[] = { area.getY(), area.getY() + top, area.getBottom() - bottom,
                                  area.getBottom() };

        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                const auto source =
                    juce::Rectangle<float>::leftTopRightBottom(sourceX[column], sourceY[row],
                                                               sourceX[column + 1], sourceY[row + 1]) *
                    pixelsPerPoint;
                const auto target = juce::Rectangle<float>::leftTopRightBottom(
                    targetX[column], targetY[row], targetX[column + 1], targetY[row + 1]);
                const auto sourcePixels = source.getSmallestIntegerContainer();
                if (sourcePixels.isEmpty() || target.isEmpty())
                    continue;
                g.drawImage(picture.getClippedImage(sourcePixels), target,
                            juce::RectanglePlacement::stretchToFit);
            }
    }

private:
    juce::BorderSize<int> caps;
    juce::Point<float> pointSize;
};

OVPopoverBackgroundView::OVPopoverBackgroundView()
    : mBorderView(std::make_unique<StretchedImageView>(boxImageName, popoverBackgroundCaps)),
      mArrowView(std::make_unique<ImageView>(juce::Rectangle<float>(0.0f, 0.0f, kArrowBase, kArrowHeight)))
{
    mArrowView->setUserInteractionEnabled(false);
    addSubview(*mBorderView);
    addSubview(*mArrowView);
}

OVPopoverBackgroundView::OVPopoverBackgroundView(juce::Rectangle<float> frame) : OVPopoverBackgroundView()
{
    setFrame(frame);
}

OVPopoverBackgroundView::~OVPopoverBackgroundView() = default;

const ImageView& OVPopoverBackgroundView::borderView() const
{
    return *mBorderView;
}

void OVPopoverBackgroundView::showArrow(const juce::String& name)
{
    if (arrowName == name)
        return;
    arrowName = name;
    mArrowView->setImage(ImageLibrary::shared().image(name));
}

void OVPopoverBackgroundView::layoutSubviews()
{
    PopoverBackgroundView::layoutSubviews();
    const float w = bounds().getWidth();
    const float h = bounds().getHeight();
    const float a = kArrowHeight;
    const float b = kArrowBase;
    const float o = arrowOffset();
    using Rect = juce::Rectangle<float>;

    auto placeArrow = [this](const juce::String& name, Rect frame, bool turned)
    {
        showArrow(name);
        // The frame is set upright; a half turn about the centre keeps it.
        mArrowView->setTransform({});
        mArrowView->setFrame(frame);
        if (turned)
            mArrowView->setTransform(juce::AffineTransform::rotation(juce::MathConstants<float>::pi));
    };

    switch (arrowDirection())
    {
    case ArrowDirection::up:
    case ArrowDirection::any:
    case ArrowDirection::unknown:
        placeArrow(upArrowImageName, Rect((w - b) / 2.0f + o, 0.0f, b, a), false);
        mBorderView->setFrame(Rect(0.0f, a - kArrowOverlap, w, h - a + kArrowOverlap));
        break;
    case ArrowDirection::down:
        placeArrow(downArrowImageName, Rect((w - b) / 2.0f + o, h - a - kArrowOverlap, b, a), false);
        mBorderView->setFrame(Rect(0.0f, 0.0f, w, h - a));
        break;
    case ArrowDirection::left:
        placeArrow(sideArrowImageName, Rect(kArrowOverlap, (h - b) / 2.0f + o, a, b), false);
        mBorderView->setFrame(Rect(a, 0.0f, w - a, h));
        break;
    case ArrowDirection::right:
        // Centred on the side like the left arrow, so that it points where the popover's anchor is.
        placeArrow(sideArrowImageName, Rect(w - a - kArrowOverlap, (h - b) / 2.0f + o, a, b), true);
        mBorderView->setFrame(Rect(0.0f, 0.0f, w - a, h));
        break;
    default:
        mBorderView->setFrame(Rect(0.0f, 0.0f, w, h));
        break;
    }
}

} // namespace orvane
