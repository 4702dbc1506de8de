#pragma once

// The metronome's two clicks: a short pitched tick whose pitch falls as it dies away, the bar's click higher
// and brighter than the beat's. The sampler plays the beat's at 0.3 and the bar's at 2.0, so the bar's file
// is quieter and the two end up about 8 dB apart, the bar's on top.

#include "engine/WavAudioFormat.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>

namespace clickgen
{

struct ClickDesign
{
    const char* fileName;
    double startHz;  // pitch at the attack
    double endHz;    // pitch it falls to
    double decayMs;  // time to fall by 60 dB
    double peak;     // peak level in the file
    double overtone; // level of the octave above, for brightness
    int frames;
};

inline constexpr double sampleRate = 44100.0;

inline constexpr ClickDesign clickDesigns[] = {
    { "click_lo.wav", 1400.0, 1000.0, 45.0, 0.89, 0.15, 2646 },
    { "click_hi.wav", 2600.0, 2000.0, 35.0, 0.35, 0.30, 2205 },
};

/** The click's samples: a 1 ms rise, then an exponential decay; the pitch glides from start to end. */
inline juce::AudioBuffer<float> renderClick(const ClickDesign& design)
{
    juce::AudioBuffer<float> buffer(2, design.frames);
    const double rise = 0.001 * sampleRate;
    const double decayPerFrame = std::log(1000.0) / (design.decayMs * 0.001 * sampleRate);
    double phase = 0.0;
    for (int i = 0; i < design.frames; ++i)
    {
        const double t = i / double(design.frames);
        const double hz = design.endHz + (design.startHz - design.endHz) * std::exp(-8.0 * t);
        phase += 2.0 * 3.14159265358979323846 * hz / sampleRate;
        const double envelope = std::min(1.0, i / rise) * std::exp(-decayPerFrame * i);
        const double value = design.peak * envelope *
                             (std::sin(phase) + design.overtone * std::sin(2.0 * phase)) /
                             (1.0 + design.overtone);
        buffer.setSample(0, i, float(value));
        buffer.setSample(1, i, float(value));
    }
    return buffer;
}

/** The click as the bytes of a 16-bit stereo WAV file. */
inline juce::MemoryBlock clickFileBytes(const ClickDesign& design)
{
    juce::MemoryBlock bytes;
    {
        orvane::WavAudioFormat format;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            format.createWriterFor(new juce::MemoryOutputStream(bytes, false), sampleRate, 2, 16, {}, 0));
        if (writer == nullptr)
            return {};
        const auto buffer = renderClick(design);
        if (!writer->writeFromAudioSampleBuffer(buffer, 0, buffer.getNumSamples()))
            return {};
    }
    return bytes;
}

} // namespace clickgen
