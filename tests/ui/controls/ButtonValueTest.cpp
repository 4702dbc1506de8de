/*
 * Checks helpers that let a button stand for a float value and that give its background pictures
 * stretchable caps. The value tests write a number and read back the selected state; the
 * stretching tests compare the pictures and cap insets of each look before and after.
 */
#include "ui/controls/ButtonValue.h"

#include <gtest/gtest.h>

namespace
{

using platform::ui::Button;
using platform::ui::Control;

juce::Image filled(juce::Colour colour)
{
    juce::Image image(juce::Image::ARGB, 12, 12, true);
    juce::Graphics(image).fillAll(colour);
    return image;
}

TEST(ButtonAsValue, AButtonIsSelectedAboveOneHalfAndReadsOneWhenSelected)
{
    // The threshold is strict: 0.5 leaves the button off and 0.51 turns it on. Values outside 0 to
    // 1 are accepted, and reading gives 0 or 1, not the number written, so 7 reads back as 1.
    const std::pair<float, bool> cases[] = { { 0.0f, false }, { 0.5f, false },  { 0.51f, true },
                                             { 1.0f, true },  { -1.0f, false }, { 7.0f, true } };
    // One button serves all the cases, so going from 1 to -1 also shows that a low value clears an
    // earlier selection.
    Button button;
    for (auto [value, selected] : cases)
    {
        orvane::setValueNoEvent(button, value);
        EXPECT_EQ(button.isSelected(), selected) << value;
        EXPECT_EQ(orvane::buttonValue(button), selected ? 1.0f : 0.0f) << value;
    }
}

TEST(ButtonAsValue, StretchingGivesEveryLookCapsAndKeepsThePictureEachShowed)
{
    Button button;
    const auto plain = filled(juce::Colours::red);
    const auto chosen = filled(juce::Colours::blue);
    button.setBackgroundImage(plain);
    button.setBackgroundImage(chosen, Control::selected);
    // States are bits that combine. No picture was set for this pair, so the button falls back to
    // the selected one.
    const unsigned selectedHighlighted = Control::selected | Control::highlighted;
    const auto before = button.backgroundImageForState(selectedHighlighted);

    orvane::stretchifyBackgroundImages(button, 0, 6, 0, 6);

    const juce::BorderSize<int> caps{ 0, 6, 0, 6 };
    for (const unsigned look : { unsigned(Control::normal), unsigned(Control::highlighted),
                                 unsigned(Control::selected), selectedHighlighted })
        EXPECT_EQ(button.backgroundCapInsetsForState(look), caps) << look;
    // Image equality in JUCE means sharing the same pixel data, so this asks for the very picture
    // set earlier, not a lookalike.
    EXPECT_EQ(button.backgroundImageForState(Control::highlighted), plain);
    EXPECT_EQ(button.backgroundImageForState(selectedHighlighted), before);
    EXPECT_EQ(before, chosen);
}

TEST(ButtonAsValue, StretchingAButtonWithoutPicturesLeavesItWithout)
{
    Button button;
    orvane::stretchifyBackgroundImages(button, 10, 10, 10, 10);
    EXPECT_FALSE(button.backgroundImageForState(Control::normal).isValid());
    EXPECT_EQ(button.backgroundCapInsetsForState(Control::normal), juce::BorderSize<int>());
}

} // namespace
