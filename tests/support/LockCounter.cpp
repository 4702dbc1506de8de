/*
 * Takes the place of pthread_mutex_lock in the binary and, while recording is on, counts each
 * blocking lock under its mutex's address before handing it to the C library. The table, the
 * recording flag and the overflow flag are shared by the whole process, so making a second counter
 * clears what the first had gathered. Only the audio thread mark belongs to a single thread; it
 * decides which of a slot's two counts grows.
 */
#include "tests/support/LockCounter.h"

#include <dlfcn.h>
#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <cstdint>

namespace
{
using LockFunction = int (*)(pthread_mutex_t*);

/** One mutex seen while recording. Slots are claimed with a compare-and-swap of the address and never
    freed while recording, so the interposed lock neither allocates nor locks. */
struct Slot
{
    std::atomic<const void*> address{ nullptr };
    std::atomic<long> audioThreadLocks{ 0 };
    std::atomic<long> otherThreadLocks{ 0 };
};

// Fixed in size, because growing the table inside a lock would allocate.
constexpr std::size_t slotCount = 8192;
Slot slots[slotCount];
std::atomic<bool> recording{ false };
std::atomic<bool> tableFull{ false };
thread_local bool isAudioThread = false;

std::atomic<LockFunction> realLock{ nullptr };

// Two threads that both find null look up the same function, so the second store changes nothing.
LockFunction theRealLock()
{
    auto f = realLock.load(std::memory_order_acquire);
    if (f == nullptr)
    {
        // RTLD_NEXT skips this binary's own definition; without it the replacement would find and
        // call itself.
        f = reinterpret_cast<LockFunction>(dlsym(RTLD_NEXT, "pthread_mutex_lock"));
        realLock.store(f, std::memory_order_release);
    }
    return f;
}

// Looked up before main, so that no lookup runs inside a lock.
__attribute__((constructor)) void lookUpTheRealLock()
{
    theRealLock();
}

// Finds or claims a slot by linear probing from the hashed address, wrapping at the end: a start
// at 8191 goes on at 0. Answers null once every slot has been tried.
Slot* slotFor(const void* address)
{
    auto hash = reinterpret_cast<std::uintptr_t>(address);
    hash ^= hash >> 17;
    hash *= 0x9E3779B97F4A7C15ull;
    for (std::size_t probe = 0; probe < slotCount; ++probe)
    {
        Slot& slot = slots[(hash + probe) % slotCount];
        const void* seen = slot.address.load(std::memory_order_acquire);
        if (seen == address)
            return &slot;
        if (seen == nullptr)
        {
            // A failed exchange leaves the winner's address in `seen`. If another thread has just
            // claimed the slot for this same mutex, both share it; otherwise the probing goes on.
            if (slot.address.compare_exchange_strong(seen, address, std::memory_order_acq_rel) ||
                seen == address)
                return &slot;
        }
    }
    tableFull.store(true);
    return nullptr;
}

void note(const void* address)
{
    if (!recording.load(std::memory_order_acquire))
        return;
    if (Slot* slot = slotFor(address))
        (isAudioThread ? slot->audioThreadLocks : slot->otherThreadLocks)
            .fetch_add(1, std::memory_order_relaxed);
}
} // namespace

extern "C" int pthread_mutex_lock(pthread_mutex_t* mutex) noexcept
{
    // Noted before the real call, so a lock that has to wait is counted as soon as it is tried.
    note(mutex);
    return theRealLock()(mutex);
}

namespace testsupport
{

LockCounter::LockCounter()
{
    theRealLock();
    // Off while the table is cleared, so that locks begun meanwhile are not noted.
    recording.store(false);
    for (auto& slot : slots)
    {
        slot.audioThreadLocks.store(0);
        slot.otherThreadLocks.store(0);
        slot.address.store(nullptr);
    }
    tableFull.store(false);
    recording.store(true);
}

LockCounter::~LockCounter()
{
    recording.store(false);
}

LockCounter::AudioThread::AudioThread()
{
    isAudioThread = true;
}

LockCounter::AudioThread::~AudioThread()
{
    isAudioThread = false;
}

std::vector<LockCounter::Mutex> LockCounter::mutexes() const
{
    std::vector<Mutex> result;
    // The result follows the hash order of the slots, not the order of locking.
    for (const auto& slot : slots)
        if (const void* address = slot.address.load())
            result.push_back({ address, slot.audioThreadLocks.load(), slot.otherThreadLocks.load() });
    return result;
}

long LockCounter::audioThreadLocks(const std::vector<const void*>& excluded) const
{
    long total = 0;
    for (const auto& m : mutexes())
        if (std::find(excluded.begin(), excluded.end(), m.address) == excluded.end())
            total += m.audioThreadLocks;
    return total;
}

bool LockCounter::overflowed() const
{
    return tableFull.load();
}

} // namespace testsupport
