/*
 * Checks how a time in seconds and a tempo become a choice of note values, first on the module
 * alone and then through its controller. The module tests set a longest time and a tempo, then
 * read back the offered count, the chosen index and the snapped time. The controller tests map a
 * label, a knob and either a button or a pair of segments, drive one of them and expect the others
 * and the module to agree. While synced the knob stands at index divided by the number of offered
 * values; while free it stands at time divided by the longest time.
 */
#include "surface/BeatSyncModule.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchScript.h"
#include "surface/BeatSyncModuleController.h"
#include "ui/controls/KUIControl.h"
#include "ui/controls/SegmentedControl.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

// A tempo in BPM and a longest time in seconds, with the number of note values that should fit. A
// whole note lasts 240 / tempo seconds, so 2 s at 120 BPM.
struct CountCase
{
    double tempo;
    float maxTime;
    int count;
};

TEST(BeatSyncIntervals, OnlyTheNoteValuesThatFitTheLongestTimeAreOffered)
{
    const CountCase cases[] = {
        { 120.0, 1.0f, 8 },    // "1/2" is 1 s, "1" is 2 s
        { 60.0, 2.0f, 8 },     // "1/2" is exactly 2 s and fits
        { 60.0, 1.99f, 7 },    // now it does not
        { 120.0, 8.0f, 11 },   // "4" is 8 s: the whole table
        { 120.0, 100.0f, 11 }, // never more than the table
        { 120.0, 0.03f, 0 },   // shorter than "1/64" (0.03125 s)
        { 240.0, 0.016f, 1 },  // "1/64" of a 1 s whole note
    };
    for (const auto& c : cases)
    {
        BeatSyncModule module;
        module.setMaxTime(c.maxTime);
        module.setTempo(c.tempo);
        EXPECT_EQ(module.getNumIntervals(), c.count) << c.tempo << " BPM, " << c.maxTime << " s";
        // The expected step is divided as float and then widened, because 1.0f / 7 and 1.0 / 7
        // differ by more than a double comparison allows. With nothing offered the step is 0
        // instead of a division by zero.
        EXPECT_DOUBLE_EQ(module.getIntervalStep(),
                         c.count > 0 ? static_cast<double>(1.0f / static_cast<float>(c.count)) : 0.0);
    }
}

TEST(BeatSyncIntervals, LengthsFollowTheTempo)
{
    BeatSyncModule module;
    module.setTempo(60.0);
    // At 60 BPM a whole note is 4 s, so index 0, "1/64", lasts 0.0625 s.
    EXPECT_DOUBLE_EQ(module.getIntervalSeconds(0), 4.0 / 64.0);
    EXPECT_DOUBLE_EQ(module.getIntervalSeconds(2), 4.0 / 24.0);
    EXPECT_DOUBLE_EQ(module.getIntervalSeconds(10), 16.0);
    EXPECT_DOUBLE_EQ(module.getIntervalSeconds(14), 16.0) << "past the table reads its last entry";
}

// The free time set before syncing, then the index and the time in seconds expected once it has
// snapped.
struct SyncCase
{
    double tempo;
    float maxTime;
    float time;
    int index;
    double snappedTime;
};

TEST(BeatSyncTempo, ASyncedTimeSnapsToTheNearestOfferedNoteValue)
{
    // For 0.3 s at 60 BPM the neighbours are 0.25 s and 0.333 s, at distances of 0.05 and 0.033,
    // so index 4 wins. In the tie, 0.046875 s lies exactly between 0.03125 s and 0.0625 s; these
    // are all exact in binary, so rounding does not settle it.
    const SyncCase cases[] = {
        { 60.0, 2.0f, 0.27f, 3, 0.25 },               // "1/16"
        { 60.0, 2.0f, 0.3f, 4, 4.0 / 12.0 },          // "1/8T"
        { 60.0, 2.0f, 5.0f, 7, 2.0 },                 // past the longest offered: "1/2"
        { 120.0, 0.03f, 0.5f, 0, 2.0 / 64.0 },        // none offered: index 0, "1/64" of the whole note
        { 120.0, 1.0f, 3.0f / 64.0f, 0, 1.0 / 32.0 }, // a tie between "1/64" and "1/32": the shorter
    };
    for (const auto& c : cases)
    {
        BeatSyncModule module;
        module.setMaxTime(c.maxTime);
        module.setTime(c.time);
        module.setSynced(true);
        // The tempo comes last, so the checks read what a tempo change leaves behind in a synced
        // module.
        module.setTempo(c.tempo);
        EXPECT_EQ(module.getIntervalIndex(), c.index) << c.tempo << " BPM, " << c.time << " s";
        EXPECT_FLOAT_EQ(module.getTime(), static_cast<float>(c.snappedTime));
    }
}

