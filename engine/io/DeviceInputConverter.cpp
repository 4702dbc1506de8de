#include "engine/io/DeviceInputConverter.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace orvane
{

DeviceInputConverter::DeviceInputConverter() = default;

DeviceInputConverter::~DeviceInputConverter() = default;

bool DeviceInputConverter::prepare(double deviceRate)
{
    state.reset();
    readAt = count = 0;
    flowing = false;
    ratio = 1.0;
    if (deviceRate == engineSampleRate)
        return true;
    if (!(deviceRate > 0.0) || src_is_valid_ratio(engineSampleRate / deviceRate) == 0)
        return false;

    ratio = engineSampleRate / deviceRate;
    silence.assign(static_cast<size_t>(deviceChunkFrames), 0.0f);
    // A chunk converts to at most ratio times its frames, and a little the filter held back.
    converted.assign(static_cast<size_t>(std::ceil(deviceChunkFrames * ratio)) + 64, 0.0f);
    queue.assign(static_cast<size_t>(queueFrames), 0.0f);
    int error = 0;
    state.reset(src_new(DeviceRateConverter::converterType, 1, &error));
    return state != nullptr;
}

void DeviceInputConverter::push(const float* deviceInput, int numFrames) noexcept
{
    if (state == nullptr)
        return;
    const int before = count;
    for (int done = 0; done < numFrames;)
    {
        const int frames = std::min(deviceChunkFrames, numFrames - done);
        SRC_DATA data{};
        data.data_in = deviceInput != nullptr ? deviceInput + done : silence.data();
        data.input_frames = frames;
        data.data_out = converted.data();
        data.output_frames = static_cast<long>(converted.size());
        data.src_ratio = ratio;
        if (src_process(state.get(), &data) != 0)
            return;
        append(converted.data(), static_cast<int>(data.output_frames_gen));
        // What the converter did not take stays in it: src_process takes a whole chunk unless its output
        // is full, which the output's size rules out.
        done += frames;
    }
    // The engine takes once the queue holds this cycle's frames and a reserve for its chunks' unevenness.
    if (!flowing && before >= reserveFrames)
        flowing = true;
}

void DeviceInputConverter::append(const float* frames, int numFrames) noexcept
{
    if (count + numFrames > queueFrames)
    {
        // The engine has not been taking: what waits is stale, and the queue fills to its reserve again.
        readAt = count = 0;
        flowing = false;
        numFrames = std::min(numFrames, queueFrames);
    }
    int writeAt = (readAt + count) % queueFrames;
    for (int i = 0; i < numFrames; ++i)
    {
        queue[static_cast<size_t>(writeAt)] = frames[i];
        writeAt = writeAt + 1 == queueFrames ? 0 : writeAt + 1;
    }
    count += numFrames;
}

void DeviceInputConverter::pull(float* engineInput, int numFrames) noexcept
{
    const int taken = flowing ? std::min(numFrames, count) : 0;
    for (int i = 0; i < taken; ++i)
    {
        engineInput[i] = queue[static_cast<size_t>(readAt)];
        readAt = readAt + 1 == queueFrames ? 0 : readAt + 1;
    }
    count -= taken;
    std::fill(engineInput + taken, engineInput + numFrames, 0.0f);
    // Run dry: the queue fills to its reserve again rather than stutter frame by frame.
    if (taken < numFrames)
        flowing = false;
}

} // namespace orvane
