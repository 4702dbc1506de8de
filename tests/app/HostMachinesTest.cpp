/*
 * Runs the host's root view controller without a real audio device and checks what a player would
 * see and hear: machines on the table, touches, MIDI learn, songs, recording and the buttons of
 * each screen. The HostMachines fixture holds a manual clock, a manual main-thread queue and a
 * MIDI hub over a fake client, so time passes only when a test renders or advances it. Notes enter
 * at the hub, cross the main-thread queue and come out as a level at the master. Song tests mostly
 * use the process-wide session store, so they put its current session back to none and delete
 * their songs.
 */
#include "app/OrvaneAppViewController.h"
#include "app/StartingMachines.h"
#include "app/SynthesizerMachine.h"
#include "tests/app/AppTestStore.h"

#include "app/HostAppPictures.h"
#include "browser/SongBrowserShell.h"
#include "engine/EngineConstants.h"
#include "engine/io/AudioOutput.h"
#include "host/HistoryManager.h"
#include "host/MachineViewPictures.h"
#include "host/MasterOutputController.h"
#include "host/MidiLearnScreenView.h"
#include "host/MidiLearnViewController.h"
#include "host/MidiManager.h"
#include "host/OVDeviceManager.h"
#include "host/OVMachineView.h"
#include "host/SynthesizerPanel.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "sequencer/SettingsViewController.h"
#include "sequencer/SyncStartManager.h"
#include "sequencer/TransportBarPictures.h"
#include "sequencer/TransportBarViewController.h"
#include "sequencer/TransportViewController.h"
#include "sequencer/WirelessSyncStart.h"
#include "sessions/DownloadingSessionViewController.h"
#include "sessions/SessionArchive.h"
#include "sessions/SessionManager.h"
#include "surface/OVSurfaceView.h"
#include "surface/SurfacePictures.h"
#include "synth/panels/SynthPanelPictures.h"
#include "synth/panels/VorthelVSController.h"
#include "synth/presets/vrtxPresetManager.h"
#include "tests/engine/io/IoTestDoubles.h"
#include "tests/host/FakeMidiClient.h"
#include "tests/support/FileFaultSweep.h"
#include "ui/controls/ControlPictures.h"
#include "ui/controls/KUIControl.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>

namespace orvane
{
namespace
{

/** The host's own machines, the synthesizer one that may leave the table. */
const char* const hostCatalogueText = R"(<?xml version="1.0" encoding="UTF-8"?>
<plist version="1.0"><array><array/>
<array><dict><key>kDeviceNameKey</key><string>Synth</string><key>kDeviceClassKey</key>
<string>VorthelVSController</string><key>kDeviceTypeKey</key><integer>1</integer>
<key>kDeviceNumOnTableLimitKey</key><integer>1</integer></dict></array>
<array/><array/>
<array><dict><key>kDeviceNameKey</key><string>Main Out</string><key>kDeviceClassKey</key>
<string>MasterOutputController</string><key>kDeviceTypeKey</key><integer>4</integer></dict></array>
</array></plist>)";

/** The host's root controller without a device: blocks rendered by hand, MIDI through the hub. */
class HostMachines : public ::testing::Test
{
public:
    // Found from this source's path, three parents up and then into resources. It is public and
    // static because the song makers outside the fixture use it too, and the factory banks are
    // found as its sibling folder.
    static juce::File templatesFolder()
    {
        return juce::File(__FILE__)
            .getParentDirectory()
            .getParentDirectory()
            .getParentDirectory()
            .getChildFile("resources/Templates");
    }

    HostMachines() : HostMachines(OVDeviceManager::fromText(hostCatalogueText)) {}
    explicit HostMachines(std::unique_ptr<OVDeviceManager> devices) : catalogue(std::move(devices))
    {
        // The pictures are registered in the body, after the members, root among them, have been
        // constructed, but before root.view() is asked for below. The history is also set before
        // that call.
        auto& pictures = platform::ui::ImageLibrary::shared();
        registerControlPictures(pictures);
        registerMachineViewPictures(pictures);
        registerSynthPanelPictures(pictures);
        registerHostAppPictures(pictures);
        registerTransportBarPictures(pictures);
        registerSurfacePictures(pictures);
        root.setHistory(history);
        root.view();
    }
    ~HostMachines() override
    {
        // The destructor body runs before the members go, so running animations finish while root
        // and its views still exist.
        platform::ui::Animator::finishAll();
        folder.deleteRecursively();
    }

    void renderBlock()
    {
        // One turn of the program: render 1024 frames, move the clock on by exactly the time they
        // last (about 23 ms at 44,100 Hz), then deliver the posted messages. Since the clock
        // follows the audio, timers and sound keep in step however fast the test runs.
        buffer.clear();
        root.machineGraphAndPlayer().renderCycle(buffer);
        clock.advance(buffer.getNumSamples() / engineSampleRate);
        platform::MessageManagerQueue::dispatchPendingMessages();
    }

    /** As the running program: blocks rendered, the preset read and landed, the main thread's work done. */
    void runFor(int blocks)
    {
        // The synthesizer, its panel and its preset manager are looked up once, before the loop,
        // so the synthesizer must stay on the table for the whole run. With none there the
        // pointers are null and only the rendering and the queue remain.
        auto* synth = root.synthesizer();
        auto* panel = dynamic_cast<VorthelVSController*>(synth);
        auto* machine = synth != nullptr ? dynamic_cast<VorthelVMachine*>(synth->audioProcessor()) : nullptr;
        auto* presets = machine != nullptr ? vrtx::vrtxPresetManager::of(instrumentOf(*machine)) : nullptr;
        for (int i = 0; i < blocks; ++i)
        {
            renderBlock();
            // Waiting after each block makes a preset asked for in that block finish loading
            // before the next one. The result then depends on the number of blocks and not on how
            // the loading thread is scheduled.
            if (presets != nullptr)
                presets->waitForLoads();
            mainThread.runPending();
            if (panel != nullptr)
                panel->runMarkedHookWork(); // the message loop's turn for the instrument's hooks
        }
    }

    /** A held note into the hub, rendered until the master hears it (the preset loads on its own thread). */
    bool noteIsHeard()
    {
        // The hub hands its work to the manual main-thread queue, so the note goes no further
        // until runPending is called. The same holds for the note-off below.
        hub.dispatchMidiMessage(MidiMessage::noteOn(1, 60, std::uint8_t(110)), "Keys");
        mainThread.runPending();
        auto* synth = root.synthesizer();
        auto* machine = synth != nullptr ? dynamic_cast<VorthelVMachine*>(synth->audioProcessor()) : nullptr;
        auto* presets = machine != nullptr ? vrtx::vrtxPresetManager::of(instrumentOf(*machine)) : nullptr;
        // Stops at the first block with a level. With no synthesizer on the table nothing raises
        // it, so the full 200 blocks are rendered and the answer is false.
        for (int i = 0; i < 200 && root.masterLevel() == 0.0f; ++i)
        {
            renderBlock();
            if (presets != nullptr)
                presets->waitForLoads();
        }
        // Kept before the note-off, because the loop below renders until the level is back at
        // zero. That fall matters for the next call: a level left over from this note would end
        // its waiting loop at once and count as heard.
        const bool heard = root.masterLevel() > 0.0f;
        hub.dispatchMidiMessage(MidiMessage::noteOff(1, 60), "Keys");
        mainThread.runPending();
        // Until the meters fall back.
        for (int i = 0; i < 400 && root.masterLevel() > 0.0f; ++i)
            renderBlock();
        return heard;
    }