TEST(BeatSyncTempo, AFreeTimeStaysWhereItIs)
{
    BeatSyncModule module;
    module.setMaxTime(2.0f);
    // Lies between two note values at 60 BPM, so an unwanted snap would show.
    module.setTime(0.3f);
    module.setTempo(60.0);
    EXPECT_FLOAT_EQ(module.getTime(), 0.3f);
    // The 60 BPM set before stays in force, hence 1 s per beat.
    module.setTempo(0.0);
    EXPECT_DOUBLE_EQ(module.getSecondsPerBeat(), 1.0) << "a tempo of 0 is not taken";
}

/** A module at 60 BPM with 2 s at most, its controller on a label, button and knob. */
struct BeatSyncControllerFixture : ::testing::Test
{
    // These settings offer 8 note values, up to "1/2" at 2 s, so a synced knob moves in steps of
    // 0.125.
    BeatSyncControllerFixture()
    {
        module.setMaxTime(2.0f);
        module.setTempo(60.0);
        controller.mapLabel(label, button, knob);
    }

    // The controller is declared last and so is destroyed first, before the module and the
    // controls it was given.
    BeatSyncModule module;
    platform::ui::Label label;
    platform::ui::Button button;
    KUIControl knob;
    BeatSyncModuleController controller{ module };
};

TEST_F(BeatSyncControllerFixture, FreeKnobReadsAsSeconds)
{
    // Half of the longest time of 2 s.
    knob.setValue(0.5f);
    EXPECT_EQ(label.text(), "1.00 s");
}

TEST_F(BeatSyncControllerFixture, SyncButtonTurnsTheKnobIntoTheNearestNoteValueAndBack)
{
    knob.setValue(0.15f); // 0.3 s: nearest is "1/8T" (index 4 of 8)
    button.sendActions(platform::ui::Control::touchUpInside);
    EXPECT_TRUE(module.isSynced());
    EXPECT_TRUE(button.isSelected());
    EXPECT_EQ(module.getIntervalIndex(), 4);
    // Index 4 of 8 values puts the knob at 4 / 8, although it was left at 0.15.
    EXPECT_FLOAT_EQ(knob.value(), 0.5f);
    EXPECT_EQ(label.text(), "1/8T");

    button.sendActions(platform::ui::Control::touchUpInside);
    EXPECT_FALSE(module.isSynced());
    // Going back to free keeps the snapped time of 0.333 s and does not bring back the 0.3 s from
    // before; the knob then shows 0.333 / 2.
    EXPECT_FLOAT_EQ(knob.value(), static_cast<float>((4.0 / 12.0) / 2.0));
    EXPECT_EQ(label.text(), "0.33 s");
}

TEST_F(BeatSyncControllerFixture, TheSegmentSwitchesSyncAndLeavesTheButton)
{
    knob.setValue(0.125f); // 0.25 s: "1/16" (index 3 of 8)
    // Called directly, with a button mapped and no segments, to show that this path leaves the
    // button's selected state alone.
    controller.beatSyncSegmentPressed();
    EXPECT_TRUE(module.isSynced());
    EXPECT_FALSE(button.isSelected());
    EXPECT_EQ(module.getIntervalIndex(), 3);
    EXPECT_EQ(label.text(), "1/16");
}

TEST_F(BeatSyncControllerFixture, SyncStateRoundTripsThroughTheSettingsDictionary)
{
    juce::DynamicObject::Ptr dict = new juce::DynamicObject();
    dict->setProperty(BeatSyncModuleController::syncKey, true);
    controller.setDict(juce::var(dict.get()));
    EXPECT_TRUE(module.isSynced());
    EXPECT_TRUE(button.isSelected());
    EXPECT_TRUE(static_cast<bool>(controller.getDict()[BeatSyncModuleController::syncKey]));

    // A missing key reads as a void value, which would convert to false; the state must come
    // through as true all the same.
    controller.setDict(juce::var(new juce::DynamicObject()));
    EXPECT_TRUE(module.isSynced()) << "a dictionary without the key leaves the state";
}

