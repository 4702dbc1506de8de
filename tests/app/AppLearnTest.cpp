/*
 * Drives MIDI learn end to end through the stand-alone root controller, from a fake device's
 * message to the panel control, the synthesizer parameter, the stored map and the echo back to the
 * device. Tests call start() first, since it creates the hub and the fake client the other helpers
 * rely on. Messages then enter through receive(), while renderBlock() lets the engine take them up
 * and moves the manual clock that also times the interface. Learning is bracketed by
 * beginMidiLearn() and endMidiLearn(), and bindings are checked by sending further messages.
 */
#include "app/VorthelVSAppViewController.h"
#include "synth/panels/VorthelVSController.h"
#include "tests/app/AppTestStore.h"

#include "engine/EngineConstants.h"
#include "engine/VorthelVMachine.h"
#include "host/MidiLearnMarker.h"
#include "host/MidiLearnTarget.h"
#include "host/MidiLearnViewController.h"
#include "host/MidiManager.h"
#include "host/MidiMap.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "synth/VorthelV.h"
#include "tests/host/FakeMidiClient.h"
#include "ui/controls/KUIControl.h"
#include "ui/controls/PianoKeyboard.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

/** The stand-alone program with a keyboard called "Keys" plugged in. */
class AppLearn : public ::testing::Test
{
protected:
    ~AppLearn() override
    {
        // The destructor body runs before any member is destroyed, so animations finish while the
        // manual clock and its scoped installations still exist.
        platform::ui::Animator::finishAll();
        folder.deleteRecursively();
    }

    // Each call replaces the hub and the fake client. A root from an earlier call was given the
    // old hub, so it must be destroyed before calling again, as the restart test does with an
    // inner scope.
    std::unique_ptr<VorthelVSAppViewController> start(VorthelVSAppViewController::PanelFactory makePanel = {})
    {
        auto client = std::make_unique<test::FakeMidiClient>();
        client->sourceList = { { "Keys", "k" } };
        client->destinationList = { { "Keys", "k-out" } };
        // The hub takes ownership in the next statement, so this raw pointer is good only until
        // the hub is replaced or destroyed.
        fakeClient = client.get();
        hub = std::make_unique<MidiManager>(std::move(client), mainThread, "iVorthelVS");
        auto root = std::make_unique<VorthelVSAppViewController>(*hub, defaults, mainThread, nullptr,
                                                                 std::move(makePanel));
        root->view();
        return root;
    }

    void renderBlock(VorthelVSAppViewController& root)
    {
        root.machineGraphAndPlayer().renderCycle(buffer);
        // One cycle is 1024 frames, so time moves on by 1024 / engineSampleRate seconds, keeping
        // the clock in step with the audio rendered.
        clock.advance(buffer.getNumSamples() / engineSampleRate);
    }

    static juce::Point<float> centreOf(const platform::ui::View& view, const platform::ui::View& in)
    {
        return view.convertPointTo(view.bounds().getCentre(), &in);
    }

    // Runs the main thread queue after dispatching, so work queued there by the message is done
    // before the caller checks anything.
    void receive(const MidiMessage& message)
    {
        hub->dispatchMidiMessage(message, "Keys");
        mainThread.runPending();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    // Built from the same manual clock as the toolkit's, so one advance() moves both times
    // together.
    platform::ScopedClock scopedClock{ clock.time() };
    juce::File folder = juce::File::createTempFile("applearn");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    test::FakeMidiClient* fakeClient = nullptr;
    std::unique_ptr<MidiManager> hub;
    juce::AudioBuffer<float> buffer{ 2, 1024 };
};

// Several controls can share number 22, so the channel decides. The result is null when none is on
// channel 1 or the match is not a KUIControl, hence the caller's assertion.
KUIControl* cutoffOf(SynthesizerPanel& panel)
{
    for (const auto& control : *panel.controlsForNumber(22))
        if (panel.channelForControl(*control) == 1)
            return dynamic_cast<KUIControl*>(control.getComponent());
    return nullptr;
}

TEST_F(AppLearn, TouchingTheCutoffInLearnModeAndTurningAHardwareKnobBindsItToTheKnobAndTheSound)
{
    auto root = start();
    auto& panel = *root->controller();
    auto* cutoff = cutoffOf(panel);
    ASSERT_NE(cutoff, nullptr);
    // The start preset lands first, so its own cutoff does not cover the hardware's later.
    for (int block = 0; block < 20; ++block)
        renderBlock(*root);

    hub->beginMidiLearn();
    auto* layer = root->midiLearnLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->view().superview(), &root->view());
    ASSERT_NE(panel.midiLearnOverlayForControl(*cutoff), nullptr);