    // Declared first, so JUCE is initialised before the other members are built and shut down
    // after they are gone.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    juce::File folder = juce::File::createTempFile("host");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), mainThread, "Orvane" };
    // Members are built in the order they are declared and destroyed in reverse. The catalogue,
    // hub, defaults and queue must therefore stay above root, which is constructed from them.
    std::unique_ptr<OVDeviceManager> catalogue;
    HistoryManager history;
    OrvaneAppViewController root{ hub, defaults, mainThread, nullptr, *catalogue };
    juce::AudioBuffer<float> buffer{ 2, 1024 };
};

TEST_F(HostMachines, TheKeyboardPlaysWhicheverSynthesizerIsOnTheTable)
{
    // This pointer is for the first panel only. After the removal the test asks root.synthesizer()
    // afresh each time and does not touch it again.
    auto* first = root.synthesizer();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(noteIsHeard());

    // Deleted: nothing plays, and nothing reaches for the panel that went.
    root.removeMachine(*first, true);
    EXPECT_EQ(root.synthesizer(), nullptr);
    EXPECT_TRUE(root.presetShown().isEmpty());
    EXPECT_FALSE(noteIsHeard());

    // The deletion undone: another panel, wired again to the master, plays the keyboard.
    history.setCurrentItem(-1);
    // Item -1 lies before the first history entry, and a fresh root has recorded none, so stepping
    // there takes back just the deletion.
    ASSERT_NE(root.synthesizer(), nullptr);
    EXPECT_TRUE(noteIsHeard());
}

/** Where each machine of the table stands, by class, in the machine list's order. */
std::vector<std::pair<juce::String, int>> placesOnTable(const OrvaneAppViewController& root)
{
    std::vector<std::pair<juce::String, int>> places;
    // The machine list and the class name list run in parallel, so one index serves both. Machines
    // without a view, or with a negative position, do not stand on the table and are left out.
    for (size_t i = 0; i < root.machines().size(); ++i)
        if (const auto* view = root.machines()[i]->machineView();
            view != nullptr && view->surfacePosition() >= 0)
            places.emplace_back(root.machineClassNames()[int(i)], view->surfacePosition());
    // Sorted by class name and then position, so two tables compare equal even if their machines
    // were added in a different order.
    std::sort(places.begin(), places.end());
    return places;
}

TEST_F(HostMachines, TheProgramOpensItsDeviceOnceAndWithTheInputsTheSurfaceTakes)
{
    // As the program starts: the device opens, then the root is made over it.
    test::FakeDeviceFactory devices;
    AudioOutput output{ nullptr };
    // The fake factory has to be in place before createOutput, so that the opening is recorded in
    // devices.requests instead of reaching real hardware.
    output.setDeviceFactory(devices.make());
    output.createOutput(true, OrvaneAppViewController::program().deviceTakesInput);
    // This is a second root beside the fixture's own, which has no output. It shares the hub, the
    // defaults and the queue with it.
    OrvaneAppViewController started{ hub, defaults, mainThread, &output, *catalogue };
    started.view();
    mainThread.runPending();
    // Remaking the device to add its inputs would cost a second opening before the first frame.
    ASSERT_EQ(devices.requests.size(), 1u);
    EXPECT_TRUE(devices.requests[0].withInput);
    EXPECT_TRUE(output.hasInput());
}

TEST_F(HostMachines, EveryMachineShowsWholeBelowTheBarWhenItsScreenIsZoomedInto)
{
    const juce::Rectangle<float> belowTheBar{ 0.0f, orvaneViewController::gridTop, 1024.0f,
                                              768.0f - orvaneViewController::gridTop };
    // Counts the machines really checked. If the starting table were empty, or its positions
    // negative, the loop would skip everything and pass.
    int seen = 0;
    for (const auto& machine : root.machines())
    {
        auto* view = machine->machineView();
        if (view == nullptr || view->surfacePosition() < 0)
            continue;
        SCOPED_TRACE(view->surfacePosition());
        // The surface is moved to the machine's screen and the animation finished before the frame
        // is converted to the root's coordinates; measured halfway, the rectangle would still be
        // on its way.
        root.zoomSurfaceIn(SurfaceGeometry::screenOfPosition(view->surfacePosition()));
        platform::ui::Animator::finishAll();
        const auto shown = view->convertRectTo(view->bounds(), &root.view());
        EXPECT_TRUE(belowTheBar.contains(shown)) << shown.toString();
        ++seen;
    }
    EXPECT_EQ(seen, 2) << "the starting synthesizer and master output";
}

TEST_F(HostMachines, ACableLeavingTheSynthesizerRunsAroundItNotUnderIt)
{
    auto& surface = *root.surfaceView();
    auto& synth = *root.synthesizer()->machineView();
    // Stays -1 unless some machine other than the synthesizer stands on the table. The starting
    // table has just one such machine, the master output.
    int masterScreen = -1;
    for (const auto& machine : root.machines())
        if (auto* view = machine->machineView();
            view != nullptr && view != &synth && view->surfacePosition() >= 0)
            masterScreen = SurfaceGeometry::screenOfPosition(view->surfacePosition());
    ASSERT_GE(masterScreen, 0);
    for (int screen = 0; screen < SurfaceGeometry::screenCount; ++screen)
    {
        // The synthesizer is tried on each screen but the master's, so the cable is routed from
        // either side of the master.
        if (screen == masterScreen)
            continue;
        SCOPED_TRACE(screen);
        // Four positions belong to a screen, so this is the first of them: screen 3 starts at
        // position 12.
        const int position = 4 * screen;
        surface.getScreenAtSurfacePosition(position).addDevice(synth, position, false);
        // The synthesizer was placed by hand, so its cable is routed again from the new position
        // before its pieces are read.
        surface.rewireMachine(synth);
        ASSERT_EQ(surface.cables().size(), 1u);
        // The jack's lead reaches in under the machine's edge; nothing else of the cable may.
        const auto inside = synth.superview()->convertRectTo(synth.frame(), &surface).reduced(60.0f);
        // Reducing by 60 takes that much off each side: a frame of 400 by 300 leaves an inner area
        // of 280 by 180. A piece may therefore reach up to 60 points under the edge without
        // touching it.
        for (const auto& piece : surface.cables().front()->rects())
            EXPECT_FALSE(piece.intersects(inside)) << piece.toString() << " under " << inside.toString();
    }
}

/** The view of the root's tree with that name, the one a touch script reaches as "@name". */
platform::ui::View* viewNamed(juce::Component& in, const juce::String& name)
{
    // Searches depth first, starting with the component itself, and the first match wins. A
    // component that has the name but is not a View gives null here, and the search goes on with
    // its siblings.
    if (in.getComponentID() == name)
        return dynamic_cast<platform::ui::View*>(&in);
    for (auto* child : in.getChildren())
        if (auto* found = viewNamed(*child, name))
            return found;
    return nullptr;
}

/** The synthesizer's screen zoomed into, as a player sees it with a song open. */
VorthelVSController& zoomIntoTheSynthesizer(OrvaneAppViewController& root)
{
    // The browser is hidden first so that it does not lie over the surface. There may be no
    // browser yet, as in tests that never open a song.
    if (root.songBrowser() != nullptr)
        root.songBrowser()->hide();
    auto* synth = dynamic_cast<VorthelVSController*>(root.synthesizer());
    // A function that returns a value cannot use ASSERT_NE, which returns without one. The check
    // therefore only reports, and callers must have a synthesizer on the table.
    EXPECT_NE(synth, nullptr);
    root.zoomSurfaceIn(SurfaceGeometry::screenOfPosition(synth->machineView()->surfacePosition()));
    platform::ui::Animator::finishAll();
    return *synth;
}

TEST_F(HostMachines, ADragThatBeginsOnAControlOfTheSynthesizerPlaysItAndLeavesTheScreenWhereItIs)
{
    auto& synth = zoomIntoTheSynthesizer(root);
    auto& surface = *root.surfaceView();
    // Both are kept for comparison after each stroke: the index would show a finished swipe, the
    // centre also a surface left slightly dragged.
    const int screen = surface.showingIndex();
    const auto centre = surface.center();
    // The root's view is put into a window content of 1024 by 768, which supplies the dispatcher.
    // Touches then go through real hit testing and not straight to a control.
    platform::ui::RootContent content;
    content.setBounds(0, 0, 1024, 768);
    content.rootView().addSubview(root.view());
    auto& dispatcher = content.touchDispatcher();

    // Each control is read while the finger still holds it at the end of its stroke, a wheel still bent.
    struct Case
    {
        const char* control;
        std::function<float()> value; // none for a button, which acts only on a lift inside it
    };
    auto* cutoff = dynamic_cast<KUIControl*>(viewNamed(root.view(), "control-1-22"));
    auto* pitch = dynamic_cast<KUIControl*>(viewNamed(root.view(), "control-1-103"));
    ASSERT_NE(cutoff, nullptr);
    ASSERT_NE(pitch, nullptr);
    // The master hears a key within a few blocks (the first preset loads on its own thread).
    auto* machine = dynamic_cast<VorthelVMachine*>(synth.audioProcessor());
    ASSERT_NE(machine, nullptr);
    auto* presets = vrtx::vrtxPresetManager::of(instrumentOf(*machine));
    // Reads the key's effect. In silence it renders the full 200 blocks and returns 0, which is
    // the value before the touch; with the key held it returns as soon as the master has a level.
    const auto level = [&]
    {
        for (int i = 0; i < 200 && root.masterLevel() == 0.0f; ++i)
        {
            renderBlock();
            if (presets != nullptr)
                presets->waitForLoads();
        }
        return root.masterLevel();
    };
    const Case cases[] = {
        { "control-1-22", [&] { return cutoff->value(); } },
        { "control-1-103", [&] { return pitch->value(); } },
        { "key-60", level },
        { "page-vector", {} },
        { "next-preset", {} },
    };
    for (const auto& c : cases)
        // Down first: the cutoff may start fully open.
        for (const float rise : { 100.0f, -100.0f })
        {
            // Looked up again for each stroke, so no pointer is carried over from an earlier
            // button press that may have changed what the panel shows.
            auto* control = viewNamed(root.view(), c.control);
            ASSERT_NE(control, nullptr);
            SCOPED_TRACE(juce::String(c.control) + " " + juce::String(rise));
            // The buttons have no value function. For them only the checks that the surface stayed
            // still apply.
            const float before = c.value ? c.value() : 0.0f;
            const auto from = control->convertPointTo(control->bounds().getCentre(), &root.view());
            // A quick stroke, as a swipe goes; the engine hears the finger come down before it moves.
            platform::ui::TouchScript().down(0, from).play(dispatcher, clock);
            renderBlock();
            renderBlock();
            platform::ui::TouchScript()
                .drag(from, from.translated(0.0f, rise), 0.15, 5, 0, false)
                .play(dispatcher, clock);
            for (int i = 0; i < 8; ++i)
                renderBlock();
            if (c.value)
            {
                EXPECT_NE(c.value(), before) << "the finger turns, bends or plays what it came down on";
            }
            platform::ui::TouchScript().up(0, from.translated(0.0f, rise)).play(dispatcher, clock);
            platform::ui::Animator::finishAll();
            // The key's sound has to die away before the next stroke, because level() returns at
            // once when the master is not yet silent.
            for (int i = 0; i < 400 && root.masterLevel() > 0.0f; ++i)
                renderBlock();
            EXPECT_EQ(surface.showingIndex(), screen);
            EXPECT_EQ(surface.center(), centre) << "the synthesizer's screen stays in place";
        }

    // Away from every control the same stroke still swipes to the screen below.
    platform::ui::TouchScript().drag({ 512.0f, 400.0f }, { 512.0f, 300.0f }, 0.2).play(dispatcher, clock);
    platform::ui::Animator::finishAll();
    // This guards the rest of the test: had swiping been switched off altogether, the checks that
    // the screen stays put would have passed for the wrong reason.
    EXPECT_NE(surface.showingIndex(), screen);
}

TEST_F(HostMachines, TheNewDeviceButtonIsLitExactlyWhileThePickerShows)
{
    platform::ui::RootContent content;
    content.setBounds(0, 0, 1024, 768);
    content.rootView().addSubview(root.view());
    ASSERT_TRUE(root.show("surface"));
    platform::ui::Animator::finishAll();
    ASSERT_NE(root.transportBar(), nullptr);
    auto& button = root.transportBar()->controlView()->createDevice;
    // A picker may exist without showing: it counts only if it sits in a popover and that popover
    // is visible.
    const auto pickerShows = [&]
    {
        auto* picker = root.devicePicker();
        return picker != nullptr && picker->containingPopover() != nullptr &&
               picker->containingPopover()->isVisible();
    };

    // Opened, then closed by a touch outside it or by a device it refuses: the button follows the picker.
    const std::function<void()> closings[] = {
        [&] {
            platform::ui::TouchScript().tap({ 100.0f, 700.0f }).play(content.touchDispatcher(), clock);
        },
        [&] { root.refusedMachineOfClass("TeskVController", "TeskV"); },
    };
    for (const auto& close : closings)
    {
        // The action is sent to the button directly, without a touch. Each round can use the same
        // press to open the picker because the round before ended with it closed and the button
        // dark.
        button.sendActions(platform::ui::Control::touchUpInside);
        platform::ui::Animator::finishAll();
        ASSERT_TRUE(pickerShows());
        EXPECT_TRUE(button.isSelected()) << "lit while the picker shows";
        close();
        platform::ui::Animator::finishAll();
        ASSERT_FALSE(pickerShows());
        EXPECT_FALSE(button.isSelected()) << "dark once the picker has closed";
    }
}

TEST_F(HostMachines, LearnBegunZoomedOutChoosesAControlOnceAMachineIsZoomedInto)
{
    // The first preset lands first, so its own cutoff does not cover the hardware's later.
    auto* machine = dynamic_cast<VorthelVMachine*>(root.synthesizer()->audioProcessor());
    ASSERT_NE(machine, nullptr);
    auto* presets = vrtx::vrtxPresetManager::of(instrumentOf(*machine));
    // Thirty blocks, with any pending load awaited after each, let the first preset arrive before
    // learning starts.
    for (int block = 0; block < 30; ++block)
    {
        renderBlock();
        if (presets != nullptr)
            presets->waitForLoads();
    }
    // The surface is zoomed out before learning begins, since the learn layer's zoomed-out state
    // at its start is what this test is about.
    root.zoomSurfaceOut();
    platform::ui::Animator::finishAll();
    hub.beginMidiLearn();
    auto* layer = root.midiLearnController();
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(layer->isZoomedOut());
    auto* cutoff = viewNamed(root.view(), "control-1-22");
    ASSERT_NE(cutoff, nullptr);

    zoomIntoTheSynthesizer(root);
    EXPECT_FALSE(layer->isZoomedOut()) << "the banner asks for a control, not for a device";
    const auto onCutoff = cutoff->convertPointTo(cutoff->bounds().getCentre(), &root.view());
    EXPECT_EQ(root.view().hitTest(onCutoff), layer->screenView())
        << "a touch on the cutoff chooses it instead of reaching the knob's precision editor";

    // The cutoff chosen learns controller 21, which then turns it.
    layer->setInterAppSourceConnected(true);
    // The point was worked out in the root view's coordinates and is converted to the layer's own
    // before it is handed over.
    layer->touchBeganAt(layer->view().convertPointFrom(onCutoff, &root.view()));
    EXPECT_EQ(layer->currentControl(), cutoff);
    // The learned message only names the controller to bind; its value of 100 is not checked.
    // Learning is then ended, and a separate message with the value 127 is sent to turn the knob.
    layer->midiLearn(MidiMessage::controllerEvent(1, 21, 100), "Keys");
    hub.endMidiLearn();
    platform::ui::Animator::finishAll();
    hub.dispatchMidiMessage(MidiMessage::controllerEvent(1, 21, 127), "Keys");
    mainThread.runPending();
    // The full controller value 127 must arrive as the top of the knob's range, 127 / 127 = 1.
    EXPECT_FLOAT_EQ(dynamic_cast<KUIControl*>(cutoff)->value(), 1.0f);
    renderBlock();
    renderBlock();
    // The control's name ends in the controller number, 22, and that is also the index of the
    // instrument's parameter read here.
    EXPECT_NEAR(instrumentOf(*machine).getParameter(22), 1.0f, 1e-6f) << "the sound follows";
}

TEST_F(HostMachines, ASongOpenedFromTheBrowserOverTheStartingSessionComesBackAsSaved)
{
    auto& store = SessionManager::sharedSessionManager();
    auto saved = store.createSessionWithName("Reopened", false);
    ASSERT_NE(saved, nullptr);
    // The table is written as it stands, and its places are noted from the same state, so the
    // reopened song can be compared with what was saved.
    ASSERT_TRUE(root.writeSessionToFolder(saved->folder()).wasOk());
    const auto places = placesOnTable(root);
    ASSERT_EQ(places.size(), 2u) << "the starting synthesizer and master output";

    // At start the last song opens under the browser; the user then opens it (or another) from the browser.
    store.setCurrentSession(saved);
    // With a current session set, this opens the song once already. Opening it again from the
    // browser must replace those machines and not add a second set.
    root.openStartingSession();
    ASSERT_NE(root.songBrowser(), nullptr);
    root.songBrowser()->beginShowTableWithSession(saved);

    EXPECT_EQ(placesOnTable(root), places);
    for (const auto& problem : root.sessionProblems())
        ADD_FAILURE() << problem;
    // The two places on the table plus the transport, which is in the machine list but has no
    // place there. A machine left over from the first opening would raise the count.
    EXPECT_EQ(root.machines().size(), places.size() + 1) << "the transport and the machines, once each";

    // The store is shared by the whole process, so the song is first released as the current
    // session and then deleted; otherwise later tests would find it.
    store.setCurrentSession(nullptr);
    EXPECT_TRUE(store.deleteSession(*saved));
}

/** Whether the host's bar, as it stands, follows the process's sync-start link: a peer found reaches it, and
    its SESSION SETTINGS drive that link. */
::testing::AssertionResult barFollowsTheSyncLink(OrvaneAppViewController& root)
{
    auto* bar = root.transportBar();
    if (bar == nullptr || bar->controlView() == nullptr)
        return ::testing::AssertionFailure() << "no transport bar";
    auto& relay = SyncStartManager::sharedInstance();
    auto& link = relay.syncStart();
    // Starting from zero, a lead found afterwards can only have been set by the bar in answer to
    // the relay's call on the next line.
    link.setLatency(0);
    // A peer found, as the link reports it: the bar gives the link its lead.
    relay.syncStartConnectionEstablished();
    const auto lead = link.latency();
    // Set back to zero as soon as it has been read, so neither a later call nor another test sees
    // this lead on the shared link.
    link.setLatency(0);
    if (lead != TransportViewController::linkLatencyNanoseconds())
        return ::testing::AssertionFailure() << "the bar did not hear the link (lead " << lead << " ns)";

    bar->settingsBtnPressed(bar->controlView()->settings);
    auto* settings = bar->settingsController();
    // The pointers are compared, so settings that held a different link object would fail even if
    // it behaved the same.
    if (settings == nullptr || settings->syncStart() != &link)
        return ::testing::AssertionFailure() << "SESSION SETTINGS' SyncStart button has no link to turn on";
    // The popover is closed without animation and the button cleared, which leaves the bar ready
    // for the second call after a song has been opened.
    settings->popover()->dismiss(false);
    bar->controlView()->settings.setSelected(false);
    return ::testing::AssertionSuccess();
}

TEST_F(HostMachines, TheBarFollowsTheProcesssSyncLinkAtStartAndInEveryOpenedSong)
{
    // A reference to the process's own link, so the last check reads its state after the settings
    // have been opened twice.
    const auto& link = SyncStartManager::sharedInstance().syncStart();
    EXPECT_TRUE(barFollowsTheSyncLink(root)) << "at start";

    auto& store = SessionManager::sharedSessionManager();
    auto song = store.createSessionWithName("Linked", false);
    ASSERT_NE(song, nullptr);
    ASSERT_TRUE(root.writeSessionToFolder(song->folder()).wasOk());
    store.setCurrentSession(song);
    root.openStartingSession();
    ASSERT_NE(root.songBrowser(), nullptr);
    root.songBrowser()->beginShowTableWithSession(song);
    // Opening the song is the point of this second call: the bar standing now must be connected to
    // the link just as the starting one was.
    EXPECT_TRUE(barFollowsTheSyncLink(root)) << "in an opened song";
    EXPECT_FALSE(link.isEnabled()) << "the link stays off until the player turns it on";

    store.setCurrentSession(nullptr);
    EXPECT_TRUE(store.deleteSession(*song));
}

TEST_F(HostMachines, AnOpenedSongShowsTheScreenOfItsFirstMachine)
{
    auto& store = SessionManager::sharedSessionManager();
    auto song = store.createSessionWithName("Far Away", false);
    ASSERT_NE(song, nullptr);
    // Writes the least a machine entry needs here, its type and its place, with no settings and no
    // routes.
    const auto entry = [](const juce::String& type, int position)
    {
        return "<dict><key>machineType</key><string>" + type +
               "</string><key>surface_position</key><integer>" + juce::String(position) + "</integer></dict>";
    };
    ASSERT_TRUE(song->folder()
                    .getChildFile("session.plist")
                    .replaceWithText("<plist><dict><key>machines</key><array>" +
                                     entry(orvaneViewController::masterOutputClassName, 22) +
                                     entry(startingMachines::synthesizerClassName, 13) +
                                     "</array></dict></plist>"));

    store.setCurrentSession(song);
    root.openStartingSession();
    ASSERT_NE(root.surfaceView(), nullptr);
    // The synthesizer at 13 is listed second in the file, after the master output at 22, and still
    // decides the screen. With four positions to a screen, 13 lies on screen 3 and 22 on screen 5,
    // so the two cannot be confused.
    EXPECT_EQ(root.surfaceView()->showingIndex(), SurfaceGeometry::screenOfPosition(13))
        << "a song whose machines stand away from the first screen still opens on them";

    store.setCurrentSession(nullptr);
    EXPECT_TRUE(store.deleteSession(*song));
}

TEST_F(HostMachines, TheMasterOutputShowsTheNameOfTheOpenedSong)
{
    auto& store = SessionManager::sharedSessionManager();
    auto song = store.createSessionWithName("Night Drive", false);
    ASSERT_NE(song, nullptr);
    ASSERT_TRUE(root.writeSessionToFolder(song->folder()).wasOk());
    store.setCurrentSession(song);
    root.openStartingSession();

    MasterOutputController* master = nullptr;
    for (const auto& panel : root.machines())
        if (auto* found = dynamic_cast<MasterOutputController*>(panel.get()))
            master = found;
    ASSERT_NE(master, nullptr);
    // The panel's view is asked for before its label is read; the test does not depend on the
    // surface having shown it already.
    master->view();
    // The song is called "Night Drive", and the display shows the name in capitals.
    EXPECT_EQ(master->lcdLabel().text(), "NIGHT DRIVE");

    store.setCurrentSession(nullptr);
    EXPECT_TRUE(store.deleteSession(*song));
}

TEST_F(HostMachines, ASongArchiveGivenToTheProgramOpensAsANewSongAndAMissingOneIsTold)
{
    auto& store = SessionManager::sharedSessionManager();
    auto packed = store.createSessionWithName("Packed Tune", false);
    ASSERT_NE(packed, nullptr);
    ASSERT_TRUE(root.writeSessionToFolder(packed->folder()).wasOk());
    SessionArchive::Sources sources;
    // Packing takes three steps, each feeding the next: the sources are collected from the song, a
    // plan is made from them, and the plan is written to the archive.
    ASSERT_TRUE(root.archiveSources(*packed, sources).wasOk());
    SessionArchive::Plan plan;
    ASSERT_TRUE(SessionArchive::makePlan(sources, plan).wasOk());
    const auto archive = folder.getChildFile("Shared Tune.ov");
    std::atomic<float> progress{ 0.0f };
    // createTempFile only picks an unused name, so the folder has to be made before an archive can
    // be written into it.
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(SessionArchive::write(plan, archive, progress).wasOk());
    root.openStartingSession();

    root.openDocument(archive);
    // The window stays live: the archive unpacks on a worker under the popover, with its bar and cancel.
    auto* popover = root.downloadingSession();
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->state(), DownloadingSessionViewController::State::unpacking) << popover->statusText();
    EXPECT_NE(popover->view().superview(), nullptr) << "the popover shows over the window";
    // Two waits are needed: the worker must finish unpacking, and the queue must then run what was
    // left for the main thread, which opens the song and removes the popover.
    popover->waitUntilUnpacked();
    mainThread.runPending();
    EXPECT_EQ(root.downloadingSession(), nullptr) << "the popover goes once the song is open";
    EXPECT_TRUE(archive.existsAsFile()) << "the player's file stays";
    for (const auto& problem : root.sessionProblems())
        ADD_FAILURE() << problem;
    ASSERT_NE(root.songBrowser(), nullptr);
    const auto opened = root.songBrowser()->openSession();
    ASSERT_NE(opened, nullptr);
    // The new song takes its name from the archive's file and not from "Packed Tune", the song
    // that was packed.
    EXPECT_EQ(opened->name(), "Shared Tune");
    EXPECT_EQ(store.currentSession(), opened);
    EXPECT_FALSE(root.songBrowser()->isBrowserShown());
    EXPECT_TRUE(opened->folder().getChildFile("session.plist").existsAsFile());

