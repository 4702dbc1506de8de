/*
 * Drives MIDI learn mode through a real root controller and MIDI manager and checks what the
 * machines, surface, transport bar and sequencer view hear of it. The fixture adds three knob
 * machines to the root; the fakes and machines write to one shared log, so the order of calls
 * across objects can be compared. Incoming MIDI goes through the manager and then the manual main
 * thread queue, while touches go through a dispatcher on the root view. Time moves only when a
 * test advances the clock or plays a touch script, which lets a test stop halfway through the
 * banner's slide.
 */
#include "app/orvaneViewController.h"

#include "engine/MachineAudioProcessor.h"
#include "host/MachineViewController.h"
#include "host/MidiLearnMarker.h"
#include "host/MidiLearnPictures.h"
#include "host/MidiLearnTarget.h"
#include "host/MidiLearnViewController.h"
#include "host/MidiManager.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Button.h"
#include "platform/ui/GestureRecognizers.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/TouchScript.h"
#include "tests/host/FakeMidiClient.h"
#include "ui/controls/Knob.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace orvane
{
namespace
{

using platform::ui::Control;
using platform::ui::SwipeRecognizer;
using platform::ui::View;
using Rect = juce::Rectangle<float>;

/** Keeps the controller messages its panel sends. */
struct ControllerLog final : MachineAudioProcessor
{
    // Keeps number and value and drops the channel; messages that are not controllers are ignored.
    void postMessageToEngine(const MidiMessage& message) override
    {
        if (message.isController())
            sent.push_back({ message.getControllerNumber(), message.getControllerValue() });
    }
    std::vector<std::pair<int, int>> sent;
};

/** A machine with two knobs, on controllers 20 and 21, that notes when learn mode reaches it. */
class KnobMachine final : public MachineViewController
{
public:
    KnobMachine(int bufferSize, juce::String machineName, std::vector<std::string>& eventLog)
        : MachineViewController(bufferSize), label(std::move(machineName)), log(eventLog)
    {
    }

    void beginMidiLearn() override
    {
        // The base class does the real work first, so a log entry means the machine has already
        // entered learn mode.
        MachineViewController::beginMidiLearn();
        log.push_back(label.toStdString() + " begin");
    }
    void endMidiLearn() override
    {
        MachineViewController::endMidiLearn();
        log.push_back(label.toStdString() + " end");
    }

    Knob firstKnob{ Rect(20, 20, 60, 60) };
    Knob secondKnob{ Rect(110, 20, 60, 60) };
    // The tests compare these with the controls that overlays, bindings and the layer report.
    Knob* const first = &firstKnob;
    Knob* const second = &secondKnob;

protected:
    void loadView() override
    {
        auto machine = std::make_unique<View>(Rect(0, 0, 200, 200));
        machine->addSubview(firstKnob);
        machine->addSubview(secondKnob);
        // The mapping order is also the order in which the overlays are expected, and the numbers
        // are what the panel sends when a knob moves: 21 for the second knob.
        mapControl(first, 20);
        mapControl(second, 21);
        setView(std::move(machine));
    }

private:
    juce::String label;
    // Refers to the fixture's log, which therefore has to outlive the machine.
    std::vector<std::string>& log;
};

// Tests set the three flags to choose what the surface reports. The calls only log and never
// change the flags, so a test that wants the surface zoomed out after a zoom request must set that
// itself.
struct FakeSurface final : MachineSurface
{
    explicit FakeSurface(std::vector<std::string>& eventLog) : log(eventLog) {}

    void addRoute(OVMachinePortView&, OVMachinePortView&) override {}
    void removeRoute(OVMachinePortView&, OVMachinePortView&) override {}
    void willSleep() override {}
    bool isRouting() const override { return routing; }
    bool isZoomedOut() const override { return zoomedOut; }
    void setIsDeviceDraggingEnabled(bool enabled) override
    {
        log.push_back(enabled ? "drag on" : "drag off");
    }
    void showSurface() override { log.push_back("zoom out"); }
    bool isSwipeModeEnabled() const override { return swipeMode; }
    void toggleSwipeMode() override { log.push_back("swipe mode"); }
    // Kept apart from the log, so swipes can be compared by direction without disturbing the order
    // of the other calls.
    void swipeDetected(SwipeRecognizer& swipe) override { swipes.push_back(swipe.recognisedDirection()); }

    std::vector<std::string>& log;
    bool routing = false, zoomedOut = false, swipeMode = false;
    std::vector<int> swipes;
};

// Leaves one entry when asked to route, which shows whether and when learn mode leaves routing.
struct FakeTransportBar final : TransportBarLink
{
    explicit FakeTransportBar(std::vector<std::string>& eventLog) : log(eventLog) {}
    void updateMidiLearnSources() override {}
    void route() override { log.push_back("route"); }
    std::vector<std::string>& log;
};

// Leaves one entry when told it is done, for comparison with the machines' own entries.
struct FakeSequencer final : SequencerViewLink
{
    explicit FakeSequencer(std::vector<std::string>& eventLog) : log(eventLog) {}
    void done() override { log.push_back("sequencer done"); }
    std::vector<std::string>& log;
};

/** A host root with a transport panel and two more machines side by side, a keyboard called "Keys", and a
    surface, transport bar and sequencer view that log what reaches them (plugged in by each test). */
class HostLearn : public ::testing::Test
{
protected:
    HostLearn()
    {
        registerMidiLearnPictures(platform::ui::ImageLibrary::shared());
        // The raw pointer is kept before the manager takes ownership, so tests can change the
        // source list later. The manager is connected to the root before machines are added, and
        // the dispatcher comes last because it is built on the root's view.
        auto fake = std::make_unique<test::FakeMidiClient>();
        fake->sourceList = { { "Keys", "k" } };
        client = fake.get();
        hub = std::make_unique<MidiManager>(std::move(fake), mainThread, "iVorthelVS");
        root = std::make_unique<orvaneViewController>();
        root->setupMidi(*hub);
        // The machines are 200 wide and start at 0, 250 and 500, so they do not overlap and a
        // touch on a knob belongs to one machine. The order of adding them is the order expected
        // in the layer's devices and in the log.
        transportPanel = &add("Transport", 0.0f);
        root->setTransportViewController(transportPanel);
        a = &add("A", 250.0f);
        b = &add("B", 500.0f);
        dispatcher = std::make_unique<platform::ui::TouchDispatcher>(root->view());
    }

    ~HostLearn() override
    {
        platform::ui::Animator::finishAll();
        // Bindings are removed while the panels they refer to still exist. The dispatcher then
        // goes before the root, whose view it works on.
        for (const auto& panel : root->machines())
            hub->removeMidiLearnTargetsForMachine(&panel->midiLearnDelegate());
        dispatcher.reset();
        root.reset();
    }

    KnobMachine& add(const juce::String& name, float x)
    {
        // The name is captured by value, because the root calls this function with a buffer size
        // of its own. It pairs a KnobMachine with a ControllerLog, which is what makes the
        // downcasts here and in the binding test valid.
        const auto make = [this, name](int bufferSize)
        {
            return MachineClass::Parts{ std::make_unique<KnobMachine>(bufferSize, name, log),
                                        std::make_unique<ControllerLog>() };
        };
        const MachineClass machineClass{ name, make };
        auto& panel = static_cast<KnobMachine&>(root->addMachineOfClass(machineClass));
        panel.view().setFrame(Rect(x, 300, 200, 200));
        root->view().addSubview(panel.view());
        return panel;
    }

    // Not part of the constructor, so that tests can also run with nothing attached.
    void plugEverythingIn()
    {
        root->setSurface(surface);
        root->setTransportBar(bar);
        root->setSequencerController(&sequencer);
    }

    // Gives touch positions in root coordinates. The second knob of B has its centre at 140, 50 in
    // the panel; with the panel at 500, 300 this becomes 640, 350.
    juce::Point<float> centreOf(const View& view) const
    {
        return view.convertPointTo(view.bounds().getCentre(), &root->view());
    }

    void receive(const MidiMessage& message)
    {
        hub->dispatchMidiMessage(message, "Keys");
        // The manager hands work to the main thread queue, which runs only when told to; without
        // this call a test would look before the message had its effect.
        mainThread.runPending();
    }

    void play(const platform::ui::TouchScript& script) { script.play(*dispatcher, clock); }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    platform::ManualMainThreadQueue mainThread;
    test::FakeMidiClient* client = nullptr;
    std::unique_ptr<MidiManager> hub;
    std::vector<std::string> log;
    // The fakes come after the log they refer to and before the root that is given them, so they
    // outlive the root.
    FakeSurface surface{ log };
    FakeTransportBar bar{ log };
    FakeSequencer sequencer{ log };
    std::unique_ptr<orvaneViewController> root;
    KnobMachine* transportPanel = nullptr;
    KnobMachine* a = nullptr;
    KnobMachine* b = nullptr;
    std::unique_ptr<platform::ui::TouchDispatcher> dispatcher;
};

TEST_F(HostLearn, EveryMachineTakesPartAndShowsItsOverlaysUnderOneLayerOverTheRoot)
{
    plugEverythingIn();
    hub->beginMidiLearn();

    auto* layer = root->midiLearnController();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->view().superview(), &root->view());
    // The last subview is drawn on top, so this puts the layer above the machines.
    EXPECT_EQ(root->view().subviews().back(), &layer->view()) << "over every machine";
    EXPECT_EQ(layer->devices(), (std::vector<MachineViewController*>{ transportPanel, a, b }));
    for (auto* panel : { transportPanel, a, b })
    {
        const auto overlays = panel->midiLearnOverlays();
        ASSERT_EQ(overlays.size(), 2u);
        EXPECT_EQ(overlays[0]->control(), panel->first);
        EXPECT_EQ(overlays[1]->control(), panel->second);
    }
    // The surface and sequencer are dealt with before the first machine begins.
    EXPECT_EQ(log, (std::vector<std::string>{ "drag off", "sequencer done", "Transport begin", "A begin",
                                              "B begin" }));
}

TEST_F(HostLearn, BeginningTakesTheSurfacesZoomAndLeavesRoutingAndTheSequencer)
{
    struct Case
    {
        const char* name;
        bool routing, zoomedOut, swipeMode;
        std::vector<std::string> before; // what happens before the machines hear of it
    };
    const Case cases[] = {
        { "zoomed in", false, false, false, { "drag off", "sequencer done" } },
        { "zoomed out", false, true, false, { "drag off", "sequencer done" } },
        { "routing", true, true, false, { "route", "drag off", "sequencer done" } },
        { "swiping", false, false, true, { "drag off", "sequencer done" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        plugEverythingIn();
        // The previous round left its own entries, which would spoil the comparison of the first
        // ones.
        log.clear();
        surface.routing = c.routing;
        surface.zoomedOut = c.zoomedOut;
        surface.swipeMode = c.swipeMode;
        hub->beginMidiLearn();
        auto* layer = root->midiLearnController();
        ASSERT_NE(layer, nullptr);
        // Only the start of the log is compared, as the machines' entries follow it. In the
        // routing case that is three entries, with "route" ahead of the other two.
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + long(c.before.size())), c.before);
        EXPECT_EQ(layer->isZoomedOut(), c.zoomedOut);
        EXPECT_EQ(layer->zoomButton()->isHidden(), c.zoomedOut);
        EXPECT_EQ(layer->swipeModeButton()->isSelected(), c.swipeMode);
        hub->endMidiLearn();
        // Long enough for the old layer to leave, so the next case starts with a new one that
        // reads the flags afresh.
        clock.advance(1.0);
    }
}

TEST_F(HostLearn, AControllerFromASourceBindsTheTouchedControlOfTheSecondMachine)
{
    hub->beginMidiLearn();
    clock.advance(0.35);
    auto* layer = root->midiLearnController();
    ASSERT_NE(layer, nullptr);

    play(platform::ui::TouchScript().tap(centreOf(*b->second)));
    EXPECT_EQ(layer->currentControl(), b->second);
    EXPECT_EQ(layer->currentDevice(), b);
    // Channel 6, controller 3, value 10. The binding below must keep the channel and number as
    // well as the source's name, which the label shows in capitals.
    receive(MidiMessage::controllerEvent(6, 3, 10));
    EXPECT_EQ(layer->controlLabel()->text(), "KEYS: Control #3");
    EXPECT_TRUE(b->midiLearnOverlayForControl(*b->second)->hasCheckmark());
    const auto bindings = hub->midiLearnTargetsForControl(b->second);
    ASSERT_EQ(bindings.size(), 1u);
    EXPECT_EQ(bindings[0]->controlNum, 3);
    EXPECT_EQ(bindings[0]->channel, 6);
    EXPECT_EQ(bindings[0]->sourceName, "Keys");

    hub->endMidiLearn();
    clock.advance(0.35);
    auto& engine = static_cast<ControllerLog&>(*b->audioProcessor());
    // Drops what was sent before, so that only the bound movement is compared.
    engine.sent.clear();
    receive(MidiMessage::controllerEvent(6, 3, 127));
    EXPECT_FLOAT_EQ(b->second->value(), 1.0f);
    EXPECT_FLOAT_EQ(a->second->value(), 0.5f) << "the same knob of the other machine stays";
    // The incoming message is controller 3, but the panel sends the knob's own controller 21. The
    // full value 127 moves the knob to 1.0 and goes out as 127 again.
    EXPECT_EQ(engine.sent, (std::vector<std::pair<int, int>>{ { 21, 127 } }));
}

TEST_F(HostLearn, TheTransportBarHidesOnceTheBannerIsInAndComesBackAtTheEnd)
{
    plugEverythingIn();
    hub->beginMidiLearn();
    EXPECT_FALSE(transportPanel->view().isHidden()) << "not before the banner is in";
    // By 0.35 seconds the banner has finished sliding in, and only then is the transport panel
    // hidden.
    clock.advance(0.35);
    EXPECT_TRUE(transportPanel->view().isHidden());

    log.clear();
    hub->endMidiLearn();
    EXPECT_FALSE(transportPanel->view().isHidden()) << "at once";
    // Dragging is allowed again before the machines hear of the end, and the sequencer is not told
    // a second time.
    EXPECT_EQ(log, (std::vector<std::string>{ "drag on", "Transport end", "A end", "B end" }));
}

TEST_F(HostLearn, TheLayerGoesOnlyOnceItsBannerHasSlidAway)
{
    plugEverythingIn();
    hub->beginMidiLearn();
    clock.advance(0.35);
    auto* layer = root->midiLearnController();
    ASSERT_NE(layer, nullptr);
    // Something laid over the root meanwhile does not cover the leaving banner.
    View cover(Rect(0, 0, 100, 100));
    root->view().addSubview(cover);

    hub->endMidiLearn();
    EXPECT_EQ(root->view().subviews().back(), &layer->view());
    // The layer is still there after 0.25 seconds and gone after 0.35, so the slide ends between
    // the two.
    clock.advance(0.25);
    EXPECT_EQ(root->midiLearnController(), layer);
    EXPECT_EQ(layer->view().superview(), &root->view());
    clock.advance(0.1);
    EXPECT_EQ(root->midiLearnController(), nullptr);
    const auto subviews = root->view().subviews();
    // Removing the layer must take nothing else with it: the cover is still there, exactly once.
    EXPECT_EQ(std::count(subviews.begin(), subviews.end(), &cover), 1);
    EXPECT_EQ(subviews.size(), 4u) << "three machines and the cover";
    for (auto* panel : { transportPanel, a, b })
        EXPECT_TRUE(panel->midiLearnOverlays().empty());
}

TEST_F(HostLearn, ARepeatedNoticeChangesNothing)
{
    hub->beginMidiLearn();
    auto* layer = root->midiLearnController();
    hub->beginMidiLearn();
    EXPECT_EQ(root->midiLearnController(), layer);
    EXPECT_EQ(a->midiLearnOverlays().size(), 2u) << "one overlay per control";

    hub->endMidiLearn();
    // Stops during the slide, so the second notice arrives while the layer is still leaving.
    clock.advance(0.1);
    log.clear();
    hub->endMidiLearn();
    EXPECT_TRUE(log.empty()) << "the machines heard the end once";
    clock.advance(0.3);
    EXPECT_EQ(root->midiLearnController(), nullptr);
}

TEST_F(HostLearn, LearnModeBegunAgainWhileTheOldBannerLeavesKeepsItsOwnLayer)
{
    hub->beginMidiLearn();
    // The first layer starts to leave here and is 0.1 seconds into its slide when learn mode
    // begins again, so for a while two layers exist.
    hub->endMidiLearn();
    clock.advance(0.1);
    hub->beginMidiLearn();
    auto* second = root->midiLearnController();
    ASSERT_NE(second, nullptr);
    // Gives the old layer's slide time to finish. Its completion must remove the old layer only;
    // clearing whichever layer is current would take the new one.
    clock.advance(1.0);
    EXPECT_EQ(root->midiLearnController(), second);
    EXPECT_EQ(second->view().superview(), &root->view());
    const auto subviews = root->view().subviews();
    EXPECT_EQ(subviews.size(), 4u) << "the old layer is gone";

    // The new layer still hears the hardware.
    second->touchBeganAt(second->view().convertPointFrom(centreOf(*a->first), &root->view()));
    receive(MidiMessage::controllerEvent(1, 9, 10));
    EXPECT_EQ(hub->midiLearnTargetsForControl(a->first).size(), 1u);
}

TEST_F(HostLearn, TheLayerHearsOfSourcesUntilItsBannerHasSlidAway)
{
    hub->beginMidiLearn();
    auto* layer = root->midiLearnController();
    ASSERT_NE(layer, nullptr);
    // The last source goes (the program's own input with it).
    client->sourceList.clear();
    client->virtualEnabled = false;
    client->delegate->midiSourceRemoved(*client, { "Keys", "k" });
    mainThread.runPending();
    EXPECT_EQ(layer->statusLabel()->text(), MidiLearnViewController::connectText);

    hub->endMidiLearn();
    client->sourceList = { { "Keys", "k" } };
    client->delegate->midiSourceAdded(*client, { "Keys", "k" });
    mainThread.runPending();
    // No time has passed since the end, so the same layer is still sliding away, and its text must
    // follow the source that came back.
    ASSERT_EQ(root->midiLearnController(), layer);
    EXPECT_EQ(layer->statusLabel()->text(), MidiLearnViewController::tapControlText);
}

TEST_F(HostLearn, ZoomSwipeModeAndSwipesOfTheLayerReachTheSurface)
{
    plugEverythingIn();
    hub->beginMidiLearn();
    clock.advance(0.35);
    auto* layer = root->midiLearnController();
    ASSERT_NE(layer, nullptr);

    log.clear();
    layer->zoomButton()->sendActions(Control::touchUpInside);
    EXPECT_EQ(log, std::vector<std::string>{ "zoom out" });
    // The fake only logged the request, so the flag is set by hand to play a surface that has
    // zoomed out. The second press must then not reach the surface.
    surface.zoomedOut = true;
    log.clear();
    layer->zoomButton()->sendActions(Control::touchUpInside);
    EXPECT_TRUE(log.empty()) << "zoomed out already";
    // Zoomed out, the same button offers the session's commands; the user closes them to swipe on.
    EXPECT_NE(root->savePopoverContent(), nullptr);
    root->dismissSavePopover();
    clock.advance(0.5);

    log.clear();
    auto& swipeMode = *layer->swipeModeButton();
    swipeMode.sendActions(Control::touchUpInside);
    // The fake's own flag stays false, so the button cannot be taking its selected state from the
    // surface after the press.
    EXPECT_TRUE(swipeMode.isSelected());
    swipeMode.sendActions(Control::touchUpInside);
    EXPECT_FALSE(swipeMode.isSelected());
    EXPECT_EQ(log, (std::vector<std::string>{ "swipe mode", "swipe mode" }));

    std::vector<int> directions;
    for (auto* recognizer : layer->view().gestureRecognizers())
        if (auto* swipe = dynamic_cast<SwipeRecognizer*>(recognizer))
        {
            directions.push_back(swipe->direction);
            // A recognised swipe must not withdraw the touches from the layer, which needs them to
            // pick controls.
            EXPECT_FALSE(swipe->cancelsTouchesInView);
            EXPECT_EQ(swipe->getDelegate(), &surface);
        }
    EXPECT_EQ(directions, (std::vector<int>{ SwipeRecognizer::right, SwipeRecognizer::left,
                                             SwipeRecognizer::up, SwipeRecognizer::down }));
    // The first drag goes from x 700 to 500, which is left, and the second from y 120 to 260,
    // which is down because y grows downwards. Both stay above y 300, where the machines begin,
    // and the wait separates the two gestures.
    play(platform::ui::TouchScript().drag({ 700, 150 }, { 500, 150 }, 0.15, 6));
    play(platform::ui::TouchScript().wait(0.5).drag({ 600, 120 }, { 600, 260 }, 0.15, 6));
    EXPECT_EQ(surface.swipes, (std::vector<int>{ SwipeRecognizer::left, SwipeRecognizer::down }));
}

TEST_F(HostLearn, WithoutASurfaceTransportPanelOrSequencerLearnModeStillComesAndGoes)
{
    // Only the transport role is taken away; the panel is still one of the root's machines, so it
    // begins learning with the others and stays visible.
    root->setTransportViewController(nullptr);
    hub->beginMidiLearn();
    clock.advance(0.35);
    auto* layer = root->midiLearnController();
    ASSERT_NE(layer, nullptr);
    EXPECT_FALSE(layer->isZoomedOut());
    EXPECT_FALSE(layer->swipeModeButton()->isSelected());
    EXPECT_FALSE(transportPanel->view().isHidden()) << "not the transport panel any more";

    layer->zoomButton()->sendActions(Control::touchUpInside);
    layer->swipeModeButton()->sendActions(Control::touchUpInside);
    play(platform::ui::TouchScript().drag({ 700, 150 }, { 500, 150 }, 0.15, 6));
    // The log has not been cleared since the start, so this also shows that the presses and the
    // swipe had nothing to reach.
    EXPECT_EQ(log, (std::vector<std::string>{ "Transport begin", "A begin", "B begin" }));

    hub->endMidiLearn();
    clock.advance(0.35);
    EXPECT_EQ(root->midiLearnController(), nullptr);
}

} // namespace
} // namespace orvane
