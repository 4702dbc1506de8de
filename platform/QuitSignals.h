#pragma once

#include <functional>

namespace platform
{

/** Turns SIGTERM, SIGINT and SIGHUP (the terminal closed) into a call on the message thread, so a program
    stopped that way ends the way its close button ends it. The handler itself only writes the signal's
    number to a pipe the message loop watches (both async-signal-safe); the callback runs from the loop. Each
    signal is caught once: a second one before the program has ended takes the system's default way, so a
    program stuck while ending can still be stopped.

    One at a time in a process. Made and destroyed on the message thread, after the message manager exists;
    the destructor puts back the handlers that were there before. */
class QuitSignals
{
public:
    explicit QuitSignals(std::function<void(int signal)> callback);
    ~QuitSignals();

    QuitSignals(const QuitSignals&) = delete;
    QuitSignals& operator=(const QuitSignals&) = delete;

    /** Whether the handlers and the pipe are in place. */
    bool isWatching() const noexcept { return readEnd >= 0; }

    /** Message thread: calls back for each signal the pipe holds now (tests, and a loop that must not wait).
     */
    void deliverNow();

private:
    std::function<void(int)> onSignal;
    int readEnd = -1;
    int writeEnd = -1;
};

} // namespace platform
