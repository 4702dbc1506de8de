/*
 * Runs AudioOutput on fake devices at 44100, 48000 and 96000 Hz while the engine stays at
 * engineSampleRate, and checks that whatever crosses between them is converted. Sound is checked
 * both ways by measuring the pitch of a sine, and MIDI offsets, host position and added latency by
 * their numbers. The fixture sets the fake's rate and factory before it creates the output, and
 * the tests then push device cycles through it by hand. A last test covers an output with nothing
 * to be heard on.
 */
#include "engine/io/AudioOutput.h"
#include "platform/AudioNullDevice.h"
#include "tests/engine/io/IoTestDoubles.h"
#include "tests/engine/io/ToneFrequency.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace orvane
{
namespace
{

using test::measuredFrequency;

using test::FakeDeviceFactory;

constexpr double pi = 3.14159265358979323846;
constexpr double a3 = 220.0;

/** Stands in for the engine's player: an A3 sine at the engine's rate, whatever blocks it is asked for. */
class SineEngine final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext(const float* const*, int, float* const* outputs, int numOutputs,
                                          int numFrames, const juce::AudioIODeviceCallbackContext&) override
    {
        for (int i = 0; i < numFrames; ++i)
        {
            // The phase comes from a running frame count, so blocks of any size join without a
            // jump. The count goes up once per frame, outside the channel loop, so both channels
            // get the same value.
            const auto value =
                static_cast<float>(0.5 * std::sin(2.0 * pi * a3 * frames++ / engineSampleRate));
            for (int channel = 0; channel < numOutputs; ++channel)
                outputs[channel][i] = value;
        }
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    long long frames = 0;
};

/** Stands in for the engine's player: keeps what reaches its left input. */
class ListeningEngine final : public juce::AudioIODeviceCallback
{
public:
    void audioDeviceIOCallbackWithContext(const float* const* inputs, int numInputs, float* const* outputs,
                                          int numOutputs, int numFrames,
                                          const juce::AudioIODeviceCallbackContext&) override
    {
        // Blocks are appended in the order they arrive, so a gap or a repeated block shows up in
        // the joined signal.
        if (numInputs > 0)
            heard.insert(heard.end(), inputs[0], inputs[0] + numFrames);
        for (int channel = 0; channel < numOutputs; ++channel)
            std::fill(outputs[channel], outputs[channel] + numFrames, 0.0f);
    }
    void audioDeviceAboutToStart(juce::AudioIODevice*) override {}
    void audioDeviceStopped() override {}

    std::vector<float> heard;
};

struct RecordingDelegate final : AudioOutputDelegate
{
    void interAppMidiReceived(const MidiMessage& message) override { midi.push_back(message); }
    std::vector<MidiMessage> midi;
};

class AudioOutputDeviceRate : public ::testing::TestWithParam<double>
{
protected:
    AudioOutputDeviceRate()
    {
        // The rate and the factory must be in place before createOutput, which asks the factory
        // for the device.
        devices.sampleRate = GetParam();
        output.setDeviceFactory(devices.make());
        // Throws away what is posted to the main thread. These tests look at the output directly
        // and need no delivered notices.
        output.setMainThreadPoster([](std::function<void()>) {});
        output.createOutput(true);
    }

    /** Seconds of device cycles of 512 frames, the left channel. */
    std::vector<float> play(double seconds)
    {
        const int total = static_cast<int>(GetParam() * seconds);
        std::vector<float> left(static_cast<size_t>(total)), right(left.size());
        // The last cycle is shorter when the total is no multiple of 512. Two seconds at 44100 Hz
        // are 88200 frames: 172 full cycles and one of 136.
        for (int done = 0; done < total; done += 512)
        {
            float* const outputs[] = { left.data() + done, right.data() + done };
            output.audioDeviceCycle(nullptr, 0, outputs, 2, std::min(512, total - done));
        }
        return left;
    }

    // The output keeps a pointer to the engine, so the engine is declared first and destroyed
    // later.
    SineEngine engine;
    AudioOutput output{ &engine };
    FakeDeviceFactory devices;
};

TEST_P(AudioOutputDeviceRate, TheEnginesToneKeepsItsPitchOnTheDevice)
{
    const auto played = play(2.0);
    // The error is in cents, hundredths of a semitone. Engine samples played unconverted at 48000
    // Hz would sound at 220 * 48000 / 44100 = 239.5 Hz, about 147 cents sharp. The limit of 0.01
    // cent is roughly 0.0013 Hz here.
    EXPECT_NEAR(1200.0 * std::log2(measuredFrequency(played, GetParam()) / a3), 0.0, 0.01);
}

TEST_P(AudioOutputDeviceRate, AnotherProgramsToneAtTheInputReachesTheEngineAtItsPitch)
{
    ListeningEngine listener;
    // The fixture's output was created without input, so it gets the listener and is created again
    // with input asked for.
    output.setCallback(&listener);
    output.createOutput(true, true);
    ASSERT_TRUE(output.isInputHeard());
    // An A3 played into the device's input at the device's rate, two seconds in cycles of 512 frames.
    const double rate = GetParam();
    const int total = static_cast<int>(rate * 2.0);
    std::vector<float> tone(static_cast<size_t>(total)), left(tone.size()), right(tone.size());
    for (size_t i = 0; i < tone.size(); ++i)
        tone[i] = static_cast<float>(0.5 * std::sin(2.0 * pi * a3 * static_cast<double>(i) / rate));
    for (int done = 0; done < total; done += 512)
    {
        const float* const inputs[] = { tone.data() + done };
        float* const outputs[] = { left.data() + done, right.data() + done };
        output.audioDeviceCycle(inputs, 1, outputs, 2, std::min(512, total - done));
    }

    // Heard whole (past a short start) and at the engine's rate, so at its pitch there.
    ASSERT_GT(listener.heard.size(), static_cast<size_t>(engineSampleRate * 1.9));
    // The first tenth of a second is skipped, because the resampler may still be filling. After
    // that the peak must match the 0.5 that was played in, so the level is checked as well as the
    // pitch.
    const auto peak = *std::max_element(listener.heard.begin() + static_cast<long>(engineSampleRate / 10),
                                        listener.heard.end());
    EXPECT_NEAR(peak, 0.5f, 0.01f);
    EXPECT_NEAR(1200.0 * std::log2(measuredFrequency(listener.heard, engineSampleRate) / a3), 0.0, 0.01);
    // No gap once it flows: every later stretch of a period carries the tone.
    const int period = static_cast<int>(engineSampleRate / a3) + 1;
    // A period at 44100 Hz is 200.45 frames, rounded up to 201. Each stretch therefore spans a
    // whole period and must hold a crest near 0.5, wherever in the wave it begins.
    for (size_t at = static_cast<size_t>(engineSampleRate / 10);
         at + static_cast<size_t>(period) < listener.heard.size(); at += static_cast<size_t>(period))
    {
        const auto loudest = std::max_element(listener.heard.begin() + static_cast<long>(at),
                                              listener.heard.begin() + static_cast<long>(at) + period);
        ASSERT_GT(*loudest, 0.45f) << "a gap at engine frame " << at;
    }
}

TEST_P(AudioOutputDeviceRate, InterAppMidiIsPlacedInTheEnginesFrames)
{
    RecordingDelegate delegate;
    output.setDelegate(&delegate);
    // Ten milliseconds into the device's cycle.
    output.interAppMidiReceived(0x90, 57, 100, static_cast<int>(GetParam() / 100.0), false);
    ASSERT_EQ(delegate.midi.size(), 1u);
    // Ten milliseconds are 480 frames at 48000 Hz and 960 at 96000 Hz, but 441 of the engine's
    // frames in each case.
    EXPECT_EQ(delegate.midi[0].getTimeStamp(), 441.0);
}

TEST_P(AudioOutputDeviceRate, TheHostsPositionIsReadAtTheDevicesRate)
{
    devices.latest->connected = true;
    // The host's position counts device frames. At 48000 Hz, 61.5 seconds are 2952000 frames,
    // which would read as about 66.9 seconds if divided by the engine's rate.
    devices.latest->transport = { true, false, GetParam() * 61.5 };
    output.interAppConnectionChanged(true);
    EXPECT_EQ(output.currentTimeString(), "01:01.500");
}

TEST_P(AudioOutputDeviceRate, TheDeviceItsRateAndTheAddedLatencyAreNamed)
{
    EXPECT_EQ(output.getDeviceSampleRate(), GetParam());
    EXPECT_TRUE(output.isHeard());
    const auto rate = juce::String(static_cast<int>(GetParam())) + " Hz";
    if (GetParam() == engineSampleRate)
    {
        EXPECT_EQ(output.addedLatencySeconds(), 0.0);
        EXPECT_EQ(output.describeDevice(), "Audio device: fake, 44100 Hz");
    }
    else
    {
        // The exact delay is left open. The text must agree with whatever addedLatencySeconds
        // reports, given in milliseconds with one decimal.
        EXPECT_GT(output.addedLatencySeconds(), 0.0);
        EXPECT_EQ(output.describeDevice(),
                  "Audio device: fake, " + rate + " (resampled from the engine's 44100 Hz, adds " +
                      juce::String(output.addedLatencySeconds() * 1000.0, 1) + " ms)");
    }
}

// The rate is cut to an integer for the test name, as in "48000Hz", because GoogleTest names may
// not contain the decimal point that a double would print.
INSTANTIATE_TEST_SUITE_P(DeviceRates, AudioOutputDeviceRate, ::testing::Values(44100.0, 48000.0, 96000.0),
                         [](const ::testing::TestParamInfo<double>& info)
                         { return std::to_string(static_cast<int>(info.param)) + "Hz"; });

TEST(AudioOutputWithoutADevice, SaysTheInstrumentIsSilent)
{
    SineEngine engine;
    AudioOutput output(&engine);
    EXPECT_FALSE(output.isHeard());
    EXPECT_EQ(output.describeDevice(), "No audio device: the instrument is silent");

    output.setDeviceFactory(
        [](const AudioOutput::DeviceRequest&, platform::AudioDeviceCallback& callback)
        {
            // Here a device does exist and takes cycles, but nobody can hear it, so the output
            // must describe itself just as it does with no device at all.
            return std::make_unique<platform::AudioNullDevice>(callback, 0, 2,
                                                               platform::AudioNullDevice::Threading::manual);
        });
    output.createOutput(false);
    EXPECT_FALSE(output.isHeard());
    EXPECT_EQ(output.describeDevice(), "No audio device: the instrument is silent");
}

} // namespace
} // namespace orvane
