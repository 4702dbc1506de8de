/*
 * Builds the tempo box and routes its input to one callback. The four steppers work on the owner's
 * float through a pointer, and their values are rounded before they are reported, while the tap
 * button reports its measurement as it is. Nothing here refreshes the digits after a change: the
 * owner does that from the callback, by show or through the labels. The views live in parts and
 * their actions in a separate list.
 */
#include "sequencer/TempoSteppers.h"

#include "sequencer/SteppedValue.h"

#include "platform/ui/Fonts.h"
#include "platform/ui/Style.h"
#include "ui/controls/MenuPictures.h"
#include "ui/controls/StretchedImageView.h"

#include <cmath>

namespace orvane
{

using platform::ui::Control;
using platform::ui::Fonts;
using platform::ui::Label;
using platform::ui::Style;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

namespace
{
constexpr float digitsSize = 34.0f;
constexpr float hundredthsSize = 20.0f;

Label& digits(std::vector<std::unique_ptr<View>>& parts, View& parent, Rect frame, float size)
{
    auto& label = platform::ui::addOwnedSubview<Label>(parts, parent, frame);
    label.setFont(Fonts::named(Fonts::segmentFamily, size));
    label.setTextColour(Style::ledBlue);
    label.setAlignment(platform::ui::TextAlignment::right);
    return label;
}
} // namespace

// The tempo pointer is handed to the steppers, so the float must stay at its address as long as
// they can step. The callback is copied into each action and needs no such care.
TempoSteppers::TempoSteppers(View& parent, juce::Point<float> origin, float* tempo, Changed changed)
{
    mBox = &platform::ui::addOwnedSubview<View>(parts, parent, Rect(origin.x, origin.y, width, height));
    auto& frameImage =
        platform::ui::addOwnedSubview<StretchedImageView>(parts, *mBox, boundingBoxPicture, boundingBoxCaps);
    frameImage.setFrame(mBox->bounds());

    auto& caption = platform::ui::addOwnedSubview<Label>(parts, *mBox, Rect(12, 6, 120, 14));
    caption.setText("TEMPO (BPM)");
    caption.setFont(Fonts::boldSystem(Style::captionSize));
    caption.setTextColour(Style::accent);

    // The two labels meet at x = 100 (8 + 92) and both end at y = 74 (26 + 48 and 40 + 34). With
    // the whole beats set right and the hundredths set left, they read as one number.
    mTempoValue = &digits(parts, *mBox, Rect(8, 26, 92, 48), digitsSize);
    mCentaValue = &digits(parts, *mBox, Rect(100, 40, 52, 34), hundredthsSize);
    mCentaValue->setAlignment(platform::ui::TextAlignment::left);

    // Makes one stepper; the sign of delta decides its direction. The reference it returns stays
    // good while parts grows, since the vector moves only the owning pointers, not the views.
    const auto stepper = [&](Rect frame, const juce::String& title, float delta) -> IncredibleButton&
    {
        auto& button = platform::ui::addOwnedSubview<IncredibleButton>(parts, *mBox, frame);
        button.setTitle(title);
        button.setBackgroundColour(Style::raised);
        button.setBorderWidth(1.0f);
        button.setBorderColour(Style::border);
        button.setCornerRadius(Style::smallRadius);
        button.setupWithValueRef(tempo, lowestTempo, highestTempo, delta);
        button.setEndTimeInterval(shortestRepeat);
        // The action outlives this constructor, so it takes the callback by value; the button it
        // refers to is owned by parts.
        actions.push_back(button.addTarget([changed, &button](Control&, Control::Event)
                                           { changed(SteppedValue::stepped(button.value())); },
                                           Control::valueChanged));
        return button;
    };
    mTempoUp = &stepper(Rect(160, 20, 30, 30), "+", wholeStep);
    mTempoDown = &stepper(Rect(160, 56, 30, 30), "-", -wholeStep);
    mCentaUp = &stepper(Rect(196, 20, 30, 30), "+.01", hundredthStep);
    mCentaDown = &stepper(Rect(196, 56, 30, 30), "-.01", -hundredthStep);
    for (auto* small : { mCentaUp, mCentaDown })
        small->setFont(Fonts::system(Style::captionSize));

    mTap = &platform::ui::addOwnedSubview<TempoButton>(parts, *mBox, Rect(236, 20, 54, 66));
    mTap->setBackgroundColour(Style::raised);
    mTap->setBorderWidth(1.0f);
    mTap->setBorderColour(Style::accent);
    mTap->setCornerRadius(Style::smallRadius);
    // The tap button knows nothing of the bound float. The owner has to store the reported tempo
    // there for the steppers to carry on from it.
    actions.push_back(mTap->addTarget(
        [changed, tap = mTap](Control&, Control::Event) { changed(tap->BPM()); }, Control::valueChanged));
}

TempoSteppers::~TempoSteppers()
{
    // Actions are detached while the controls they hang on, owned by parts, still exist.
    actions.clear();
}

juce::String TempoSteppers::wholeText(float tempo)
{
    // 120.55 becomes 1205500 ten-thousandths, and the integer division leaves 120.
    return juce::String(static_cast<int>(SteppedValue::tenThousandths(tempo) / 10000));
}

juce::String TempoSteppers::hundredthsText(float tempo)
{
    // 1205500 / 100 is 12055, and its remainder by 100 is shown as .55; the padding turns 5 into
    // .05.
    return juce::String::formatted(".%02d",
                                   static_cast<int>(SteppedValue::tenThousandths(tempo) / 100 % 100));
}

void TempoSteppers::show(float tempo)
{
    // Changes the digits only: the bound tempo stays as it is and the callback is not run.
    mTempoValue->setText(wholeText(tempo));
    mCentaValue->setText(hundredthsText(tempo));
}

void TempoSteppers::cancelRepeats()
{
    for (auto* button : { mTempoUp, mTempoDown, mCentaUp, mCentaDown })
        button->cancel();
}

} // namespace orvane