TEST_F(BeatSyncControllerFixture, ASyncedKnobFollowsATempoChangeWithoutSendingEvents)
{
    module.setSynced(true);
    module.setTime(0.25f);
    int changes = 0;
    // Added after the module is set up, so the count covers just the events the tempo change
    // causes.
    auto counting =
        knob.addTarget([&changes](platform::ui::Control&, platform::ui::Control::Event) { ++changes; },
                       platform::ui::Control::valueChanged);
    controller.tempoChanged(120.0); // whole note 2 s, at most 2 s: 9 values; 0.25 s is "1/8" (index 5)
    EXPECT_EQ(module.getIntervalIndex(), 5);
    // The faster tempo lets "1" fit as well, so the index is divided by 9 now and no longer by 8.
    EXPECT_FLOAT_EQ(knob.value(), 5.0f / 9.0f);
    EXPECT_EQ(changes, 0);
}

/** The same module switched by FREE and SYNC segments on a window, touched as the player would. */
struct BeatSyncSegmentsFixture : ::testing::Test
{
    BeatSyncSegmentsFixture()
    {
        root.setWindowRoot(true);
        root.addSubview(segments);
        module.setMaxTime(2.0f);
        module.setTempo(60.0);
        controller.mapLabel(label, segments, knob);
    }
    // Each segment is 60 points wide and 30 high, so the tap lands in its middle: x is 30 for
    // segment 0 and 90 for segment 1, with y at 15.
    void tap(int segment)
    {
        platform::ui::TouchScript()
            .tap({ 30.0f + 60.0f * static_cast<float>(segment), 15.0f })
            .play(dispatcher, clock);
    }

    // The order of these members matters: JUCE is initialised before any control exists, the
    // manual clock is installed before the views are made, and the root exists before the
    // dispatcher that refers to it. Destruction runs the other way round.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedClock{ clock };
    platform::ui::View root{ juce::Rectangle<float>(0, 0, 400, 300) };
    SegmentedControl segments{ juce::Rectangle<float>(0, 0, 120, 30), { "FREE", "SYNC" } };
    platform::ui::TouchDispatcher dispatcher{ root };
    BeatSyncModule module;
    platform::ui::Label label;
    KUIControl knob;
    BeatSyncModuleController controller{ module };
};

TEST_F(BeatSyncSegmentsFixture, TouchingTheSegmentsSwitchesSyncAndTheDictionaryShowsOnThem)
{
    EXPECT_EQ(segments.selectedSegmentIndex(), BeatSyncModuleController::freeSegment);
    knob.setValue(0.15f); // 0.3 s: nearest is "1/8T" (index 4 of 8)
    tap(BeatSyncModuleController::syncSegment);
    EXPECT_TRUE(module.isSynced());
    EXPECT_EQ(module.getIntervalIndex(), 4);
    EXPECT_EQ(label.text(), "1/8T");

    // A button press toggles sync, whereas a segment names the state it wants, so a repeated tap
    // must not switch back.
    tap(BeatSyncModuleController::syncSegment);
    EXPECT_TRUE(module.isSynced()) << "touching the chosen segment again changes nothing";

    tap(BeatSyncModuleController::freeSegment);
    EXPECT_FALSE(module.isSynced());
    EXPECT_EQ(label.text(), "0.33 s");

    juce::DynamicObject::Ptr dict = new juce::DynamicObject();
    dict->setProperty(BeatSyncModuleController::syncKey, true);
    // Sync is off at this point, so the selection has to move without a touch.
    controller.setDict(juce::var(dict.get()));
    EXPECT_EQ(segments.selectedSegmentIndex(), BeatSyncModuleController::syncSegment);
}

TEST_F(BeatSyncSegmentsFixture, TheSyncButtonMappedLaterShowsItsStateOnTheSegmentsAndKeepsOneKnob)
{
    platform::ui::Button button;
    KUIControl otherKnob;
    // The fixture has already mapped the segments with this knob. The button is added to it, then
    // the segments are mapped once more with another knob, which must not take the first one's
    // place.
    controller.mapLabel(label, button, knob);
    controller.mapLabel(label, segments, otherKnob);
    button.sendActions(platform::ui::Control::touchUpInside);
    EXPECT_TRUE(module.isSynced());
    EXPECT_EQ(segments.selectedSegmentIndex(), BeatSyncModuleController::syncSegment);
    // The lowest position is index 0 while synced, the shortest note value.
    knob.setValue(0.0f);
    EXPECT_EQ(label.text(), "1/64") << "the first knob still drives the label";
}

} // namespace
} // namespace orvane
