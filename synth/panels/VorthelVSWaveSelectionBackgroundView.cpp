/*
 * Builds a popover's frame from two picture views, a border stretched in nine parts and an arrow
 * above it. The constructor looks both pictures up by name, adds the views and lays them out once;
 * later layouts only set their frames again. The border view paints itself, and the outer view
 * paints only when the border picture is missing, so just one of them draws the box.
 */
#include "synth/panels/VorthelVSWaveSelectionBackgroundView.h"

#include "platform/ui/BuiltInPictures.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"

namespace orvane
{

namespace
{
/** The border picture is a small frame: its corners keep their size and the rest stretches between them. */
class BorderPictureView final : public platform::ui::ImageView
{
public:
    using ImageView::ImageView;

    void draw(juce::Graphics& g) override
    {
        const auto picture = image();
        if (!picture.isValid())
            return;
        const int w = picture.getWidth();
        const int h = picture.getHeight();
        // Limits the corner to half the picture, so the two corners of a small picture can meet
        // but not overlap: 10 pixels leave no middle, 11 leave one pixel.
        const int cap = juce::jmin(static_cast<int>(platform::ui::BuiltInPictures::popoverCap), w / 2, h / 2);
        const auto area = bounds();
        // A view narrower than two corners squeezes them to half its width, which keeps the cut
        // positions below in rising order.
        const auto capX = juce::jmin(static_cast<float>(cap), area.getWidth() / 2.0f);
        const auto capY = juce::jmin(static_cast<float>(cap), area.getHeight() / 2.0f);
        // Four cuts per axis, x first and then y; neighbouring cuts bound the three slices.
        const int source[2][4] = { { 0, cap, w - cap, w }, { 0, cap, h - cap, h } };
        const float target[2][4] = {
            { area.getX(), area.getX() + capX, area.getRight() - capX, area.getRight() },
            { area.getY(), area.getY() + capY, area.getBottom() - capY, area.getBottom() }
        };
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
            {
                const auto sw = source[0][column + 1] - source[0][column];
                const auto sh = source[1][row + 1] - source[1][row];
                const auto dw = target[0][column + 1] - target[0][column];
                const auto dh = target[1][row + 1] - target[1][row];
                if (sw <= 0 || sh <= 0 || dw <= 0.0f || dh <= 0.0f)
                    continue;
                // Both edges are rounded and the size is their difference, so neighbouring slices
                // share an edge without a gap. A slice from 10.4 to 20.6 starts at 10 and is 11
                // wide, and the next starts at 21.
                g.drawImage(picture, juce::roundToInt(target[0][column]), juce::roundToInt(target[1][row]),
                            juce::roundToInt(target[0][column + 1]) - juce::roundToInt(target[0][column]),
                            juce::roundToInt(target[1][row + 1]) - juce::roundToInt(target[1][row]),
                            source[0][column], source[1][row], sw, sh);
            }
    }
};
} // namespace

VorthelVSWaveSelectionBackgroundView::VorthelVSWaveSelectionBackgroundView()
    : mBorderView(std::make_unique<BorderPictureView>(
          platform::ui::ImageLibrary::shared().imageIfKnown(borderPictureName))),
      mArrowView(std::make_unique<platform::ui::ImageView>(
          platform::ui::ImageLibrary::shared().imageIfKnown(arrowPictureName)))
{
    mBorderView->setContentMode(platform::ui::ContentMode::scaleToFill);
    mArrowView->setContentMode(platform::ui::ContentMode::scaleToFill);
    // The border goes in first so the arrow lies over it.
    addSubview(*mBorderView);
    addSubview(*mArrowView);
    layoutSubviews();
}

// Defined here because the header only declares ImageView, and the owning pointers need the whole
// type to delete it.
VorthelVSWaveSelectionBackgroundView::~VorthelVSWaveSelectionBackgroundView() = default;

void VorthelVSWaveSelectionBackgroundView::layoutSubviews()
{
    const auto size = frame();
    // The arrow points sideways, so its height (16) is the frame's width and its base (32) the
    // frame's height. With an offset of 0 it covers y from 147 to 179.
    mArrowView->setFrame({ arrowX, arrowOffset() + arrowTop, arrowHeightPoints, arrowBasePoints });
    mBorderView->setFrame({ borderX, 0.0f, size.getWidth(), size.getHeight() });
}

void VorthelVSWaveSelectionBackgroundView::draw(juce::Graphics& g)
{
    if (!mBorderView->image().isValid())
        PopoverBackgroundView::draw(g);
}

} // namespace orvane
