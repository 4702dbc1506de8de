/*
 * Wraps a recursive pthread mutex and hands out three process-wide instances of it. Each instance
 * is created on the first call of its accessor, which C++ makes safe when several threads arrive
 * together.
 */
#include "synth/presets/vrtxControlLocks.h"

namespace vrtx
{

RecursivePriorityMutex::RecursivePriorityMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Recursion is required: vrtxControlMap::assign calls removeAssignment while it already holds
    // the map lock.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    if (pthread_mutex_init(&mutex, &attributes) != 0)
    {
        // Priority inheritance is an optimisation: fall back to a plain recursive mutex.
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

RecursivePriorityMutex::~RecursivePriorityMutex()
{
    pthread_mutex_destroy(&mutex);
}

void RecursivePriorityMutex::lock()
{
    pthread_mutex_lock(&mutex);
}

bool RecursivePriorityMutex::try_lock()
{
    // Returns at once, with false when another thread holds the mutex; each success needs its own
    // unlock, also for a repeated lock by the owner.
    return pthread_mutex_trylock(&mutex) == 0;
}

void RecursivePriorityMutex::unlock()
{
    pthread_mutex_unlock(&mutex);
}

RecursivePriorityMutex& vrtxControlLocks::mapLock()
{
    static RecursivePriorityMutex lock;
    return lock;
}

RecursivePriorityMutex& vrtxControlLocks::singletonLock()
{
    static RecursivePriorityMutex lock;
    return lock;
}

RecursivePriorityMutex& vrtxControlLocks::controlLock()
{
    static RecursivePriorityMutex lock;
    return lock;
}

} // namespace vrtx
