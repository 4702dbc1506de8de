#include "engine/SynthesiserSound.h"

#include <array>

namespace orvane
{

namespace
{
struct ReleaseQueue
{
    static constexpr int capacity = 256;
    juce::AbstractFifo fifo{ capacity };
    std::array<SynthesiserSound*, capacity> slots{};
    juce::CriticalSection drainLock;

    static ReleaseQueue& get()
    {
        static ReleaseQueue queue;
        return queue;
    }
};
} // namespace

bool SynthesiserSound::releaseFromAudioThread(Ptr& sound)
{
    auto* raw = sound.get();
    if (raw == nullptr)
        return true;
    // Only the last reference needs the hand-over; others just count down.
    if (raw->getReferenceCount() > 1)
    {
        sound = nullptr;
        return true;
    }
    auto& queue = ReleaseQueue::get();
    // The queue takes over the reference: counted up here, down on the main thread.
    raw->incReferenceCount();
    const auto scope = queue.fifo.write(1);
    if (scope.blockSize1 + scope.blockSize2 == 0)
    {
        raw->decReferenceCountWithoutDeleting();
        sound = nullptr;
        return false;
    }
    queue.slots[size_t(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)] = raw;
    sound = nullptr;
    return true;
}

void SynthesiserSound::releasePendingSounds()
{
    auto& queue = ReleaseQueue::get();
    const juce::ScopedLock sl(queue.drainLock);
    for (;;)
    {
        SynthesiserSound* raw = nullptr;
        {
            const auto scope = queue.fifo.read(1);
            if (scope.blockSize1 + scope.blockSize2 == 0)
                return;
            raw = queue.slots[size_t(scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        }
        raw->decReferenceCount();
    }
}

int SynthesiserSound::getNumPendingSounds()
{
    return ReleaseQueue::get().fifo.getNumReady();
}

} // namespace orvane
