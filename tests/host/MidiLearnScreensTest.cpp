/*
 * Checks the two screens of MIDI learn against a real MidiManager over a fake client. The start
 * popover picks a channel, lists sources with a switch each and turns learn mode on. The learn
 * layer lies over a machine's panel: a touch chooses a control, the next fitting message binds it,
 * and the banner reports the result. Time and the main-thread queue are manual, so slides advance
 * only when a test says so. Bindings live in the hub, which is why the tests look there as well as
 * at the labels.
 */
#include "host/MidiLearnViewController.h"
#include "host/StartMidiLearnViewController.h"

#include "host/MachineViewController.h"
#include "host/MidiLearnMarker.h"
#include "host/MidiLearnScreenView.h"
#include "host/MidiManager.h"
#include "host/StartMidiLearnDelegate.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Popover.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/host/FakeMidiClient.h"
#include "ui/controls/Knob.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using platform::ui::View;
using Rect = juce::Rectangle<float>;

struct LearnScreens : ::testing::Test
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock toolkitClock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ toolkitClock };
    platform::ManualMainThreadQueue mainThread;
    // Not owned: it points into the client held by the hub, and makeHub() replaces both together.
    test::FakeMidiClient* client = nullptr;
    std::unique_ptr<MidiManager> hub;

    LearnScreens() { makeHub({ "Keys A", "Pads" }); }
    // Runs before the members are destroyed, so animations still under way end while the clock and
    // the hub exist.
    ~LearnScreens() override { platform::ui::Animator::finishAll(); }

    // May be called again to start over with other sources. The pointer is taken before the client
    // is moved into the new hub, and assigning the new hub destroys the previous one, so a
    // controller built on that one must be gone by then.
    void makeHub(const std::vector<juce::String>& sources)
    {
        auto fake = std::make_unique<test::FakeMidiClient>();
        for (const auto& name : sources)
            fake->sourceList.push_back({ name, name });
        client = fake.get();
        hub = std::make_unique<MidiManager>(std::move(fake), mainThread, "iVorthelVS");
    }
};

//==================================================================================================
// The start popover

struct ChannelWatcher final : StartMidiLearnDelegate
{
    // Keeps each channel in order, so a test can check how often it was told as well as what.
    void midiChannelChangedTo(int channel) override { told.push_back(channel); }
    std::vector<int> told;
};

// Channel 0 stands for OMNI, and each tap adds one: tap 1 shows "01", tap 16 shows "16" and tap 17
// wraps to OMNI. Since titles[] starts at 0, titles[15] belongs to tap 16. The delegate hears each
// tap once, the wrap to 0 included.
TEST_F(LearnScreens, TheChannelSelectorCyclesThroughOmniAndSixteenChannels)
{
    StartMidiLearnViewController start(*hub);
    ChannelWatcher watcher;
    start.setDelegate(&watcher);
    start.view();
    EXPECT_EQ(start.midiChannelSelector()->currentTitle(), "OMNI");
    std::vector<juce::String> titles;
    for (int tap = 0; tap < 17; ++tap)
    {
        start.midiChannelSelectorChanged();
        titles.push_back(start.midiChannelSelector()->currentTitle());
    }
    EXPECT_EQ(titles[0], "01");
    EXPECT_EQ(titles[8], "09");
    EXPECT_EQ(titles[15], "16");
    EXPECT_EQ(titles[16], "OMNI");
    EXPECT_EQ(start.midiChannel(), 0);
    ASSERT_EQ(watcher.told.size(), 17u);
    EXPECT_EQ(watcher.told[15], 16);
    EXPECT_EQ(watcher.told[16], 0);
}

