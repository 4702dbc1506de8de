/*
 * Drives the transport bar inside a root controller, on a clock the tests move by hand, and checks
 * its labels, display timer, layouts, buttons, trash area and popovers. BarRig builds the root,
 * the hub and the bar and loads the bar's view. A test then changes the transport, sends a
 * button's action or posts a notice, lets the bar catch up through a controller call or by
 * advancing the clock, and reads the result from bar(). A change of layout replaces the control
 * view, so tests ask bar() again after one instead of keeping the old reference.
 */
#include "sequencer/TransportBarViewController.h"

#include "app/orvaneViewController.h"
#include "engine/EngineMessage.h"
#include "engine/Transport.h"
#include "host/HistoryManager.h"
#include "host/MachineViewPictures.h"
#include "host/MidiManager.h"
#include "host/WebViewController.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/NotificationCenter.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "sequencer/SettingsViewController.h"
#include "sequencer/TransportBarPictures.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using platform::ui::ImageLibrary;

/** A panel of a named class without a machine view, as a loop-cell machine is to the bar. */
class NamedPanel final : public MachineViewController
{
public:
    NamedPanel(int bufferSize, juce::String name) : MachineViewController(bufferSize), name(std::move(name))
    {
    }
    juce::String machineClassName() const override { return name; }

private:
    juce::String name;
};

// The factory keeps its own copy of the name, because it may run after the argument has gone. The
// empty second part means the machine has no audio processor.
MachineClass namedClass(const juce::String& name)
{
    return { name, [name](int bufferSize) {
                return MachineClass::Parts{ std::make_unique<NamedPanel>(bufferSize, name), {} };
            } };
}

/** A root controller with the host's transport bar, its view loaded, on a clock of the test's. */
struct BarRig
{
    juce::ScopedJuceInitialiser_GUI gui;
    // The clock and what is built from it come before the hub and the root, so they are in place
    // when the controllers are made and are destroyed after them.
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), mainThread, "Orvane" };
    HistoryManager history;
    orvaneViewController root;
    // Set in the constructor body; the bar() and transport() helpers go through it, so they cannot
    // be used before that.
    TransportBarViewController* panel = nullptr;

    /** The host program gives its root the hub after the bar has loaded (hubFirst false). */
    explicit BarRig(bool hubFirst = true)
    {
        // Pictures are registered before the view is loaded, so that the bar can find them while
        // it builds its buttons.
        registerMachineViewPictures(ImageLibrary::shared());
        registerTransportBarPictures(ImageLibrary::shared());
        if (hubFirst)
            root.setupMidi(hub);
        // The cast holds because barClass() is the class that addTo is asked to build.
        panel = &static_cast<TransportBarViewController&>(
            TransportViewController::addTo(root, TransportBarViewController::barClass()));
        panel->setHistory(history);
        // Asking for the view loads it, which makes the control view that bar() dereferences.
        panel->view();
        if (!hubFirst)
            root.setupMidi(hub);
    }
    // Ends running animations while the views they move still exist; the members are destroyed
    // after this body.
    ~BarRig() { platform::ui::Animator::finishAll(); }

    // Looks the control view up each time, since a change of layout puts another one in its place.
    TransportControlView& bar() { return *panel->controlView(); }
    Transport& transport() { return panel->transportProcessor(); }

    // Posts the notice alone: the machine itself stays in the root, and the bar learns of the
    // removal by class name. The payload is reference counted and belongs to the var it is wrapped
    // in.
    void removeNotice(const juce::String& className)
    {
        auto* payload = new juce::DynamicObject();
        payload->setProperty(kMachineClass, className);
        platform::ui::NotificationCenter::defaultCenter().post(kOVDidRemoveMachine, &root,
                                                               juce::var(payload));
    }
};

// gtest makes a new fixture for each test, so each starts with its own root, transport and clock.
struct TransportBar : ::testing::Test, BarRig
{
};

//==============================================================================
// Labels

