#include "synth/panels/VorthelVSWaveSelectionBackgroundView.h"

#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"

namespace orvane
{

namespace
{
/** The named picture, or none while nothing draws it. */
juce::Image pictureIfKnown(const char* name)
{
    auto& library = platform::ui::ImageLibrary::shared();
    return library.contains(name) ? library.image(name) : juce::Image();
}
} // namespace

VorthelVSWaveSelectionBackgroundView::VorthelVSWaveSelectionBackgroundView()
    : mBorderView(std::make_unique<platform::ui::ImageView>(pictureIfKnown(borderPictureName))),
      mArrowView(std::make_unique<platform::ui::ImageView>(pictureIfKnown(arrowPictureName)))
{
    mBorderView->setContentMode(platform::ui::ContentMode::scaleToFill);
    mArrowView->setContentMode(platform::ui::ContentMode::scaleToFill);
    // The border goes in first so the arrow lies over it.
    addSubview(*mBorderView);
    addSubview(*mArrowView);
    layoutSubviews();
}

VorthelVSWaveSelectionBackgroundView::~VorthelVSWaveSelectionBackgroundView() = default;

void VorthelVSWaveSelectionBackgroundView::layoutSubviews()
{
    const auto size = frame();
    mArrowView->setFrame({ arrowX, arrowOffset() + arrowTop, arrowHeightPoints, arrowBasePoints });
    mBorderView->setFrame({ borderX, 0.0f, size.getWidth(), size.getHeight() });
}

void VorthelVSWaveSelectionBackgroundView::draw(juce::Graphics& g)
{
    if (!mBorderView->image().isValid())
        PopoverBackgroundView::draw(g);
}

} // namespace orvane
