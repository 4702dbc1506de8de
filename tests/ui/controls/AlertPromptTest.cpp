/*
 * Drives a text prompt as a caller would and checks how its buttons are numbered and what its
 * dismiss callback hands over. The fixture puts the toolkit on a manual clock and gives the prompt
 * a window root to be shown in.
 */
#include "ui/controls/AlertPrompt.h"

#include "platform/ui/ToolkitClock.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{

using orvane::AlertPrompt;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;
using platform::ui::View;

struct Prompt : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    std::vector<std::pair<int, juce::String>> answers;

    Prompt() { window.setWindowRoot(true); }
};

TEST_F(Prompt, OkHandsOverTheEnteredText)
{
    AlertPrompt prompt("Rename", "A name for the cell", "Cancel", "OK");
    // The button's index and the typed text arrive together, so both are kept as one pair per
    // dismissal; the size check further down then shows that the callback ran exactly once.
    prompt.onDismiss = [this](int button, const juce::String& text) { answers.emplace_back(button, text); };
    ASSERT_EQ(prompt.numberOfButtons(), 2);
    EXPECT_EQ(prompt.cancelButtonIndex(), 0);
    EXPECT_EQ(prompt.okButtonIndex(), 1);
    EXPECT_EQ(prompt.message(), "A name for the cell");
    ASSERT_NE(prompt.textField(), nullptr);

    prompt.show(window);
    prompt.textField()->insertTextAtCaret("Bass 2");
    EXPECT_EQ(prompt.enteredText(), "Bass 2");
    prompt.dismissWithButton(prompt.okButtonIndex());

    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].first, 1);
    EXPECT_EQ(answers[0].second, "Bass 2");
    EXPECT_FALSE(prompt.isOpen());
}

TEST_F(Prompt, WithoutACancelTitleOnlyOkIsOffered)
{
    AlertPrompt prompt("Rename", "A name", {}, "OK");
    EXPECT_EQ(prompt.numberOfButtons(), 1);
    // With an empty cancel title the index is -1, and OK moves down from 1 to 0.
    EXPECT_EQ(prompt.cancelButtonIndex(), -1);
    EXPECT_EQ(prompt.okButtonIndex(), 0);
}

} // namespace