TEST_F(TransportBar, TheLabelsShowThePositionAndTheCurrentLoopAsLetterAndDigit)
{
    // Loops come in groups of eight: the letter is the number divided by eight and the digit is
    // the remainder. Loop 10 gives 1 and 2, so "B2"; loop 63 gives 7 and 7, so "H7".
    struct Case
    {
        int sequence;
        const char* loopText;
    };
    const Case cases[] = {
        { 0, "LOOP A0:" }, { 7, "LOOP A7:" }, { 8, "LOOP B0:" }, { 10, "LOOP B2:" }, { 63, "LOOP H7:" }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sequence);
        // The transport is changed as well as the bar told, because the position label is compared
        // with the transport's own string.
        transport().currentSequence = c.sequence;
        // A switch of loop reaches the bar as the engine's song-position message does.
        panel->sequenceChanged(c.sequence);
        EXPECT_EQ(bar().cellLabel.text(), c.loopText);
        EXPECT_EQ(bar().positionLabel.text(), transport().getPositionString());
    }
}

TEST_F(TransportBar, TheDisplayTimerTicksOnlyWhileTheTransportPlaysOrALabelHasJustChanged)
{
    // Lets whatever the loading of the bar set going run out, so that the idle state is what gets
    // tested.
    clock.advance(1.0);
    EXPECT_FALSE(panel->isDisplayTimerRunning()) << "an idle bar wakes nobody";

    transport().play(0.0);
    // Playing was started on the transport directly, so this call is what lets the bar notice it
    // and start its timer.
    panel->updateTimeDisplay();
    EXPECT_TRUE(panel->isDisplayTimerRunning());
    clock.advance(1.0);
    EXPECT_TRUE(panel->isDisplayTimerRunning());

    transport().stop();
    // Long enough for a tick to find the transport stopped and nothing new to show; the timer then
    // ends itself.
    clock.advance(0.2);
    EXPECT_FALSE(panel->isDisplayTimerRunning());

    transport().currentSequence = 3;
    panel->sequenceChanged(3);
    EXPECT_EQ(bar().cellLabel.text(), "LOOP A3:");
    clock.advance(0.2);
    EXPECT_FALSE(panel->isDisplayTimerRunning()) << "one quiet pass after a change, then it stops";
}

//==============================================================================
// Loop steps

/** A machine that keeps what panels send its engine. */
struct StepHearingMachine final : MachineAudioProcessor
{
    // Keeps the messages for the test to read instead of passing them on to an engine.
    void postMessageToEngine(const MidiMessage& message) override { sent.push_back(message); }
    std::vector<MidiMessage> sent;
};

TEST_F(TransportBar, TheStepButtonsAskEveryMachineForTheLoopBeforeOrAfterTheCurrentOne)
{
    auto& added = root.addMachineOfClass(
        { "Hearing", [](int bufferSize)
          {
              return MachineClass::Parts{ std::make_unique<NamedPanel>(bufferSize, "Hearing"),
                                          std::make_unique<StepHearingMachine>() };
          } });
    // The cast holds because the factory just above made this processor.
    auto& machine = static_cast<StepHearingMachine&>(*added.audioProcessor());
    // Steps wrap round at both ends: with 4 loops, forward from 3 asks for 0 and back from 0 asks
    // for 3. With a single loop there is nowhere to go, so no message is sent.
    struct Case
    {
        int count, current;
        bool forward;
        int expected; // -1: nothing is asked
    };
    const Case cases[] = {
        { 4, 3, true, 0 }, { 4, 0, false, 3 }, { 4, 1, true, 2 }, { 4, 2, false, 1 }, { 1, 0, true, -1 }
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.count) + " loops, at " + juce::String(c.current));
        transport().setNumSequences(c.count);
        transport().currentSequence = c.current;
        // Cleared so that the single message counted below comes from this press.
        machine.sent.clear();
        auto& button = c.forward ? bar().forwards : bar().backwards;
        ASSERT_TRUE(button.getParentComponent() == &bar()) << "the bar shows the button";
        button.sendActions(platform::ui::Control::touchUpInside);
        if (c.expected < 0)
        {
            EXPECT_TRUE(machine.sent.empty());
            continue;
        }
        ASSERT_EQ(machine.sent.size(), 1u);
        EXPECT_TRUE(machine.sent.front().isSongPositionPointer());
        // The song-position message carries the number of the wanted loop in its beat field, not a
        // position in beats.
        EXPECT_EQ(machine.sent.front().getSongPositionPointerMidiBeat(), c.expected);
        EXPECT_TRUE(transport().isForceBeat()) << "the step waits for the next beat";
    }
}

//==============================================================================
// Layouts

