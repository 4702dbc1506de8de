#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace platform
{

/** Wakes the message thread from any thread, the audio thread included: wake() takes no lock and nothing
    from the heap (it writes to an event descriptor the message loop watches), and wakes that come before
    the callback has run are merged into one call.

    JUCE's AsyncUpdater would post through the message queue, which locks and may allocate: not for the audio
    thread. Made and destroyed on the message thread, after the message manager exists. A waker may be
    destroyed from any message-thread callback, its own or another waker's, even while the loop still holds
    its descriptor as ready. */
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
    bool isPending() const noexcept { return state->pending.load(); }

    /** Message thread: runs a waiting wake's callback now (tests, and a loop that must not wait). */
    void deliverNow();

private:
    /** Shared with the loop's callback: the loop calls every callback whose descriptor was ready when it
        polled, so one may come after the waker is gone. The descriptor closes with the last owner. */
    struct State
    {
        std::function<void()> onWake;
        std::atomic<bool> pending{ false };
        bool alive = true;
        int descriptor = -1;

        ~State();
        void drainDescriptor() const noexcept;
        static void deliver(const std::shared_ptr<State>& state);
    };

    std::shared_ptr<State> state;
};

} // namespace platform
