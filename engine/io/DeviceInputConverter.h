#pragma once

#include "engine/EngineConstants.h"
#include "engine/io/DeviceRateConverter.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace orvane
{

/** Brings what reaches the device's input (another program's sound, say) from the device's rate to the
    engine's 44,100 Hz, the other way from DeviceRateConverter: each device cycle's input is converted as it
    comes and waits in a queue, and the engine takes its frames from the queue as it renders them. So a
    program playing into the host at 48 kHz is heard at its pitch.

    The queue holds a little more than a cycle before the engine takes from it, so the engine, which runs
    ahead of the device by whole chunks, never finds it empty; until then, and after the engine has stopped
    taking long enough for the queue to fill, it hears silence and the queue starts over.

    Threads. prepare belongs to the main thread and runs while no cycle does; it takes every buffer. push and
    pull run on the audio thread and allocate nothing. */
class DeviceInputConverter
{
public:
    /** The longest device cycle converted at once; a longer one goes through in pieces. */
    static constexpr int deviceChunkFrames = 1024;
    /** Engine frames the queue can hold: far more than any cycle brings. */
    static constexpr int queueFrames = 16384;
    /** Frames the queue keeps beyond one cycle's before the engine may take from it. */
    static constexpr int reserveFrames = 256;

    DeviceInputConverter();
    ~DeviceInputConverter();

    /** Sets up for a device at deviceRate: at the engine's rate nothing is converted. False when the input
        cannot be converted (the rate is out of libsamplerate's reach, or it gave no converter). Main thread,
        no cycle running. */
    [[nodiscard]] bool prepare(double deviceRate);

    bool isConverting() const noexcept { return state != nullptr; }

    /** One device cycle of mono input (nullptr: silence); audio thread. */
    void push(const float* deviceInput, int numFrames) noexcept;
    /** Fills numFrames engine frames from the queue, silence where it has none yet; audio thread. */
    void pull(float* engineInput, int numFrames) noexcept;

    /** Engine frames waiting in the queue. */
    int queued() const noexcept { return count; }

private:
    void append(const float* frames, int numFrames) noexcept;

    DeviceRateConverter::StatePointer state;
    double ratio = 1.0;
    std::vector<float> silence, converted, queue;
    int readAt = 0, count = 0;
    /** Whether the engine takes from the queue, or it is filling to its reserve first. */
    bool flowing = false;

    JUCE_DECLARE_NON_COPYABLE(DeviceInputConverter)
};

} // namespace orvane