TEST(TransportBarLayout, TheLoopCellLayoutShowsOnlyWhileALoopCellMachineExists)
{
    using Step = std::function<void(BarRig&)>;
    // Each case builds its own BarRig, so the steps take the rig as an argument; machines of one
    // case cannot affect the next.
    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        int mode;
        bool loopsAfter;
    };
    const Step addCells = [](BarRig& t)
    { t.root.addMachineOfClass(namedClass(TransportBarViewController::loopCellClassName)); };
    const Step addOther = [](BarRig& t) { t.root.addMachineOfClass(namedClass("VorthelVSController")); };
    // Sends the removal notice without touching the root's machines, so what follows rests on how
    // the bar handles the notice.
    const Step removeCells = [](BarRig& t) { t.removeNotice(TransportBarViewController::loopCellClassName); };
    const Step removeOther = [](BarRig& t) { t.removeNotice("VorthelVSController"); };
    // With two loop-cell machines and one removal the layout must stay, so the bar has to tell the
    // last one leaving from any other. That last one also turns looping back on, which the final
    // column checks.
    const Case cases[] = {
        { "a new bar", {}, TransportBarViewController::plainMode, false },
        { "another machine", { addOther }, TransportBarViewController::plainMode, false },
        { "a loop-cell machine", { addCells }, TransportBarViewController::loopCellMode, false },
        { "another machine leaves",
          { addCells, addOther, removeOther },
          TransportBarViewController::loopCellMode,
          false },
        { "one of two loop-cell machines leaves",
          { addCells, addCells, removeCells },
          TransportBarViewController::loopCellMode,
          false },
        { "the only loop-cell machine leaves",
          { addCells, removeCells },
          TransportBarViewController::plainMode,
          true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        BarRig rig;
        // Switched off first, so that looping found on afterwards must have been turned on by the
        // steps.
        rig.transport().setLooping(false);
        for (const auto& step : c.steps)
            step(rig);
        EXPECT_EQ(rig.panel->transportMode(), c.mode);
        EXPECT_EQ(rig.bar().mode(), c.mode);
        // The plain layout has no loop-write switch, and the pointer is null there.
        EXPECT_EQ(rig.bar().loopWrite != nullptr, c.mode == TransportBarViewController::loopCellMode);
        EXPECT_EQ(rig.transport().isLooping(), c.loopsAfter);
        EXPECT_EQ(rig.bar().superview(), &rig.panel->view());
    }
}

TEST_F(TransportBar, AskingForTheShownLayoutWithTheSameZoomChangesNothing)
{
    auto* shown = &bar();
    // A mark that a refresh of the bar would overwrite: finding it afterwards shows that the call
    // returned without touching the bar, and not merely that the same view is still there.
    bar().sessions.setTitle("marked");
    panel->showTransportMode(TransportBarViewController::plainMode, false, true);
    EXPECT_EQ(panel->controlView(), shown);
    EXPECT_EQ(bar().sessions.titleForState(platform::ui::Control::normal), "marked");
    // Although animation was asked for, no second bar may have been added to slide in.
    EXPECT_EQ(panel->view().subviews().size(), 1u);
}

TEST_F(TransportBar, ZoomingInTurnsTheSessionButtonIntoTheZoomButtonAndSwapsTheSurfaceButtons)
{
    struct Case
    {
        bool zoomed;
        const char* title;
        bool swipeShown;
    };
    // Zooms in and then out again, so the second case also checks that the title, the image and
    // the hidden buttons of the first are undone.
    for (const auto& c :
         { Case{ true, "", true }, Case{ false, TransportBarViewController::sessionTitle, false } })
    {
        SCOPED_TRACE(c.zoomed);
        auto* shown = &bar();
        panel->showTransportMode(TransportBarViewController::plainMode, c.zoomed, false);
        EXPECT_EQ(panel->controlView(), shown) << "the same layout stays";
        EXPECT_EQ(panel->isZoomed(), c.zoomed);
        EXPECT_EQ(bar().sessions.titleForState(platform::ui::Control::normal), c.title);
        EXPECT_EQ(bar().sessions.imageForState(platform::ui::Control::normal).isValid(), c.zoomed);
        EXPECT_EQ(bar().swipe.isHidden(), !c.swipeShown);
        EXPECT_EQ(bar().route.isHidden(), c.swipeShown);
        EXPECT_EQ(bar().createDevice.isHidden(), c.swipeShown);
    }
}

