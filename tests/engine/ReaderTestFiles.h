#pragma once

// Test files for the file readers: WAV bytes written by hand (so a test controls every chunk), outside
// tools (sox, wavpack) started as programs, and a folder that goes away with the test.

#include "tests/support/ScratchFolder.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace orvane::readertest
{

using ScratchFolder = testsupport::ScratchFolder;

/** The program's path when it is on the PATH, else empty. */
inline juce::String findProgram(const juce::String& name)
{
    for (auto& dir :
         juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", ""), ":", ""))
        if (auto f = juce::File(dir).getChildFile(name); dir.isNotEmpty() && f.existsAsFile())
            return f.getFullPathName();
    return {};
}

/** Runs a program to its end; its output, when it fails, in `output`. */
inline bool runProgram(const juce::StringArray& arguments, juce::String* output = nullptr)
{
    juce::ChildProcess process;
    if (!process.start(arguments))
        return false;
    const auto text = process.readAllProcessOutput();
    if (output != nullptr)
        *output = text;
    return process.waitForProcessToFinish(60000) && process.getExitCode() == 0;
}

/** A test signal that differs in every frame and channel, within 16 bits. */
inline int16_t patternSample(int64_t frame, int channel)
{
    return static_cast<int16_t>((frame * 37 + channel * 1001) % 20000 - 10000);
}

/** A 1 kHz sine at three quarters of full scale, the same on every channel. */
inline int16_t sineSample(int64_t frame, int /*channel*/, double rate)
{
    return static_cast<int16_t>(
        std::lrint(24000.0 * std::sin(2.0 * juce::MathConstants<double>::pi * 1000.0 * frame / rate)));
}

inline void appendLittleEndian(juce::MemoryBlock& block, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
    {
        const auto b = static_cast<uint8_t>(value >> (8 * i));
        block.append(&b, 1);
    }
}

inline juce::MemoryBlock chunk(const char* id, const juce::MemoryBlock& body)
{
    juce::MemoryBlock c(id, 4);
    appendLittleEndian(c, static_cast<uint32_t>(body.getSize()), 4);
    c.append(body.getData(), body.getSize());
    if (body.getSize() % 2 != 0)
        c.append("", 1);
    return c;
}

/** One loop from 100 to 1000 in a sampler chunk. */
inline juce::MemoryBlock samplerChunk()
{
    juce::MemoryBlock b;
    for (uint32_t v : { 0u, 0u, 22676u, 60u, 0u, 0u, 0u, 1u, 0u }) // ..., loop count 1, no extra data
        appendLittleEndian(b, v, 4);
    for (uint32_t v : { 7u, 0u, 100u, 1000u, 0u, 0u }) // id, forward, start, end, fraction, endless
        appendLittleEndian(b, v, 4);
    return chunk("smpl", b);
}

/** A one-shot loop of four beats at 120 bpm. */
inline juce::MemoryBlock tempoChunk()
{
    juce::MemoryBlock b;
    appendLittleEndian(b, 0x01u, 4); // one shot
    appendLittleEndian(b, 60, 2);    // root note
    appendLittleEndian(b, 0x8000, 2);
    appendLittleEndian(b, 0, 4);
    appendLittleEndian(b, 4, 4); // beats
    appendLittleEndian(b, 4, 2);
    appendLittleEndian(b, 4, 2);
    const float tempo = 120.0f;
    b.append(&tempo, 4);
    return chunk("acid", b);
}

/** Two cue points, at frames 10 and 500. */
inline juce::MemoryBlock cueChunk()
{
    juce::MemoryBlock b;
    appendLittleEndian(b, 2, 4);
    for (uint32_t id : { 1u, 2u })
    {
        const uint32_t position = id == 1 ? 10u : 500u;
        appendLittleEndian(b, id, 4);
        appendLittleEndian(b, position, 4);
        b.append("data", 4);
        appendLittleEndian(b, 0, 4);
        appendLittleEndian(b, 0, 4);
        appendLittleEndian(b, position, 4);
    }
    return chunk("cue ", b);
}

struct WavContent
{
    int channels = 2;
    int rate = 44100;
    int bits = 16;
    int64_t frames = 1000;
    std::function<int16_t(int64_t frame, int channel)> sample = patternSample;
    std::vector<juce::MemoryBlock> chunksBeforeData;
    std::vector<juce::MemoryBlock> chunksAfterData;
};

/** A PCM WAV file's bytes: 16-bit samples as given; 24-bit ones are the 16-bit value with a low byte of
    0x5A, so a reader that drops the low byte gives the 16-bit value back. */
inline juce::MemoryBlock waveBytes(const WavContent& content)
{
    const int bytesPerSample = content.bits / 8;
    juce::MemoryBlock fmt;
    appendLittleEndian(fmt, 1, 2);
    appendLittleEndian(fmt, static_cast<uint32_t>(content.channels), 2);
    appendLittleEndian(fmt, static_cast<uint32_t>(content.rate), 4);
    appendLittleEndian(fmt, static_cast<uint32_t>(content.rate * content.channels * bytesPerSample), 4);
    appendLittleEndian(fmt, static_cast<uint32_t>(content.channels * bytesPerSample), 2);
    appendLittleEndian(fmt, static_cast<uint32_t>(content.bits), 2);

    // Appending to a memory block byte by byte reallocates each time: a stream grows by doubling.
    juce::MemoryOutputStream samples;
    samples.preallocate(static_cast<size_t>(content.frames * content.channels * bytesPerSample));
    for (int64_t f = 0; f < content.frames; ++f)
        for (int c = 0; c < content.channels; ++c)
        {
            const auto s = content.sample(f, c);
            if (content.bits == 24)
                samples.writeByte(0x5A);
            samples.writeShort(s);
        }
    const juce::MemoryBlock data(samples.getData(), samples.getDataSize());

    juce::MemoryBlock body("WAVE", 4);
    const auto fmtChunk = chunk("fmt ", fmt);
    body.append(fmtChunk.getData(), fmtChunk.getSize());
    for (auto& c : content.chunksBeforeData)
        body.append(c.getData(), c.getSize());
    const auto dataChunk = chunk("data", data);
    body.append(dataChunk.getData(), dataChunk.getSize());
    for (auto& c : content.chunksAfterData)
        body.append(c.getData(), c.getSize());

    juce::MemoryBlock file("RIFF", 4);
    appendLittleEndian(file, static_cast<uint32_t>(body.getSize()), 4);
    file.append(body.getData(), body.getSize());
    return file;
}

inline juce::File writeWave(const juce::File& file, const WavContent& content)
{
    const auto bytes = waveBytes(content);
    file.replaceWithData(bytes.getData(), bytes.getSize());
    return file;
}

} // namespace orvane::readertest
