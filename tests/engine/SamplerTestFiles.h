#pragma once

#include "engine/WavAudioFormat.h"

#include "tests/support/ScratchFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace orvane
{
namespace samplertest
{

using TempFolder = testsupport::ScratchFolder;

/** Writes a 16-bit stereo WAV whose frame f holds value(f, channel), with the given metadata. */
inline bool writeWav(const juce::File& file, int frames, const std::function<float(int, int)>& value,
                     const juce::StringPairArray& metadata = {}, double rate = 44100.0)
{
    file.deleteFile();
    WavAudioFormat format;
    auto stream = std::make_unique<juce::FileOutputStream>(file);
    if (!stream->openedOk())
        return false;
    std::unique_ptr<juce::AudioFormatWriter> writer(
        format.createWriterFor(stream.get(), rate, 2, 16, metadata, 0));
    if (writer == nullptr)
        return false;
    stream.release();
    juce::AudioBuffer<float> buffer(2, frames);
    for (int ch = 0; ch < 2; ++ch)
        for (int f = 0; f < frames; ++f)
            buffer.setSample(ch, f, value(f, ch));
    return writer->writeFromAudioSampleBuffer(buffer, 0, frames);
}

/** A stereo ramp that steps one 16-bit unit per frame and wraps, negated on the right: every frame differs
    from its neighbours, so a skipped, doubled or interpolated frame shows. */
inline float rampValue(int frame, int channel)
{
    const float v = float((frame % 16384) - 8192) / 32768.0f;
    return channel == 0 ? v : -v;
}

/** A sine of the given frequency at 0.5 on both channels. */
inline std::function<float(int, int)> sine(double hz, double rate = 44100.0)
{
    return [hz, rate](int frame, int)
    { return float(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * hz * frame / rate)); };
}

} // namespace samplertest
} // namespace orvane
