/*
 * Calls the audio callback with silence at the clock's pace and discards what it renders. start
 * sets the pacer's starting time and, for Threading::ownThread, launches a thread that alternates
 * runDueCycles with a sleep; a manual device leaves those calls to its owner. The pacer tells how
 * many cycles to run in a row. The atomic running flag gates them, and stop clears it before
 * ending the thread.
 */
#include "platform/AudioNullDevice.h"

#include "platform/Clock.h"

#include <algorithm>
#include <cmath>

namespace platform
{

class AudioNullDevice::CycleThread final : public juce::Thread
{
public:
    explicit CycleThread(AudioNullDevice& deviceToRun)
        : juce::Thread("null audio device"), device(deviceToRun)
    {
    }

    void run() override
    {
        while (!threadShouldExit())
        {
            device.runDueCycles();
            // Rounded up to whole milliseconds, since rounding down would wake the thread just
            // before the last cycle is due. Stopping the thread also ends this wait early.
            wait(static_cast<int>(std::ceil(device.secondsToSleep(absoluteTime()) * 1000.0)));
        }
    }

private:
    AudioNullDevice& device;
};

AudioNullDevice::AudioNullDevice(AudioDeviceCallback& callbackToUse, int numInputs, int numOutputs,
                                 Threading threadingToUse, double rate, int framesPerCycle)
    : callback(callbackToUse), threading(threadingToUse), sampleRate(rate),
      numFrames(std::max(1, framesPerCycle)), pacer(rate, numFrames),
      inputs(std::max(0, numInputs), numFrames), outputs(std::max(0, numOutputs), numFrames)
{
    // Cleared once for the device's lifetime: the callback gets read pointers to it, so the
    // silence lasts, while the outputs are cleared before each cycle.
    inputs.clear();
}

AudioNullDevice::~AudioNullDevice()
{
    // The thread uses the pacer and buffers through a reference to this object, so it must end
    // before they are destroyed.
    stop();
}

bool AudioNullDevice::start()
{
    if (running.load())
        return true;

    // The pacer and the flag are set before the thread exists, because its first runDueCycles
    // reads both and would run nothing with the flag still false.
    pacer.start(absoluteTime());
    running = true;

    if (threading == Threading::ownThread)
    {
        thread = std::make_unique<CycleThread>(*this);
        // Without the right to real-time scheduling an ordinary thread keeps the pace well enough.
        if (!thread->startRealtimeThread(juce::Thread::RealtimeOptions{}) && !thread->startThread())
        {
            running = false;
            thread.reset();
            return false;
        }
    }
    return true;
}

void AudioNullDevice::stop()
{
    running = false;
    if (thread != nullptr)
    {
        thread->stopThread(2000);
        thread.reset();
    }
}

int AudioNullDevice::runDueCycles()
{
    if (!running.load())
        return 0;

    const int due = pacer.takeDueCycles(absoluteTime());
    for (int i = 0; i < due; ++i)
        runOneCycle();
    return due;
}

// At 44100 Hz and 512 frames a cycle lasts about 11.6 ms; with the next one due in 11.6 ms the
// sleep is 11.6 + 3 * 11.6, about 46.4 ms, which the thread rounds to 47.
double AudioNullDevice::secondsToSleep(double nowSeconds) const
{
    return pacer.secondsUntilNextCycle(nowSeconds) + (cyclesPerWake - 1) * pacer.cycleSeconds();
}

void AudioNullDevice::runOneCycle()
{
    // The device has no input: whatever reaches the engine as input is silence.
    outputs.clear();
    callback.audioDeviceCycle(inputs.getArrayOfReadPointers(), inputs.getNumChannels(),
                              outputs.getArrayOfWritePointers(), outputs.getNumChannels(), numFrames);
}

} // namespace platform
