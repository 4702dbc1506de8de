// A preload on the main thread while the read-ahead thread reads: built alone under ThreadSanitizer too.

#include "tests/engine/CueFixture.h"

#include <thread>

namespace orvane
{
namespace
{

TEST_F(CueFixture, PreloadsAndReadsFromTwoThreadsNeverInterleaveOnTheFile)
{
    // The read-ahead thread reads while the main thread adds cue points: each seek-and-read is whole.
    std::atomic<bool> stop{ false };
    std::atomic<int> wrong{ 0 };
    std::thread readAhead(
        [&]
        {
            juce::AudioBuffer<float> out(2, 256);
            for (int i = 0; !stop.load(); ++i)
            {
                const juce::int64 position = 20000 + (i * 997) % 50000;
                out.clear();
                source.setNextReadPosition(position);
                source.getNextAudioBlock(juce::AudioSourceChannelInfo(&out, 0, 256));
                for (int f = 0; f < 256; ++f)
                    if (out.getSample(0, f) != RampReader::valueAt(position + f, 0))
                        ++wrong;
            }
        });
    for (int i = 0; i < 200; ++i)
        source.addCuePoint(i * 97, 64);
    stop = true;
    readAhead.join();
    // The reader moves its own position; both threads may share one source only through its lock.
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(source.getCuePointCount(), 200);
}

} // namespace
} // namespace orvane
