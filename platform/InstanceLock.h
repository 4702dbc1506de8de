#pragma once

#include <juce_core/juce_core.h>

namespace platform
{

/** Keeps a second copy of the program off the files the first one owns (its settings and stores): an
    exclusive flock(2) on a lock file, held for the life of this object. The kernel lets go of it when the
    process ends, however it ends, so a crash leaves no stale lock behind. The descriptor is closed on exec,
    so a program started from here (a JACK server, say) never holds it on.

    The file is created if missing (and its folder), and never deleted. */
class InstanceLock
{
public:
    enum class State
    {
        held,          ///< this process holds it
        heldElsewhere, ///< another process holds it
        unavailable    ///< the file cannot be made or locked (a read-only or full disk): nothing guards
    };

    explicit InstanceLock(const juce::File& lockFile);
    ~InstanceLock();

    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    State state() const noexcept { return lockState; }
    /** Why the lock is unavailable; empty otherwise. */
    const juce::String& problem() const noexcept { return reason; }

    /** The application's lock, beside its data folder rather than in it ("<data folder>.lock"): the content
        backup copies that folder and swaps it whole, which would carry a copy of the file away from the
        lock. */
    static juce::File standardLockFile();

private:
    State lockState = State::unavailable;
    juce::String reason;
    int descriptor = -1;
};

} // namespace platform
