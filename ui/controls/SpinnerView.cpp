/*
 * Fades an overlay between clear and dimmed and runs its spinner meanwhile. The constructor
 * installs a white spinner through setSpinner, which also lays it out, so later replacements take
 * the same path.
 */
#include "ui/controls/SpinnerView.h"

namespace orvane
{

using platform::ui::Spinner;

SpinnerView::SpinnerView() : SpinnerView(juce::Rectangle<float>(0.0f, 0.0f, 1024.0f, 768.0f))
{
}

SpinnerView::SpinnerView(juce::Rectangle<float> frame) : View(frame)
{
    auto indicator = std::make_unique<Spinner>(Spinner::Style::large);
    indicator->setColour(juce::Colours::white);
    setSpinner(std::move(indicator));
    setAlpha(1.0f);
    setBackgroundColour(juce::Colours::transparentBlack);
}

SpinnerView::~SpinnerView() = default;

void SpinnerView::setSpinner(std::unique_ptr<Spinner> newSpinner)
{
    // The assignment destroys the old spinner. Null leaves the overlay without one, and spinner()
    // must not be called then.
    mSpinner = std::move(newSpinner);
    if (mSpinner != nullptr)
    {
        addSubview(*mSpinner);
        layoutSubviews();
    }
}

void SpinnerView::layoutSubviews()
{
    if (mSpinner != nullptr)
        mSpinner->setCenter(bounds().getCentre());
}

void SpinnerView::setDim(bool dim, bool animated, std::function<void()> completion)
{
    auto changes = [this, dim]
    {
        // Undimming ends at alpha 0, so the spinner view inside disappears too, unlike in a fresh
        // overlay at alpha 1.
        setAlpha(dim ? dimAlpha : 0.0f);
        setBackgroundColour(dim ? juce::Colours::black : juce::Colours::transparentBlack);
    };
    // The spinner starts or stops at once, not when the fade ends.
    if (mSpinner != nullptr)
    {
        if (dim)
            mSpinner->startAnimating();
        else
            mSpinner->stopAnimating();
    }
    if (!animated)
    {
        changes();
        return;
    }
    View::animate(dimDuration, changes,
                  [completion = std::move(completion)](bool)
                  {
                      // Called whatever flag the animation reports; an empty completion is
                      // allowed.
                      if (completion)
                          completion();
                  });
}

} // namespace orvane
