/*
 * Runs the synth panel's controller against a machine with a few banks of presets and checks the
 * selections it posts, the start preset it keeps in the user defaults and the state it gives to a
 * session. Most tests build the panel with loaded(), put the machine on a preset with landOn() and
 * call programDoneChanging(), at which the panel reads the landed preset and updates its labels,
 * knobs and defaults. The posted messages pile up on the machine, so a test clears them before the
 * step whose output it compares. The hook tests call in from other threads and then run the main
 * thread's queue or the message loop by hand.
 */
#include "tests/synth/panels/PresetStoreFixture.h"
#include "tests/synth/panels/SynthPanelFixture.h"

#include "engine/EngineConstants.h"
#include "engine/PluginAutomation.h"
#include "platform/StoragePaths.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "synth/panels/VorthelVSEffectsPanel.h"
#include "synth/panels/VorthelVSMainPanel.h"
#include "synth/panels/VorthelVSMatrixPanel.h"
#include "synth/panels/VorthelVSPresetBrowser.h"
#include "synth/presets/vrtxFileSettings.h"
#include "synth/presets/vrtxPresetManager.h"
#include "tests/support/AllocationCounter.h"
#include "tests/support/RefusingDefaults.h"
#include "ui/controls/IndicatorKnob.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>

namespace orvane
{
namespace
{

// With nothing remembered, doInitialize falls back to bank 2, sub-bank 0, preset 65. It writes
// that position to the defaults at once, without waiting for the preset to land.
TEST_F(SynthPanelPresets, TheFirstRunStartsOnTheFactoryPadAndRemembersIt)
{
    auto& synth = loaded();
    synth.doInitialize();
    EXPECT_EQ(bytesOf(machine->posted), bytesOf(selectionOf(2, 0, 65)));
    EXPECT_EQ(defaults.integerForKey(VorthelVSController::bankKey), 2);
    EXPECT_EQ(defaults.integerForKey(VorthelVSController::subBankKey), 0);
    EXPECT_EQ(defaults.integerForKey(VorthelVSController::presetKey), 65);
}

TEST_F(SynthPanelPresets, TheStartPresetIsFoundByItsNamesAfterABankSortedInBeforeIt)
{
    // Remembered when Delta was the first bank; Beta has come in before it since.
    rememberStartPreset(0, 1, 1, "Delta", "Pads", "Warm");
    auto& synth = loaded();
    synth.doInitialize();
    // The names win over the stored positions: 0/1/1 was remembered, but Delta is now bank 1, so
    // the selection sent is 1/1/1. Going by position would have asked for bank 0.
    EXPECT_EQ(bytesOf(machine->posted), bytesOf(selectionOf(1, 1, 1)));
}

TEST_F(SynthPanelPresets, WithoutItsNamesTheStartPresetIsTakenAtItsPositions)
{
    struct Case
    {
        const char *bank, *subBank, *preset;
    };
    // Each case spoils one of the three names, so a match has to hold at every level.
    // Delta/Pads/Warm is at 1/1/1, and the remembered position 0/0/1 differs from it, so a partial
    // match taken by mistake would show in the message.
    const Case cases[] = { { "Gone", "Pads", "Warm" },
                           { "Delta", "Strings", "Warm" },
                           { "Delta", "Pads", "Cold" } };
    auto& synth = loaded();
    for (const auto& c : cases)
    {
        rememberStartPreset(0, 0, 1, c.bank, c.subBank, c.preset);
        // Without this, the second and third case would be compared with the selections of the
        // earlier ones as well.
        machine->posted.clear();
        synth.doInitialize();
        EXPECT_EQ(bytesOf(machine->posted), bytesOf(selectionOf(0, 0, 1)))
            << c.bank << "/" << c.subBank << "/" << c.preset;
    }
}

TEST_F(SynthPanelPresets, ALandedPresetsOverdriveShowsOnTheKnobsThatSetIt)
{
    // The overdrive never echoes: without this the knobs read 0 while the machine plays at full gain, and
    // the first touch would drop the gain from there.
    auto& synth = loaded();
    struct Case
    {
        float drive, gain, shownDrive, shownGain;
    };
    // The third case sets a gain of 1.7, past the end of the knob's range: the knob shows 1.0. The
    // two other cases keep drive and gain apart, so swapped knobs would be noticed.
    for (const Case c :
         { Case{ 0.25f, 1.0f, 0.25f, 1.0f }, Case{ 0.0f, 0.5f, 0.0f, 0.5f }, Case{ 0.6f, 1.7f, 0.6f, 1.0f } })
    {
        // Set on the machine directly, as no message tells the panel of these values. It has to
        // ask for them when the preset lands.
        machine->setDistortionDrive(c.drive);
        machine->setDistortionOutputGain(c.gain);
        machine->posted.clear();
        landOn(1, 1, 2);
        synth.programDoneChanging();
        EXPECT_FLOAT_EQ(synth.mainPanel()->overdriveDriveKnob()->value(), c.shownDrive);
        EXPECT_FLOAT_EQ(synth.effectsPanel()->preGainKnob()->value(), c.shownDrive);
        EXPECT_FLOAT_EQ(synth.effectsPanel()->postGainKnob()->value(), c.shownGain);
        // A factory preset's landing also posts the messages that clear the motion routes, so the
        // list need not be empty. Only controllers 66 and 67 are ruled out.
        for (const auto& message : machine->posted)
            EXPECT_FALSE(message.isController() &&
                         (message.getControllerNumber() == 66 || message.getControllerNumber() == 67))
                << "showing sends nothing";
    }
}

TEST_F(SynthPanelPresets, OnlyAFactoryPresetBecomesTheStartPreset)
{
    auto& synth = loaded();
    // landOn alone changes nothing on the panel. The call after it is what makes the panel read
    // the machine's position, and the two belong together in this order.
    landOn(1, 1, 2);
    synth.programDoneChanging();
    EXPECT_TRUE(synth.isPresetFactory());
    EXPECT_EQ(synth.subbankLabel()->text(), "Delta, Pads");
    EXPECT_EQ(synth.presetLabel()->text(), "Wide");
    const auto highlighted = synth.presetBrowser()->highlightedPreset();
    EXPECT_EQ(highlighted.bank, 1);
    EXPECT_EQ(highlighted.subBank, 1);
    EXPECT_EQ(highlighted.preset, 2);

    landOn(2, 0, 0); // the user's own
    synth.programDoneChanging();
    EXPECT_FALSE(synth.isPresetFactory());
    EXPECT_EQ(synth.presetLabel()->text(), "Mine");

    // A new panel (the next start) still holds the factory preset.
    const platform::UserDefaults reread(folder.getChildFile("defaults.plist"));
    // A second defaults object reads the same file, so these values must have reached the disk,
    // not just the memory of the fixture's own object. They are still 1/1/2 after the landing on
    // 2/0/0.
    EXPECT_EQ(reread.integerForKey(VorthelVSController::bankKey), 1);
    EXPECT_EQ(reread.integerForKey(VorthelVSController::subBankKey), 1);
    EXPECT_EQ(reread.integerForKey(VorthelVSController::presetKey), 2);
    EXPECT_EQ(reread.stringForKey(VorthelVSController::bankNameKey), "Delta");
    EXPECT_EQ(reread.stringForKey(VorthelVSController::subBankNameKey), "Pads");
    EXPECT_EQ(reread.stringForKey(VorthelVSController::presetNameKey), "Wide");
}

TEST_F(SynthPanelPresets, AStartPresetTheDefaultsRefuseIsToldOnceAndPlayingGoesOn)
{
    // From here on the defaults cannot write their file. It has to be blocked before the panel is
    // initialized, because the first run already saves its preset.
    ASSERT_TRUE(testsupport::blockFolderOf(defaults));
    const testsupport::RefusalLog log(defaults);
    auto& synth = loaded();
    synth.doInitialize();
    EXPECT_EQ(bytesOf(machine->posted), bytesOf(selectionOf(2, 0, 65))) << "the first start's preset plays";

    // All four are factory presets, so each landing tries to save a new start preset and is
    // refused. The four refusals must give one report between them.
    const VorthelVSController::PresetPosition steps[] = {
        { 1, 1, 2 }, { 1, 1, 1 }, { 0, 0, 1 }, { 1, 1, 0 }
    };
    for (const auto& step : steps)
    {
        landOn(step.bank, step.subBank, step.preset);
        synth.programDoneChanging();
    }
    EXPECT_EQ(log.times(VorthelVSController::firstRunPresetWhat), 1);
    EXPECT_EQ(log.times(VorthelVSController::lastPresetWhat), 1) << "told once, not at every step";
    // One report for the first run's save and one for the later ones: the two are counted apart,
    // so the first does not silence the second.
    ASSERT_EQ(log.told.size(), 2u);
    for (const auto& [what, reason] : log.told)
        EXPECT_TRUE(reason.isNotEmpty()) << what << " was told without a reason";
    EXPECT_EQ(synth.presetLabel()->text(), "Air") << "the panel follows the steps";
    // A refused write still changes the value held in memory, so reading it back in the same run
    // gives the last step.
    EXPECT_EQ(defaults.stringForKey(VorthelVSController::presetNameKey), "Air") << "kept for this run";
}

TEST_F(SynthPanelPresets, PreviousAndNextStepOverSubBankAndBankEdges)
{
    auto& synth = loaded();
    const int all = 3;
    // The last position of bank 3 is asked from the machine, so the two wrap-around cases hold
    // whatever number of presets that bank lists.
    const int allLastSub = machine->getSubBankNames(all).size() - 1;
    const int allLastPreset = machine->getPresetNames(all, allLastSub).size() - 1;
    struct Case
    {
        bool next;
        VorthelVSController::PresetPosition from, to;
    };
    // A step moves inside the sub-bank first, then to the next sub-bank, then to the next bank.
    // Beta holds two presets in one sub-bank, so next from 0/0/1 gives 1/0/0, and previous from
    // there gives 0/0/1 again. The ends of the whole list join up in both directions.
    const Case cases[] = {
        { true, { 0, 0, 0 }, { 0, 0, 1 } },
        { true, { 0, 0, 1 }, { 1, 0, 0 } }, // Beta has one sub-bank
        { true, { 1, 0, 0 }, { 1, 1, 0 } }, // Keys has one preset
        { true, { 1, 1, 2 }, { 2, 0, 0 } },
        { true, { all, allLastSub, allLastPreset }, { 0, 0, 0 } },
        { false, { 1, 1, 2 }, { 1, 1, 1 } },
        { false, { 1, 1, 0 }, { 1, 0, 0 } },
        { false, { 1, 0, 0 }, { 0, 0, 1 } }, // the last preset of the bank before
        { false, { 0, 0, 0 }, { all, allLastSub, allLastPreset } },
    };
    for (const auto& c : cases)
    {
        landOn(c.from.bank, c.from.subBank, c.from.preset);
        machine->posted.clear();
        c.next ? synth.nextPresetPressed() : synth.prevPresetPressed();
        EXPECT_EQ(bytesOf(machine->posted), bytesOf(selectionOf(c.to.bank, c.to.subBank, c.to.preset)))
            << (c.next ? "next" : "previous") << " from " << c.from.bank << "/" << c.from.subBank << "/"
            << c.from.preset;
    }
}

TEST_F(SynthPanelPresets, ASessionKeepsKeyScaleAndPreset)
{
    auto& synth = loaded();
    synth.didSelectKeyOption(10);
    synth.didSelectScaleOption(3);
    landOn(1, 1, 2);
    const auto dict = synth.getDict();
    EXPECT_EQ(int(dict["key"]), 10);
    EXPECT_EQ(int(dict["scale"]), 3);
    EXPECT_EQ(int(dict["bankIndex"]), 1);
    EXPECT_EQ(int(dict["subbankIndex"]), 1);
    EXPECT_EQ(int(dict["presetIndex"]), 2);

    machine->posted.clear();
    // Key and scale are moved away first, so the 10 and 3 expected below can come only from the
    // dictionary.
    synth.didSelectKeyOption(0);
    synth.didSelectScaleOption(0);
    synth.setDict(dict);
    EXPECT_EQ(synth.currentKey(), 10);
    EXPECT_EQ(synth.currentScale(), 3);
    // Restoring a session does not move the machine by itself: it posts a selection, which the
    // engine takes later.
    EXPECT_EQ(bytesOf(machine->posted), bytesOf(selectionOf(1, 1, 2)));
}

/** A song's preset ask, as a session's dictionary gives it to the panel. */
void askForPreset(VorthelVSController& synth, int bank, int subBank, int preset)
{
    // juce::var takes a counted reference to the object, so the raw pointer needs no delete. No
    // key or scale is set, and the panel then leaves both alone.
    auto* stored = new juce::DynamicObject();
    stored->setProperty("bankIndex", bank);
    stored->setProperty("subbankIndex", subBank);
    stored->setProperty("presetIndex", preset);
    synth.setDict(juce::var(stored));
}

/** The preset the panel stores in a session now: bank, sub-bank, preset. */
std::tuple<int, int, int> storedPreset(VorthelVSController& synth)
{
    const auto dict = synth.getDict();
    return { int(dict["bankIndex"]), int(dict["subbankIndex"]), int(dict["presetIndex"]) };
}

// A song's state is taken right after it loads, before a block may have taken its preset: what it stores
// then must be the preset it asked for, or the unchanged song counts as changed once the engine lands on it.
// A preset that lands while the song's own is still on its way (the start preset) does not answer the ask;
// one that lands with nothing more on its way is what the engine took.
TEST_F(SynthPanelPresets, ASessionStoresThePresetItAskedForUntilTheEngineLandsIt)
{
    auto& synth = loaded();
    landOn(0, 0, 0);
    askForPreset(synth, 1, 1, 2);
    EXPECT_EQ(storedPreset(synth), std::tuple(1, 1, 2)) << "asked, not taken yet";

    // A load still on its way: nothing renders here, so it stays so.
    machine->instrument().loadCurrentPreset();
    // The rest of the test depends on a load being pending. Without one, the next landing would
    // count as the engine's answer and replace the ask.
    ASSERT_TRUE(machine->isPresetChangePending());
    landOn(0, 0, 1);
    synth.programDoneChanging();
    EXPECT_EQ(storedPreset(synth), std::tuple(1, 1, 2))
        << "another preset landed with the ask still on its way";
    // Lets the load started above finish before the test ends.
    if (auto* presets = vrtx::vrtxPresetManager::of(machine->instrument()))
        presets->waitForLoads();
}

TEST_F(SynthPanelPresets, ASessionStoresWhatTheEngineLandedOnOnceNothingMoreIsOnItsWay)
{
    auto& synth = loaded();
    landOn(0, 0, 0);
    askForPreset(synth, 1, 1, 2);
    // The counterpart of the test before: with no change pending, the landing on 2/0/1 settles the
    // matter, although 1/1/2 was asked for.
    ASSERT_FALSE(machine->isPresetChangePending());
    landOn(2, 0, 1);
    synth.programDoneChanging();
    EXPECT_EQ(storedPreset(synth), std::tuple(2, 0, 1));
}

TEST_F(SynthPanelPresets, ASessionWithoutKeyKeepsKeyAndScaleAndStillSelectsThePreset)
{
    auto& synth = loaded();
    synth.didSelectKeyOption(5);
    synth.didSelectScaleOption(2);
    auto* onlyScale = new juce::DynamicObject();
    // A scale without a key is ignored, so 7 is not taken and the pair stays at 5 and 2. The
    // preset indices are read independently of that.
    onlyScale->setProperty("scale", 7);
    onlyScale->setProperty("presetIndex", 1);
    synth.setDict(juce::var(onlyScale));
    EXPECT_EQ(synth.currentKey(), 5);
    EXPECT_EQ(synth.currentScale(), 2);
    EXPECT_EQ(bytesOf(machine->posted), bytesOf(selectionOf(0, 0, 1))); // missing indices count 0
}

TEST_F(SynthPanelPresets, ASessionValueOfTheWrongKindKeepsThePresetKeyAndScale)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const struct
    {
        const char* what;
        juce::var value;
    } cases[] = {
        { "a text", "two" },
        { "a number as text", "2" },
        { "not a number", nan },
        { "infinite", std::numeric_limits<double>::infinity() },
        { "huge", 1e300 },
        { "negative", -3 },
        { "a list", juce::Array<juce::var>{ 1 } },
    };
    auto& synth = loaded();
    const auto dictWith = [](std::initializer_list<std::pair<const char*, juce::var>> entries)
    {
        auto* dict = new juce::DynamicObject();
        for (const auto& [key, value] : entries)
            dict->setProperty(key, value);
        return juce::var(dict);
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        synth.didSelectKeyOption(5);
        synth.didSelectScaleOption(2);
        machine->posted.clear();
        for (const char* bad : { "bankIndex", "subbankIndex", "presetIndex" })
        {
            // A new dictionary for each key, so the wrong value is in one index at a time while
            // the other two are good. One bad index is enough to drop the whole selection.
            auto dict = dictWith({ { "bankIndex", 1 }, { "subbankIndex", 1 }, { "presetIndex", 1 } });
            dict.getDynamicObject()->setProperty(bad, c.value);
            synth.setDict(dict);
        }
        EXPECT_TRUE(machine->posted.empty()) << "no preset is selected";

        // The key is present but unusable, so it stays 5 while the scale is still taken. That
        // differs from a missing key, which holds back the scale too. The bad bank index keeps
        // these calls from selecting a preset.
        synth.setDict(dictWith({ { "key", c.value }, { "scale", 1 }, { "bankIndex", c.value } }));
        EXPECT_EQ(synth.currentKey(), 5);
        EXPECT_EQ(synth.currentScale(), 1);
        // The other way round: key 3 is taken and the scale stays at the 1 set by the call before.
        synth.setDict(dictWith({ { "key", 3 }, { "scale", c.value }, { "bankIndex", c.value } }));
        EXPECT_EQ(synth.currentKey(), 3);
        EXPECT_EQ(synth.currentScale(), 1);
    }
}

// The instrument's hooks
// ---------------------------------------------------------------------------------------

TEST_F(SynthPanelPresets, HooksCalledOnAnotherThreadRunTheirWorkOnTheMainThread)
{
    auto& synth = loaded();
    // Delta is a factory bank, so the work of programDoneChanging leaves a trace: the bank's name
    // in the defaults. The refresh count is the trace of the other hook.
    landOn(1, 0, 0);
    auto& hooks = machine->instrument().hostHooks;
    std::thread loader(
        [&hooks]
        {
            for (auto* hook : { &hooks.programDoneChanging, &hooks.refreshBanksPatches })
                hook->call();
        });
    loader.join();
    // Nothing ran on the loader's thread.
    EXPECT_FALSE(defaults.hasKey(VorthelVSController::bankNameKey));
    EXPECT_EQ(synth.presetBrowser()->refreshCount(), 0);
    // One queued piece of work for each hook. Both traces must appear only after this call.
    EXPECT_EQ(mainThread.runPending(), 2);
    EXPECT_EQ(defaults.stringForKey(VorthelVSController::bankNameKey), "Delta");
    EXPECT_EQ(synth.presetBrowser()->refreshCount(), 1);

    // On the main thread they run at once.
    ASSERT_TRUE(hooks.refreshBanksPatches.call());
    EXPECT_EQ(synth.presetBrowser()->refreshCount(), 2);
    EXPECT_EQ(mainThread.pendingCount(), 0);
}

TEST_F(SynthPanelPresets, AHookOnTheAudioThreadOnlyMarksItsWorkAndWakesTheMessageLoopToRunIt)
{
    auto& synth = loaded();
    landOn(1, 0, 0);
    auto& instrument = machine->instrument();
    auto& hooks = instrument.hostHooks;
    // Starts at -1 so that a count that was never taken cannot pass as zero allocations.
    long allocations = -1;
    std::thread audio(
        [&]
        {
            // The thread that hands the instrument its events is its audio thread.
            platform::EventList none;
            // This must come before the hooks are called, since it makes the instrument regard
            // this thread as its audio thread. It is kept outside the counter, which measures only
            // the hook calls.
            instrument.processEvents(&none);
            const testsupport::AllocationCounter counter;
            for (auto* hook : { &hooks.programDoneChanging, &hooks.refreshBanksPatches })
                hook->call();
            allocations = counter.count();
        });
    audio.join();
    EXPECT_EQ(allocations, 0);
    // The main thread's queue stays empty here, unlike with the loader thread above: the hook
    // leaves only a mark, because queueing work could allocate.
    EXPECT_EQ(mainThread.pendingCount(), 0);
    EXPECT_FALSE(defaults.hasKey(VorthelVSController::bankNameKey));

    // No timer looks for it: the message loop, woken, runs it.
    platform::MessageManagerQueue::dispatchPendingMessages();
    EXPECT_EQ(defaults.stringForKey(VorthelVSController::bankNameKey), "Delta");
    EXPECT_EQ(synth.presetBrowser()->refreshCount(), 1);
}

TEST_F(SynthPanelPresets, WorkPostedByAHookForAPanelThatWentDoesNothing)
{
    loaded();
    auto& hooks = machine->instrument().hostHooks;
    std::thread([&hooks] { hooks.programDoneChanging.call(); }).join();
    // The panel goes between the posting and the running of the work. The work still runs and is
    // counted, but it has to notice that its panel no longer exists.
    panel.reset();
    EXPECT_EQ(mainThread.runPending(), 1);
    EXPECT_FALSE(defaults.hasKey(VorthelVSController::bankNameKey));
}

TEST_F(SynthPanelPresets, TheOverdriveHooksReachTheMachinesStagesAndAllHooksGoWithTheTable)
{
    auto& synth = loaded();
    auto& hooks = machine->instrument().hostHooks;
    hooks.overdriveValueChanged.call(0.7f);
    hooks.overdrivePostValueChanged.call(0.3f);
    EXPECT_FLOAT_EQ(machine->getDistortionDrive(), 0.7f);
    EXPECT_FLOAT_EQ(machine->getDistortionOutputGain(), 0.3f);
    // callOr returns the given -1 when no hook is set, a value neither stage was given, so an
    // unset hook cannot be mistaken for a reading.
    EXPECT_FLOAT_EQ(hooks.overdriveValue.callOr(-1.0f), 0.7f);
    EXPECT_FLOAT_EQ(hooks.overdrivePostValue.callOr(-1.0f), 0.3f);

    // The host removes machines as machines.
    static_cast<MachineViewController&>(synth).removeFromTable();
    EXPECT_FALSE(hooks.overdriveValueChanged.isSet());
    EXPECT_FALSE(hooks.overdriveValue.isSet());
    EXPECT_FALSE(hooks.overdrivePostValueChanged.isSet());
    EXPECT_FALSE(hooks.overdrivePostValue.isSet());
    EXPECT_FALSE(hooks.refreshBanksPatches.isSet());
    EXPECT_FALSE(hooks.programDoneChanging.isSet());
}

TEST_F(SynthPanelPresets, AFactoryPresetLandingClearsTheMotionRoutesAndAUserPresetKeepsThem)
{
    auto& synth = loaded();
    auto& matrix = *synth.matrixPanel();
    // Collects the raw bytes of just the extended controllers, so the result can be compared with
    // bytesOf() while other posted messages are ignored.
    const auto motionRoutes = [&]
    {
        std::vector<std::vector<std::uint8_t>> routes;
        for (const auto& m : machine->posted)
            if (m.isExtendedController())
                routes.emplace_back(m.getRawData(), m.getRawData() + m.getRawDataSize());
        return routes;
    };
    // Counts the selected nodes in a matrix row. A slot may have no node, hence the null check.
    const auto lit = [&](int row)
    {
        int count = 0;
        for (int slot = 0; slot < VorthelVSMatrixPanel::slotCount; ++slot)
            if (auto* node = matrix.node(row, slot); node != nullptr && node->isSelected())
                ++count;
        return count;
    };

    landOn(2, 0, 0); // the user's own: motion routes are part of the sound
    matrix.setMatrixSelections(200, 0x7FFF);
    machine->posted.clear();
    synth.programDoneChanging();
    EXPECT_TRUE(motionRoutes().empty());
    EXPECT_GT(lit(6), 0);

    landOn(1, 0, 0);
    matrix.setMatrixSelections(201, 0x7FFF);
    synth.programDoneChanging();
    // Two messages with value 0 on channel 2 clear both routes. Row 6 is still lit from the user
    // preset above, so this one landing has to put out both rows, not just row 7.
    EXPECT_EQ(motionRoutes(), bytesOf({ MidiMessage::extendedControllerEvent(2, 72, 0),
                                        MidiMessage::extendedControllerEvent(2, 73, 0) }));
    EXPECT_EQ(lit(6), 0);
    EXPECT_EQ(lit(7), 0);
}

} // namespace
} // namespace orvane