    root.openDocument(folder.getChildFile("Nowhere.ov"));
    // The list was empty after the first archive, so the single entry belongs to the missing file.
    ASSERT_EQ(root.sessionProblems().size(), 1);
    EXPECT_TRUE(root.sessionProblems()[0].contains("\"Nowhere.ov\" could not be opened"))
        << root.sessionProblems()[0];
    EXPECT_EQ(store.currentSession(), opened) << "the open song stays";

    store.setCurrentSession(nullptr);
    EXPECT_TRUE(store.deleteSession(*opened));
    EXPECT_TRUE(store.deleteSession(*packed));
}

TEST_F(HostMachines, EverySongStartedFromAnInstalledTemplateOpensWithoutAProblem)
{
    // The templates as the program installs them, beside a songs folder of the test's own.
    const juce::File scratch = juce::File::createTempFile("templates");
    // Only the templates folder points into the source tree. Songs, parked loops and demos stay in
    // the scratch folder, so making and deleting songs leaves the resources alone.
    SessionManager::Folders folders;
    folders.sessions = scratch.getChildFile("Sessions");
    folders.parking = scratch.getChildFile("Loops");
    folders.demos = scratch.getChildFile("Demos");
    folders.templates =
        juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile(
            "resources/Templates");
    folders.resources = scratch;
    platform::UserDefaults defaults(scratch.getChildFile("defaults.plist"));
    SessionManager store(folders, defaults);
    // The root is switched from the shared store to this local one, which lives only as long as
    // the test body.
    root.setSessionManager(&store);
    int templates = 0;
    for (const auto& source : store.getFactorySessions())
    {
        // Factory sessions include demos as well as templates; only templates are opened and
        // counted.
        if (source->isDemo())
            continue;
        ++templates;
        SCOPED_TRACE(source->name().toStdString());
        auto song = store.createSessionFromTemplate(*source);
        ASSERT_NE(song, nullptr);
        store.setCurrentSession(song);
        root.openStartingSession();
        for (const auto& problem : root.sessionProblems())
            ADD_FAILURE() << problem;
        store.setCurrentSession(nullptr);
        EXPECT_TRUE(store.deleteSession(*song));
    }
    EXPECT_GE(templates, 1) << "the program ships templates";
    // The store is a local and goes before the fixture's root does, so the root has to clear its
    // session and let go of the store here.
    root.clearSession();
    root.setSessionManager(nullptr);
    scratch.deleteRecursively();
}

