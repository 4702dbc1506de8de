// A sound's last reference let go on the audio thread while the main thread lets go of its own: the sound is
// deleted on the main thread only, whichever goes last and however many wait. Built alone under
// ThreadSanitizer too.

#include "engine/SynthesiserSound.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvane
{
namespace soundreleasethreadstest
{

thread_local bool onAudioThread = false;
std::atomic<int> deletedOnAudioThread{ 0 };
std::atomic<int> deleted{ 0 };

struct CountedSound : SynthesiserSound
{
    ~CountedSound() override
    {
        if (onAudioThread)
            deletedOnAudioThread.fetch_add(1);
        deleted.fetch_add(1);
    }
    bool appliesToNote(int) override { return true; }
    bool appliesToChannel(int) override { return true; }
};

class SoundReleaseThreads : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SynthesiserSound::releasePendingSounds();
        deletedOnAudioThread = 0;
        deleted = 0;
    }
};

TEST_F(SoundReleaseThreads, ManyLastReferencesWaitForTheMainThreadWithoutADeleteOnTheAudioThread)
{
    // More than any fixed queue would hold: the main thread is busy elsewhere while the voices let go.
    constexpr int sounds = 2000;
    std::vector<SynthesiserSound::Ptr> voices;
    for (int i = 0; i < sounds; ++i)
        voices.emplace_back(new CountedSound());
    std::thread audio(
        [&voices]
        {
            onAudioThread = true;
            for (auto& voice : voices)
                SynthesiserSound::releaseFromAudioThread(voice);
        });
    audio.join();
    EXPECT_EQ(deletedOnAudioThread.load(), 0);
    EXPECT_EQ(deleted.load(), 0);
    EXPECT_EQ(SynthesiserSound::getNumPendingSounds(), sounds);
    SynthesiserSound::releasePendingSounds();
    EXPECT_EQ(deleted.load(), sounds);
    EXPECT_EQ(SynthesiserSound::getNumPendingSounds(), 0);
}

TEST_F(SoundReleaseThreads, TheMainThreadLettingGoAtTheSameTimeNeverLeavesTheDeleteToTheAudioThread)
{
    // Each round a sound has two references, one per thread, and both threads let go at nearly the same
    // moment; the main thread's small varying delay sweeps the audio thread's release across its own.
    constexpr int rounds = 20000;
    std::atomic<int> started{ 0 };
    std::atomic<int> finished{ 0 };
    SynthesiserSound::Ptr audioReference;
    std::thread audio(
        [&]
        {
            onAudioThread = true;
            for (int round = 1; round <= rounds; ++round)
            {
                while (started.load(std::memory_order_acquire) < round)
                {
                }
                SynthesiserSound::releaseFromAudioThread(audioReference);
                finished.store(round, std::memory_order_release);
            }
        });
    std::atomic<int> spin{ 0 };
    for (int round = 1; round <= rounds; ++round)
    {
        SynthesiserSound::Ptr mainReference(new CountedSound());
        audioReference = mainReference;
        started.store(round, std::memory_order_release);
        for (int i = 0; i < round % 97; ++i)
            spin.fetch_add(1, std::memory_order_relaxed);
        mainReference = nullptr;
        while (finished.load(std::memory_order_acquire) < round)
        {
        }
        SynthesiserSound::releasePendingSounds();
    }
    audio.join();
    EXPECT_EQ(deletedOnAudioThread.load(), 0);
    EXPECT_EQ(deleted.load(), rounds);
}

} // namespace soundreleasethreadstest
} // namespace orvane
