/*
 * Carries signals from an async handler to a callback on the message loop. The handler writes the
 * signal's number to a non-blocking pipe, and the loop calls deliverNow when the read end has
 * data. The handler finds the pipe through one process-wide atomic, so the pipe is ready before
 * the handlers go in, and the old handlers return before it is closed.
 */
#include "platform/QuitSignals.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform
{

namespace
{
constexpr int watchedSignals[] = { SIGTERM, SIGINT, SIGHUP };

/** The pipe's write end for the handler; -1 when no one watches. */
std::atomic<int> signalPipe{ -1 };
static_assert(std::atomic<int>::is_always_lock_free, "the handler reads it");

struct sigaction previous[std::size(watchedSignals)];

extern "C" void writeSignalToPipe(int signal)
{
    // The interrupted code may be about to read errno, which write can change.
    const int savedErrno = errno;
    const int fd = signalPipe.load();
    if (fd >= 0)
    {
        const auto byte = static_cast<unsigned char>(signal);
        // Non-blocking: a full pipe already holds a quit.
        [[maybe_unused]] const auto written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}
} // namespace

QuitSignals::QuitSignals(std::function<void(int)> callback) : onSignal(std::move(callback))
{
    int ends[2];
    // On failure readEnd stays -1: no handler is installed, and the destructor and deliverNow do
    // nothing.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0)
        return;
    readEnd = ends[0];
    writeEnd = ends[1];
    signalPipe.store(writeEnd);
    juce::LinuxEventLoop::registerFdCallback(readEnd, [this](int) { deliverNow(); });

    struct sigaction action
    {
    };
    action.sa_handler = writeSignalToPipe;
    sigemptyset(&action.sa_mask);
    // SA_RESETHAND: the second signal takes the default way. SA_RESTART: no call elsewhere sees EINTR.
    action.sa_flags = SA_RESETHAND | SA_RESTART;
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i)
        ::sigaction(watchedSignals[i], &action, &previous[i]);
}

QuitSignals::~QuitSignals()
{
    if (readEnd < 0)
        return;
    for (std::size_t i = 0; i < std::size(watchedSignals); ++i)
        ::sigaction(watchedSignals[i], &previous[i], nullptr);
    signalPipe.store(-1);
    juce::LinuxEventLoop::unregisterFdCallback(readEnd);
    ::close(readEnd);
    ::close(writeEnd);
}

void QuitSignals::deliverNow()
{
    if (readEnd < 0)
        return;
    unsigned char byte = 0;
    // Ends when the pipe is empty, as a non-blocking read then returns -1.
    while (::read(readEnd, &byte, 1) == 1)
        if (onSignal)
            onSignal(byte);
}

} // namespace platform
