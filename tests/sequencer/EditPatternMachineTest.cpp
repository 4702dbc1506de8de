/*
 * Drives the panel of a step-pattern machine with taps, button presses, MIDI messages and stored
 * dictionaries, and checks the outcome in its grid, its pattern model and its processor's loops.
 * In the first fixture a tap travels from the window through the dispatcher to the grid and ends
 * as a note in the model. The second fixture writes a root controller to a scratch folder, reads
 * it into a new root and compares the steps on both sides. The toolkit clock is moved by hand, so
 * a press is followed by an advance before the popover is looked at.
 */
#include "sequencer/EditPatternMachineController.h"

#include "engine/Transport.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"
#include "tests/host/SessionRootFixture.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <limits>
#include <stdexcept>
#include <tuple>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::Button;
using platform::ui::Control;

/** The step-pattern machine's panel on a window, as the host shows it. */
struct StepPatternMachine : ::testing::Test
{
    StepPatternMachine()
    {
        window.setWindowRoot(true);
        panel.audioProcessor()->setTransport(&transport);
        window.addSubview(panel.view());
        clock.advance(1.0);
    }
    // Ends running animations while the window and the panel still exist; members are destroyed
    // only after this body returns.
    ~StepPatternMachine() override { platform::ui::Animator::finishAll(); }

    // Sends the two events of a finger that goes down and lifts inside the button, then lets a
    // second of toolkit time pass so that a popover opened or closed by the press has settled
    // before the caller checks it.
    void press(Button& button)
    {
        button.sendActions(Control::touchDown);
        button.sendActions(Control::touchUpInside);
        clock.advance(1.0);
    }
    /** A finger on the grid's cell of the track and column. */
    void tapStep(int track, int column)
    {
        auto& grid = panel.stepGrid();
        const float width = grid.bounds().getWidth() / 16.0f;
        const float height = grid.bounds().getHeight() / 16.0f;
        // The halves aim at the centre of a cell. Track 0 is the bottom row while y grows
        // downwards, so the row is turned over: track 2 lies 15.5 - 2 = 13.5 cells from the top.
        const juce::Point<float> inGrid{ width * (static_cast<float>(column) + 0.5f),
                                         height * (15.5f - static_cast<float>(track)) };
        platform::ui::TouchScript().tap(grid.convertPointTo(inGrid, &window)).play(dispatcher, clock);
    }
    std::vector<int> noteTimes()
    {
        std::vector<int> times;
        auto& model = panel.pattern();
        for (const auto& e : model.getPatternEvents(model.getCurrentPatternId()))
            if (e->message.isNoteOn())
                times.push_back(static_cast<int>(e->message.getTimeStamp()));
        return times;
    }
    int loopTriggers(int sequence)
    {
        int count = 0;
        for (const auto& e : panel.audioProcessor()->getSequence(sequence).notes)
            count += e->message.isNoteOn() ? 1 : 0;
        return count;
    }

    // Members are built from here downwards and destroyed in reverse, so JUCE is up before the
    // first view, the window outlives its dispatcher, and the transport outlives the panel whose
    // processor points at it.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    platform::ui::View window{ juce::Rectangle<float>(0, 0, 1024, 768) };
    platform::ui::TouchDispatcher dispatcher{ window };
    Transport transport;
    EditPatternMachineController panel{ 512 };
};

TEST_F(StepPatternMachine, StepsTappedOnTheGridAreThePatternsNotes)
{
    tapStep(0, 3);
    EXPECT_TRUE(panel.stepIsOn(0, 3));
    EXPECT_EQ(noteTimes(), std::vector<int>{ 720 });
    tapStep(0, 3);
    EXPECT_FALSE(panel.stepIsOn(0, 3));
    EXPECT_TRUE(noteTimes().empty());
}

