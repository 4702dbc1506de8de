#pragma once

#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

namespace platform
{

/** Hands an address to the desktop's opener (xdg-open, else x-www-browser) as one argument of a program
    started directly, never through a shell, so nothing in an address from outside can run as a command.
    Also answers whether the desktop names a program for a scheme (xdg-mime). Openers that have finished
    are reaped as later ones start. Message thread only. */
class DesktopLauncher
{
public:
    DesktopLauncher();
    ~DesktopLauncher();
    DesktopLauncher(const DesktopLauncher&) = delete;
    DesktopLauncher& operator=(const DesktopLauncher&) = delete;

    /** The process's launcher. */
    static DesktopLauncher& shared();

    /** Starts the first opener found with the address; false when none could start. */
    [[nodiscard]] bool open(const juce::String& address);
    /** Starts a program directly, with no arguments; false when it could not start. */
    [[nodiscard]] bool start(const juce::File& program);
    /** Starts a program that goes on after this one ends: in a session of its own (a signal to this one's
        terminal or group does not reach it), with this one's standard output and error, so what it says goes
        where this one's words went. Answers its process id, or -1 with why in `problem`. */
    static int startSuccessor(const juce::File& program, const juce::StringArray& arguments,
                              juce::String& problem);
    /** Whether the desktop names a program for the scheme ("veskorvane", say). */
    bool hasProgramForScheme(const juce::String& scheme) const;
    /** Waits for the openers started so far; false when one still runs at the timeout. */
    bool waitForLaunched(int timeoutMs);

    /** A program's file in the search path, or none. A program that cannot start would only show after
        the fork, so it is looked for first. */
    static juce::File findProgram(const juce::String& name);

    static constexpr const char* openers[] = { "xdg-open", "x-www-browser" };
    static constexpr int queryTimeoutMs = 2000;

private:
    std::vector<std::unique_ptr<juce::ChildProcess>> launched;
};

} // namespace platform
