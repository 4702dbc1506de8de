/*
 * Shows the tempo box as a view of its own and keeps the tempo it edits. The value is read from
 * the delegate once, when the view has loaded; after that a step or a tap comes in through
 * tempoValueChanged, which stores it, sends it to the delegate in two parts and writes the same
 * parts to the labels.
 */
#include "sequencer/TempoViewController.h"

#include "platform/ui/Style.h"

#include <cmath>

namespace orvane
{

TempoViewController::TempoViewController()
{
    setPreferredContentSize({ width, height });
}

TempoViewController::~TempoViewController() = default;

void TempoViewController::loadView()
{
    auto root = std::make_unique<platform::ui::View>(juce::Rectangle<float>(0, 0, width, height));
    root->setBackgroundColour(platform::ui::Style::raised);
    // The steppers edit mTempo in place, and viewDidLoad uses this box unchecked, so it has to be
    // made here.
    mTempoSteppers = std::make_unique<TempoSteppers>(*root, juce::Point<float>(10, 10), &mTempo,
                                                     [this](float tempo) { tempoValueChanged(tempo); });
    setView(std::move(root));
}

void TempoViewController::viewDidLoad()
{
    if (mDelegate != nullptr)
        mTempo = mDelegate->getTempo();
    mTempoSteppers->show(mTempo);
}

void TempoViewController::splitTempo(float tempo, int& whole, int& hundredths)
{
    const float floorOfTempo = std::floor(tempo);
    whole = static_cast<int>(floorOfTempo);
    // For 120.55 the fraction gives about 55 + 0.5, cut to 55. The added half makes up for a float
    // that holds the hundredth slightly short.
    hundredths = static_cast<int>(std::floor((tempo - floorOfTempo) * 100.0f + 0.5f));
}

void TempoViewController::tempoValueChanged(float newTempo)
{
    // A stepper still held while the popover went away would keep stepping unseen.
    if (mContainingPopover != nullptr && !mContainingPopover->isVisible())
        mTempoSteppers->cancelRepeats();
    // The step that has just arrived is still kept and sent on, even when the repeats were
    // cancelled above.
    mTempo = newTempo;
    int whole = 0, hundredths = 0;
    splitTempo(mTempo, whole, hundredths);
    if (mDelegate != nullptr)
        mDelegate->setTempo(whole, hundredths);
    mTempoSteppers->tempoValueLabel().setText(juce::String(whole));
    mTempoSteppers->centaTempoValueLabel().setText(juce::String::formatted(".%02d", hundredths));
}

} // namespace orvane
