/*
 * Reads a file through the system's decoders at the engine's rate and hands it out either as
 * separate channels or as interleaved 16-bit frames. The constructor opens the file and fixes the
 * client format that both read methods rely on. Each read seeks the shared audioFile first, so its
 * position never depends on where the last read ended.
 */
#include "engine/AppleAudioFileReader.h"

#include "engine/EngineConstants.h"

#include <algorithm>
#include <cstring>

namespace orvane
{

AppleAudioFileReader::AppleAudioFileReader(const juce::String& path, int mode)
    : AudioFormatReader(nullptr, "audiofilereader")
{
    audioFile = SystemAudioFile::open(juce::File(path));
    sampleRate = engineSampleRate;
    if (audioFile == nullptr)
        return;

    const int clientChannels = mode == interleavedInt16Mode ? 2 : audioFile->getFileNumChannels();
    if (!audioFile->setClientFormat(engineSampleRate, clientChannels))
    {
        // Dropping the file is what marks the reader as not open: the other methods test audioFile
        // for null before using it.
        audioFile.reset();
        return;
    }
    numChannels = static_cast<unsigned int>(clientChannels);
    lengthInSamples = audioFile->getFileNumFrames();
    if (mode == interleavedInt16Mode)
    {
        bitsPerSample = 16;
        usesFloatingPointData = false;
        interleaved.resize(static_cast<size_t>(systemBlockSize * clientChannels));
    }
    else
    {
        bitsPerSample = 32;
        usesFloatingPointData = true;
        floatDestinations.resize(numChannels);
    }
}

AppleAudioFileReader::~AppleAudioFileReader() = default;

juce::String AppleAudioFileReader::getFileFormatName() const
{
    return audioFile != nullptr ? audioFile->getFileFormatName() : juce::String();
}

double AppleAudioFileReader::getFileSampleRate() const noexcept
{
    return audioFile != nullptr ? audioFile->getFileSampleRate() : 0.0;
}

bool AppleAudioFileReader::readSamples(int* const* destChannels, int numDestChannels,
                                       int startOffsetInDestBuffer, juce::int64 startSampleInFile,
                                       int numSamples)
{
    // Destination channels past the reader's own are neither filled nor zeroed.
    numDestChannels = std::min(numDestChannels, static_cast<int>(numChannels));
    int got = 0;
    if (audioFile != nullptr && numDestChannels > 0 && audioFile->seek(startSampleInFile))
    {
        if (usesFloatingPointData)
        {
            // Cleared on each call, since a channel skipped this time would otherwise keep the
            // pointer of an earlier call.
            std::fill(floatDestinations.begin(), floatDestinations.end(), nullptr);
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    floatDestinations[static_cast<size_t>(c)] =
                        reinterpret_cast<float*>(destChannels[c] + startOffsetInDestBuffer);
            got = audioFile->readFloat(floatDestinations.data(), numSamples);
        }
        else
        {
            // A scratch of 2000 values for 2 channels holds 1000 frames, so 2500 frames are asked
            // for as 1000, 1000 and 500.
            const int chunkFrames = static_cast<int>(interleaved.size()) / static_cast<int>(numChannels);
            while (got < numSamples)
            {
                const int n =
                    audioFile->readInt16(interleaved.data(), std::min(chunkFrames, numSamples - got));
                if (n <= 0)
                    break;
                // Multiplying by 65536 moves a 16-bit sample to the top half of the int: -32768
                // becomes -2147483648, which still just fits.
                for (int c = 0; c < numDestChannels; ++c)
                    if (auto* d = destChannels[c])
                        for (int f = 0; f < n; ++f)
                            d[startOffsetInDestBuffer + got + f] =
                                interleaved[static_cast<size_t>(f) * numChannels + static_cast<size_t>(c)] *
                                65536;
                got += n;
            }
        }
    }

    // Whatever was not read, after a failed seek or past the file's end, becomes silence, so the
    // result is true even then.
    for (int c = 0; c < numDestChannels; ++c)
        if (auto* d = destChannels[c]; d != nullptr && got < numSamples)
            std::memset(d + startOffsetInDestBuffer + got, 0,
                        static_cast<size_t>(numSamples - got) * sizeof(int));
    return true;
}

int AppleAudioFileReader::readInterleavedInt16(int16_t* destination, int numFrames, juce::int64 startFrame)
{
    // No zero fill happens here, so the caller has to go by the returned frame count.
    if (audioFile == nullptr || numFrames <= 0 || !audioFile->seek(startFrame))
        return 0;
    return audioFile->readInt16(destination, numFrames);
}

} // namespace orvane