TEST_F(HostMachines, AFirstSongTheDiskCannotHoldStaysOpenAndIsSaid)
{
    // No song and no template: the starting machines become a new song, on a disk that is full.
    const juce::File scratch = folder.getChildFile("empty");
    ASSERT_TRUE(scratch.createDirectory());
    // None of these folders is created, so the store finds neither songs nor templates and the
    // root falls back to its starting machines.
    SessionManager::Folders folders;
    folders.sessions = scratch.getChildFile("Sessions");
    folders.parking = scratch.getChildFile("Loops");
    folders.demos = scratch.getChildFile("Demos");
    folders.templates = scratch.getChildFile("Templates");
    folders.resources = scratch;
    SessionManager store(folders, defaults);
    root.setSessionManager(&store);
    juce::StringArray told;
    root.onSessionProblems = [&told](const juce::StringArray& problems) { told.addArray(problems); };
    {
        // The guard lives only inside these braces, and the limit of zero bytes is set after it is
        // made. Only the opening of the session runs under the fault; the checks and the clean-up
        // come after it.
        testsupport::FileFaults faults;
        testsupport::FileFaults::bytesLeftOnDisk = 0;
        root.openStartingSession();
    }

    // The failed save must not undo the opening: a current session has to exist even though
    // nothing of it could be written.
    ASSERT_NE(store.currentSession(), nullptr) << "the new song stays open, so the next save has a home";
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].startsWith("The new song could not be saved: ")) << told[0];
    EXPECT_FALSE(root.machines().empty()) << "the starting machines stay on the table";

    store.setCurrentSession(nullptr);
    root.setSessionManager(nullptr);
}

