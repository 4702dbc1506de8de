#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace vrtx
{

/** Keeps the audio callback silent while a new program is on its way.

    The raiser counts itself in; from the next callback on, the audio callback fades the old sound out and
    then renders silence while the count is raised. The fade still renders the old program, so a raiser never
    changes the engine itself: the new program is put in place on the audio thread. The callback marks itself
    as inside for its whole length, and a raiser that finds a callback inside waits (bounded) until it has
    left; a stopped device never holds it up.

    Threads: raise and lower on the main thread (raises may nest); the callback scope on the audio thread. */
class ProcessLockImpl
{
public:
    /** How a raise went. */
    enum class RaiseResult
    {
        AlreadyRaised,    ///< the lock was raised before: its first raiser did the waiting
        NoCallbackInside, ///< no render was running: nothing to wait for
        CallbackLeft,     ///< a render was running and has finished; the next one sees the lock
        TimedOut, ///< a render was still running when the wait ran out; the lock is raised all the same
    };

    static constexpr std::chrono::milliseconds kDefaultWaitLimit{ 500 };

    ProcessLockImpl() = default;
    ProcessLockImpl(const ProcessLockImpl&) = delete;
    ProcessLockImpl& operator=(const ProcessLockImpl&) = delete;

    /** Raises the lock; every raise needs its lower, whatever the result. */
    [[nodiscard]] RaiseResult raiseProcessLock();
    /** Lowers the lock once; an unmatched lower changes nothing. */
    void lowerProcessLock();
    bool isProcessLocked() const { return lockCount.load() != 0; }

    /** Longest wait for a running render; zero does not wait at all. */
    void setProcessLockWaitLimit(std::chrono::milliseconds limit) { waitLimit = limit; }

    /** Raises for the lifetime of a scope. */
    class Hold
    {
    public:
        explicit Hold(ProcessLockImpl& lock) : owner(lock), result(lock.raiseProcessLock()) {}
        ~Hold() { owner.lowerProcessLock(); }
        Hold(const Hold&) = delete;
        Hold& operator=(const Hold&) = delete;
        RaiseResult getResult() const { return result; }

    private:
        ProcessLockImpl& owner;
        RaiseResult result;
    };

    /** The audio callback's side: enter at the top of the callback, and render only when mayRender. */
    class CallbackScope
    {
    public:
        explicit CallbackScope(ProcessLockImpl& lock);
        ~CallbackScope();
        CallbackScope(const CallbackScope&) = delete;
        CallbackScope& operator=(const CallbackScope&) = delete;
        bool mayRender() const { return rendering; }

    private:
        ProcessLockImpl& owner;
        bool rendering;
    };

    /** 0 means the audio callback may render. */
    std::atomic<int32_t> lockCount{ 0 };

private:
    /** 1 while a callback is between its check of the lock and its end. Sequentially consistent with
        lockCount: either the callback sees the raised count, or the raiser sees the callback inside. */
    std::atomic<int32_t> callbackInside{ 0 };
    std::chrono::milliseconds waitLimit{ kDefaultWaitLimit };
};

} // namespace vrtx
