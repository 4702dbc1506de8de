#pragma once

// The click files in the bundle of the application's tests, and the clicks found in what a graph rendered.

#include "engine/SharedBufferingAudioSourceThread.h"
#include "engine/Transport.h"
#include "platform/StoragePaths.h"

#include <gtest/gtest.h>
#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace orvane::appclicks
{

/** 480 ticks at the transport's first tempo, 120 BPM. */
constexpr int framesPerBeat = 22050;
constexpr int beatsPerBar = 4;

inline juce::File sourceResources()
{
    if (const char* root = std::getenv("IVS_SOURCE_DIR"))
        return juce::File(root).getChildFile("resources");
    return juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory().getChildFile(
        "resources");
}

/** The checked-in click files in the bundle folder the storage paths name at construction, for the scope:
    a transport made meanwhile has its metronome. Made after the storage paths and before the graph. */
class ScopedClickFiles
{
public:
    ScopedClickFiles()
    {
        if (!bundle.isDirectory())
            madeBundle = bundle.createDirectory().wasOk();
        for (const auto* name : { Transport::lowClickFile, Transport::highClickFile })
            EXPECT_TRUE(sourceResources().getChildFile(name).copyFileTo(bundle.getChildFile(name))) << name;
    }
    ~ScopedClickFiles()
    {
        for (const auto* name : { Transport::lowClickFile, Transport::highClickFile })
            (void)bundle.getChildFile(name).deleteFile();
        if (madeBundle)
            (void)bundle.deleteFile(); // only when nothing else went in meanwhile
        // The read-ahead thread the metronome's voice used goes with the last source.
        SharedBufferingAudioSourceThread::deleteInstanceIfIdle();
    }

    ScopedClickFiles(const ScopedClickFiles&) = delete;
    ScopedClickFiles& operator=(const ScopedClickFiles&) = delete;

private:
    juce::File bundle{ platform::StoragePaths::bundleFolder() };
    bool madeBundle = false;
};

struct Click
{
    int frame; // the first frame above the threshold
    float peak;
};

/** Each sound that starts in frames [from, to) after at least a tenth of a second of silence (or at
    `from`), with its peak over the next 4096 frames (a click lasts about 2600). */
inline std::vector<Click> findClicks(const std::vector<float>& samples, int from, int to)
{
    constexpr float threshold = 0.001f;
    constexpr int silenceBefore = 4410;
    constexpr int clickFrames = 4096;
    to = std::min(to, int(samples.size()));
    std::vector<Click> clicks;
    int quietSince = from - silenceBefore;
    for (int i = from; i < to; ++i)
    {
        if (std::abs(samples[size_t(i)]) <= threshold)
            continue;
        if (i - quietSince >= silenceBefore)
        {
            Click click{ i, 0.0f };
            for (int j = i; j < i + clickFrames && j < int(samples.size()); ++j)
                click.peak = std::max(click.peak, std::abs(samples[size_t(j)]));
            clicks.push_back(click);
        }
        quietSince = i + 1;
    }
    return clicks;
}

/** One click on each beat of [firstBeat, firstBeat + count) of the song, starting within its first frames
    (a click rises over a millisecond): the bar's click high, the other beats' low, as the metronome plays
    them. */
inline void expectClicksOnTheBeats(const std::vector<Click>& clicks, int firstBeat, int count)
{
    constexpr int onsetFrames = 8;
    ASSERT_EQ(int(clicks.size()), count);
    for (int i = 0; i < count; ++i)
    {
        const int beat = firstBeat + i;
        const auto& click = clicks[size_t(i)];
        EXPECT_GE(click.frame, beat * framesPerBeat) << "beat " << beat;
        EXPECT_LT(click.frame, beat * framesPerBeat + onsetFrames) << "beat " << beat;
        if (beat % beatsPerBar == 0)
            EXPECT_GT(click.peak, 0.35f) << "bar's click on beat " << beat;
        else
            EXPECT_TRUE(click.peak > 0.1f && click.peak < 0.3f) << "beat " << beat << " peak " << click.peak;
    }
}

inline float peakBetween(const std::vector<float>& samples, int from, int to)
{
    float peak = 0.0f;
    for (int i = from; i < to && i < int(samples.size()); ++i)
        peak = std::max(peak, std::abs(samples[size_t(i)]));
    return peak;
}

} // namespace orvane::appclicks