TEST_F(HostMachines, AProgramTheServerDoesNotListMakesNoMachine)
{
    // Three ways to be unknown: an inter-app name that nobody offers, the bare prefix with no name
    // after it, and a plain class name that does not exist.
    for (const char* className : { "InterApp:no-such-program", "InterApp:", "NoSuchMachine" })
    {
        SCOPED_TRACE(className);
        EXPECT_FALSE(root.machineClassNamed(className).has_value());
        EXPECT_EQ(root.addMachineFromStoreOfClass(className), nullptr);
    }
    // The refused additions must not leave undo steps behind.
    EXPECT_EQ(history.getItemCount(), 0);
}

/** A song of one kind, made and then opened as the player opens it; the song's name. */
struct SongKind
{
    const char* name;
    // The makers are plain functions outside the fixture, so they receive it as an argument and
    // work through its public members. The name they return is compared with the current session.
    std::function<juce::String(HostMachines&)> open;
};

/** The synthesizer and the master output as another copy of the program writes them: empty loops without
    their starting values, and a preset of the song's own asked. */
void writeSongOfAnotherProgram(const juce::File& folder)
{
    // The loops come from the default template's MIDI files, copied under their own names beside
    // the session file written below.
    for (const auto& loops : HostMachines::templatesFolder()
                                 .getChildFile(SessionManager::defaultTemplateName)
                                 .findChildFiles(juce::File::findFiles, false, "*.mid"))
        EXPECT_TRUE(loops.copyFileTo(folder.getChildFile(loops.getFileName())));
    const auto entry = [](const juce::String& type, int position, const juce::String& settings)
    {
        return "<dict><key>machineType</key><string>" + type +
               "</string><key>surface_position</key><integer>" + juce::String(position) +
               "</integer><key>machineSettings</key><dict>" + settings + "</dict></dict>";
    };
    // Position 12 and the third preset (index 2) of the first sub-bank are asked for, with no
    // further settings. The master stands at 16, and the cable below joins the two by these same
    // position numbers.
    const auto synth =
        entry(startingMachines::synthesizerClassName, 12,
              "<key>bankIndex</key><integer>0</integer><key>subbankIndex</key><integer>0</integer>"
              "<key>presetIndex</key><integer>2</integer>");
    const auto master = entry(orvaneViewController::masterOutputClassName, 16, "");
    const auto cable = "<dict><key>source_surface_position</key><integer>12</integer>"
                       "<key>dest_surface_position</key><integer>16</integer><key>source_port_number</key>"
                       "<integer>0</integer><key>dest_port_number</key><integer>0</integer></dict>";
    EXPECT_TRUE(folder.getChildFile("session.plist")
                    .replaceWithText("<plist><dict><key>machines</key><array>" + synth + master +
                                     "</array><key>routes</key><array>" + cable + "</array></dict></plist>"));
}

