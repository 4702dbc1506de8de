#include "engine/io/DeviceRateConverter.h"

#include <samplerate.h>

#include <algorithm>
#include <cmath>

namespace orvane
{

namespace
{
/** Device periods the latency is probed with, from a short JACK period up: the converter reads ahead
    differently for each, and most for the shortest. */
constexpr int latencyProbeCycleSizes[] = { 64, 128, 256, 441, 512, 1024 };
constexpr double latencyProbeSeconds = 0.25;

/** Counts what the engine was asked for, and gives silence. */
class SilentSource final : public DeviceRateConverter::Source
{
public:
    void renderEngineFrames(float* const* outputs, int numFrames) override
    {
        std::fill(outputs[0], outputs[0] + numFrames, 0.0f);
        std::fill(outputs[1], outputs[1] + numFrames, 0.0f);
        framesRendered += numFrames;
    }
    long long framesRendered = 0;
};
} // namespace

// Flat to 90% of the band with a short filter: the top of the engine's band passes, at a few percent of a
// core.
const int DeviceRateConverter::converterType = SRC_SINC_MEDIUM_QUALITY;

void DeviceRateConverter::StateDeleter::operator()(SRC_STATE_tag* converterState) const noexcept
{
    src_delete(converterState);
}

DeviceRateConverter::DeviceRateConverter()
    : engineLeft(engineChunkFrames), engineRight(engineChunkFrames),
      engineInterleaved(static_cast<size_t>(engineChunkFrames * numChannels)),
      deviceInterleaved(static_cast<size_t>(deviceChunkFrames * numChannels))
{
}

DeviceRateConverter::~DeviceRateConverter() = default;

bool DeviceRateConverter::prepare(double deviceRate)
{
    converting = false;
    state.reset();
    rate = engineSampleRate;
    latency = 0.0;
    ratio = 1.0;

    if (deviceRate == engineSampleRate)
        return true;
    if (!(deviceRate > 0.0) || src_is_valid_ratio(deviceRate / engineSampleRate) == 0)
        return false;

    ratio = deviceRate / engineSampleRate;
    rate = deviceRate;
    latency = measureLatencySeconds();
    // The probe ran the converter: the device starts from a fresh one.
    state = makeState();
    converting = state != nullptr;
    if (!converting.load())
    {
        rate = engineSampleRate;
        latency = 0.0;
    }
    return converting.load();
}

DeviceRateConverter::StatePointer DeviceRateConverter::makeState()
{
    int error = 0;
    return StatePointer(
        src_callback_new(&DeviceRateConverter::supplyEngineFrames, converterType, numChannels, &error, this));
}

double DeviceRateConverter::measureLatencySeconds()
{
    // At the end of a cycle the engine has rendered beyond the device's position (mapped back to the
    // engine's rate): a note that comes before the next cycle starts that much later than without the
    // conversion. Its largest value over many cycles of several sizes is the added latency.
    std::vector<float> left(deviceChunkFrames), right(deviceChunkFrames);
    float* const outputs[] = { left.data(), right.data() };
    double ahead = 0.0;
    for (const int cycleFrames : latencyProbeCycleSizes)
    {
        state = makeState();
        if (state == nullptr)
            return 0.0;
        SilentSource silent;
        for (long long deviceFrames = 0; deviceFrames < rate.load() * latencyProbeSeconds;)
        {
            process(outputs, cycleFrames, silent);
            deviceFrames += cycleFrames;
            ahead = std::max(ahead, static_cast<double>(silent.framesRendered) - deviceFrames / ratio);
        }
    }
    return ahead / engineSampleRate;
}

int DeviceRateConverter::deviceToEngineFrames(int deviceFrames) const noexcept
{
    return static_cast<int>(std::floor(deviceFrames * engineSampleRate / rate.load()));
}

long DeviceRateConverter::supplyEngineFrames(void* self, float** data)
{
    auto& converter = *static_cast<DeviceRateConverter*>(self);
    float* const planar[] = { converter.engineLeft.data(), converter.engineRight.data() };
    converter.source->renderEngineFrames(planar, engineChunkFrames);
    for (size_t frame = 0; frame < static_cast<size_t>(engineChunkFrames); ++frame)
    {
        converter.engineInterleaved[frame * numChannels] = converter.engineLeft[frame];
        converter.engineInterleaved[frame * numChannels + 1] = converter.engineRight[frame];
    }
    *data = converter.engineInterleaved.data();
    return engineChunkFrames;
}

void DeviceRateConverter::process(float* const* outputs, int numFrames, Source& engine) noexcept
{
    if (state == nullptr)
    {
        std::fill(outputs[0], outputs[0] + numFrames, 0.0f);
        std::fill(outputs[1], outputs[1] + numFrames, 0.0f);
        return;
    }

    source = &engine;
    for (int done = 0; done < numFrames;)
    {
        const int frames = std::min(deviceChunkFrames, numFrames - done);
        const long made =
            std::max(0L, src_callback_read(state.get(), ratio, frames, deviceInterleaved.data()));
        for (long frame = 0; frame < made; ++frame)
        {
            outputs[0][done + frame] = deviceInterleaved[static_cast<size_t>(frame * numChannels)];
            outputs[1][done + frame] = deviceInterleaved[static_cast<size_t>(frame * numChannels + 1)];
        }
        // Only a failing converter makes fewer: the rest of the cycle is silent rather than stale.
        for (long frame = made; frame < frames; ++frame)
        {
            outputs[0][done + frame] = 0.0f;
            outputs[1][done + frame] = 0.0f;
        }
        done += frames;
    }
    source = nullptr;
}

} // namespace orvane
