/*
 * Reads 16-bit frames through another reader and changes their level on the way out.
 * readInterleavedInt16 works from absolute file positions, so the result does not depend on how a
 * caller splits its reads. readSamples fetches its data through that method in chunks and widens
 * it to 32-bit integers, so both ways of reading give the same ramp and mute.
 */
#include "engine/GainFadeFileReader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace orvane
{

namespace
{

/** Frames per chunk of the float read, for files of up to four channels. */
constexpr int chunkFrames = 1024;
constexpr int workBufferSamples = chunkFrames * 4;

} // namespace

// The base is initialised before the member, so the format name is read while wrappedReader still
// holds the reader. It must not be null.
GainFadeFileReader::GainFadeFileReader(std::unique_ptr<juce::AudioFormatReader> wrappedReader)
    : AudioFormatReader(nullptr, wrappedReader->getFormatName()), wrapped(std::move(wrappedReader))
{
    sampleRate = wrapped->sampleRate;
    bitsPerSample = wrapped->bitsPerSample;
    lengthInSamples = wrapped->lengthInSamples;
    numChannels = wrapped->numChannels;
    metadataValues = wrapped->metadataValues;
    // Stays false even when the wrapped reader delivers floats, because readSamples writes
    // integers.
    usesFloatingPointData = false;
    // At least one sample per channel, so that a chunk in readSamples is never zero frames long.
    workBuffer.resize(static_cast<size_t>(std::max<int>(workBufferSamples, static_cast<int>(numChannels))));
}

GainFadeFileReader::~GainFadeFileReader() = default;

int GainFadeFileReader::readInterleavedInt16(int16_t* destination, int numFrames, juce::int64 startFrame)
{
    const int framesRead = readInterleavedInt16From(*wrapped, destination, numFrames, startFrame);

    const auto rampLength = static_cast<float>(fadeEnd - fadeStart);
    const float gainChange = fadeEndGain - fadeStartGain;
    float gain = std::pow(10.0f, fadeStartGain * 0.05f);
    const auto channels = static_cast<int>(numChannels);

    for (int f = 0; f < framesRead; ++f)
    {
        const juce::int64 p = startFrame + f;
        int16_t* frame = destination + static_cast<size_t>(f) * static_cast<size_t>(channels);
        // The ramp is tested first, so a frame in both ranges is ramped, not silenced.
        if (p < fadeStart || p >= fadeEnd)
        {
            if (muteStart <= p && p < muteEnd)
                std::fill(frame, frame + channels, int16_t{ 0 });
            continue;
        }
        // The line is straight in dB. From 0 to -20 dB over frames 100 to 200, frame 150 gets -10
        // dB, a factor of 0.316, and 10000 becomes 3162. With equal gains the factor computed
        // before the loop holds throughout.
        if (gainChange != 0.0f)
            gain = std::pow(
                10.0f, (fadeStartGain + gainChange * static_cast<float>(p - fadeStart) / rampLength) * 0.05f);
        for (int c = 0; c < channels; ++c)
            frame[c] =
                static_cast<int16_t>(std::clamp(static_cast<float>(frame[c]) * gain, -32767.0f, 32767.0f));
    }
    return framesRead;
}

bool GainFadeFileReader::readSamples(int* const* destChannels, int numDestChannels,
                                     int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                     int numSamples)
{
    const auto channels = static_cast<int>(numChannels);
    numDestChannels = std::min(numDestChannels, channels);
    if (channels <= 0)
        return true;
    // Two channels give 2048 frames per chunk, eight give 512.
    const int framesPerChunk = static_cast<int>(workBuffer.size()) / channels;

    for (int done = 0; done < numSamples;)
    {
        const int n = std::min(framesPerChunk, numSamples - done);
        const int got =
            std::clamp(readInterleavedInt16(workBuffer.data(), n, startSampleInFile + done), 0, n);
        for (int c = 0; c < numDestChannels; ++c)
        {
            if (auto* d = destChannels[c])
            {
                d += startOffsetInDestBuffer + done;
                // Moves the 16-bit value to the top of the 32-bit range: 1 becomes 65536, and
                // -32768 still fits. Frames the reader did not deliver are zeroed below.
                for (int f = 0; f < got; ++f)
                    d[f] = workBuffer[static_cast<size_t>(f * channels + c)] * 65536;
                std::memset(d + got, 0, static_cast<size_t>(n - got) * sizeof(int));
            }
        }
        done += n;
    }
    return true;
}

} // namespace orvane
