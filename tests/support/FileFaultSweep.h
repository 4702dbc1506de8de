#pragma once

#include "platform/FileOps.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include <sys/wait.h>
#include <unistd.h>

namespace testsupport
{

/** Faults for the checked file operations (platform::FileOps): the process ending at the Nth file call (a
    crash), every call from the Nth on failing (a disk that dies), or writes failing once a number of bytes
    has been written (a full disk). Installed for the life of the object. */
class FileFaults
{
public:
    /** The exit code of a process the faults ended. */
    static constexpr int killedExitCode = 86;

    FileFaults()
    {
        reset();
        platform::FileOps::setFaultHook(&hook);
    }
    ~FileFaults()
    {
        platform::FileOps::setFaultHook(nullptr);
        reset();
    }

    static void reset()
    {
        killAtCall = 0;
        failFromCall = 0;
        bytesLeftOnDisk = -1;
        callsMade = 0;
    }

    static inline long long killAtCall = 0;       // 1 for the first call; 0: never
    static inline long long failFromCall = 0;     // that call and every later one fail; 0: none
    static inline long long bytesLeftOnDisk = -1; // -1: unlimited
    static inline long long callsMade = 0;

    FileFaults(const FileFaults&) = delete;
    FileFaults& operator=(const FileFaults&) = delete;

private:
    static bool hook(platform::FileCall call, juce::int64 bytes)
    {
        ++callsMade;
        if (killAtCall > 0 && callsMade == killAtCall)
            ::_exit(killedExitCode); // no destructors, no buffers flushed: as a crash
        if (failFromCall > 0 && callsMade >= failFromCall)
            return true;
        if (call == platform::FileCall::write && bytesLeftOnDisk >= 0)
        {
            if (bytes > bytesLeftOnDisk)
                return true;
            bytesLeftOnDisk -= bytes;
        }
        return false;
    }
};

/** What a swept operation answered. */
enum class Answer
{
    succeeded,
    failed,
    killed
};

inline const char* nameOf(Answer answer)
{
    return answer == Answer::succeeded ? "succeeded" : answer == Answer::failed ? "failed" : "killed";
}

/** A crash at every file call of an operation: for N = 1, 2, ... the fixture is laid anew (`reset`), the
    operation runs in a child process that dies at its Nth file call, and `check` is told what the child
    answered (killed, or what it said when it completed before call N). Ends after the first run that
    completes. Answers the number of runs. The operation answers true for success. */
inline int sweepKills(const std::function<void()>& reset, const std::function<bool()>& operation,
                      const std::function<void(long long call, Answer answer)>& check)
{
    for (long long killAt = 1;; ++killAt)
    {
        SCOPED_TRACE("killed at file call " + std::to_string(killAt));
        reset();
        const pid_t child = ::fork();
        if (child < 0)
        {
            ADD_FAILURE() << "fork failed";
            return static_cast<int>(killAt);
        }
        if (child == 0)
        {
            FileFaults faults;
            FileFaults::killAtCall = killAt;
            const bool ok = operation();
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        if (::waitpid(child, &status, 0) != child || !WIFEXITED(status))
        {
            ADD_FAILURE() << "the child did not exit";
            return static_cast<int>(killAt);
        }
        const int code = WEXITSTATUS(status);
        const auto answer = code == FileFaults::killedExitCode ? Answer::killed
                            : code == 0                        ? Answer::succeeded
                                                               : Answer::failed;
        check(killAt, answer);
        if (answer != Answer::killed || ::testing::Test::HasFatalFailure() || ::testing::Test::HasFailure())
            return static_cast<int>(killAt);
    }
}

/** A disk that dies at every file call of an operation: for N = 1, 2, ... the fixture is laid anew, the
    operation runs here with every file call from the Nth on failing, and `check` is told its answer. Ends
    after the first run in which no call failed. Answers the number of runs. */
inline int sweepFailures(const std::function<void()>& reset, const std::function<bool()>& operation,
                         const std::function<void(long long call, Answer answer)>& check)
{
    for (long long failAt = 1;; ++failAt)
    {
        SCOPED_TRACE("failing from file call " + std::to_string(failAt));
        reset();
        bool ok = false;
        bool reached = false;
        {
            FileFaults faults;
            FileFaults::failFromCall = failAt;
            ok = operation();
            reached = FileFaults::callsMade >= failAt;
        }
        check(failAt, ok ? Answer::succeeded : Answer::failed);
        if (!reached || ::testing::Test::HasFailure())
            return static_cast<int>(failAt);
    }
}

} // namespace testsupport
