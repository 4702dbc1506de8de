#pragma once

#include <pthread.h>

namespace vrtx
{

/** A recursive mutex with priority inheritance, so the audio thread's try-lock never waits behind a
    low-priority holder for longer than it must. Lockable: use with std::lock_guard or std::unique_lock. */
class RecursivePriorityMutex
{
public:
    RecursivePriorityMutex();
    ~RecursivePriorityMutex();

    void lock();
    bool try_lock();
    void unlock();

    RecursivePriorityMutex(const RecursivePriorityMutex&) = delete;
    RecursivePriorityMutex& operator=(const RecursivePriorityMutex&) = delete;

private:
    pthread_mutex_t mutex;
};

/** The process-wide locks of the control maps. */
struct vrtxControlLocks
{
    /** Shared by every control map; the audio thread only tries it. */
    static RecursivePriorityMutex& mapLock();
    /** Guards the making of the control-map repository. */
    static RecursivePriorityMutex& singletonLock();
    /** Guards each instrument's map selection against its audio-thread use; the audio thread only tries it.
     */
    static RecursivePriorityMutex& controlLock();
};

} // namespace vrtx
