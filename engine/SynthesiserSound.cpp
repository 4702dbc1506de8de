#include "engine/SynthesiserSound.h"

#include <atomic>

namespace orvane
{

namespace
{
/** Sounds whose last reference went on the audio thread, newest first. The audio thread only pushes; the main
    thread takes the whole list at once, so a node is never popped while another thread reads it. */
struct ReleaseList
{
    std::atomic<SynthesiserSound*> head{ nullptr };
    std::atomic<int> count{ 0 };

    static ReleaseList& get()
    {
        static ReleaseList list;
        return list;
    }
};
} // namespace

void SynthesiserSound::releaseFromAudioThread(Ptr& sound)
{
    auto* raw = sound.get();
    if (raw == nullptr)
        return;
    // The pointer's reference becomes ours before it lets go, so clearing it cannot delete; then one atomic
    // count-down decides: if it reached zero, nobody else holds the sound and it goes to the main thread.
    raw->incReferenceCount();
    sound = nullptr;
    if (!raw->decReferenceCountWithoutDeleting())
        return;
    auto& list = ReleaseList::get();
    auto* next = list.head.load(std::memory_order_relaxed);
    do
        raw->nextPendingRelease = next;
    while (!list.head.compare_exchange_weak(next, raw, std::memory_order_release, std::memory_order_relaxed));
    list.count.fetch_add(1, std::memory_order_relaxed);
}

void SynthesiserSound::releasePendingSounds()
{
    auto& list = ReleaseList::get();
    auto* sound = list.head.exchange(nullptr, std::memory_order_acquire);
    while (sound != nullptr)
    {
        auto* next = sound->nextPendingRelease;
        list.count.fetch_sub(1, std::memory_order_relaxed);
        delete sound; // its count is zero: the list held the last reference
        sound = next;
    }
}

int SynthesiserSound::getNumPendingSounds()
{
    return ReleaseList::get().count.load(std::memory_order_relaxed);
}

} // namespace orvane
