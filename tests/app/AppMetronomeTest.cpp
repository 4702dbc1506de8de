#include "app/VorthelVSAppViewController.h"
#include "tests/app/AppClicks.h"
#include "tests/app/AppTestStore.h"

#include "engine/EngineConstants.h"
#include "engine/SharedBufferingAudioSourceThread.h"
#include "engine/Transport.h"
#include "host/MidiManager.h"
#include "platform/Clock.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvane
{
namespace
{

/** The application's root controller with the click files in its bundle, rendered as the device does. */
class AppMetronome : public ::testing::Test
{
protected:
    ~AppMetronome() override { folder.deleteRecursively(); }

    /** Renders device cycles until the song's left channel holds `frames` frames (the right one must be
        the same); returns how many it holds. */
    int renderUntil(int frames)
    {
        juce::AudioBuffer<float> buffer(2, 1024);
        while (int(song.size()) < frames)
        {
            buffer.clear();
            root.machineGraphAndPlayer().renderCycle(buffer);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (buffer.getSample(0, i) != buffer.getSample(1, i))
                {
                    ADD_FAILURE() << "the channels differ at frame " << song.size() + size_t(i);
                    break;
                }
            song.insert(song.end(), buffer.getReadPointer(0),
                        buffer.getReadPointer(0) + buffer.getNumSamples());
            clock.advance(buffer.getNumSamples() / engineSampleRate);
        }
        return int(song.size());
    }

    std::vector<float> song;

    juce::ScopedJuceInitialiser_GUI gui;
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    appclicks::ScopedClickFiles clickFiles;
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    platform::ScopedClock scopedClock{ clock.time() };
    juce::File folder = juce::File::createTempFile("metronome");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), mainThread, "iVorthelVS" };
    VorthelVSAppViewController root{ hub, defaults, mainThread, nullptr };
};

TEST_F(AppMetronome, StartedItClicksOnEveryBeatToTheDeviceHighOnTheBar)
{
    EXPECT_FALSE(root.startMetronome()); // no transport before the view loads
    root.view();
    ASSERT_NE(root.transport(), nullptr);
    ASSERT_EQ(root.transport()->getNumClickSounds(), 2);
    ASSERT_TRUE(root.startMetronome());
    EXPECT_TRUE(root.transport()->isClickOn());
    EXPECT_TRUE(root.transport()->isPlaying());

    constexpr int beats = 9; // two bars and the next bar's click
    renderUntil(beats * appclicks::framesPerBeat);
    appclicks::expectClicksOnTheBeats(appclicks::findClicks(song, 0, beats * appclicks::framesPerBeat), 0,
                                      beats);
}

TEST_F(AppMetronome, HeardOnlyWhileTheTransportPlaysWithTheClickOn)
{
    using appclicks::framesPerBeat;
    root.view();
    auto& transport = *root.transport();

    transport.setClickOn(true); // stopped: no beats to click
    int frames = renderUntil(2 * framesPerBeat);
    EXPECT_EQ(appclicks::peakBetween(song, 0, frames), 0.0f) << "stopped with the click on";

    transport.setClickOn(false);
    transport.play(0.0);
    const int playedFrom = frames;
    frames = renderUntil(playedFrom + 5 * framesPerBeat + framesPerBeat / 2);
    EXPECT_EQ(appclicks::peakBetween(song, playedFrom, frames), 0.0f) << "playing with the click off";

    // Switched on half way through the song's sixth beat: the clicks come from the seventh on, and the
    // ninth is the next bar's.
    transport.setClickOn(true);
    const int switchedOn = frames;
    renderUntil(playedFrom + 10 * framesPerBeat);
    auto clicks = appclicks::findClicks(song, switchedOn, playedFrom + 10 * framesPerBeat);
    for (auto& click : clicks)
        click.frame -= playedFrom;
    appclicks::expectClicksOnTheBeats(clicks, 6, 4);
}

TEST_F(AppMetronome, AnApplicationGoneLeavesNoReadAheadThreadForTheNextOne)
{
    {
        VorthelVSAppViewController first{ hub, defaults, mainThread, nullptr };
        first.view();
        ASSERT_EQ(first.transport()->getNumClickSounds(), 2);
        // The clicks stream through the process-wide read-ahead thread.
        ASSERT_TRUE(SharedBufferingAudioSourceThread::hasInstance());
    }
    // Its idle timer would otherwise run on past the message loop it was started on, into the next
    // application's timers.
    EXPECT_FALSE(SharedBufferingAudioSourceThread::hasInstance());
}

} // namespace
} // namespace orvane
