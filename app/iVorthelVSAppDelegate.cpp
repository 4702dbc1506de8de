#include "app/iVorthelVSAppDelegate.h"

#include "app/KDev.h"
#include "app/UncaughtExceptionReport.h"
#include "app/VorthelVSAppViewController.h"
#include "engine/io/AudioOutput.h"
#include "host/MachineViewPictures.h"
#include "host/MidiManager.h"
#include "platform/BundleInfo.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "synth/panels/SynthPanelPictures.h"
#include "ui/controls/ControlPictures.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/RootWindow.h"
#include "platform/ui/ToolkitClock.h"

#include <iostream>

namespace orvane
{

namespace
{
/** Calls back once, when first painted. */
class FirstFrameWatcher final : public juce::Component
{
public:
    explicit FirstFrameWatcher(std::function<void()> painted) : onPainted(std::move(painted))
    {
        setInterceptsMouseClicks(false, false);
    }
    void paint(juce::Graphics&) override
    {
        if (onPainted)
            std::exchange(onPainted, nullptr)();
    }

private:
    std::function<void()> onPainted;
};

class LambdaTimer final : public juce::Timer
{
public:
    explicit LambdaTimer(std::function<void()> tick) : onTick(std::move(tick)) {}
    void timerCallback() override { onTick(); }

private:
    std::function<void()> onTick;
};

/** The level the master meter must pass to count as moving. */
constexpr float audibleLevel = 0.01f;
constexpr int meterWatchIntervalMs = 50;
} // namespace

iVorthelVSAppDelegate::iVorthelVSAppDelegate(double startMs) : startMilliseconds(startMs) {}

iVorthelVSAppDelegate::~iVorthelVSAppDelegate() = default;

const juce::String iVorthelVSAppDelegate::getApplicationName()
{
    return platform::bundleName;
}

const juce::String iVorthelVSAppDelegate::getApplicationVersion()
{
    return KDev::sharedKDev().buildVersion();
}

void iVorthelVSAppDelegate::status(const juce::String& line) const
{
    if (reportsStatus)
        std::cout << statusPrefix << line << std::endl;
}

void iVorthelVSAppDelegate::registerPictures()
{
    registerControlPictures(platform::ui::ImageLibrary::shared());
    registerMachineViewPictures(platform::ui::ImageLibrary::shared());
    registerSynthPanelPictures(platform::ui::ImageLibrary::shared());
}

void iVorthelVSAppDelegate::initialise(const juce::String&)
{
    reportsStatus = getCommandLineParameterArray().contains("--status");

    analytics.startSession({}); // no key: the analytics client sends nothing
    push.registerForDevicePush();

    audioOutput = std::make_unique<AudioOutput>(
        AudioOutput::ComponentDescription{ AudioOutput::fourCharCode("auri"), AudioOutput::fourCharCode("vrtx"),
                                           AudioOutput::fourCharCode("mrvx"), 0, 0 },
        platform::bundleName, nullptr);
    audioOutput->createOutput(true);

    mBeginTime = platform::Clock::get().now();
    KDev::sharedKDev().buildSummary(true);
    UncaughtExceptionReport::install(analytics);

    // The engine-message pump's 5 ms timer runs on this clock, so it is pumped every 5 ms.
    platform::ui::ToolkitClock::get().startPumping(200);
    registerPictures();
    mWindow = std::make_unique<platform::ui::RootWindow>(getApplicationName());
    mViewController = std::make_unique<VorthelVSAppViewController>(
        MidiManager::sharedInstance(), platform::UserDefaults::standard(), platform::MainThreadQueue::messageManager(),
        audioOutput.get());
    mWindow->rootView().addSubview(mViewController->view());

    firstFrameWatcher = std::make_unique<FirstFrameWatcher>(
        [this]
        {
            status("first frame painted " +
                   juce::String(juce::Time::getMillisecondCounterHiRes() - startMilliseconds, 0) +
                   " ms after the start");
        });
    firstFrameWatcher->setBounds(mWindow->rootContent().getLocalBounds());
    // Painted last, over the root view; it takes no touches.
    mWindow->rootContent().addAndMakeVisible(*firstFrameWatcher);
    mWindow->setVisible(true);
    status("window shown, output " + audioOutput->getDeviceName());
    mViewController->awake();

    const auto documents = juce::File(platform::StoragePaths::documentsFolder());
    for (const auto& item : documents.findChildFiles(juce::File::findFilesAndDirectories, false, ".*"))
        (void) markAsDoNotBackup(item);

    watchMasterMeter();
}

void iVorthelVSAppDelegate::watchMasterMeter()
{
    if (!reportsStatus)
        return;
    meterWatch = std::make_unique<LambdaTimer>(
        [this]
        {
            if (mViewController != nullptr && mViewController->masterLevel() > audibleLevel)
            {
                status("master meter moved");
                meterWatch->stopTimer();
            }
        });
    meterWatch->startTimer(meterWatchIntervalMs);
}

void iVorthelVSAppDelegate::shutdown()
{
    meterWatch.reset();
    if (audioOutput != nullptr)
        audioOutput->stop();
    // The controller's view leaves the window with it, before the window goes.
    mViewController.reset();
    mWindow.reset();
    firstFrameWatcher.reset();
    audioOutput.reset();
    platform::ui::ToolkitClock::get().stopPumping();
    const auto written = platform::UserDefaults::standard().synchronize();
    status(written.wasOk() ? "user defaults written to " + platform::UserDefaults::standard().getFile().getFullPathName()
                           : "user defaults not written: " + written.getErrorMessage());
    status("closed");
}

void iVorthelVSAppDelegate::suspended()
{
    if (mViewController != nullptr)
        mViewController->background();
}

void iVorthelVSAppDelegate::resumed()
{
    if (mViewController != nullptr)
        mViewController->foreground();
}

} // namespace orvane