    // The touch only selects the control; the next controller message supplies the hardware side
    // of the binding. The point must be in the layer's coordinates, not the control's.
    layer->touchBeganAt(centreOf(*cutoff, layer->view()));
    EXPECT_EQ(layer->currentControl(), cutoff);
    // Controller 3 is in no default binding.
    receive(MidiMessage::controllerEvent(6, 3, 10));
    EXPECT_EQ(layer->controlLabel()->text(), "KEYS: Control #3");
    EXPECT_TRUE(panel.midiLearnOverlayForControl(*cutoff)->hasCheckmark());

    hub->endMidiLearn();
    // The layer outlives endMidiLearn() until its animation ends, so time has to pass before it is
    // gone. The layer pointer above must not be used after this.
    clock.advance(0.35);
    EXPECT_EQ(root->midiLearnLayer(), nullptr) << "gone once the banner slid away";

    // The full controller range maps onto the control's range: 127 gives 1.0 here and 0 gives 0.0
    // below.
    receive(MidiMessage::controllerEvent(6, 3, 127));
    EXPECT_FLOAT_EQ(cutoff->value(), 1.0f);
    renderBlock(*root);
    renderBlock(*root);
    auto* machine = dynamic_cast<VorthelVMachine*>(panel.audioProcessor());
    ASSERT_NE(machine, nullptr);
    auto* instrument = dynamic_cast<vrtx::VorthelV*>(machine->getSynth());
    ASSERT_NE(instrument, nullptr);
    EXPECT_NEAR(instrument->getParameter(22), 1.0f, 1e-6f);

    receive(MidiMessage::controllerEvent(6, 3, 0));
    EXPECT_FLOAT_EQ(cutoff->value(), 0.0f);
    renderBlock(*root);
    renderBlock(*root);
    EXPECT_NEAR(instrument->getParameter(22), 0.0f, 1e-6f);

    // The hardware hears the engine's answer on its own channel.
    fakeClient->sent.clear();
    juce::MidiBuffer echo;
    // The engine speaks of channel 1, controller 22, and the binding turns that into the learned
    // channel 6, controller 3. Status byte 0xB5 is a controller message (0xB0) on channel 6,
    // counted from zero as 5, and the value 64 passes unchanged.
    echo.addEvent(juce::MidiMessage::controllerEvent(1, 22, 64), 0);
    panel.handleMessages(echo);
    ASSERT_EQ(fakeClient->sent.size(), 1u);
    EXPECT_EQ(fakeClient->sent[0].second, (test::FakeMidiClient::Bytes{ 0xB5, 3, 64 }));
}

