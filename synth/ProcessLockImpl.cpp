#include "synth/ProcessLockImpl.h"

#include <thread>

namespace vrtx
{

namespace
{
constexpr std::chrono::microseconds kPollInterval{ 200 };
} // namespace

ProcessLockImpl::RaiseResult ProcessLockImpl::raiseProcessLock()
{
    if (lockCount.fetch_add(1) != 0)
        return RaiseResult::AlreadyRaised;
    if (callbackInside.load() == 0)
        return RaiseResult::NoCallbackInside;

    // A render of the old program is running. Renders are short, so poll; the bound keeps a stalled
    // audio thread from freezing the caller.
    const auto deadline = std::chrono::steady_clock::now() + waitLimit;
    while (callbackInside.load() != 0)
    {
        if (std::chrono::steady_clock::now() >= deadline)
            return RaiseResult::TimedOut;
        std::this_thread::sleep_for(kPollInterval);
    }
    return RaiseResult::CallbackLeft;
}

void ProcessLockImpl::lowerProcessLock()
{
    int32_t count = lockCount.load();
    while (count > 0 && !lockCount.compare_exchange_weak(count, count - 1))
    {
    }
}

ProcessLockImpl::CallbackScope::CallbackScope(ProcessLockImpl& lock) : owner(lock)
{
    // Inside for the whole callback: a raised lock still lets the old sound fade out in it.
    owner.callbackInside.store(1);
    rendering = owner.lockCount.load() == 0;
}

ProcessLockImpl::CallbackScope::~CallbackScope()
{
    owner.callbackInside.store(0);
}

} // namespace vrtx