TEST_F(StepPatternMachine, ThePatternButtonOpensTheMenuWhoseChoicesActOnTheMachinesPattern)
{
    // Fresh, every loop strikes pattern 0 once a bar.
    EXPECT_EQ(loopTriggers(5), InstrumentPattern::triggersPerLoop);
    tapStep(2, 0);

    press(panel.patternButton());
    auto* menu = panel.patternMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(panel.patternMenuPopover()->isVisible());
    EXPECT_TRUE(menu->patternInterval1_8().isSelected()) << "the menu shows the machine's interval";

    press(menu->shiftRightButton());
    EXPECT_TRUE(panel.stepIsOn(2, 1));
    EXPECT_FALSE(panel.stepIsOn(2, 0));
    // The step stands in column 1 after the shift to the right, so two shifts to the left take it
    // through column 0 and round to column 15.
    press(menu->shiftLeftButton());
    press(menu->shiftLeftButton());
    EXPECT_TRUE(panel.stepIsOn(2, 15)) << "shifting wraps round the bar";
    EXPECT_TRUE(panel.patternMenuPopover()->isVisible()) << "shifting keeps the menu open";

    // Half-bar patterns: the loops' triggers are refitted to twice as many.
    press(menu->patternInterval1_16());
    EXPECT_EQ(panel.pattern().getInterval(), 2);
    EXPECT_EQ(loopTriggers(5), 2 * InstrumentPattern::triggersPerLoop);

    press(menu->clearButton());
    EXPECT_TRUE(noteTimes().empty());
    EXPECT_FALSE(panel.patternMenuPopover()->isVisible()) << "clearing closes the menu";

    press(panel.patternButton());
    ASSERT_NE(panel.patternMenu(), nullptr);
    EXPECT_TRUE(panel.patternMenu()->patternInterval1_16().isSelected())
        << "opened again, it shows half bars";
}

TEST_F(StepPatternMachine, TheGridShowsThePatternItsTriggerPlays)
{
    // The tap lands in pattern 0, the current one, while the next line writes straight into
    // pattern 1. The two steps share neither track nor column, so the grid's answers tell which
    // pattern it shows.
    tapStep(0, 0);
    panel.pattern().setState(true, 4, 5, 1);
    const auto engineSays = [&](const juce::MidiMessage& message)
    {
        juce::MidiBuffer messages;
        messages.addEvent(message, 0);
        panel.handleMessages(messages);
    };

    // The pattern chosen is the note's distance from patternNoteStart, so start + 1 picks pattern
    // 1. The last valid note is start + numPatterns - 1, which makes start + numPatterns in the
    // list below the first one to be ignored.
    engineSays(juce::MidiMessage::noteOn(1, EditPatternMachineController::patternNoteStart + 1, 1.0f));
    EXPECT_EQ(panel.pattern().getCurrentPatternId(), 1);
    EXPECT_TRUE(panel.stepIsOn(4, 5));
    EXPECT_FALSE(panel.stepIsOn(0, 0));

    // A pattern's own steps, a release and a note past the machine's patterns choose nothing.
    for (const auto& other :
         { juce::MidiMessage::noteOn(1, InstrumentPattern::firstTrackNote, 1.0f),
           juce::MidiMessage::noteOff(1, EditPatternMachineController::patternNoteStart),
           juce::MidiMessage::noteOn(
               1, EditPatternMachineController::patternNoteStart + EditPatternMachineController::numPatterns,
               1.0f) })
    {
        engineSays(other);
        EXPECT_EQ(panel.pattern().getCurrentPatternId(), 1) << other.getDescription();
    }

    engineSays(juce::MidiMessage::noteOn(1, EditPatternMachineController::patternNoteStart, 1.0f));
    EXPECT_EQ(panel.pattern().getCurrentPatternId(), 0);
    EXPECT_TRUE(panel.stepIsOn(0, 0));
}

TEST_F(StepPatternMachine, TheColumnThatPlaysIsLitAndGoesOutWhenTheSongStops)
{
    // Draws the grid afresh at scale 1 and reads the pixel at the centre of the cell, so colours
    // taken at different moments can be compared. Rows count from the bottom, as in tapStep.
    const auto cellColour = [&](int track, int column)
    {
        auto& grid = panel.stepGrid();
        const auto image = grid.snapshot(1.0f);
        const float width = grid.bounds().getWidth() / 16.0f;
        const float height = grid.bounds().getHeight() / 16.0f;
        return image.getPixelAt(static_cast<int>(width * (static_cast<float>(column) + 0.5f)),
                                static_cast<int>(height * (15.5f - static_cast<float>(track))));
    };
    // A cell with a step and an empty cell each give their own unlit colour, so both are noted
    // before the song plays.
    tapStep(3, 6);
    const auto unlit = cellColour(3, 6);
    const auto unlitEmpty = cellColour(3, 7);

    transport.play(0.0);
    // A column is 240 ticks wide at this interval: 1440 / 240 = 6 lies exactly on a column's
    // start, and 1700 / 240 = 7.08 lies inside column 7.
    for (const auto& [blockEnd, column] : { std::pair{ 1440.0, 6 }, std::pair{ 1700.0, 7 } })
    {
        // The position is read, changed in its ticks alone and put back, which keeps what play()
        // set in the other fields.
        auto position = transport.getSongPosition();
        position.songPositionTicks = blockEnd;
        transport.setPositionInfo(position);
        panel.midiClock(0);
        EXPECT_EQ(panel.playingColumn(), column) << blockEnd;
    }
    EXPECT_NE(cellColour(3, 7), unlitEmpty) << "the column playing is lit";
    EXPECT_EQ(cellColour(3, 6), unlit) << "the column before it is not";

    transport.stop();
    panel.midiClock(0);
    EXPECT_EQ(panel.playingColumn(), -1);
    EXPECT_EQ(cellColour(3, 7), unlitEmpty);
}

