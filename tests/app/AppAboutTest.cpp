/*
 * Runs the stand-alone program's controller tree over a fake MIDI client and checks which incoming
 * notes dismiss the About screen. The fixture builds the hub, then the root controller on top of
 * it, and puts the root's view in a window. Notes enter at the hub, and both the main-thread queue
 * and the clocks move only when a test drives them.
 */
#include "app/VorthelVSAppViewController.h"
#include "synth/panels/VorthelVSController.h"
#include "tests/app/AppTestStore.h"

#include "host/AboutWithPushViewController.h"
#include "host/MidiManager.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/View.h"
#include "tests/host/FakeMidiClient.h"
#include "tests/host/RecordingLinkOpener.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

/** The stand-alone program in a window, with a keyboard called "Keys" plugged in. */
class AppAbout : public ::testing::Test
{
protected:
    AppAbout()
    {
        window.setWindowRoot(true);
        auto client = std::make_unique<test::FakeMidiClient>();
        client->sourceList = { { "Keys", "k" } };
        hub = std::make_unique<MidiManager>(std::move(client), mainThread, "iVorthelVS");
        root = std::make_unique<VorthelVSAppViewController>(*hub, defaults, mainThread, nullptr);
        window.addSubview(root->view());
        // Stays null when the root's controller is of another type, which the test asserts before
        // using it.
        panel = dynamic_cast<VorthelVSController*>(root->controller());
    }
    ~AppAbout() override
    {
        // The controllers go before the folder is deleted, while the hub and defaults they refer
        // to still exist.
        root.reset();
        platform::ui::Animator::finishAll();
        folder.deleteRecursively();
    }

    void play(int channel, int note)
    {
        // Dispatching alone is not enough: runPending carries out what was queued for the main
        // thread, and the second that follows lets a started transition end.
        hub->dispatchMidiMessage(MidiMessage::noteOn(channel, note, std::uint8_t(100)), "Keys");
        mainThread.runPending();
        clock.advance(1.0);
    }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    juce::File folder = juce::File::createTempFile("appabout");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    std::unique_ptr<MidiManager> hub;
    platform::ui::View window{ { 0, 0, 1024, 768 } };
    std::unique_ptr<VorthelVSAppViewController> root;
    VorthelVSController* panel = nullptr;
    test::RecordingLinkOpener opener;
};

TEST_F(AppAbout, AKeyboardsC3OnChannelOneClosesTheAboutScreenAndNoOtherNoteDoes)
{
    ASSERT_NE(panel, nullptr);
    panel->setLinkOpener(opener);
    panel->aboutPressed();
    clock.advance(1.0);
    ASSERT_NE(dynamic_cast<AboutWithPushViewController*>(panel->presentedController()), nullptr);

    // Right note, wrong channel; the next line has the right channel and the wrong note. Both must
    // leave the screen up before note 48 on channel 1 takes it down.
    play(2, 48);
    play(1, 60);
    EXPECT_NE(panel->presentedController(), nullptr) << "only C3 on channel 1 closes it";
    play(1, 48);
    EXPECT_EQ(panel->presentedController(), nullptr);
    EXPECT_TRUE(opener.opened.empty());
}

} // namespace
} // namespace orvane
