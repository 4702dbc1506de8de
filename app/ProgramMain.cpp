#include "app/ProgramMain.h"

#include "app/NoMidiClient.h"
#include "app/StartingMachines.h"
#include "app/iVorthelVSAppDelegate.h"
#include "engine/SharedBufferingAudioSourceThread.h"
#include "host/MidiManager.h"
#include "host/orvaneViewController.h"
#include "platform/BundleInfo.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/PngFile.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"

#include <dlfcn.h>

#include <iostream>
#include <string>

namespace orvane
{

namespace
{

/** About five seconds of blocks at the device's pace. */
constexpr int settleBlocks = 400;

double processStartMilliseconds = 0.0;
ProgramDescription* runningProgram = nullptr;

juce::String usageOf(const ProgramDescription& program)
{
    juce::String shows;
    if (!program.screens.isEmpty())
        shows = " [--show " + program.screens.joinIntoString("|") + "]";
    return "usage: " + program.command + " [--status] [--screenshot FILE" + shows +
           "] [--touch-script FILE]" +
           (program.extraUsage.isNotEmpty() ? " " + program.extraUsage : juce::String());
}

/** Paints the program's screen into a PNG without a window, a device or the user's settings; with a screen
    name, that screen open over it. */
int writeScreenshot(const ProgramDescription& program, const juce::File& file, const juce::String& screen)
{
    juce::ScopedJuceInitialiser_GUI gui;
    iVorthelVSAppDelegate::registerPictures();
    const juce::TemporaryFile scratchDefaults(".plist");
    platform::UserDefaults defaults(scratchDefaults.getFile());
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub(std::make_unique<NoMidiClient>(), mainThread, program.name);
    juce::Image image;
    {
        platform::ui::RootContent content;
        content.setBounds(0, 0, 1024, 768);
        auto root = program.makeRoot(hub, defaults, mainThread, nullptr);
        content.rootView().addSubview(root->rootController().view());
        if (!root->settle(
                [&mainThread]
                {
                    juce::Thread::sleep(
                        juce::roundToInt(1000.0 * startingMachines::settleBlockSize / 44100.0));
                    mainThread.runPending();
                },
                settleBlocks))
            std::cerr << program.command << ": the screen did not settle; the picture shows it as it is"
                      << std::endl;
        if (screen.isNotEmpty() && !root->show(screen))
            std::cerr << program.command << ": cannot open " << screen << std::endl;
        platform::ui::ToolkitClock::get().pump();
        platform::ui::Animator::finishAll();
        image = content.rootView().snapshot(1.0f);
    }
    // The metronome's read-ahead thread would end on its idle timer, long after this program has.
    SharedBufferingAudioSourceThread::deleteInstanceIfIdle();
    if (const auto written = platform::ui::writePngFile(file, image); written.failed())
    {
        std::cerr << program.command << ": cannot write the screenshot: " << written.getErrorMessage()
                  << std::endl;
        return 1;
    }
    std::cout << program.command << ": screenshot written to " << file.getFullPathName() << std::endl;
    return 0;
}

juce::JUCEApplicationBase* createApplication()
{
    return new iVorthelVSAppDelegate(*runningProgram, processStartMilliseconds);
}

} // namespace

int runProgram(int argc, char* argv[], ProgramDescription program)
{
    processStartMilliseconds = juce::Time::getMillisecondCounterHiRes();
    static const std::string name = program.name.toStdString();
    platform::setProgramName(name.c_str());
    // JUCE unloads the X library when its windowing goes, before exit; what the library still holds then
    // would look leaked to the leak checker. Keeping it loaded costs nothing.
    (void)::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(argv[i]);
    if (arguments.contains("--help"))
    {
        std::cout << usageOf(program) << std::endl;
        return 0;
    }
    if (const int at = arguments.indexOf("--screenshot"); at >= 0)
    {
        const int show = arguments.indexOf("--show");
        if (at + 1 >= arguments.size() ||
            (show >= 0 && (show + 1 >= arguments.size() || !program.screens.contains(arguments[show + 1]))))
        {
            std::cerr << usageOf(program) << std::endl;
            return 2;
        }
        return writeScreenshot(program,
                               juce::File::getCurrentWorkingDirectory().getChildFile(arguments[at + 1]),
                               show >= 0 ? arguments[show + 1] : juce::String());
    }
    runningProgram = &program;
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}

} // namespace orvane