TEST_F(TransportBar, AnAnimatedLayoutChangeSlidesTheOldBarOutAndTheNewOneIn)
{
    // Kept for comparing addresses only; the old bar is gone once the slide has ended.
    auto* old = &bar();
    panel->showTransportMode(TransportBarViewController::loopCellMode, false, true);
    EXPECT_NE(panel->controlView(), old);
    EXPECT_EQ(panel->transportMode(), TransportBarViewController::loopCellMode);
    // Moves time past the slide and then ends whatever still runs, so the frame and the number of
    // subviews are read in their final state.
    clock.advance(1.0);
    platform::ui::Animator::finishAll();
    EXPECT_EQ(bar().frame(), panel->view().bounds());
    EXPECT_EQ(panel->view().subviews().size(), 1u) << "the old bar has gone";
}

//==============================================================================
// Buttons

TEST_F(TransportBar, TheButtonsFollowTheTransport)
{
    struct Case
    {
        bool playing, recording, click;
    };
    for (const auto& c : { Case{ true, false, true }, Case{ false, true, false }, Case{ true, true, true } })
    {
        if (c.playing)
            transport().play(0.0);
        else
            transport().stop();
        transport().setRecording(c.recording);
        transport().setClickOn(c.click);
        // The transport was changed behind the bar's back in the lines above, so this call is what
        // brings the buttons into line.
        panel->updateButtonStates(false);
        EXPECT_EQ(bar().play.isSelected(), c.playing);
        EXPECT_EQ(bar().record.isSelected(), c.recording);
        EXPECT_EQ(bar().click.isSelected(), c.click);
    }
    // The last case left the transport playing and recording. A screenshot shows both buttons
    // unlit without stopping anything, and ending it lights them again from the transport.
    panel->beginScreenshot();
    EXPECT_FALSE(bar().play.isSelected());
    EXPECT_FALSE(bar().record.isSelected());
    panel->endScreenshot();
    EXPECT_TRUE(bar().play.isSelected());
}

TEST_F(TransportBar, WhateverStopsATakeEveryButtonOfTheBarShowsTheStoppedTransport)
{
    platform::ui::TouchDispatcher fingers{ panel->view() };
    const auto tapPlay = [this, &fingers]
    {
        // A finger as the window's touch scripts land it: down, held a twentieth of a second, up.
        const auto centre = bar().play.convertPointTo(bar().play.bounds().getCentre(), &panel->view());
        // The script moves the test's clock while the finger is down, so the display timer can
        // tick between touch and release, as it would under a real finger.
        platform::ui::TouchScript().tap(centre).play(fingers, clock);
    };
    const auto engineStop = [this]
    {
        // The song's end stops the transport in the block; its machine-control stop comes round after.
        transport().stop();
        juce::MidiBuffer messages;
        // The transport has already stopped when this message reaches the bar, so the bar must act
        // on the message itself and not on a change it sees in the transport.
        messages.addEvent(EngineMessage::stop(), 0);
        panel->handleMessagesFromProcessor(messages, transport());
    };
    const auto peerStop = [this] { panel->syncStartStopCommandReceived(0); };
    // The cases cross the three sources of a stop with plain recording, a finished count-in and
    // one still running; the pairs listed below are the ones tried.
    struct Case
    {
        const char* what;
        bool armedBeforePlay; ///< count-in on and recording armed before play: a bar of count-in first
        bool stopInCountIn;
        std::function<void()> stop;
    };
    const std::vector<Case> cases = {
        { "a tap on play while recording", false, false, tapPlay },
        { "a tap on play after the count-in", true, false, tapPlay },
        { "a tap on play during the count-in", true, true, tapPlay },
        { "the engine's stop", false, false, engineStop },
        { "the engine's stop during the count-in", true, true, engineStop },
        { "a peer's stop", false, false, peerStop },
        { "a peer's stop after the count-in", true, false, peerStop },
    };
    panel->setHistoryManager(&history);
    transport().setLooping(true);
    transport().setClickOn(true);
    // The history is not cleared between cases, so the expected number of entries grows by one
    // with each.
    int takes = 0;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        panel->setCountIn(c.armedBeforePlay);
        // Recording can be armed before play, which gives a count-in, or switched on while the
        // song already runs. In the first order the record button lights alone until play is
        // tapped.
        if (c.armedBeforePlay)
        {
            panel->recordToggle();
            EXPECT_TRUE(bar().record.isSelected());
            EXPECT_FALSE(bar().play.isSelected());
            tapPlay();
            EXPECT_GT(transport().getCountInLength(), 0.0f);
        }
        else
        {
            tapPlay();
            panel->recordToggle();
        }
        ASSERT_TRUE(transport().isPlaying() && transport().isRecording());
        // The bar's display timer ticks while the song runs, before and while the finger is down.
        clock.advance(c.stopInCountIn ? 0.1 : 2.5);
        // Checked after the clock has moved: 0.1 seconds for a stop that should fall inside the
        // count-in, 2.5 seconds for the others. Both buttons must still be lit, or the checks
        // after the stop would prove nothing.
        ASSERT_TRUE(bar().play.isSelected() && bar().record.isSelected());

        c.stop();
        EXPECT_FALSE(transport().isPlaying());
        EXPECT_FALSE(transport().isRecording());
        // Gives the timer and the release of the button time to work, so a button that is lit
        // again late would be caught.
        clock.advance(0.5);
        EXPECT_FALSE(bar().play.isSelected());
        EXPECT_FALSE(bar().record.isSelected());
        EXPECT_FALSE(bar().play.isHighlighted());
        // Compared with the transport rather than with a fixed value: the rule is that the button
        // agrees with it, whatever the stop does to looping or the click.
        EXPECT_EQ(bar().loop.isSelected(), transport().isLooping());
        EXPECT_EQ(bar().click.isSelected(), transport().isClickOn());
        // Counts one new entry even where the stop came during the count-in.
        EXPECT_EQ(history.getItemCount(), ++takes) << "the take has its Record entry";
    }
}