/** A root controller that knows the step-pattern machine, saving to and opening a real session folder. */
struct StepPatternSession : ::testing::Test
{
    using Root = sessiontest::SessionRoot;

    StepPatternSession() { sessionFolder.createDirectory(); }

    std::unique_ptr<Root> root()
    {
        auto made = std::make_unique<Root>(store);
        // Both the saving and the opening root are made here, so both can turn the machine's class
        // name back into its class. Other names get nullopt.
        made->extraMachineClasses = [](const juce::String& name) -> std::optional<MachineClass>
        {
            if (name == EditPatternMachineController::className)
                return EditPatternMachineController::machineClass();
            return std::nullopt;
        };
        return made;
    }
    // Takes the first panel of the right dynamic type. A reference cannot stand for nothing found,
    // so that case throws and fails the test.
    static EditPatternMachineController& machineOf(Root& root)
    {
        for (const auto& panel : root.machines())
            if (auto* patterns = dynamic_cast<EditPatternMachineController*>(panel.get()))
                return *patterns;
        throw std::runtime_error("no step-pattern machine");
    }
    /** Every pattern's note-ons as (pattern, note, tick), with the interval and the current pattern. */
    static std::vector<std::tuple<int, int, int>> stepsOf(EditPatternMachineController& machine)
    {
        std::vector<std::tuple<int, int, int>> steps;
        auto& model = machine.pattern();
        for (int pattern = 0; pattern < model.getNumPatterns(); ++pattern)
            for (const auto& e : model.getPatternEvents(pattern))
                if (e->message.isNoteOn())
                    steps.emplace_back(pattern, e->message.getNoteNumber(),
                                       static_cast<int>(e->message.getTimeStamp()));
        // The interval and the current pattern go in as a last tuple marked -1, which no pattern
        // index equals, so one comparison of two lists covers the whole state. Interval 2 with
        // pattern 5 current gives (-1, 2, 5).
        steps.emplace_back(-1, model.getInterval(), model.getCurrentPatternId());
        return steps;
    }
    // Uses EXPECT because ASSERT cannot stand in a function that returns a value. Anything the
    // opened root said while reading counts as a failure and is printed.
    std::unique_ptr<Root> savedAndOpened(Root& saved)
    {
        EXPECT_TRUE(saved.writeSessionToFolder(sessionFolder).wasOk());
        auto opened = root();
        opened->readSessionFromFolder(sessionFolder);
        EXPECT_TRUE(opened->said.isEmpty()) << opened->said.joinIntoString("\n");
        return opened;
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    ::testsupport::ScratchFolder scratch;
    // The defaults, the store and the session folder take their paths from the scratch folder, and
    // the store also takes the defaults, so the declaration order has to stay.
    platform::UserDefaults defaults{ scratch.file("defaults.plist") };
    SessionManager store{ { scratch.file("Sessions"), scratch.file("Demos"), scratch.file("Templates"),
                            scratch.file("Loops"), scratch.file("bundle") },
                          defaults };
    juce::File sessionFolder = scratch.file("Sessions").getChildFile("Song");
};

TEST_F(StepPatternSession, PatternsIntervalAndCurrentPatternComeBackFromTheSessionFolder)
{
    auto saved = root();
    saved->addTransportPanel();
    auto& machine = static_cast<EditPatternMachineController&>(
        saved->addMachineOfClass(EditPatternMachineController::machineClass()));
    machine.view();
    machine.machineView()->setSurfacePosition(3);
    auto& model = machine.pattern();
    // The steps reach the grid's corners, (0, 0) and (15, 15), and the last pattern, 15, so an
    // index off by one at either end would show. Track 7, column 4 of pattern 5 reads as note 43
    // at tick 960.
    model.setState(true, 0, 0, 0);
    model.setState(true, 15, 15, 0);
    model.setState(true, 7, 4, 5);
    model.setState(true, 7, 9, 15);
    model.setInterval(2);
    model.setCurrentPattern(5);
    const auto before = stepsOf(machine);

    auto opened = savedAndOpened(*saved);
    auto& again = machineOf(*opened);
    EXPECT_EQ(stepsOf(again), before);
    EXPECT_TRUE(again.stepIsOn(7, 4)) << "the grid shows the pattern that was playing";
    EXPECT_EQ(sessiontest::loopsOf(*opened), sessiontest::loopsOf(*saved))
        << "the loops strike the same patterns";
}

TEST_F(StepPatternSession, StoredValuesThatCannotBeTrustedChangeNothing)
{
    EditPatternMachineController machine{ 512 };
    auto& model = machine.pattern();
    // These steps are there to be lost: a rejected pattern list that was applied even in part
    // would overwrite one of them, and the lists would differ.
    model.setState(true, 2, 3, 0);
    model.setState(true, 4, 1, 1);
    const auto before = stepsOf(machine);

    // Builds one stored pattern of sixteen numbers, one for a track, in which each bit is a column
    // and bit 0 is column 0. Missing tracks become 0, so masks({ 1 }) holds the single step (0,
    // 0).
    const auto masks = [](std::initializer_list<juce::var> values)
    {
        juce::Array<juce::var> list(values);
        while (list.size() < 16)
            list.add(0);
        return juce::var(list);
    };
    const auto withPatterns = [](juce::var patterns)
    {
        auto* dict = new juce::DynamicObject();
        dict->setProperty(EditPatternMachineController::patternsKey, patterns);
        return juce::var(dict);
    };
    const auto withKey = [](const char* key, juce::var value)
    {
        auto* dict = new juce::DynamicObject();
        dict->setProperty(key, value);
        return juce::var(dict);
    };
    // Each mask here is valid in itself, so the count of fifteen is the only fault.
    juce::Array<juce::var> fifteen;
    for (int track = 0; track < 15; ++track)
        fifteen.add(1);
    // A juce::var converts freely: the text 3 would read as the number 3, true as 1 and 1.5 as 1,
    // so those rows need the stored type or fraction to be checked, not just the converted value.
    // Other rows test the range: 65535 sets all 16 columns, 65536 is bit 16 and one past them, and
    // current patterns run from 0 to 15.
    const std::vector<std::pair<const char*, juce::var>> cases{
        { "patterns not a list", withPatterns("65535") },
        { "a pattern not a list", withPatterns(juce::Array<juce::var>{ juce::var(7) }) },
        { "fifteen tracks", withPatterns(juce::Array<juce::var>{ juce::var(fifteen) }) },
        { "a mask past 16 columns", withPatterns(juce::Array<juce::var>{ masks({ 65536 }) }) },
        { "a negative mask", withPatterns(juce::Array<juce::var>{ masks({ -1 }) }) },
        { "a fractional mask", withPatterns(juce::Array<juce::var>{ masks({ 1.5 }) }) },
        { "a mask as text", withPatterns(juce::Array<juce::var>{ masks({ "3" }) }) },
        { "a mask as a truth value", withPatterns(juce::Array<juce::var>{ masks({ true }) }) },
        { "a mask not finite",
          withPatterns(juce::Array<juce::var>{ masks({ std::numeric_limits<double>::quiet_NaN() }) }) },
        { "interval 3", withKey(EditPatternMachineController::intervalKey, 3) },
        { "interval as text", withKey(EditPatternMachineController::intervalKey, "2") },
        { "interval infinite",
          withKey(EditPatternMachineController::intervalKey, std::numeric_limits<double>::infinity()) },
        { "current pattern 16", withKey(EditPatternMachineController::currentPatternKey, 16) },
        { "current pattern -1", withKey(EditPatternMachineController::currentPatternKey, -1) },
        { "current pattern 1.5", withKey(EditPatternMachineController::currentPatternKey, 1.5) },
    };
    for (const auto& [what, dict] : cases)
    {
        SCOPED_TRACE(what);
        machine.setDict(dict);
        EXPECT_EQ(stepsOf(machine), before);
    }

    // A good pattern beside a bad one is taken; entries past the machine's patterns are not read.
    juce::Array<juce::var> mixed{ masks({ 1 }), masks({ "x" }) };
    // These entries are good ones, so their place past the last pattern is the only reason to
    // leave them out.
    for (int pattern = 2; pattern < 1000; ++pattern)
        mixed.add(masks({ 1 }));
    machine.setDict(withPatterns(mixed));
    EXPECT_TRUE(machine.stepIsOn(0, 0));
    // A pattern that is taken replaces the old one whole, so pattern 0 gains (0, 0) and loses (2,
    // 3), whose track now has mask 0.
    EXPECT_FALSE(machine.stepIsOn(2, 3));
    const auto after = stepsOf(machine);
    // Track 4, column 1 of pattern 1 is note 36 + 4 = 40 at tick 1 * 240 = 240.
    EXPECT_NE(std::find(after.begin(), after.end(), std::make_tuple(1, 40, 240)), after.end())
        << "the bad pattern kept its step";
}

} // namespace
} // namespace orvane
