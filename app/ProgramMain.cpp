/*
 * Takes a program from its command line to its end: it prints the usage, paints a screenshot
 * without a window, or hands over to JUCE's application loop. The display is probed only before
 * that loop, since the other actions need none. JUCE creates the application through a function
 * without parameters, so the start time and the program description wait in file-level variables
 * that must be set before the loop is entered. The exit status is 2 for a usage error and 1 for an
 * unreachable display or an unwritten picture.
 */
#include "app/ProgramMain.h"

#include "app/NoMidiClient.h"
#include "app/ProgramOptions.h"
#include "app/StartingMachines.h"
#include "app/iVorthelVSAppDelegate.h"
#include "app/orvaneViewController.h"
#include "engine/SharedBufferingAudioSourceThread.h"
#include "host/MidiManager.h"
#include "platform/BundleInfo.h"
#include "platform/MainThreadQueue.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Animator.h"
#include "platform/ui/PngFile.h"
#include "platform/ui/RootContent.h"
#include "platform/ui/ToolkitClock.h"

#include <dlfcn.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace orvane
{

namespace
{

/** About five seconds of blocks at the device's pace. */
constexpr int settleBlocks = 400;

double processStartMilliseconds = 0.0;
// Points at runProgram's own parameter, which lives until the application loop has returned.
ProgramDescription* runningProgram = nullptr;

juce::String usageOf(const ProgramDescription& program)
{
    // The screens nest inside the screenshot option: screens a and b give [--screenshot FILE
    // [--show a|b]]. Without screens that part is left out.
    juce::String shows;
    if (!program.screens.isEmpty())
        shows = " [--show " + program.screens.joinIntoString("|") + "]";
    juce::String flags;
    for (const auto& flag : program.flags)
        flags << " [" << flag << "]";
    const auto document =
        program.documentExtension.isNotEmpty() ? " [FILE" + program.documentExtension + "]" : juce::String();
    return "usage: " + program.command + " [-h|--help] [--status] [--screenshot FILE" + shows +
           "] [--touch-script FILE]" + flags + document;
}

/** Whether the X server the window would open on answers; JUCE's windowing does not survive its absence. */
bool displayIsReachable()
{
    using OpenDisplay = void* (*)(const char*);
    using CloseDisplay = int (*)(void*);
    void* library = ::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
    if (library == nullptr)
        return false;
    // The functions are looked up at run time, so a machine without the library gets an answer of
    // false and not a program that fails to load.
    const auto open = reinterpret_cast<OpenDisplay>(::dlsym(library, "XOpenDisplay"));
    const auto close = reinterpret_cast<CloseDisplay>(::dlsym(library, "XCloseDisplay"));
    if (open == nullptr || close == nullptr)
        return false;
    // A null name makes Xlib take the display from DISPLAY, the variable runProgram quotes in its
    // message. The connection is only a probe and is closed at once.
    void* display = open(nullptr);
    if (display == nullptr)
        return false;
    close(display);
    return true;
}

/** Paints the program's screen into a PNG without a window, a device or the user's settings; with a screen
    name, that screen open over it. */
int writeScreenshot(const ProgramDescription& program, const juce::File& file, const juce::String& screen)
{
    juce::ScopedJuceInitialiser_GUI gui;
    iVorthelVSAppDelegate::registerPictures();
    // Declared before the defaults that use it, so the temporary file is deleted after they are
    // gone.
    const juce::TemporaryFile scratchDefaults(".plist");
    platform::UserDefaults defaults(scratchDefaults.getFile());
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub(std::make_unique<NoMidiClient>(), mainThread, program.name);
    juce::Image image;
    {
        // The inner scope destroys the root and then its content before the idle thread is dealt
        // with below; only the image outlives it.
        platform::ui::RootContent content;
        content.setBounds(0, 0, 1024, 768);
        auto root = program.makeRoot(hub, defaults, mainThread, nullptr);
        content.rootView().addSubview(root->rootController().view());
        // Each step waits and then runs the queued main-thread work, which nothing else here does.
        // Running out of steps only gives a warning, and the picture is still written.
        if (!root->settle(
                [&mainThread]
                {
                    // Sleeps for the length of one block at 44100 Hz: 512 samples, for example,
                    // would be 11.6 ms, rounded to 12.
                    juce::Thread::sleep(
                        juce::roundToInt(1000.0 * startingMachines::settleBlockSize / 44100.0));
                    mainThread.runPending();
                },
                settleBlocks))
            std::cerr << program.command << ": the screen did not settle; the picture shows it as it is"
                      << std::endl;
        if (screen.isNotEmpty() && !root->show(screen))
            std::cerr << program.command << ": cannot open " << screen << std::endl;
        // The clock and the animations are dealt with after the screen is opened and before the
        // snapshot, so that the picture does not catch a movement halfway.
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

// JUCE calls this from its main function and owns the object returned.
juce::JUCEApplicationBase* createApplication()
{
    return new iVorthelVSAppDelegate(*runningProgram, processStartMilliseconds);
}

} // namespace

int runProgram(int argc, char* argv[], ProgramDescription program)
{
    processStartMilliseconds = juce::Time::getMillisecondCounterHiRes();
    // Static, because only a bare character pointer is handed on and the text behind it has to
    // outlast this call.
    static const std::string name = program.name.toStdString();
    platform::setProgramName(name.c_str());
    // JUCE unloads the X library when its windowing goes, before exit; what the library still holds then
    // would look leaked to the leak checker. Keeping it loaded costs nothing.
    (void)::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(argv[i]);
    const auto options =
        ProgramOptions::parse(arguments, program.screens, program.flags, program.documentExtension);
    switch (options.action)
    {
    case ProgramOptions::Action::help:
        std::cout << usageOf(program) << std::endl;
        return 0;
    case ProgramOptions::Action::usageError:
        std::cerr << program.command << ": " << options.problem << std::endl << usageOf(program) << std::endl;
        return 2;
    case ProgramOptions::Action::screenshot:
        // A relative file name is taken from the working directory; an absolute one is used as it
        // stands.
        return writeScreenshot(program,
                               juce::File::getCurrentWorkingDirectory().getChildFile(options.screenshotFile),
                               options.screen);
    case ProgramOptions::Action::run:
        break;
    }
    if (!displayIsReachable())
    {
        // An empty DISPLAY is reported like one that is not set.
        const auto* display = std::getenv("DISPLAY");
        std::cerr << program.command << ": no display is reachable"
                  << (display != nullptr && *display != 0 ? " at " + std::string(display)
                                                          : std::string(" (DISPLAY is not set)"))
                  << "; --screenshot FILE paints the window without one" << std::endl;
        return 1;
    }
    // Both assignments must come before main, which calls createInstance and through it reads
    // runningProgram.
    runningProgram = &program;
    juce::JUCEApplicationBase::createInstance = &createApplication;
    return juce::JUCEApplicationBase::main(argc, const_cast<const char**>(argv));
}

} // namespace orvane