TEST_F(LearnScreens, TheSourceListSizesThePopoverUntilItWouldReachFiveHundredPoints)
{
    struct Case
    {
        int sources;
        // For 2 sources the list is 30 x 3 = 90 high and the view 148 + 90 + 20 = 258. For 10 it
        // is 330 and 498, just below the limit. For 14 the sum would be 618, so the view stays at
        // 300 and the list gets the remaining 152. Rows are 38 apart, so the content is 38 x n:
        // 76, 380 and 532.
        float viewHeight, scrollHeight, contentHeight;
    };
    // Button at y 100, 40 high, x 20: 148 + 30 (n + 1) + 20.
    const Case cases[] = { { 2, 258.0f, 90.0f, 76.0f },
                           { 10, 498.0f, 330.0f, 380.0f },
                           { 14, 300.0f, 152.0f, 532.0f } }; // 618: keeps its size and scrolls
    for (const auto& c : cases)
    {
        std::vector<juce::String> names;
        for (int i = 0; i < c.sources; ++i)
            names.push_back("Source " + juce::String(i));
        makeHub(names);
        // The hub lists its virtual input as a source too. Switching it off makes the number of
        // rows equal the number of names.
        client->virtualEnabled = false;
        StartMidiLearnViewController start(*hub);
        start.view();
        EXPECT_EQ(start.midiLearnButton()->frame(), Rect(20, 100, 140, 40));
        EXPECT_EQ(start.items().size(), size_t(c.sources));
        EXPECT_EQ(start.view().frame().getHeight(), c.viewHeight) << c.sources;
        EXPECT_EQ(start.midiDevicesScrollView()->frame().getHeight(), c.scrollHeight) << c.sources;
        EXPECT_EQ(start.midiDevicesScrollView()->contentSize().height, c.contentHeight) << c.sources;
        EXPECT_EQ(start.items().back()->frame(), Rect(20, 38.0f * float(c.sources - 1), 300, 30));
    }
}

TEST_F(LearnScreens, ASwitchIgnoresItsSourceAndTurnsBackAndATagPastTheListDoesNothing)
{
    StartMidiLearnViewController start(*hub);
    start.view();
    const auto names = hub->sourceNames();
    ASSERT_EQ(names, juce::StringArray({ "iVorthelVS Virtual MIDI In", "Keys A", "Pads" }));
    auto& library = platform::ui::ImageLibrary::shared();
    // sourceSwitch() counts from 0 while the tags passed to ignoreDevice() count from 1: switch 1
    // and tag 2 are both "Keys A".
    auto* keys = start.sourceSwitch(1);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->currentImage(), library.image("popover-btn-on"));

    start.ignoreDevice(2);
    EXPECT_EQ(hub->ignoreSources(), juce::StringArray({ "Keys A" }));
    EXPECT_EQ(keys->currentImage(), library.image("popover-btn-off"));
    // Three sources are listed, so 3 is the last tag in use and 4 must leave the ignore list as it
    // was.
    start.ignoreDevice(4);
    EXPECT_EQ(hub->ignoreSources(), juce::StringArray({ "Keys A" }));
    start.ignoreDevice(2);
    EXPECT_TRUE(hub->ignoreSources().isEmpty());
    EXPECT_EQ(keys->currentImage(), library.image("popover-btn-on"));

    // A source plugged in later is listed.
    client->sourceList.push_back({ "Drums", "d" });
    // The client's list is extended before the call, so the list and the notice agree on the new
    // source. Three rows become four.
    start.midiSourceAdded(*client, { "Drums", "d" });
    EXPECT_EQ(start.items().size(), 4u);
}

TEST_F(LearnScreens, TheBlurbNamesTheProgramTwiceAndTheButtonStartsLearnMode)
{
    auto start = StartMidiLearnViewController::startMidiLearn(*hub, "iVorthelVS");
    auto popover = start->makePopover();
    EXPECT_EQ(start->containingPopover(), popover.get());
    // The test makes the two appearance calls itself, begin and then end, before it reads the
    // text.
    start->beginAppearanceTransition(true, false);
    start->endAppearanceTransition();
    EXPECT_EQ(
        start->midiLearnBlurb()->text(),
        "Connect external midi keyboards, devices, or sequencers to remotely control your iVorthelVS! Tap "
        "MIDI Learn to manually map hardware controls to iVorthelVS knobs and parameters.");
    start->midiLearnPressed();
    EXPECT_TRUE(hub->isMidiLearnOn());
    // Learn mode belongs to the hub and not to the popover, so it is ended here by hand.
    hub->endMidiLearn();
}

//==================================================================================================
// The learn layer

