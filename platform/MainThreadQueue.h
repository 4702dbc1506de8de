#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace platform
{

/** Hands work to the main thread without waiting for it.

    Any thread may post; the work runs later on the main thread, in the order posted. Code that must reach
    the main thread takes one of these, so a test can run the queued work itself. */
class MainThreadQueue
{
public:
    virtual ~MainThreadQueue() = default;

    virtual void post(std::function<void()> work) = 0;

    /** The queue of JUCE's message manager. */
    static MainThreadQueue& messageManager();
};

/** Posts through JUCE's message manager (its dispatch loop runs the work). */
class MessageManagerQueue final : public MainThreadQueue
{
public:
    void post(std::function<void()> work) override;

    /** Runs every message already waiting on the message manager's queue, then returns; main thread only.
        For a test or a tool that has no dispatch loop of its own. Returns the number of dispatch rounds. */
    static int dispatchPendingMessages();
};

/** Keeps posted work until runPending() is called; for tests and offline tools. */
class ManualMainThreadQueue final : public MainThreadQueue
{
public:
    void post(std::function<void()> work) override;

    /** Runs the work queued so far (and what that work queues in turn); returns how many ran. */
    int runPending();

    int pendingCount() const;

private:
    mutable std::mutex mutex;
    std::vector<std::function<void()>> queued;
};

} // namespace platform
