#pragma once

#include <vector>

namespace testsupport
{

/** Records which mutexes are locked with a blocking lock, and by whom, for the lifetime of the object.
    Binaries that use it link ivs_test_lock_counter, which defines pthread_mutex_lock in the binary and
    forwards to the C library's; try-locks are not recorded, since they never wait.

    One thread at a time may be flagged as the audio thread (AudioThread below): its blocking locks are
    counted per mutex. Every other thread's blocking locks are noted too, so a test can tell whether a mutex
    the audio thread locked is one another thread also takes, that is one it could have waited for. */
class LockCounter
{
public:
    LockCounter();
    ~LockCounter();
    LockCounter(const LockCounter&) = delete;
    LockCounter& operator=(const LockCounter&) = delete;

    /** Flags the calling thread as the audio thread for its lifetime. */
    class AudioThread
    {
    public:
        AudioThread();
        ~AudioThread();
        AudioThread(const AudioThread&) = delete;
        AudioThread& operator=(const AudioThread&) = delete;
    };

    struct Mutex
    {
        const void* address;
        long audioThreadLocks; ///< blocking locks by the flagged thread
        long otherThreadLocks; ///< blocking locks by any other thread
    };

    /** Every mutex locked since the counter was made, with its counts. */
    std::vector<Mutex> mutexes() const;

    /** Blocking locks the flagged thread took, over all mutexes but the excluded ones. */
    long audioThreadLocks(const std::vector<const void*>& excluded = {}) const;

    /** True when more distinct mutexes were locked than the record holds; the counts are then incomplete. */
    bool overflowed() const;
};

} // namespace testsupport