TEST_F(TransportBar, TheLoopWriteSwitchOfTheLoopCellLayoutTogglesLoopWriting)
{
    // Adding this machine brings in the loop-cell layout; without it the switch does not exist.
    root.addMachineOfClass(namedClass(TransportBarViewController::loopCellClassName));
    ASSERT_NE(bar().loopWrite, nullptr);
    const bool before = transport().isLoopWrite();
    // The switch shows the opposite of loop writing: on while loop writing is off, and the other
    // way round.
    EXPECT_EQ(bar().loopWrite->isOn(), !before) << "the switch reads overdub";
    // Sends the action without moving the switch, so the change must come from the handler
    // toggling the transport.
    bar().loopWrite->sendActions(platform::ui::Control::valueChanged);
    EXPECT_EQ(transport().isLoopWrite(), !before);
}

//==============================================================================
// Trash and popovers

TEST_F(TransportBar, TheTrashAreaTakesTheBarsPlaceWhileShown)
{
    // Shows and hides twice, so that a trash area taken out once is also proved to come back.
    for (const bool show : { true, false, true, false })
    {
        SCOPED_TRACE(show);
        panel->showTrashView(show, true);
        EXPECT_EQ(panel->isTrashShowing(), show);
        // The trash view is taken out of the panel when hidden, not just made invisible.
        EXPECT_EQ(panel->trashView().superview(), show ? &panel->view() : nullptr);
        // While the trash shows, the bar sits directly above the panel with its bottom edge at 0;
        // otherwise it fills its usual height from the top.
        EXPECT_EQ(bar().frame().getBottom(), show ? 0.0f : TransportControlView::height);
        if (show)
        {
            EXPECT_FALSE(panel->trashIconImage().isHidden());
            EXPECT_TRUE(panel->trashView().frame().intersects(panel->view().bounds()));
        }
    }
}

TEST_F(TransportBar, TheHistoryPopoverIsMadeAnewAfterDismissalWhileTheSettingsPopoverStays)
{
    auto& historyButton = bar().history;
    panel->historyPressed(historyButton);
    auto* first = panel->historyPopover();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isVisible());
    EXPECT_TRUE(historyButton.isSelected());
    // Tells the panel of the dismissal by hand. The panel then drops the popover, so the first
    // pointer is not used after this.
    panel->popoverDidDismiss(*first);
    EXPECT_EQ(panel->historyPopover(), nullptr);
    EXPECT_FALSE(historyButton.isSelected());
    panel->historyPressed(historyButton);
    ASSERT_NE(panel->historyPopover(), nullptr);
    EXPECT_TRUE(panel->historyPopover()->isVisible());

    ASSERT_NE(panel->settingsController(), nullptr) << "made when the view loaded";
    // Remembered to show that both presses open this same popover, unlike the history one, which
    // is made again.
    auto* settings = panel->settingsController()->popover();
    for (int press = 0; press < 2; ++press)
    {
        panel->settingsBtnPressed(bar().settings);
        EXPECT_TRUE(bar().settings.isSelected());
        EXPECT_EQ(panel->settingsController()->popover(), settings);
        EXPECT_TRUE(settings->isVisible());
        settings->dismiss(false);
        // Hiding the popover is one step and telling the panel is another; the button's selection
        // is checked after both.
        panel->popoverDidDismiss(*settings);
        EXPECT_FALSE(bar().settings.isSelected());
    }
}

