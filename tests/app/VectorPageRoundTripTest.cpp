/*
 * Drives the vector page by simulated touches and checks that what it shows comes back from the
 * engine and not straight from the finger. A touch enters through the window's touch dispatcher,
 * the page sends values to the machine, render() runs audio blocks, and the pumped messages carry
 * the echoed values back to the views. Time moves only when render() advances the manual clock, so
 * a test must render after a touch before it reads the new picture.
 */
#include "app/SynthesizerMachine.h"
#include "app/VorthelVSAppViewController.h"
#include "synth/panels/VorthelVSController.h"
#include "synth/panels/VorthelVSVectorPanel.h"
#include "synth/panels/VorthelVSVectorView.h"
#include "tests/app/AppTestStore.h"

#include "engine/EngineConstants.h"
#include "host/MidiManager.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/TouchDispatcher.h"
#include "synth/presets/vrtxPresetManager.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

/** The application's window and graph: the vector page under a finger, the engine rendering and the pump
    bringing the echoes back, all on the manual clock. */
class VectorPageRoundTrip : public ::testing::Test
{
protected:
    // The order matters: the view is loaded before the controller is asked for its machine, and
    // presets must be set before render(), which waits on it. The vector panel is shown last,
    // after the first preset has settled, so that preset's late echoes cannot move the nodes
    // during a test.
    VectorPageRoundTrip()
    {
        content.setBounds(0, 0, 1024, 768);
        content.rootView().addSubview(root.view());
        machine = dynamic_cast<VorthelVMachine*>(root.controller()->audioProcessor());
        presets = vrtx::vrtxPresetManager::of(instrumentOf(*machine));
        render(50); // the first-run preset lands, echoing every value
        auto* panel = dynamic_cast<VorthelVSController*>(root.controller());
        panel->showVectorPanel();
        page = panel->vectorPanel();
    }
    ~VectorPageRoundTrip() override { folder.deleteRecursively(); }

    // Each block goes through the whole loop once: audio is rendered, pending preset loads are
    // waited for, the clock moves by the block's length (512 samples over the engine's rate), and
    // only then are messages pumped, so that echoes from this block reach the views before the
    // next.
    void render(int blocks)
    {
        for (int i = 0; i < blocks; ++i)
        {
            buffer.clear();
            root.machineGraphAndPlayer().renderCycle(buffer);
            presets->waitForLoads();
            clock.advance(buffer.getNumSamples() / engineSampleRate);
            // The engine's messages wake the message loop, as in the program.
            platform::MessageManagerQueue::dispatchPendingMessages();
        }
    }

    // The dispatcher takes window coordinates, and a null target view means the window.
    juce::Point<float> onSquare(juce::Point<float> local) const
    {
        return page->mixerEnvelopeView()->convertPointTo(local, nullptr);
    }

    // Members are built in this order and destroyed in reverse: the message manager outlives
    // everything, the storage paths and clocks are in place before anything reads them, and root
    // goes before the hub, defaults and queue it holds references to.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    juce::File folder = juce::File::createTempFile("vector");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), mainThread, "iVorthelVS" };
    platform::ui::RootContent content;
    VorthelVSAppViewController root{ hub, defaults, mainThread, nullptr };
    juce::AudioBuffer<float> buffer{ 2, 512 };
    VorthelVMachine* machine = nullptr;
    vrtx::vrtxPresetManager* presets = nullptr;
    VorthelVSVectorPanel* page = nullptr;
};

TEST_F(VectorPageRoundTrip, ADraggedNodeLandsUnderTheFingerWhenTheEngineEchoesIt)
{
    auto& touches = content.touchDispatcher();
    page->selectNode(2);
    const auto& node = *page->node(2);
    const float w = node.frame().getWidth(), side = page->squareWidth();
    touches.fingerDown(1, onSquare(node.center()));
    // Positions are node centres. The last, at w / 2 on both axes, is the smallest centre that
    // keeps the node inside the square, so it tests the end of the range.
    for (const auto to :
         { juce::Point<float>{ side * 0.25f, side * 0.75f }, juce::Point<float>{ side * 0.8f, side * 0.3f },
           juce::Point<float>{ w / 2, w / 2 } })
    {
        touches.fingerMove(1, onSquare(to));
        EXPECT_NE(node.center(), to) << "the node waits for the engine";
        render(4);
        // One value step of the square is its free side over 127.
        const float step = (side - w) / 127.0f;
        // A position is sent as a whole value, so the echoed centre can be off by up to half a
        // step from the finger; the extra 0.001 covers float rounding.
        EXPECT_NEAR(node.center().x, to.x, step / 2 + 1e-3) << to.toString();
        EXPECT_NEAR(node.center().y, to.y, step / 2 + 1e-3) << to.toString();
        EXPECT_EQ(page->mixerEnvelopeView()->points()[2], node.center()) << "the line follows";
    }
    touches.fingerUp(1, onSquare({ w / 2, w / 2 }));
}

TEST_F(VectorPageRoundTrip, TheJoystickPictureFollowsTheTouchThroughTheEngine)
{
    auto& touches = content.touchDispatcher();
    auto& joystick = *page->vectorJoystick();
    // Half a point below the top edge keeps the touch inside the view.
    const auto topMiddle = joystick.convertPointTo({ joystick.bounds().getWidth() / 2, 0.5f }, nullptr);
    touches.fingerDown(1, topMiddle);
    render(4);
    // A touch halfway across reads 108 on x and not a middle value, so the two axes do not simply
    // follow the picture's width and height.
    EXPECT_EQ(page->joystickX(), 108);
    EXPECT_EQ(page->joystickY(), 19);
    EXPECT_EQ(page->joystickPicture(), "vrtx-js-1200");
    touches.fingerUp(1, topMiddle);
}

} // namespace
} // namespace orvane
