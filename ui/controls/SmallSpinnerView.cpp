/*
 * Builds a titled box on top of the plain spinner overlay and moves the inherited spinner into it.
 * Layout centres the box in the overlay and then places spinner and title in the box's own
 * coordinates. Dismissing fades the whole overlay and takes it out of its superview, but does not
 * delete it.
 */
#include "ui/controls/SmallSpinnerView.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"

namespace orvane
{

using platform::ui::Label;
using platform::ui::Style;
using platform::ui::View;

std::unique_ptr<SmallSpinnerView> SmallSpinnerView::create()
{
    return std::make_unique<SmallSpinnerView>();
}

SmallSpinnerView::SmallSpinnerView()
    : mContentView(std::make_unique<View>()), mTitleLabel(std::make_unique<Label>())
{
    mContentView->setBackgroundColour(Style::alertBody);
    mContentView->setCornerRadius(Style::largeRadius);
    mContentView->setBorderWidth(Style::borderWidth);
    mContentView->setBorderColour(Style::border);
    mContentView->setShadow({ juce::Colours::black, { 0.0f, 3.0f }, 8.0f, 0.6f });
    mTitleLabel->setFont(platform::ui::Fonts::system(Style::labelSize));
    mTitleLabel->setTextColour(Style::text);
    mTitleLabel->setAlignment(platform::ui::TextAlignment::centre);
    addSubview(*mContentView);
    mContentView->addSubview(*mTitleLabel);
    // The spinner sits in the box, above the title.
    mContentView->addSubview(spinner());
    spinner().startAnimating();
    // The layout call made in the base constructor ran the base version, so the box has not been
    // placed before this.
    layoutSubviews();
}

SmallSpinnerView::~SmallSpinnerView() = default;

void SmallSpinnerView::layoutSubviews()
{
    if (mContentView == nullptr)
        return;
    mContentView->setFrame(juce::Rectangle<float>(boxWidth, boxHeight).withCentre(bounds().getCentre()));
    const auto box = mContentView->bounds();
    // The box measures 220 by 120, so the spinner is centred at 110, 44, and the title below it
    // spans 76 to 106 and is 200 wide.
    spinner().setCenter({ box.getCentreX(), box.getY() + 44.0f });
    mTitleLabel->setFrame(box.withTrimmedTop(76.0f).withTrimmedBottom(14.0f).reduced(10.0f, 0.0f));
}

void SmallSpinnerView::dismissAndCleanUp()
{
    // The owner may destroy the view before the fade ends; the safe pointer then reads null and
    // the closing step is skipped.
    juce::Component::SafePointer<SmallSpinnerView> self(this);
    View::animate(
        fadeDuration, [this] { setAlpha(0.0f); },
        [self](bool)
        {
            if (self != nullptr)
                self->removeFromSuperview();
        });
}

} // namespace orvane