TEST_F(AppLearn, AKeyboardLearnedFromOneKeyIsStoredWithItsWheelAndComesBackAfterARestart)
{
    {
        auto root = start();
        auto& panel = *root->controller();
        auto* keyboard = dynamic_cast<VorthelVSController&>(panel).keyboard();
        ASSERT_NE(keyboard, nullptr);
        hub->beginMidiLearn();
        ASSERT_TRUE(
            panel.midiLearnFromSource("Keys", MidiMessage::noteOn(3, 60, std::uint8_t(90)), *keyboard));
        hub->endMidiLearn();
    }
    // Both starts share the fixture's defaults object, so the restart is a new hub and root
    // reading what the first pair stored.
    const auto stored = MidiMap::read(defaults);
    const auto has = [&stored](const MidiMapEntry& entry)
    { return std::find(stored.midiLearn.begin(), stored.midiLearn.end(), entry) != stored.midiLearn.end(); };
    // The fields compared are the source, the status, the number and, last, the channel: 144 is
    // note-on with key 60, and 224 is the pitch wheel, which was stored though only a key was
    // played.
    EXPECT_TRUE(has({ "Keys", 144, 60, 0, 3 }));
    EXPECT_TRUE(has({ "Keys", 224, 0, 0, 3 }));

    auto root = start();
    auto& panel = *root->controller();
    const auto restored = hub->midiLearnTargetsForMachine(&panel.learnDelegate());
    EXPECT_EQ(restored.size(), stored.midiLearn.size());
    const auto* keyboard = dynamic_cast<VorthelVSController&>(panel).keyboard();
    int toKeyboard = 0, toNothing = 0;
    for (const auto& binding : restored)
    {
        toKeyboard += binding->control == static_cast<const void*>(keyboard) ? 1 : 0;
        toNothing += binding->control == nullptr ? 1 : 0;
        if (binding->controlType == 144)
        {
            // Key 60 was merely the example played; the restored binding must cover the whole
            // keyboard.
            EXPECT_TRUE(binding->controlTakesEveryNote);
        }
    }
    EXPECT_EQ(toKeyboard, 1);
    EXPECT_EQ(toNothing, 1) << "the wheel's companion binds no control";
}

/** The synthesizer panel, counting the external notes and wheels that reach it. */
class NoteCountingPanel final : public VorthelVSController
{
public:
    using VorthelVSController::VorthelVSController;
    // Records first and then forwards to the base class, so counting leaves the panel's own
    // handling in place.
    void noteMidiReceived(const MidiMessage& message) override
    {
        received.push_back(message);
        VorthelVSController::noteMidiReceived(message);
    }
    std::vector<MidiMessage> received;
};

TEST_F(AppLearn, AnExternalNoteOrWheelReachesALearnedKeyboardOnce)
{
    NoteCountingPanel* panel = nullptr;
    auto root = start(
        [this, &panel](int bufferSize)
        {
            auto made = std::make_unique<NoteCountingPanel>(bufferSize, defaults, &mainThread);
            // The root ends up owning the panel, so this pointer is valid only while the root
            // lives.
            panel = made.get();
            return made;
        });
    ASSERT_NE(panel, nullptr);
    hub->beginMidiLearn();
    const auto learnedKey = MidiMessage::noteOn(3, 60, std::uint8_t(90));
    ASSERT_TRUE(panel->midiLearnFromSource("Keys", learnedKey, *panel->keyboard()));
    hub->endMidiLearn();
    clock.advance(0.35);

    // A message may reach the panel through the root, through the learned binding, or both, and
    // must still count once. Note 64 on channel 5 arrives without the binding, while note 100
    // arrives only on the learned channel 3.
    struct Case
    {
        const char* name;
        MidiMessage message;
        size_t arrivals;
    };
    const Case cases[] = {
        { "a note of the learned channel", MidiMessage::noteOn(3, 64, std::uint8_t(90)), 1 },
        { "its release", MidiMessage::noteOff(3, 64), 1 },
        { "the wheel of the learned channel", MidiMessage::pitchWheel(3, 9000), 1 },
        { "a note the root leaves to the binding", MidiMessage::noteOn(3, 100, std::uint8_t(90)), 1 },
        { "a note of another channel", MidiMessage::noteOn(5, 64, std::uint8_t(90)), 1 },
        { "a note of another channel that the root leaves", MidiMessage::noteOn(5, 100, std::uint8_t(90)),
          0 },
    };
    for (const auto& c : cases)
    {
        panel->received.clear();
        receive(c.message);
        EXPECT_EQ(panel->received.size(), c.arrivals) << c.name;
    }
}

} // namespace
} // namespace orvane
