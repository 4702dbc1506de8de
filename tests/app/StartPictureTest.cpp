#include "app/VorthelVSAppViewController.h"
#include "synth/panels/VorthelVSController.h"
#include "tests/app/AppTestStore.h"

#include "engine/EngineConstants.h"
#include "host/MidiManager.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

/** The application's window and graph without a device, as the screenshot builds them, on the manual clock.
 */
class StartPicture : public ::testing::Test
{
protected:
    StartPicture()
    {
        content.setBounds(0, 0, 1024, 768);
        content.rootView().addSubview(root.view());
        panel = dynamic_cast<VorthelVSController*>(root.controller());
    }
    ~StartPicture() override { folder.deleteRecursively(); }

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    juce::File folder = juce::File::createTempFile("start-picture");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), mainThread, "iVorthelVS" };
    platform::ui::RootContent content;
    VorthelVSAppViewController root{ hub, defaults, mainThread, nullptr };
    VorthelVSController* panel = nullptr;
};

// This test's store holds no factory bank, so there is no name to show; the start program's values still
// land.
TEST_F(StartPicture, WaitsForTheStartProgramSoThePanelShowsItsValues)
{
    ASSERT_NE(panel, nullptr);
    // Before anything renders the panel is the bare layout the screenshot used to show.
    EXPECT_TRUE(panel->polyphonyOptionButton()->currentTitle().isEmpty());

    ASSERT_TRUE(root.renderUntilPresetShown(
        [this]
        {
            clock.advance(VorthelVSAppViewController::settleBlockSize / engineSampleRate);
            mainThread.runPending();
        }));
    EXPECT_FALSE(panel->polyphonyOptionButton()->currentTitle().isEmpty()) << "the play mode came back";
}

} // namespace
} // namespace orvane
