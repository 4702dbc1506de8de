/*
 * Drives the root view controller's inter-app transport controls with a fake audio device in place
 * of a real host, and checks what the buttons, the time label and the icons show. The fixture
 * writes the host's state into the latest fake device and then tells the output, whose notices
 * wait in a queue until a test runs them. Timer ticks come from a manual clock, so time passes
 * only when a test advances it. Writing the transport alone tells nobody: a connection, a
 * transport notice or a clock tick must follow before the panel can show it.
 */
#include "app/HostAppPictures.h"
#include "app/VorthelVSAppViewController.h"
#include "tests/app/AppTestStore.h"

#include "engine/io/AudioOutput.h"
#include "host/MidiManager.h"
#include "platform/AudioNullDevice.h"
#include "platform/MainThreadQueue.h"
#include "platform/StoragePaths.h"
#include "platform/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageLibrary.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ToolkitClock.h"
#include "platform/ui/ToolkitTimer.h"
#include "tests/engine/io/IoTestDoubles.h"
#include "tests/host/FakeMidiClient.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

using platform::ui::Button;
using platform::ui::Control;

/** A synthesizer panel with the inter-app transport's views and nothing else worth looking at. */
class TransportPanel final : public SynthesizerPanel, public MidiLearnTargetDelegate
{
public:
    explicit TransportPanel(int bufferSize) : SynthesizerPanel(bufferSize) {}

    MidiLearnTargetDelegate& learnDelegate() override { return *this; }
    std::vector<const void*> controlsForDefaultMap(int) const override { return {}; }
    int channelForDefaultMap(const void*) const override { return 0; }
    void noteMidiReceived(const MidiMessage&) override {}
    void flashMidiLED() override {}
    void beginMidiLearn() override {}
    void endMidiLearn() override {}
    void setMidiLearnDict(const MidiMap*) override {}
    int localControlNumOf(const MidiLearnTarget& binding) const override { return binding.controlNum; }
    void doInitialize() override {}
    void midiLearnTargetDidReceiveMidi(MidiLearnTarget&, const MidiMessage&, const juce::String&) override {}

    Button* interAppRecord() const override { return &record; }
    Button* interAppPlay() const override { return &play; }
    platform::ui::Label* interAppTimeLabel() const override { return &timeLabel; }
    Button* interAppHost() const override { return &host; }
    Button* interAppInfo() const override { return &info; }
    platform::ui::ImageView* interAppHostImage() const override { return &hostImage; }
    // Kept as plain text so that a test can compare the exact wording.
    void setAudioDeviceText(const juce::String& text) override { audioDevice = text; }

    // Mutable because the const accessors above hand out non-const pointers to these members.
    mutable Button record, play, host, info;
    juce::String audioDevice;
    mutable platform::ui::Label timeLabel;
    mutable platform::ui::ImageView hostImage;
};

class InterAppControls : public ::testing::Test
{
protected:
    // The order matters. The device factory and the poster are set before createOutput, so the
    // output opens a fake device and posts into outputNotices. The view comes after that, so the
    // panel already has a device to name.
    InterAppControls()
    {
        registerHostAppPictures(platform::ui::ImageLibrary::shared());
        output.setDeviceFactory(devices.make());
        output.setMainThreadPoster(outputNotices.poster());
        output.createOutput(false);
        root.view();
        // The cast holds because the factory given to root makes nothing but TransportPanel. The
        // pointer does not own the panel; the factory hands ownership to root.
        panel = static_cast<TransportPanel*>(root.controller());
    }

    ~InterAppControls() override { folder.deleteRecursively(); }

    /** The host comes or goes as the device tells it, on the main thread. */
    void hostConnects(bool connected)
    {
        // The device's own flag changes before the notice goes out, so whoever asks the device
        // while handling the notice gets the new answer.
        devices.latest->connected = connected;
        output.interAppConnectionChanged(connected);
        // Delivers what the output posted. Without this the notice would still be waiting when the
        // helper returns.
        outputNotices.runAll();
    }

    void hostTransportIs(bool playing, bool recording, double seconds)
    {
        devices.latest->transport.playing = playing;
        devices.latest->transport.recording = recording;
        // The device counts samples, not seconds: at 44100 samples a second, 1.5 s would be 66150.
        devices.latest->transport.currentSampleInTimeLine = seconds * AudioOutput::sampleRate;
    }

    // juce::Image compares by shared pixel data, not by content, so the comparisons need the
    // library to return the same image for a name each time.
    static juce::Image picture(const char* name) { return platform::ui::ImageLibrary::shared().image(name); }

    void expectHostButtonShows(const juce::Image& image) const
    {
        for (const auto state : { Control::normal, Control::highlighted, Control::selected })
            EXPECT_EQ(panel->host.imageForState(state), image) << "state " << state;
    }

