#pragma once

#include "engine/EngineConstants.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>
#include <vector>

struct SRC_STATE_tag;

namespace orvane
{

/** Plays the engine, which always renders at 44,100 Hz, on a device that runs at another rate: the device's
    frames are made from the engine's by libsamplerate, and the engine is asked for its frames in fixed small
    chunks as the converter needs them. A note therefore sounds at its pitch and a beat at its time whatever
    the device's rate.

    The engine runs ahead of the device by the converter's look-ahead plus what is left of the last chunk:
    that is the latency the conversion adds.

    Threads. prepare belongs to the main thread and runs while no cycle does (the unit is closed or not yet
    started); it takes every buffer. process runs on the audio thread and allocates nothing. The rate and
    latency figures may be read from any thread. */
class DeviceRateConverter
{
public:
    /** What the converter pulls the engine's frames from. */
    class Source
    {
    public:
        virtual ~Source() = default;
        /** Fills numFrames frames of the two channels at the engine's rate; audio thread. */
        virtual void renderEngineFrames(float* const* outputs, int numFrames) = 0;
    };

    static constexpr int numChannels = 2;
    /** Engine frames per pull: small, so the engine runs little ahead of the device. */
    static constexpr int engineChunkFrames = 64;
    /** A longer device cycle is converted in pieces of this many frames. */
    static constexpr int deviceChunkFrames = 1024;

    DeviceRateConverter();
    ~DeviceRateConverter();

    /** Sets up for a device at deviceRate; at the engine's rate nothing is converted. False (and nothing
        converted) when the rate is out of libsamplerate's reach. Main thread, no cycle running. */
    [[nodiscard]] bool prepare(double deviceRate);

    bool isConverting() const noexcept { return converting.load(); }
    /** The rate the device frames are made at (the engine's when nothing is converted). */
    double getDeviceRate() const noexcept { return rate.load(); }
    /** The longest time by which the engine runs ahead of the device, in seconds (0 without conversion). */
    double addedLatencySeconds() const noexcept { return latency.load(); }
    /** A position within a device cycle, in the engine's frames. */
    int deviceToEngineFrames(int deviceFrames) const noexcept;

    /** Fills numFrames device frames of both outputs (the same pointer twice for a mono device), pulling
        engine frames from source; audio thread. */
    void process(float* const* outputs, int numFrames, Source& engine) noexcept;

    /** A libsamplerate converter, freed with it; the device input's converter holds one too. */
    struct StateDeleter
    {
        void operator()(SRC_STATE_tag* state) const noexcept;
    };
    using StatePointer = std::unique_ptr<SRC_STATE_tag, StateDeleter>;
    /** libsamplerate's converter kind, the same both ways so that the same band passes in and out. */
    static const int converterType;

private:
    static long supplyEngineFrames(void* self, float** data);
    [[nodiscard]] StatePointer makeState();
    double measureLatencySeconds();

    StatePointer state;
    double ratio = 1.0;
    std::atomic<bool> converting{ false };
    std::atomic<double> rate{ engineSampleRate };
    std::atomic<double> latency{ 0.0 };

    Source* source = nullptr;
    /** The engine's last chunk: planar as rendered, interleaved as the converter reads it. */
    std::vector<float> engineLeft, engineRight, engineInterleaved;
    std::vector<float> deviceInterleaved;

    JUCE_DECLARE_NON_COPYABLE(DeviceRateConverter)
};

} // namespace orvane
