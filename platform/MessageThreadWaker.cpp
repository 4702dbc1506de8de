#include "platform/MessageThreadWaker.h"

#include <juce_events/juce_events.h>

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

namespace platform
{

MessageThreadWaker::MessageThreadWaker(std::function<void()> callback) : state(std::make_shared<State>())
{
    state->onWake = std::move(callback);
    state->descriptor = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (state->descriptor >= 0)
        juce::LinuxEventLoop::registerFdCallback(state->descriptor,
                                                 [shared = state](int)
                                                 {
                                                     if (!shared->alive)
                                                         return;
                                                     shared->drainDescriptor();
                                                     State::deliver(shared);
                                                 });
}

MessageThreadWaker::~MessageThreadWaker()
{
    // The callback may be running right now (it may be what destroys this waker): it keeps the state, and
    // the descriptor stays open until the loop lets go of the callback.
    state->alive = false;
    if (state->descriptor >= 0)
        juce::LinuxEventLoop::unregisterFdCallback(state->descriptor);
}

MessageThreadWaker::State::~State()
{
    if (descriptor >= 0)
        ::close(descriptor);
}

void MessageThreadWaker::wake() noexcept
{
    if (state->pending.exchange(true) || state->descriptor < 0)
        return;
    const std::uint64_t one = 1;
    // Non-blocking: a full counter already means a wake is on its way.
    [[maybe_unused]] const auto written = ::write(state->descriptor, &one, sizeof(one));
}

void MessageThreadWaker::deliverNow()
{
    State::deliver(state);
}

void MessageThreadWaker::State::deliver(const std::shared_ptr<State>& state)
{
    // The callback may destroy the waker; the caller's reference keeps the state and the callback alive.
    if (state->alive && state->pending.exchange(false) && state->onWake)
        state->onWake();
}

void MessageThreadWaker::State::drainDescriptor() const noexcept
{
    std::uint64_t count = 0;
    [[maybe_unused]] const auto read = ::read(descriptor, &count, sizeof(count));
}

} // namespace platform