struct LearnLayer : LearnScreens
{
    // Screen, controls and panel come before the layer and so outlive it. The hub sits in the base
    // class and outlives them all.
    View screen{ Rect(0, 0, 1024, 768) };
    Knob cutoff{ Rect(100, 200, 60, 60) };
    Knob resonance{ Rect(300, 200, 60, 60) };
    // Lies at the top of the screen where the banner is, so the knob inside it can be touched only
    // through the banner.
    View pageOverBanner{ Rect(0, 0, 200, 60) };
    Knob underBanner{ Rect(20, 10, 40, 40) };
    MachineAudioProcessor processor;
    MachineViewController panel;
    MidiLearnViewController layer{ *hub };

    LearnLayer()
    {
        for (auto* view : std::initializer_list<View*>{ &cutoff, &resonance, &pageOverBanner })
            screen.addSubview(*view);
        pageOverBanner.addSubview(underBanner);
        // The panel gets its hub, processor and control mappings before setupMidiLearn(). Learn
        // mode then starts in the hub, next in the panel, and only afterwards is the layer given
        // the panel.
        panel.setMidiManager(hub.get());
        panel.setAudioProcessor(&processor);
        panel.mapControl(&cutoff, 74);
        panel.mapControl(&resonance, 71);
        panel.mapControl(&underBanner, 7);
        panel.setupMidiLearn();
        hub->beginMidiLearn();
        panel.beginMidiLearn();
        layer.setDevices({ &panel });
        layer.setIsZoomedOut(false);
        // Added last so that the layer lies above the controls and gets their touches first.
        screen.addSubview(layer.view());
    }

    // The hub outlives the panel and the knobs, so their bindings are taken out here while the
    // delegate still exists. Otherwise the hub would hold pointers to destroyed objects.
    ~LearnLayer() override
    {
        hub->endMidiLearn();
        hub->removeMidiLearnTargetsForMachine(&panel.midiLearnDelegate());
    }

    static MidiMessage cc(int number) { return MidiMessage::controllerEvent(1, number, 64); }
};

TEST_F(LearnLayer, TouchingAnOverlaySelectsItsControlAndShowsItsBinding)
{
    EXPECT_EQ(layer.statusLabel()->text(), "MIDI learn mode. Tap a control...");
    // Binds the second knob through the panel, without touching the layer, so that there is one
    // control with a binding and one without.
    ASSERT_TRUE(panel.midiLearnFromSource("Keys A", cc(20), resonance));

    // The point is the middle of the first knob, which spans x 100 to 160 and y 200 to 260. The
    // second knob's middle is 330, 230.
    layer.touchBeganAt({ 130, 230 });
    EXPECT_EQ(layer.currentControl(), &cutoff);
    EXPECT_TRUE(panel.midiLearnOverlayForControl(cutoff)->isSelected());
    EXPECT_EQ(layer.statusLabel()->text(), "Move a control on your MIDI device...");
    EXPECT_TRUE(layer.controlLabel()->isHidden());
    EXPECT_TRUE(layer.clearButton()->isHidden());

    layer.touchBeganAt({ 330, 230 });
    EXPECT_EQ(layer.currentControl(), &resonance);
    EXPECT_FALSE(panel.midiLearnOverlayForControl(cutoff)->isSelected());
    EXPECT_EQ(layer.controlLabel()->text(), "KEYS A: Control #20");
    EXPECT_FALSE(layer.controlLabel()->isHidden());
    EXPECT_FALSE(layer.clearButton()->isHidden());

    layer.clearPressed();
    EXPECT_EQ(layer.controlLabel()->text(), "");
    EXPECT_FALSE(hub->isControlMidiLearned(&resonance));

    // Outside every overlay, and inside the banner over a control, nothing changes.
    layer.touchBeganAt({ 600, 600 });
    // This is the middle of the knob under the banner: x 20 to 60, y 10 to 50. The banner keeps
    // the touch, so the earlier choice stands.
    layer.touchBeganAt({ 40, 30 });
    EXPECT_EQ(layer.currentControl(), &resonance);
}

TEST_F(LearnLayer, TheNextMessageBindsTheChosenControlAndTheBannerSaysWhat)
{
    layer.midiLearn(cc(30), "Keys A");
    EXPECT_TRUE(hub->midiLearnTargets().empty()) << "nothing is chosen yet";

    layer.touchBeganAt({ 130, 230 });
    // A refused message leaves the control chosen, so the controller message after it can still
    // bind.
    layer.midiLearn(MidiMessage::noteOn(1, 60, std::uint8_t(80)), "Keys A");
    EXPECT_TRUE(layer.controlLabel()->isHidden()) << "a note does not bind a knob";

    layer.midiLearn(cc(30), "Keys A");
    EXPECT_EQ(layer.controlLabel()->text(), "KEYS A: Control #30");
    EXPECT_FALSE(layer.checkmark()->isHidden());
    EXPECT_FALSE(layer.clearButton()->isHidden());
    EXPECT_TRUE(hub->isControlMidiLearned(&cutoff));
    EXPECT_TRUE(panel.midiLearnOverlayForControl(cutoff)->hasCheckmark());
}