const SongKind songKinds[] = {
    { "ASongSavedHere",
      [](HostMachines& t)
      {
          auto& store = SessionManager::sharedSessionManager();
          auto song = store.createSessionWithName("Saved Here", false);
          EXPECT_TRUE(song != nullptr && t.root.writeSessionToFolder(song->folder()).wasOk());
          // The starting session is opened first because that is what gives the root its song
          // browser, which the next line uses without a check.
          t.root.openStartingSession();
          t.root.songBrowser()->beginShowTableWithSession(song);
          return song->name();
      } },
    { "ANewSongFromTheDefaultTemplate",
      [](HostMachines& t)
      {
          auto& store = SessionManager::sharedSessionManager();
          SessionInfo info;
          info.name = SessionManager::defaultTemplateName;
          info.isFactory = true;
          // The template is described by hand from the source tree, so this kind does not depend
          // on which factory sessions the shared store lists.
          info.path = HostMachines::templatesFolder()
                          .getChildFile(SessionManager::defaultTemplateName)
                          .getFullPathName();
          auto song = store.createSessionFromTemplate(OVSession(info));
          if (song == nullptr)
          {
              ADD_FAILURE() << store.getLastError();
              return juce::String();
          }
          store.setCurrentSession(song);
          t.root.openStartingSession();
          return song->name();
      } },
    { "ASongOfAnotherProgram",
      [](HostMachines& t)
      {
          auto& store = SessionManager::sharedSessionManager();
          auto song = store.createSessionWithName("Fetched", false);
          EXPECT_NE(song, nullptr);
          writeSongOfAnotherProgram(song->folder());
          t.root.openStartingSession();
          t.root.songBrowser()->beginShowTableWithSession(song);
          return song->name();
      } },
    { "AnArchiveGivenOnTheCommandLine",
      [](HostMachines& t)
      {
          // Packed from a song of another program, as a shared archive is.
          auto& store = SessionManager::sharedSessionManager();
          auto packed = store.createSessionWithName("Packed Here", false);
          EXPECT_NE(packed, nullptr);
          writeSongOfAnotherProgram(packed->folder());
          SessionArchive::Sources sources;
          // The sources are filled in by hand, without asking the root, because the packed song
          // was never opened in it.
          sources.sessionFolder = packed->folder();
          sources.documentsFolder = t.folder.getChildFile("documents");
          sources.screenshotFolder = t.folder;
          SessionArchive::Plan plan;
          EXPECT_TRUE(SessionArchive::makePlan(sources, plan).wasOk());
          const auto archive = t.folder.getChildFile("Shared Tune.ov");
          std::atomic<float> progress{ 0.0f };
          EXPECT_TRUE(SessionArchive::write(plan, archive, progress).wasOk());
          // The packed song is deleted before its archive is opened, so whatever opens can only
          // have come from the archive.
          EXPECT_TRUE(store.deleteSession(*packed));
          t.root.openStartingSession();
          t.root.openDocument(archive);
          // The popover may already be gone, so it is awaited only if it exists; the queue is then
          // run in either case to finish the opening.
          if (auto* popover = t.root.downloadingSession())
              popover->waitUntilUnpacked();
          t.mainThread.runPending();
          return juce::String("Shared Tune");
      } },
};

class OpenedSongs : public HostMachines, public ::testing::WithParamInterface<SongKind>
{
protected:
    ~OpenedSongs() override
    {
        // Runs before the fixture's own destructor, while root is still alive. The session is
        // released and the table cleared first, and only then are the songs made by this test
        // deleted.
        auto& store = SessionManager::sharedSessionManager();
        store.setCurrentSession(nullptr);
        root.clearSession();
        // The loop runs over a copy of the list, because deleting a song changes the store the
        // list comes from.
        for (const auto& session : std::vector<SessionPtr>(store.getMySessions()))
            if (!songsBefore.contains(session->name()))
                (void)store.deleteSession(*session);
    }