TEST_F(TransportBar, TheGuideButtonOfThePianoRollOpensTheSequencingGuideOverTheRoot)
{
    // The root is placed in a window of its own, so that the guide has a hierarchy to be presented
    // in.
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    window.setWindowRoot(true);
    root.view().setFrame(window.bounds());
    window.addSubview(root.view());
    // Opens the piano roll's state of the bar without a machine, which is enough to show the guide
    // button.
    panel->setSequencer(nullptr);
    ASSERT_FALSE(bar().sequencerGuide.isHidden());

    bar().sequencerGuide.sendActions(platform::ui::Control::touchUpInside);
    clock.advance(1.0);
    ASSERT_NE(panel->sequencerGuide(), nullptr);
    EXPECT_EQ(root.presentedController(), panel->sequencerGuide());
    EXPECT_TRUE(panel->sequencerGuide()->urlString().endsWith("userguide/sequencing.html"));
    // Kept to compare with after the second press: the same controller must still be the one
    // shown.
    auto* shown = panel->sequencerGuide();
    bar().sequencerGuide.sendActions(platform::ui::Control::touchUpInside);
    EXPECT_EQ(panel->sequencerGuide(), shown) << "a second press while it shows opens no second page";
    // The guide is taken down before the roll is closed, so nothing is presented over the root
    // when the button is hidden again.
    root.dismiss(false);
    panel->removeSequencer();
    EXPECT_TRUE(bar().sequencerGuide.isHidden());
}

TEST_F(TransportBar, ALoopCellMachineComingOrGoingUnderTheOpenPianoRollKeepsTheRollsBar)
{
    auto& edited = root.addMachineOfClass(namedClass("VorthelVSController"));
    panel->setSequencer(&edited);
    // An undo or a revert may bring back or take away a loop-cell machine while the roll is open.
    const std::function<void()> steps[] = {
        [this] { root.addMachineOfClass(namedClass(TransportBarViewController::loopCellClassName)); },
        [this] { removeNotice(TransportBarViewController::loopCellClassName); },
    };
    for (const auto& step : steps)
    {
        auto* before = panel->controlView();
        step();
        // Makes sure the bar really was replaced. Otherwise the checks below would read the old
        // bar, on which the roll's buttons were already set.
        ASSERT_NE(panel->controlView(), before) << "the layout did not change";
        // The new control view starts without the roll's settings, so the panel has to apply them
        // again after each change of layout.
        EXPECT_FALSE(bar().sequencerGuide.isHidden());
        EXPECT_TRUE(bar().loop.isHidden());
        EXPECT_TRUE(bar().swipe.isHidden());
        // The session button is still the roll's: it shows the machine and closes the roll.
        EXPECT_EQ(bar().sessions.titleForState(platform::ui::Control::normal), juce::String());
        EXPECT_FALSE(bar().sessions.subviews().empty());
    }
    panel->removeSequencer();
    EXPECT_TRUE(bar().sequencerGuide.isHidden());
    // Closing the roll gives the loop button back, on a bar that was made while the roll was open.
    EXPECT_FALSE(bar().loop.isHidden());
}

struct TransportBarBeforeTheHub : ::testing::Test, BarRig
{
    // Passes false, so the root gets its hub after the bar's view has been loaded.
    TransportBarBeforeTheHub() : BarRig(false) {}
};

TEST_F(TransportBarBeforeTheHub, TheSettingsButtonStillOpensTheSessionSettings)
{
    // The view was loaded without a hub, so the settings must be ready by the time of this press
    // and not depend on having been made at loading.
    panel->settingsBtnPressed(bar().settings);
    ASSERT_NE(panel->settingsController(), nullptr);
    auto* settings = panel->settingsController()->popover();
    EXPECT_TRUE(settings->isVisible());
    EXPECT_TRUE(bar().settings.isSelected());
    settings->dismiss(false);
    panel->popoverDidDismiss(*settings);
}

} // namespace
} // namespace orvane
