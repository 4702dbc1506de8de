/*
 * Starts other programs straight from argument lists and looks them up in PATH itself. open() and
 * start() keep each child they start in `launched` and drop the finished ones on their next call,
 * while waitForLaunched() waits for what the list still holds. startSuccessor() stays outside that
 * list: it spawns through POSIX and hands back a bare process id. hasProgramForScheme() runs a
 * query whose process object lives only for the call. `launched` has no lock, so the calls that
 * use it must share one thread.
 */
#include "platform/DesktopLauncher.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <system_error>
#include <vector>

#include <spawn.h>
#include <unistd.h>

extern char** environ; // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace platform
{

DesktopLauncher::DesktopLauncher() = default;
DesktopLauncher::~DesktopLauncher() = default;

DesktopLauncher& DesktopLauncher::shared()
{
    static DesktopLauncher launcher;
    return launcher;
}

juce::File DesktopLauncher::findProgram(const juce::String& name)
{
    const auto* path = std::getenv("PATH");
    for (const auto& folder :
         juce::StringArray::fromTokens(path != nullptr ? path : "/usr/bin:/bin", ":", ""))
    {
        // Relative entries are passed over, empty ones and "." among them, so the result does not
        // hang on the current folder: "/usr/bin::." leaves only /usr/bin.
        if (!juce::File::isAbsolutePath(folder))
            continue;
        auto candidate = juce::File(folder).getChildFile(name);
        if (candidate.existsAsFile() && candidate.hasReadAccess())
            return candidate;
    }
    return {};
}

bool DesktopLauncher::open(const juce::String& address)
{
    if (address.isEmpty() || address.startsWithChar('-'))
        return false; // an opener would read it as an option
    launched.erase(std::remove_if(launched.begin(), launched.end(),
                                  [](const auto& process) { return !process->isRunning(); }),
                   launched.end());
    // The order is the preference. An opener that is missing or does not start gives way to the
    // next, but one that starts counts as success whatever it exits with later.
    for (const auto* name : openers)
    {
        const auto program = findProgram(name);
        if (program == juce::File())
            continue;
        auto process = std::make_unique<juce::ChildProcess>();
        if (process->start(juce::StringArray{ program.getFullPathName(), address }, 0))
        {
            launched.push_back(std::move(process));
            return true;
        }
    }
    return false;
}

bool DesktopLauncher::start(const juce::File& program)
{
    launched.erase(std::remove_if(launched.begin(), launched.end(),
                                  [](const auto& process) { return !process->isRunning(); }),
                   launched.end());
    if (!program.existsAsFile() || ::access(program.getFullPathName().toRawUTF8(), X_OK) != 0)
        return false;
    auto process = std::make_unique<juce::ChildProcess>();
    if (!process->start(juce::StringArray{ program.getFullPathName() }, 0))
        return false;
    launched.push_back(std::move(process));
    return true;
}

int DesktopLauncher::startSuccessor(const juce::File& program, const juce::StringArray& arguments,
                                    juce::String& problem)
{
    if (!program.existsAsFile() || ::access(program.getFullPathName().toRawUTF8(), X_OK) != 0)
    {
        problem = program.getFullPathName() + " is not a program that can be started";
        return -1;
    }
    std::vector<std::string> words{ program.getFullPathName().toStdString() };
    for (const auto& argument : arguments)
        words.push_back(argument.toStdString());
    // These pointers lead into `words`, which must be complete first, since growing it could move
    // the strings. Two arguments make three words and four pointers, the last one null to end the
    // list.
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (auto& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attributes;
    if (const int failed = posix_spawnattr_init(&attributes); failed != 0)
    {
        problem = std::system_category().message(failed);
        return -1;
    }
    // Its own session: ending this one's terminal or process group leaves it going.
    (void)posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
    pid_t child = -1;
    // posix_spawn returns its error number instead of setting errno, so `failed` itself goes into
    // the message.
    const int failed = posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    if (failed != 0)
    {
        problem = std::system_category().message(failed);
        return -1;
    }
    return static_cast<int>(child);
}

bool DesktopLauncher::hasProgramForScheme(const juce::String& scheme) const
{
    if (scheme.isEmpty() || !juce::CharacterFunctions::isLetter(scheme[0]) ||
        !scheme.containsOnly("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-."))
        return false;
    const auto mime = findProgram("xdg-mime");
    juce::ChildProcess query;
    if (mime == juce::File() || !query.start(juce::StringArray{ mime.getFullPathName(), "query", "default",
                                                                "x-scheme-handler/" + scheme.toLowerCase() },
                                             juce::ChildProcess::wantStdOut))
        return false;
    // Output is read to its end before the wait, because a child blocked on a full pipe would
    // never exit. An empty answer means no handler, even with exit code 0.
    const auto handler = query.readAllProcessOutput().trim();
    return query.waitForProcessToFinish(queryTimeoutMs) && query.getExitCode() == 0 && handler.isNotEmpty();
}

bool DesktopLauncher::waitForLaunched(int timeoutMs)
{
    bool allFinished = true;
    // The wait stands left of && so that each process gets its turn after one has timed out. The
    // timeout is per process: three stuck ones at 1000 ms take about three seconds.
    for (auto& process : launched)
        allFinished = process->waitForProcessToFinish(timeoutMs) && allFinished;
    return allFinished;
}

} // namespace platform