    // Used to initialise songsBefore below. By then the base fixture has been built, so the names
    // come from the test's own storage and not from the user's songs.
    static juce::StringArray songNames(bool autoSavesOnly)
    {
        juce::StringArray names;
        for (const auto& session : SessionManager::sharedSessionManager().getMySessions())
            if (!autoSavesOnly || session->name().startsWith("Auto Save"))
                names.add(session->name());
        return names;
    }

    /** The songs of the store the tests of this process share, as this test found it. */
    const juce::StringArray songsBefore = songNames(false);

    /** The Auto Save songs listed now and not before. */
    juce::StringArray newAutoSaves() const
    {
        juce::StringArray names;
        // Comparing with the earlier list keeps Auto Save songs left by other tests of this
        // process from counting against this one.
        for (const auto& name : songNames(true))
            if (!songsBefore.contains(name))
                names.add(name);
        return names;
    }
};

TEST_P(OpenedSongs, QuittingAfterOpeningAndResizingKeepsNoAutoSave)
{
    const auto name = GetParam().open(*this);
    ASSERT_NE(SessionManager::sharedSessionManager().currentSession(), nullptr);
    // Confirms that the intended song is the one open. Otherwise the later checks would say
    // something about the wrong song.
    ASSERT_EQ(SessionManager::sharedSessionManager().currentSession()->name(), name);
    for (const auto& problem : root.sessionProblems())
        ADD_FAILURE() << problem;
    // Fifty blocks give the song's preset time to load and land, since a value changed by that
    // landing could wrongly mark the song as edited.
    runFor(50);

    // The window resized: the root view is only scaled.
    {
        platform::ui::RootContent window;
        window.rootView().addSubview(root.view());
        for (const auto& size :
             { juce::Point<int>(800, 600), juce::Point<int>(1600, 900), juce::Point<int>(1024, 768) })
        {
            window.setSize(size.x, size.y);
            runFor(5);
        }
        // The view is taken out again before the window content goes out of scope, because it
        // belongs to root and is used afterwards.
        root.view().removeFromSuperview();
    }

    EXPECT_FALSE(root.hasUnsavedChanges());
    // With nothing unsaved, keeping the work must do nothing. That is checked twice, in the root's
    // own auto-save session and in the list of songs in the store.
    root.keepUnsavedWork();
    EXPECT_EQ(root.autoSaveSession(), nullptr);
    EXPECT_TRUE(newAutoSaves().isEmpty()) << newAutoSaves().joinIntoString(", ");
}

INSTANTIATE_TEST_SUITE_P(EveryKind, OpenedSongs, ::testing::ValuesIn(songKinds),
                         [](const ::testing::TestParamInfo<SongKind>& info) { return info.param.name; });

/** The factory banks in the store's bundle before the process makes its first instrument, so that a song's
    preset lands as it does in the program. */
struct BundledFactoryBanks
{
    BundledFactoryBanks()
    {
        // The banks lie in the Factory folder beside Templates. The results are ignored: if a copy
        // is missing, the test below fails where it expects the song's preset to have landed.
        const auto bundled = storeRoot().getChildFile("Bundle/Factory");
        (void)bundled.createDirectory();
        (void)HostMachines::templatesFolder().getSiblingFile("Factory").copyDirectoryTo(bundled);
    }
};

// The order of the bases matters. They are built from left to right, so the banks are copied
// before HostMachines constructs the root and its synthesizer.
class ReopenedSongs : private BundledFactoryBanks, public HostMachines
{
};

TEST_F(ReopenedSongs, AKnobTurnedInASongIsHeardAndShownWhenTheSongIsOpenedAgain)
{
    // The song's preset lands after its loops are read, and its values come back as controllers: they must
    // not take the place of the starting values the song was saved with.
    auto& store = SessionManager::sharedSessionManager();
    auto song = store.createSessionWithName("Turned Here", false);
    ASSERT_NE(song, nullptr);
    ASSERT_TRUE(root.writeSessionToFolder(song->folder()).wasOk());
    root.openStartingSession();
    root.songBrowser()->beginShowTableWithSession(song);
    // At 44,100 Hz this is a little over two seconds of audio, with each pending load awaited and
    // the panel's marked hook work run after each block.
    runFor(100);
    ASSERT_FALSE(root.presetShown().isEmpty()) << "the song's preset landed";

    const auto cutoff = [this]
    {
        // The value the instrument really plays with, read from parameter 22. The result is -1 if
        // the machine is of another class, which lies outside the range of 0 to 1 and fails the
        // comparisons below.
        auto* machine = dynamic_cast<VorthelVMachine*>(root.synthesizer()->audioProcessor());
        return machine != nullptr ? instrumentOf(*machine).getParameter(22) : -1.0f;
    };
    // A lambda and not a stored pointer, because clearing and reopening the song replaces the
    // panel and its knob.
    const auto knob = [this] { return dynamic_cast<KUIControl*>(viewNamed(root.view(), "control-1-22")); };
    // The cutoff's starting value in the current loop (the knob's channel, 1).
    const auto startingValue = [this]
    {
        // Returns the first event for controller 22 on channel 1 in the current loop. If there is
        // none it gives -1, which no controller value can equal.
        auto* machine = root.synthesizer()->audioProcessor();
        MidiMessageSequence notes, controls;
        machine->copyLoop(machine->currentSequence.load(), notes, controls);
        for (const auto& event : controls)
            if (event->message.isControllerOfType(22) && event->message.getChannel() == 1)
                return event->message.getControllerValue();
        return -1;
    };
    ASSERT_NE(knob(), nullptr);
    // The target is chosen on the far side of the present value, so the turn is a real change. A
    // cutoff at 0.2 goes to 100 / 127, about 0.79; one at 0.8 goes to 10 / 127, about 0.08.
    const int turned = cutoff() < 0.5f ? 100 : 10;
    knob()->setValue(float(turned) / 127.0f);
    runFor(20);
    ASSERT_NEAR(cutoff(), float(turned) / 127.0f, 1e-6f) << "the turn is heard";
    // The turn must have reached the loop as well as the sound, because this starting value is
    // what is followed through saving and reopening.
    ASSERT_EQ(startingValue(), turned);
    ASSERT_TRUE(root.writeSessionToFolder(song->folder()).wasOk());

    // The machines are cleared before the song is opened again, so the values checked below come
    // from the saved song and not from a panel that was still standing.
    root.clearSession();
    root.openStartingSession();
    root.songBrowser()->beginShowTableWithSession(song);
    runFor(100);
    EXPECT_FALSE(root.presetShown().isEmpty());
    EXPECT_EQ(startingValue(), turned) << "kept in the loop";
    EXPECT_NEAR(cutoff(), float(turned) / 127.0f, 1e-6f) << "heard as the song was saved";
    ASSERT_NE(knob(), nullptr);
    EXPECT_NEAR(knob()->value(), float(turned) / 127.0f, 1e-6f) << "shown as the song was saved";
    // Reading the loops, landing the preset and restoring the knob must not by themselves count as
    // edits.
    EXPECT_FALSE(root.hasUnsavedChanges());

    store.setCurrentSession(nullptr);
    root.clearSession();
    EXPECT_TRUE(store.deleteSession(*song));
}

