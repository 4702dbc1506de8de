/*
 * Shows a list of texts in two labels that swap roles: one fills the view while the other waits
 * out of sight. start enters beginCycling, which brings in the next text through showLabelAtIndex
 * and arms a one-shot timer that calls beginCycling again, until stop disarms it or the list falls
 * below two texts. mCurrentLabel says which label is showing, and mIndex which text.
 */
#include "ui/controls/IncredibleLabel.h"

#include "platform/ui/ToolkitTimer.h"

namespace orvane
{

using platform::ui::Label;

IncredibleLabel::IncredibleLabel() : IncredibleLabel(juce::Rectangle<float>())
{
}

IncredibleLabel::IncredibleLabel(juce::Rectangle<float> frame) : View(frame)
{
    // Without clipping, the labels would show above and below the view as they slide.
    setClipsToBounds(true);
    Label plain(bounds());
    useLabel(plain);
}

IncredibleLabel::~IncredibleLabel() = default;

// The text is not copied, so useLabel sets it; a look property missing from this list is lost in
// both labels.
std::unique_ptr<Label> IncredibleLabel::duplicateLabel(const Label& label)
{
    auto copy = std::make_unique<Label>(label.frame());
    copy->setBackgroundColour(label.backgroundColour());
    copy->setFont(label.font());
    copy->setTextColour(label.textColour());
    copy->setAlignment(label.alignment());
    copy->setUserInteractionEnabled(label.isUserInteractionEnabled());
    copy->setAdjustsFontSizeToFitWidth(label.adjustsFontSizeToFitWidth());
    copy->setMinimumScaleFactor(label.minimumScaleFactor());
    copy->setNumberOfLines(label.numberOfLines());
    copy->setHighlightedTextColour(label.highlightedTextColour());
    copy->setHighlighted(label.isHighlighted());
    copy->setShadowColour(label.shadowColour());
    copy->setShadowOffset(label.shadowOffset());
    return copy;
}

void IncredibleLabel::useLabel(const Label& label)
{
    // This destroys the old labels before the new look is read, so the argument must not be one of
    // this view's own labels.
    mLabels.clear();
    for (int i = 0; i < 2; ++i)
    {
        mLabels.push_back(duplicateLabel(label));
        addSubview(*mLabels.back());
    }
    mLabels[0]->setText(label.text());
    // Both copies share one frame, so the second is made transparent to keep it from covering the
    // first.
    mLabels[1]->setAlpha(0.0f);
    mCurrentLabel = 0;
}

void IncredibleLabel::start()
{
    if (!mIsCycling)
        beginCycling();
}

void IncredibleLabel::stop()
{
    if (nextStep != nullptr)
        nextStep->stop();
    // mIndex is kept, so a later start goes on from the text that was showing.
    mIsCycling = false;
}

void IncredibleLabel::beginCycling()
{
    mIsCycling = true;
    const int count = mTextList.size();
    if (count < 2)
    {
        // Clearing the flag lets start work again once the list has grown.
        mIsCycling = false;
        currentLabel().setText(count == 0 ? mEmptyString : mTextList[0]);
        if (count == 1)
            mIndex = 0;
        return;
    }
    // Comparing with the present count also covers a list that has shrunk: from index 4 in a list
    // now of 3, the next is 0.
    const int next = mIndex + 1 < count ? mIndex + 1 : 0;
    showLabelAtIndex(next, true);
    // Made here rather than at construction, so that it runs on the clock in use when cycling starts.
    if (nextStep == nullptr)
        nextStep = std::make_unique<platform::ui::ToolkitTimer>([this] { beginCycling(); });
    nextStep->start(cycleInterval, false);
}

void IncredibleLabel::layoutSubviews()
{
    const auto area = bounds().withPosition(0.0f, 0.0f);
    currentLabel().setFrame(area);
    otherLabel().setFrame(area.translated(0.0f, area.getHeight()));
}

void IncredibleLabel::showLabelAtIndex(int index, bool animated)
{
    // Both references are taken around the flip, since currentLabel() names the other label
    // afterwards.
    auto& outgoing = currentLabel();
    mCurrentLabel = 1 - mCurrentLabel;
    auto& incoming = currentLabel();
    const float w = frame().getWidth();
    const float h = frame().getHeight();

    incoming.setText(mTextList[index]);
    mIndex = index;
    incoming.setAlpha(0.0f);
    // Set outside the animated block, so the label jumps below the view instead of sliding down
    // from above, where its last turn left it.
    incoming.setFrame({ 0.0f, h, w, h });

    auto changes = [&outgoing, &incoming, w, h]
    {
        outgoing.setAlpha(0.0f);
        outgoing.setFrame({ 0.0f, -h, w, h });
        incoming.setAlpha(1.0f);
        incoming.setFrame({ 0.0f, 0.0f, w, h });
    };
    if (animated)
        View::animate(slideDuration, changes);
    else
        changes();
}

} // namespace orvane
