/*
 * Checks the session settings popover, the tempo popover and the tap tempo button against a
 * delegate that holds the values. Values go both ways: the settings read the delegate each time
 * they appear, and presses send new ones back to it. A test that changes the delegate must
 * therefore make the settings appear again before it presses anything. The rest covers the labels
 * and switches, MIDI learn, and the pages opened over a root controller once the popover has gone.
 */
#include "sequencer/SettingsViewController.h"
#include "sequencer/TempoButton.h"
#include "sequencer/TempoViewController.h"

#include "host/MidiManager.h"
#include "platform/AnalyticsClient.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "sequencer/SyncStartAboutViewController.h"
#include "ui/controls/SwitchPictures.h"

#include "host/WebViewController.h"
#include "tests/host/FakeMidiClient.h"
#include "tests/host/RecordingLinkOpener.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace orvane
{
namespace
{

/** Keeps what the settings send; answers with the values it holds. */
struct SettingsOwner final : SettingsViewControllerDelegate, TempoViewControllerDelegate
{
    float getTempo() const override { return tempo; }
    // Stores the tempo as well as recording it, so the next appearance reads back what was sent.
    void setTempo(float bpm) override
    {
        tempo = bpm;
        tempos.push_back(bpm);
    }
    // Only records the parts and leaves tempo as it was, so a controller that sends through this
    // overload gets the old value if it asks again.
    void setTempo(int whole, int hundredths) override { split.emplace_back(whole, hundredths); }
    float getShuffle() const override { return shuffle; }
    void setShuffle(float value) override { shuffle = value; }
    bool getCountIn() const override { return countIn; }
    void setCountIn(bool value) override { countIn = value; }
    void settingsViewControllerDismissPopover(SettingsViewController&) override { ++dismissals; }

    float tempo = 120.0f;
    float shuffle = 0.0f;
    bool countIn = true;
    int dismissals = 0;
    std::vector<float> tempos;
    std::vector<std::pair<int, int>> split;
};

/** One press of a stepper: it steps once as it goes down. */
void press(IncredibleButton& button)
{
    // Nothing moves the clock between the two actions, so no time passes in which a held button
    // could step again.
    button.sendActions(platform::ui::Control::touchDown);
    button.sendActions(platform::ui::Control::touchUpInside);
}

class SettingsViews : public ::testing::Test
{
protected:
    // The pictures and the delegate must be in place before the view is loaded, and appear() then
    // brings in the delegate's first values.
    SettingsViews()
    {
        registerSwitchPictures(platform::ui::ImageLibrary::shared());
        settings->setDelegate(&owner);
        settings->view();
        appear();
    }

    /** The popover shows the settings again: they read the delegate's values anew. */
    void appear()
    {
        // An appearance counts as a new one only after a disappearance, which the very first call
        // has no need of.
        if (shown)
        {
            settings->beginAppearanceTransition(false, false);
            settings->endAppearanceTransition();
        }
        settings->beginAppearanceTransition(true, false);
        settings->endAppearanceTransition();
        shown = true;
    }

    // The settings are built with the hub, and the hub with the queue, so these must be declared
    // in this order. The owner comes before the settings too and so outlives them as their
    // delegate.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), mainThread, "iVorthelVS" };
    SettingsOwner owner;
    std::unique_ptr<SettingsViewController> settings = SettingsViewController::settingsInPopover(hub);
    bool shown = false;
};

//==============================================================================
// Tap tempo

TEST(TapTempo, EverySecondTapMeasuresTheTempoFromTheGapAndALongGapStartsAgain)
{
    struct Case
    {
        const char* what;
        std::vector<double> taps;
        std::vector<float> expected;
    };
    // The tempo is 60 / gap, held between 40 and 320: 0.1 s would give 600 and becomes 320, 2 s
    // would give 30 and becomes 40. After the gap of 5 s the tap at 15.0 counts as a first tap, so
    // only 15.5 measures.
    const Case cases[] = {
        { "half a second", { 10.0, 10.5 }, { 120.0f } },
        { "a tenth: the fastest", { 10.0, 10.1 }, { 320.0f } },
        { "two seconds: the slowest", { 10.0, 12.0 }, { 40.0f } },
        { "a gap over four seconds restarts", { 10.0, 15.0, 15.5 }, { 120.0f } },
        { "the next two taps measure again", { 10.0, 10.5, 20.0, 20.4 }, { 120.0f, 150.0f } },
        { "thousandths are kept", { 10.0, 10.7 }, { 85.714f } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TempoButton button;
        std::vector<float> heard;
        auto target = button.addTarget([&](platform::ui::Control&, platform::ui::Control::Event)
                                       { heard.push_back(button.BPM()); },
                                       platform::ui::Control::valueChanged);
        for (const double tap : c.taps)
            button.tapTempoTouched(tap);
        // Stops here if the counts differ, since the loop below indexes both lists.
        ASSERT_EQ(heard.size(), c.expected.size());
        for (size_t i = 0; i < heard.size(); ++i)
            EXPECT_NEAR(heard[i], c.expected[i], 0.0005f);
        // A measurement uses up both of its taps. Every row ends on one, so nothing may be left
        // waiting.
        EXPECT_TRUE(button.tapTimes().empty());
    }
}

TEST(TapTempo, ATapWithoutATimeTakesTheClocksAndMoreThanTwoTimesDropTheOldest)
{
    platform::ManualClock clock(500.0);
    platform::ScopedClock scoped(clock);
    TempoButton button;
    // Without a time the button asks the platform clock: the taps fall at 500.0 and 500.25, and 60
    // / 0.25 = 240.
    button.tapTempoTouched(std::nullopt);
    clock.advance(0.25);
    button.tapTempoTouched(std::nullopt);
    EXPECT_FLOAT_EQ(button.BPM(), 240.0f);

    // The list is passed by reference and trimmed to its last two times. The gap of 0.5 s gives
    // 120 beats a minute, returned in thousandths as 120000. A single time can't be measured and
    // gives -1.
    std::vector<double> times{ 1.0, 5.0, 5.5 };
    EXPECT_FLOAT_EQ(TempoButton::calculateTapTempo(times), 120000.0f);
    EXPECT_EQ(times, (std::vector<double>{ 5.0, 5.5 }));
    std::vector<double> one{ 1.0 };
    EXPECT_FLOAT_EQ(TempoButton::calculateTapTempo(one), -1.0f);
}

//==============================================================================
// Steppers

TEST_F(SettingsViews, TheSteppersStopAtTheirLimits)
{
    auto& tempo = settings->tempoSteppers();
    struct Case
    {
        const char* what;
        IncredibleButton* button;
        float start;
        bool isTempo;
        float expected;
    };
    // Tempo runs from 40 to 320 and shuffle from 0 to 1. A step that would overshoot lands on the
    // limit and isn't refused: 40.5 less 1 gives 40, and 319.995 plus 0.01 gives 320.
    const Case cases[] = {
        { "tempo up", &tempo.tempoUp(), 120.0f, true, 121.0f },
        { "tempo up at the top", &tempo.tempoUp(), 320.0f, true, 320.0f },
        { "tempo down at the bottom", &tempo.tempoDown(), 40.0f, true, 40.0f },
        { "tempo down near the bottom", &tempo.tempoDown(), 40.5f, true, 40.0f },
        { "hundredths up at the top", &tempo.centaUp(), 319.995f, true, 320.0f },
        { "hundredths down", &tempo.centaDown(), 120.5f, true, 120.49f },
        { "hundredths down at the bottom", &tempo.centaDown(), 40.0f, true, 40.0f },
        { "shuffle up at full", &settings->upShuffle(), 1.0f, false, 1.0f },
        { "shuffle down at none", &settings->downShuffle(), 0.0f, false, 0.0f },
        { "shuffle up", &settings->upShuffle(), 0.5f, false, 0.51f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        (c.isTempo ? owner.tempo : owner.shuffle) = c.start;
        // The start was written to the delegate alone; the settings have to appear again to step
        // from it.
        appear();
        press(*c.button);
        EXPECT_NEAR(c.isTempo ? owner.tempo : owner.shuffle, c.expected, 1e-4f);
        // The controller's own value is compared too, so the two sides can't drift apart.
        EXPECT_NEAR(c.isTempo ? settings->tempo() : settings->shuffleValue(), c.expected, 1e-4f);
    }
}

// A hundredth has no exact float, so adding it up to 100 times would drift, and a label that cuts
// off decimals would then read one too low. Each count from 0 to 100 is tried in both directions.
TEST_F(SettingsViews, NPressesOfAShuffleStepperReadN)
{
    for (int presses = 0; presses <= 100; ++presses)
    {
        SCOPED_TRACE(presses);
        for (const bool up : { true, false })
        {
            owner.shuffle = up ? 0.0f : 1.0f;
            appear();
            for (int i = 0; i < presses; ++i)
                press(up ? settings->upShuffle() : settings->downShuffle());
            const int percent = up ? presses : 100 - presses;
            EXPECT_EQ(settings->shuffleValueLabel().text(), juce::String(percent)) << (up ? "up" : "down");
            // Compared exactly and not within a tolerance: the value must be the float nearest to
            // the percentage, whatever number of steps led to it.
            EXPECT_EQ(owner.shuffle, static_cast<float>(percent / 100.0)) << (up ? "up" : "down");
        }
    }
}

TEST_F(SettingsViews, NPressesOfAHundredthsStepperReadN)
{
    auto& steppers = settings->tempoSteppers();
    struct Start
    {
        float tempo;
        bool up;
    };
    // The start at 300 is there because floats lie four times as far apart there as at 120, about
    // 0.00003 against 0.0000076, so rounding errors weigh more.
    for (const auto& start : { Start{ 120.0f, true }, Start{ 121.0f, false }, Start{ 300.0f, true } })
        for (int presses = 0; presses <= 100; ++presses)
        {
            SCOPED_TRACE(juce::String(start.tempo) + (start.up ? " up " : " down ") + juce::String(presses));
            owner.tempo = start.tempo;
            appear();
            for (int i = 0; i < presses; ++i)
                press(start.up ? steppers.centaUp() : steppers.centaDown());
            // Worked out in whole hundredths, free of float error: 30 presses down from 121 give
            // 12100 - 30 = 12070, shown as "120" and ".70".
            const int hundredths = static_cast<int>(start.tempo) * 100 + (start.up ? presses : -presses);
            EXPECT_EQ(steppers.tempoValueLabel().text(), juce::String(hundredths / 100));
            EXPECT_EQ(steppers.centaTempoValueLabel().text(),
                      juce::String::formatted(".%02d", hundredths % 100));
        }
}

TEST_F(SettingsViews, ATapMeasurementSetsTheTempo)
{
    auto& tap = settings->tempoSteppers().tapTempo();
    // The gap of 0.4 s measures 60 / 0.4 = 150, which has to reach the delegate and the label
    // without another appearance.
    tap.tapTempoTouched(3.0);
    tap.tapTempoTouched(3.4);
    EXPECT_FLOAT_EQ(owner.tempo, 150.0f);
    EXPECT_EQ(settings->tempoSteppers().tempoValueLabel().text(), "150");
}

//==============================================================================
// Labels and switches

TEST_F(SettingsViews, TheLabelsShowTheDelegatesValuesEachTimeTheyAppear)
{
    // 120.5 is split into "120" and ".50", and a shuffle of 0.555 reads 55, cut off and not
    // rounded up to 56.
    owner.tempo = 120.5f;
    owner.shuffle = 0.555f;
    owner.countIn = false;
    appear();
    EXPECT_EQ(settings->tempoSteppers().tempoValueLabel().text(), "120");
    EXPECT_EQ(settings->tempoSteppers().centaTempoValueLabel().text(), ".50");
    EXPECT_EQ(settings->shuffleValueLabel().text(), "55");
    EXPECT_FALSE(settings->recordCountInSwitch().isOn());
}

TEST_F(SettingsViews, TheCountInSwitchAndMidiLearnReachTheDelegate)
{
    // The delegate starts with the count-in on, so switching it off first is a real change. The
    // handler is called by hand and sends whatever state the switch then has.
    settings->recordCountInSwitch().setToggle(false, false);
    settings->recordCountInValueChanged();
    EXPECT_FALSE(owner.countIn);
    settings->recordCountInSwitch().setToggle(true, false);
    settings->recordCountInValueChanged();
    EXPECT_TRUE(owner.countIn);

    // Turns on learning in the hub and also asks the delegate to close the popover.
    settings->midiLearnPressed();
    EXPECT_TRUE(hub.isMidiLearnOn());
    EXPECT_EQ(owner.dismissals, 1);
}

TEST_F(SettingsViews, TheSourceLabelShowsTheHubsSourcesAndTheLinkButtonHasATitlePerState)
{
    using State = SettingsViewController::SyncStartState;
    // Must hold before the first name is read below.
    ASSERT_FALSE(hub.sourceNames().isEmpty());
    EXPECT_EQ(settings->midiLearnSourcesLabel().currentLabel().text(), hub.sourceNames()[0]);
    EXPECT_EQ(settings->syncStartButton().currentTitle(), "SyncStart: OFF");
    // With no link object at all the state counts as off.
    EXPECT_EQ(SettingsViewController::syncStartState(nullptr), State::off);
    EXPECT_STREQ(SettingsViewController::syncStartTitle(State::off), "SyncStart: OFF");
    EXPECT_STREQ(SettingsViewController::syncStartTitle(State::searching), "SyncStart: SEARCHING");
    EXPECT_STREQ(SettingsViewController::syncStartTitle(State::master), "SyncStart: MASTER");
    EXPECT_STREQ(SettingsViewController::syncStartTitle(State::slave), "SyncStart: SLAVE");
    EXPECT_EQ(settings->title(), "SESSION SETTINGS");
}

/** Keeps the names and parameters of the events logged. */
struct RecordingSettingsAnalytics final : AnalyticsClient
{
    void startSession(const juce::String&) override {}
    void logError(const juce::String&, const juce::String&, const juce::String&) override {}
    void logEvent(const juce::String& name, const juce::StringPairArray& parameters) override
    {
        // Of the parameters only "type" is kept, added after the name. An entry with the bare name
        // therefore means that the event came without parameters.
        events.add(name + (parameters.size() > 0 ? " " + parameters["type"] : juce::String()));
    }
    juce::StringArray events;
};

TEST_F(SettingsViews, TheLinksAboutPageOpensOverTheRootAndCountsItsVisitWhenClosed)
{
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    window.setWindowRoot(true);
    platform::ui::ViewController root;
    root.view().setFrame(window.bounds());
    window.addSubview(root.view());
    RecordingSettingsAnalytics analytics;
    test::RecordingLinkOpener opener;
    settings->setAnalytics(&analytics);
    settings->setLinkOpener(&opener);
    settings->setPresenter(&root);

    settings->aboutSyncStartButton().sendActions(platform::ui::Control::touchUpInside);
    // The page is looked for only after a second has passed, which gives the popover time to go
    // and the page time to come up.
    clock.advance(1.0);
    EXPECT_EQ(owner.dismissals, 1) << "the popover goes first";
    ASSERT_NE(settings->syncStartAbout(), nullptr);
    EXPECT_EQ(root.presentedController(), settings->syncStartAbout());
    EXPECT_EQ(settings->syncStartAbout()->titleLabel()->text(), "ABOUT SYNCSTART");
    // Opening the page logs nothing; the visit is counted when the done button closes it.
    EXPECT_TRUE(analytics.events.isEmpty());

    settings->syncStartAbout()->doneButton()->sendActions(platform::ui::Control::touchUpInside);
    clock.advance(1.0);
    EXPECT_EQ(root.presentedController(), nullptr);
    EXPECT_EQ(analytics.events, juce::StringArray{ "View About SyncStart" });

    settings->updateViews();
    EXPECT_EQ(analytics.events.size(), 1) << "no connection is counted while the link is off";
    // Ends what is still running while the window and root of this test exist, since both are
    // locals.
    platform::ui::Animator::finishAll();
}

TEST_F(SettingsViews, TheMidiLearnGuideOpensOverTheRootOnceThePopoverHasGone)
{
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    window.setWindowRoot(true);
    platform::ui::ViewController root;
    root.view().setFrame(window.bounds());
    window.addSubview(root.view());
    test::RecordingLinkOpener opener;
    settings->setLinkOpener(&opener);

    // Pressed before a presenter is set: the dismissal is still asked for, but no guide is made.
    // The same button works further down, once there is a root to present on.
    settings->midiLearnGuideButton().sendActions(platform::ui::Control::touchUpInside);
    EXPECT_EQ(owner.dismissals, 1) << "the popover goes even with nowhere to show the page";
    EXPECT_EQ(settings->midiLearnGuide(), nullptr);

    settings->setPresenter(&root);
    settings->midiLearnGuideButton().sendActions(platform::ui::Control::touchUpInside);
    clock.advance(1.0);
    EXPECT_EQ(owner.dismissals, 2);
    ASSERT_NE(settings->midiLearnGuide(), nullptr);
    EXPECT_EQ(root.presentedController(), settings->midiLearnGuide());
    EXPECT_TRUE(settings->midiLearnGuide()->urlString().endsWith("userguide/theorvane.html"));
    EXPECT_EQ(settings->midiLearnGuide()->titleString(), "GUIDE");

    // Kept so that the second press can be checked by identity: the same page must still be there,
    // not a new one in its place.
    auto* shown = settings->midiLearnGuide();
    settings->midiLearnGuideButton().sendActions(platform::ui::Control::touchUpInside);
    EXPECT_EQ(settings->midiLearnGuide(), shown) << "a second press while it shows opens no second page";
    EXPECT_TRUE(opener.opened.empty()) << "a guide page from the bundle opens nothing outside";
    platform::ui::Animator::finishAll();
}

//==============================================================================
// The tempo popover

TEST_F(SettingsViews, TheTempoPopoverSendsWholeAndHundredths)
{
    TempoViewController tempo;
    owner.tempo = 97.0f;
    tempo.setDelegate(&owner);
    tempo.view();
    EXPECT_EQ(tempo.tempoSteppers().tempoValueLabel().text(), "97");
    // The tempo goes out in two whole numbers, 120.5 as 120 and 50.
    tempo.tempoValueChanged(120.5f);
    ASSERT_EQ(owner.split.size(), 1u);
    EXPECT_EQ(owner.split.back(), std::make_pair(120, 50));
    EXPECT_EQ(tempo.tempoSteppers().centaTempoValueLabel().text(), ".50");

    // The step starts from the 120.50 that the popover now holds. The delegate still answers 97,
    // since the split overload doesn't store anything, so reading it again would have given 98.
    press(tempo.tempoSteppers().tempoUp());
    EXPECT_EQ(owner.split.back(), std::make_pair(121, 50));
}

} // namespace
} // namespace orvane