/** The note-ons of the synthesizer's current loop, by note number, in time order. */
std::vector<int> recordedNoteOns(const OrvaneAppViewController& root)
{
    std::vector<int> notes;
    auto* synth = root.synthesizer();
    auto* machine = synth != nullptr ? synth->audioProcessor() : nullptr;
    // With no synthesizer on the table the list is simply empty, which the caller's count of three
    // then reports.
    if (machine == nullptr)
        return notes;
    MidiMessageSequence loop, controls;
    machine->copyLoop(machine->currentSequence.load(), loop, controls);
    // The events are walked in the sequence's order. Note-offs are passed over, so a note appears
    // once and not twice.
    for (int i = 0; i < loop.getNumEvents(); ++i)
        if (const auto& message = loop.getEventPointer(i)->message; message.isNoteOn())
            notes.push_back(message.getNoteNumber());
    return notes;
}

TEST_F(HostMachines, EveryMidiInputThatPlaysTheSynthesizerRecordsIntoItsLoop)
{
    // A keyboard of the system and the host's own MIDI input (JACK's "midi_in"), each with recording armed
    // before play (a bar of count-in first) and armed while the song runs.
    const struct
    {
        const char* source;
        bool armedBeforePlay;
    } cases[] = {
        { "Keys", false },
        { "Keys", true },
        { MidiManager::interAppSourceName, false },
        { MidiManager::interAppSourceName, true },
    };
    auto* transport = dynamic_cast<TransportViewController*>(root.transportViewController());
    ASSERT_NE(transport, nullptr);
    ASSERT_NE(root.synthesizer(), nullptr);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.source) +
                     (c.armedBeforePlay ? ", armed before play" : ", armed playing"));
        // All four cases use the same loop, so it is emptied first; otherwise the second case
        // would find six notes where three are expected.
        root.synthesizer()->audioProcessor()->clearSequenceNotes(
            root.synthesizer()->audioProcessor()->currentSequence.load());
        // The count-in is used only when recording is armed before play. In the other cases the
        // song is already running when recording is switched on.
        transport->setCountIn(c.armedBeforePlay);
        if (c.armedBeforePlay)
            transport->recordToggle();
        transport->playToggle();
        if (!c.armedBeforePlay)
            transport->recordToggle();
        // Past the bar of count-in (two seconds at 120 BPM).
        for (int i = 0; i < 100; ++i)
            renderBlock();
        // Both must hold before the first note is sent: a note played during the count-in would
        // test something else.
        ASSERT_TRUE(root.transport()->isRecording());
        ASSERT_EQ(root.transport()->getCountInRemaining(), 0.0f);

        // Each note is held for five blocks and followed by five more, so neighbouring notes lie
        // clearly apart and stay in the order they were played.
        for (const int note : { 60, 64, 67 })
        {
            hub.dispatchMidiMessage(MidiMessage::noteOn(1, note, std::uint8_t(100)), c.source);
            mainThread.runPending();
            for (int i = 0; i < 5; ++i)
                renderBlock();
            hub.dispatchMidiMessage(MidiMessage::noteOff(1, note), c.source);
            mainThread.runPending();
            for (int i = 0; i < 5; ++i)
                renderBlock();
        }
        // Recording is switched off before playing stops, and one more block is rendered so that
        // the transport takes up the change before it is asked.
        transport->recordToggle();
        transport->playToggle();
        renderBlock();
        EXPECT_FALSE(root.transport()->isPlaying());

        const auto recorded = recordedNoteOns(root);
        ASSERT_EQ(recorded.size(), 3u) << "every note played into the hub is in the loop";
        // Only the intervals are compared, 64 - 60 = 4 and 67 - 60 = 7, so a keyboard shifted by
        // octaves would still pass while a wrong or missing note would not.
        EXPECT_EQ(recorded[1] - recorded[0], 4);
        EXPECT_EQ(recorded[2] - recorded[0], 7);
    }
}

/** Every screen the host can show, one at a time over a fresh host: a button a player can see and press
    must do something, so each one has an action for its touches. */
class ScreenButtons : public HostMachines, public ::testing::WithParamInterface<juce::String>
{
protected:
    /** With the program's own catalogue: every machine it installs, the sequencers too. */
    ScreenButtons() : HostMachines(std::make_unique<OVDeviceManager>(programDeviceList())) {}

    static juce::File programDeviceList()
    {
        // Static, because the constructor above calls it for its base class's argument, before the
        // fixture itself exists.
        const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
        const auto tree =
            fromTestRun != nullptr
                ? juce::File(fromTestRun)
                : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
        return tree.getChildFile("resources/initialDevices.plist");
    }

    /** The enabled buttons shown in the tree with no action for any touch, by title or name. */
    static void findDeadButtons(platform::ui::View& view, juce::StringArray& dead)
    {
        // A hidden or fully transparent view ends the search for its whole subtree, since the
        // buttons inside it cannot be seen either.
        if (view.isHidden() || view.alpha() <= 0.0f)
            return;
        if (auto* button = dynamic_cast<platform::ui::Button*>(&view);
            button != nullptr && button->isEnabled() &&
            (button->allControlEvents() & platform::ui::Control::allTouchEvents) == 0)
        {
            // The title is the better name in a failure message. Buttons that show only a picture
            // have none and are reported by their component name.
            const auto title = button->titleForState(platform::ui::Control::normal);
            dead.add(title.isNotEmpty() ? title : button->getComponentID());
        }
        for (auto* child : view.subviews())
            findDeadButtons(*child, dead);
    }
};

TEST_P(ScreenButtons, EveryButtonShownHasAnAction)
{
    // As the screenshot does: a screen that has not settled still shows its buttons.
    (void)root.settle(
        [this]
        {
            // The clock is moved on by one settling block, and the queued work and posted messages
            // are then run. The 400 passed below goes to settle with this step, and its result is
            // dropped on purpose.
            clock.advance(startingMachines::settleBlockSize / engineSampleRate);
            mainThread.runPending();
            platform::MessageManagerQueue::dispatchPendingMessages();
        },
        400);
    ASSERT_TRUE(root.show(GetParam())) << GetParam();
    // The clock is pumped and the animations finished before the search, so that buttons still
    // fading in are not skipped as transparent.
    platform::ui::ToolkitClock::get().pump();
    platform::ui::Animator::finishAll();
    juce::StringArray dead;
    findDeadButtons(root.view(), dead);
    EXPECT_TRUE(dead.isEmpty()) << GetParam()
                                << " shows buttons that do nothing: " << dead.joinIntoString(", ");
}

std::vector<juce::String> hostScreens()
{
    // The names come from the static program description because the list is needed to set up the
    // tests, when no fixture exists yet.
    std::vector<juce::String> names;
    for (const auto& name : OrvaneAppViewController::program().screens)
        names.push_back(name);
    return names;
}

INSTANTIATE_TEST_SUITE_P(EveryScreen, ScreenButtons, ::testing::ValuesIn(hostScreens()),
                         [](const ::testing::TestParamInfo<juce::String>& info)
                         {
                             // Test names may hold only letters, digits and underscores, so the
                             // rest is dropped: a screen called "a-b" becomes "ab". Two screens
                             // that differ only in such characters would end up with the same
                             // name, which GoogleTest rejects.
                             return info.param
                                 .retainCharacters(
                                     "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789")
                                 .toStdString();
                         });

} // namespace
} // namespace orvane