TEST_F(LearnLayer, MidiFromTheProgramsJackInputIsNamedSoInTheBanner)
{
    layer.touchBeganAt({ 130, 230 });
    layer.midiLearn(cc(31), MidiManager::interAppSourceName);
    EXPECT_EQ(layer.controlLabel()->text(), "JACK MIDI: Control #31");
    ASSERT_TRUE(hub->isControlMidiLearned(&cutoff));
    // The binding keeps the name the messages carry, so it still answers them; only the banner reads it.
    EXPECT_EQ(hub->midiLearnTargetsForControl(&cutoff).front()->sourceName, MidiManager::interAppSourceName);

    // Choosing another control and coming back makes the banner build its text from the stored
    // binding instead of from the message just received.
    layer.touchBeganAt({ 330, 230 });
    layer.touchBeganAt({ 130, 230 });
    EXPECT_EQ(layer.controlLabel()->text(), "JACK MIDI: Control #31");
}

TEST_F(LearnLayer, WithoutADeviceTheBannerAsksForOneAndTouchesChooseNothing)
{
    // Both kinds of source have to go, the listed devices and the virtual input, before the hub
    // has none.
    client->sourceList.clear();
    client->virtualEnabled = false;
    layer.updateMidiLearnSources();
    // The value does not change, but the status text is read only after this call. The same is
    // done below once the inter-app source is connected.
    layer.setIsZoomedOut(false);
    EXPECT_EQ(layer.statusLabel()->text(), "Connect a MIDI device...");
    EXPECT_FALSE(layer.connectMidiDeviceLabel()->isHidden());
    layer.touchBeganAt({ 130, 230 });
    EXPECT_EQ(layer.currentControl(), nullptr);

    // The inter-app host's MIDI is a source too.
    layer.setInterAppSourceConnected(true);
    layer.setIsZoomedOut(false);
    EXPECT_EQ(layer.statusLabel()->text(), "MIDI learn mode. Tap a control...");
    EXPECT_TRUE(layer.connectMidiDeviceLabel()->isHidden());
    layer.touchBeganAt({ 130, 230 });
    EXPECT_EQ(layer.currentControl(), &cutoff);
}

TEST_F(LearnLayer, ZoomedOutTouchesBelowTheBannerPassThroughAndTheBannerKeepsItsOwn)
{
    auto* screenView = layer.screenView();
    EXPECT_EQ(screenView->hitTest({ 130, 230 }), screenView);
    layer.setIsZoomedOut(true);
    EXPECT_EQ(layer.statusLabel()->text(), "MIDI learn mode. Zoom into a Device...");
    // A null hit lets the touch go on to the views underneath, while a point on the banner still
    // finds its button.
    EXPECT_EQ(screenView->hitTest({ 130, 230 }), nullptr);
    EXPECT_EQ(screenView->hitTest({ 950, 30 }), layer.doneButton());
}

TEST_F(LearnLayer, TheBannerSlidesInAndOutAndOnlyAnAnimatedSlideCallsBack)
{
    int done = 0;
    layer.show(true, true, [&done] { ++done; });
    // The frame holds its final place as soon as the slide starts; the callback waits for the
    // clock.
    EXPECT_EQ(layer.bannerView()->frame().getY(), 0.0f);
    toolkitClock.advance(0.31);
    EXPECT_EQ(done, 1);
    layer.show(false, false, [&done] { ++done; });
    EXPECT_EQ(layer.bannerView()->frame().getY(), -MidiLearnViewController::bannerHeight);
    toolkitClock.advance(0.31);
    // Still one: the slide without animation moved the banner at once and never called its
    // function.
    EXPECT_EQ(done, 1);

    layer.donePressed();
    EXPECT_FALSE(hub->isMidiLearnOn());
}

} // namespace
} // namespace orvane
