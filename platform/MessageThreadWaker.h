#pragma once

#include <atomic>
#include <functional>

namespace platform
{

/** Wakes the message thread from any thread, the audio thread included: wake() takes no lock and nothing
    from the heap (it writes to an event descriptor the message loop watches), and wakes that come before
    the callback has run are merged into one call.

    JUCE's AsyncUpdater would post through the message queue, which locks and may allocate: not for the audio
    thread. Made and destroyed on the message thread, after the message manager exists. */
class MessageThreadWaker
{
public:
    explicit MessageThreadWaker(std::function<void()> callback);
    ~MessageThreadWaker();

    MessageThreadWaker(const MessageThreadWaker&) = delete;
    MessageThreadWaker& operator=(const MessageThreadWaker&) = delete;

    /** Any thread. */
    void wake() noexcept;

    /** Whether a wake waits for its callback. */
    bool isPending() const noexcept { return pending.load(); }

    /** Message thread: runs a waiting wake's callback now (tests, and a loop that must not wait). */
    void deliverNow();

private:
    void drainDescriptor() noexcept;

    std::function<void()> onWake;
    std::atomic<bool> pending{ false };
    int descriptor = -1;
};

} // namespace platform
