// ivorthelvs: the stand-alone synthesizer. Usage: ivorthelvs [--status] [--screenshot FILE [--show about]]
// [--touch-script FILE] [--metronome]
// --screenshot paints the window's picture into a PNG without a display and ends; with --show about, the
// about screen is open in it.
// --touch-script plays timed touches on the window (see platform::ui::TouchScript::parse).
// --metronome plays the transport from the start with its click on, at its tempo (120 BPM).
#include "app/NoMidiClient.h"
#include "app/VorthelVSAppViewController.h"
#include "app/iVorthelVSAppDelegate.h"
#include "engine/SharedBufferingAudioSourceThread.h"
#include "host/MidiManager.h"
#include "platform/BundleInfo.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/PngFile.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"
#include "synth/panels/VorthelVSController.h"

#include <dlfcn.h>

#include <iostream>

namespace
{

double processStartMilliseconds = 0.0;

constexpr const char* usage =
    "usage: ivorthelvs [--status] [--screenshot FILE [--show about]] [--touch-script FILE] [--metronome]";

/** Paints the application's screen into a PNG without a window, a device or the user's settings; with
    showAbout, the about screen over it. */
int writeScreenshot(const juce::File& file, bool showAbout)
{
    juce::ScopedJuceInitialiser_GUI gui;
    orvane::iVorthelVSAppDelegate::registerPictures();
    const juce::TemporaryFile scratchDefaults(".plist");
    platform::UserDefaults defaults(scratchDefaults.getFile());
    platform::ManualMainThreadQueue mainThread;
    orvane::MidiManager hub(std::make_unique<orvane::NoMidiClient>(), mainThread, platform::bundleName);
    juce::Image image;
    {
        platform::ui::RootContent content;
        content.setBounds(0, 0, 1024, 768);
        orvane::VorthelVSAppViewController root(hub, defaults, mainThread, nullptr);
        content.rootView().addSubview(root.view());
        auto* panel = dynamic_cast<orvane::VorthelVSController*>(root.controller());
        // The picture waits for the start preset, at the pace a device would play it.
        if (!root.renderUntilPresetShown(
                [&mainThread]
                {
                    juce::Thread::sleep(juce::roundToInt(
                        1000.0 * orvane::VorthelVSAppViewController::settleBlockSize / 44100.0));
                    mainThread.runPending();
                },
                400)) // about five seconds at the device's pace
            std::cerr << "ivorthelvs: the start preset did not arrive; the picture shows the panel without it"
                      << std::endl;
        if (showAbout && panel != nullptr)
            panel->aboutPressed();
        platform::ui::ToolkitClock::get().pump();
        platform::ui::Animator::finishAll();
        image = content.rootView().snapshot(1.0f);
    }
    // The metronome's read-ahead thread would end on its idle timer, long after this program has.
    orvane::SharedBufferingAudioSourceThread::deleteInstanceIfIdle();
    if (const auto written = platform::ui::writePngFile(file, image); written.failed())
    {
        std::cerr << "ivorthelvs: cannot write the screenshot: " << written.getErrorMessage() << std::endl;
        return 1;
    }
    std::cout << "ivorthelvs: screenshot written to " << file.getFullPathName() << std::endl;
    return 0;
}

juce::JUCEApplicationBase* createApplication()
{
    return new orvane::iVorthelVSAppDelegate(processStartMilliseconds);
}

} // namespace

int main(int argc, char* argv[])
{
    processStartMilliseconds = juce::Time::getMillisecondCounterHiRes();
    // JUCE unloads the X library when its windowing goes, before exit; what the library still holds then
    // would look leaked to the leak checker. Keeping it loaded costs nothing.
    (void)::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(argv[i]);
    if (arguments.contains("--help"))
    {
        std::cout << usage << std::endl;
        return 0;
    }
    if (const int at = arguments.indexOf("--screenshot"); at >= 0)
    {
        const int show = arguments.indexOf("--show");
        if (at + 1 >= arguments.size() || (show >= 0 && arguments[show + 1] != "about"))
        {
            std::cerr << usage << std::endl;
            return 2;
        }
        return writeScreenshot(juce::File::getCurrentWorkingDirectory().getChildFile(arguments[at + 1]),
                               show >= 0);
    }
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}
