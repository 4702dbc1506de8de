/*
 * Checks a label that cycles through a list of texts by sliding between two inner labels, with
 * time moved by hand. Starting takes a step at once and then one every three seconds, so from a
 * fresh list the second text is the first to show. The two inner labels take turns as the current
 * one, and tests read the visible text from whichever is current. Lists with fewer than two texts
 * end the cycling, and a stopped label goes on from the index it had reached.
 */
#include "ui/controls/IncredibleLabel.h"

#include "platform/ui/ToolkitClock.h"

#include <gtest/gtest.h>

namespace
{

using orvane::IncredibleLabel;
using platform::ui::Label;
using platform::ui::ManualToolkitClock;
using platform::ui::ScopedToolkitClock;

using Rect = juce::Rectangle<float>;

struct CyclingLabel : ::testing::Test
{
    // Comes first so that JUCE's GUI side is up before the label and its fonts are made, and is
    // shut down after they are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    ManualToolkitClock clock;
    ScopedToolkitClock scopedClock{ clock };
    IncredibleLabel label{ Rect(10, 10, 200, 30) };

    juce::String showing() const { return label.currentLabel().text(); }
};

TEST_F(CyclingLabel, ThreeTextsComeInTurnEveryThreeSeconds)
{
    label.setTextList({ "A", "B", "C" });
    // The index starts at 0 and start() steps before it shows anything, hence \"B\" and not \"A\".
    label.start();
    EXPECT_EQ(showing(), "B");
    EXPECT_TRUE(label.isCycling());

    clock.advance(2.9);
    EXPECT_EQ(showing(), "B");
    // 2.9 + 0.1 reaches the three-second mark, so the step belongs to that moment and not to a
    // later one.
    clock.advance(0.1);
    EXPECT_EQ(showing(), "C");
    clock.advance(3.0);
    EXPECT_EQ(showing(), "A");
    // The index wraps from 2 to 0 after the last text instead of running on.
    EXPECT_EQ(label.index(), 0);
    clock.advance(3.0);
    EXPECT_EQ(showing(), "B");
}

TEST_F(CyclingLabel, TheNewTextSlidesUpAndFadesInAsTheOldOneLeavesAbove)
{
    label.setTextList({ "A", "B" });
    label.start();
    // Fetched after start(), because a step changes which label counts as current.
    auto& incoming = label.currentLabel();
    auto& outgoing = label.otherLabel();

    // The values set are the ends; what is drawn starts below and clear.
    EXPECT_EQ(incoming.frame(), Rect(0, 0, 200, 30));
    EXPECT_EQ(outgoing.frame(), Rect(0, -30, 200, 30));
    EXPECT_EQ(incoming.presentation().frame(), Rect(0, 30, 200, 30));
    EXPECT_FLOAT_EQ(incoming.presentation().alpha, 0.0f);

    clock.advance(0.25);
    // The midpoint is only bounded, not given exact values, so the test does not depend on the
    // shape of the easing curve.
    const auto halfway = incoming.presentation();
    EXPECT_GT(halfway.frame().getY(), 0.0f);
    EXPECT_LT(halfway.frame().getY(), 30.0f);
    EXPECT_GT(halfway.alpha, 0.0f);
    EXPECT_LT(outgoing.presentation().alpha, 1.0f);

    // Together the two advances make 0.5 s, by which the slide has finished, long before the next
    // step at 3 s.
    clock.advance(0.25);
    EXPECT_EQ(incoming.presentation().frame(), Rect(0, 0, 200, 30));
    EXPECT_FLOAT_EQ(incoming.presentation().alpha, 1.0f);
    EXPECT_FLOAT_EQ(outgoing.presentation().alpha, 0.0f);
}

TEST_F(CyclingLabel, AListCutToOneTextShowsItAtTheNextStepAndStops)
{
    label.setTextList({ "A", "B", "C" });
    label.start();
    label.setTextList({ "Only" });
    // The running schedule survives the new list; its next step finds a single text, shows it and
    // ends the cycle.
    clock.advance(3.0);
    EXPECT_EQ(showing(), "Only");
    EXPECT_FALSE(label.isCycling());
    // Long enough for three more steps, had the timer still been running.
    clock.advance(10.0);
    EXPECT_EQ(showing(), "Only");
}

TEST_F(CyclingLabel, AnEmptyListShowsTheEmptyString)
{
    label.setEmptyString("No MIDI sources");
    label.start();
    EXPECT_EQ(showing(), "No MIDI sources");
    EXPECT_FALSE(label.isCycling());

    label.setEmptyString({});
    // The empty list left the label not cycling, so this start() is not ignored and replaces the
    // earlier message.
    label.start();
    EXPECT_EQ(showing(), "");
}

TEST_F(CyclingLabel, StartingTwiceDoesNothingAndStopThenStartStepsAtOnce)
{
    label.setTextList({ "A", "B", "C" });
    label.start();
    clock.advance(1.0);
    // Were this second start obeyed, it would step to \"C\" at once. It is ignored, and the next
    // step still comes at 3.0 s, counted from the first start.
    label.start();
    EXPECT_EQ(showing(), "B");
    clock.advance(2.0);
    EXPECT_EQ(showing(), "C") << "the first schedule holds";

    label.stop();
    EXPECT_FALSE(label.isCycling());
    clock.advance(5.0);
    EXPECT_EQ(showing(), "C");

    // Stepping on from index 2 wraps to \"A\", and a full three seconds pass before \"B\"; time
    // spent stopped does not count.
    label.start();
    EXPECT_EQ(showing(), "A");
    clock.advance(3.0);
    EXPECT_EQ(showing(), "B");
}

TEST_F(CyclingLabel, TheLabelsTakeTheLookOfTheLabelGiven)
{
    Label model(Rect(0, 0, 200, 30));
    model.setFont(juce::Font(22.0f));
    model.setTextColour(juce::Colours::orange);
    model.setAlignment(platform::ui::TextAlignment::centre);
    model.setShadowColour(juce::Colours::black);
    model.setShadowOffset({ 0.0f, 2.0f });
    model.setNumberOfLines(2);
    label.useLabel(model);

    label.setTextList({ "A", "B" });
    label.start();
    // Both labels are checked because each becomes the visible one in turn; a look given to only
    // one would flicker at every step.
    for (auto* shown : { &label.currentLabel(), &label.otherLabel() })
    {
        EXPECT_EQ(shown->font().getHeight(), 22.0f);
        EXPECT_EQ(shown->textColour(), juce::Colours::orange);
        EXPECT_EQ(shown->alignment(), platform::ui::TextAlignment::centre);
        EXPECT_EQ(shown->shadowColour(), juce::Colours::black);
        EXPECT_EQ(shown->shadowOffset(), juce::Point<float>(0.0f, 2.0f));
        EXPECT_EQ(shown->numberOfLines(), 2);
        EXPECT_EQ(shown->superview(), &label);
    }
    EXPECT_EQ(label.subviews().size(), 2u) << "the earlier pair is gone";
}

} // namespace
