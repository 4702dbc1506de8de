#include "platform/MessageThreadWaker.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform
{

MessageThreadWaker::MessageThreadWaker(std::function<void()> callback) : onWake(std::move(callback))
{
    descriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (descriptor >= 0)
        juce::LinuxEventLoop::registerFdCallback(descriptor,
                                                 [this](int)
                                                 {
                                                     drainDescriptor();
                                                     deliverNow();
                                                 });
}

MessageThreadWaker::~MessageThreadWaker()
{
    if (descriptor >= 0)
    {
        juce::LinuxEventLoop::unregisterFdCallback(descriptor);
        ::close(descriptor);
    }
}

void MessageThreadWaker::wake() noexcept
{
    if (pending.exchange(true) || descriptor < 0)
        return;
    const std::uint64_t one = 1;
    // Non-blocking: a full counter already means a wake is on its way.
    [[maybe_unused]] const auto written = ::write(descriptor, &one, sizeof(one));
}

void MessageThreadWaker::deliverNow()
{
    if (pending.exchange(false) && onWake)
        onWake();
}

void MessageThreadWaker::drainDescriptor() noexcept
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(descriptor, &count, sizeof(count));
}

} // namespace platform