    void expectEnabled(bool enabled) const
    {
        EXPECT_EQ(panel->host.isEnabled(), enabled);
        EXPECT_EQ(panel->play.isEnabled(), enabled);
        EXPECT_EQ(panel->record.isEnabled(), enabled);
        // The label is judged by its opacity: 1.0 when the controls are on, disabledLabelAlpha
        // when they are off.
        EXPECT_EQ(panel->timeLabel.alpha(), enabled ? 1.0f : VorthelVSAppViewController::disabledLabelAlpha);
    }

    // Members are built in this order and destroyed in reverse. JUCE, the storage paths and the
    // clock must be in place before root, and output must outlive root, which holds a plain
    // pointer to it.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ScopedStoragePaths storage{ storeRoot().getFullPathName().toStdString() };
    platform::ui::ManualToolkitClock clock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ clock };
    // createTempFile only picks an unused path. Here it serves as a folder, which the destructor
    // deletes with its contents.
    juce::File folder = juce::File::createTempFile("interapp");
    platform::UserDefaults defaults{ folder.getChildFile("defaults.plist") };
    platform::ManualMainThreadQueue mainThread;
    MidiManager hub{ std::make_unique<test::FakeMidiClient>(), mainThread, "iVorthelVS" };
    test::FakeDeviceFactory devices;
    // Separate from mainThread, so running the output's notices does not also run what the hub and
    // root have queued.
    test::QueuedMainThread outputNotices;
    AudioOutput output{ nullptr };
    VorthelVSAppViewController root{ hub, defaults, mainThread, &output, [](int bufferSize) {
                                        return std::make_unique<TransportPanel>(bufferSize);
                                    } };
    TransportPanel* panel = nullptr;
};

TEST_F(InterAppControls, ThePanelNamesTheAudioDeviceAndItsRateOrSaysThatNothingPlays)
{
    EXPECT_EQ(panel->audioDevice, "Audio device: fake, 44100 Hz");

    // The new rate counts only once createOutput opens another device, and the panel's text is
    // read after root.refresh().
    devices.sampleRate = 48000.0;
    output.createOutput(false);
    root.refresh();
    // Only the beginning is compared, which leaves the rest of the resampling text free to change.
    EXPECT_TRUE(
        panel->audioDevice.startsWith("Audio device: fake, 48000 Hz (resampled from the engine's 44100 Hz"))
        << panel->audioDevice;

    output.setDeviceFactory(
        [](const AudioOutput::DeviceRequest&, platform::AudioDeviceCallback& callback)
        {
            return std::make_unique<platform::AudioNullDevice>(callback, 0, 2,
                                                               platform::AudioNullDevice::Threading::manual);
        });
    output.createOutput(false);
    root.refresh();
    EXPECT_EQ(panel->audioDevice, "No audio device: the instrument is silent");
}

TEST_F(InterAppControls, WithoutAHostTheControlsAreOffAndTheHostButtonShowsNone)
{
    expectEnabled(false);
    expectHostButtonShows(picture(hostAppNonePicture));
    EXPECT_TRUE(panel->timeLabel.text().isEmpty());
    // Without a host the timer does not exist at all; that differs from a stopped host, which
    // leaves an idle timer.
    EXPECT_EQ(root.timeLabelTimer(), nullptr);
}

TEST_F(InterAppControls, AHostComingAndGoingSwitchesTheControlsTheIconAndTheTimer)
{
    // The host plays from the start, since the timer would not run for a stopped one.
    hostTransportIs(true, false, 0.0);
    // The second round shows that a disconnection leaves nothing behind that keeps the next
    // connection from working.
    for (int round = 0; round < 2; ++round)
    {
        hostConnects(true);
        expectEnabled(true);
        // This output knows no host icons: the host shows the generic one, on the button and beside it.
        expectHostButtonShows(picture(hostAppGenericPicture));
        EXPECT_EQ(panel->hostImage.image(), picture(hostAppGenericPicture));
        ASSERT_NE(root.timeLabelTimer(), nullptr);
        EXPECT_TRUE(root.timeLabelTimer()->isRunning());
        EXPECT_TRUE(root.timeLabelTimer()->repeats());
        EXPECT_DOUBLE_EQ(root.timeLabelTimer()->interval(), VorthelVSAppViewController::timeLabelInterval);

        clock.advance(VorthelVSAppViewController::timeLabelInterval);
        EXPECT_FALSE(panel->timeLabel.text().isEmpty());

        hostConnects(false);
        expectEnabled(false);
        expectHostButtonShows(picture(hostAppNonePicture));
        EXPECT_TRUE(panel->timeLabel.text().isEmpty());
        EXPECT_EQ(root.timeLabelTimer(), nullptr);
    }
}

TEST_F(InterAppControls, TheTimeLabelFollowsTheHostEveryTwentiethOfASecondWhileConnected)
{
    hostTransportIs(true, false, 1.5);
    hostConnects(true);
    EXPECT_TRUE(panel->timeLabel.text().isEmpty()); // not before the first tick
    clock.advance(0.05);
    EXPECT_EQ(panel->timeLabel.text(), "00:01.500");

    hostTransportIs(true, false, 62.25);
    // 0.04 s after the last tick is short of the 0.05 s interval, so the old text stays. The next
    // 0.01 s completes it, and 62.25 s reads as one minute and 2.250 s.
    clock.advance(0.04);
    EXPECT_EQ(panel->timeLabel.text(), "00:01.500");
    clock.advance(0.01);
    EXPECT_EQ(panel->timeLabel.text(), "01:02.250");

    hostConnects(false);
    hostTransportIs(true, false, 90.0);
    // A second would hold twenty ticks; none may write 90 s into the cleared label.
    clock.advance(1.0);
    EXPECT_TRUE(panel->timeLabel.text().isEmpty());
}

TEST_F(InterAppControls, TheTimeLabelTicksOnlyWhileTheHostPlaysAndShowsWhereItStopped)
{
    const auto transportChanges = [this](bool playing, double seconds)
    {
        hostTransportIs(playing, false, seconds);
        output.hostTransportStateChanged();
        outputNotices.runAll();
    };

    // A stopped host: its position at once, and no timer.
    hostTransportIs(false, false, 3.0);
    hostConnects(true);
    EXPECT_EQ(panel->timeLabel.text(), "00:03.000");
    ASSERT_NE(root.timeLabelTimer(), nullptr);
    EXPECT_FALSE(root.timeLabelTimer()->isRunning());

    transportChanges(true, 3.0);
    EXPECT_TRUE(root.timeLabelTimer()->isRunning());
    // The position moves without a notice, so only a timer tick can bring 4.0 to the label.
    hostTransportIs(true, false, 4.0);
    clock.advance(VorthelVSAppViewController::timeLabelInterval);
    EXPECT_EQ(panel->timeLabel.text(), "00:04.000");

    // The clock stands still here, so the stop notice itself must write the final position.
    transportChanges(false, 5.0);
    EXPECT_EQ(panel->timeLabel.text(), "00:05.000");
    EXPECT_FALSE(root.timeLabelTimer()->isRunning());
    hostTransportIs(false, false, 6.0);
    clock.advance(1.0);
    EXPECT_EQ(panel->timeLabel.text(), "00:05.000");
}

TEST_F(InterAppControls, PlayAndRecordToggleTheHostAndShowTheNewStateAtOnce)
{
    const struct
    {
        Button TransportPanel::*button;
        platform::RemoteControlEvent event;
    } cases[] = {
        { &TransportPanel::play, platform::RemoteControlEvent::togglePlayPause },
        { &TransportPanel::record, platform::RemoteControlEvent::toggleRecord },
    };
    hostConnects(true);
    for (const auto& c : cases)
    {
        auto& button = panel->*(c.button);
        // Forgets the events of earlier steps, so the counts below belong to this button alone.
        devices.latest->events.clear();
        button.sendActions(Control::touchUpInside);
        EXPECT_TRUE(button.isSelected());
        button.sendActions(Control::touchUpInside);
        EXPECT_FALSE(button.isSelected());
        EXPECT_EQ(devices.latest->events, (std::vector<platform::RemoteControlEvent>{ c.event, c.event }));
        // Only a release inside presses it.
        button.sendActions(Control::touchDown | Control::touchUpOutside);
        EXPECT_EQ(devices.latest->events.size(), 2u);
    }
}

TEST_F(InterAppControls, PlayAndRecordLitFollowTheHostsTransport)
{
    const struct
    {
        bool playing, recording;
    } cases[] = { { true, false }, { true, true }, { false, true }, { false, false } };

    // Set before connecting and not announced separately, so the lit buttons must come from
    // reading the transport at connection.
    hostTransportIs(true, true, 0.0);
    hostConnects(true);
    EXPECT_TRUE(panel->play.isSelected()); // as the host stands when it connects
    EXPECT_TRUE(panel->record.isSelected());
    // The four pairs cover every combination, including recording without playing, so neither
    // button can pass by copying the other.
    for (const auto& c : cases)
    {
        hostTransportIs(c.playing, c.recording, 0.0);
        output.hostTransportStateChanged();
        outputNotices.runAll();
        EXPECT_EQ(panel->play.isSelected(), c.playing);
        EXPECT_EQ(panel->record.isSelected(), c.recording);
    }
}

} // namespace
} // namespace orvane
