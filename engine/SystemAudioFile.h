#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace orvane
{

/** An audio file of any kind the system's decoders know (libsndfile: WAV, AIFF, FLAC, Ogg, Opus, MP3, ...),
    read in a client format of the caller's choosing: a rate and a channel count, as 16-bit interleaved
    frames or as floats per channel. A client rate other than the file's goes through libsamplerate at its
    best quality. Positions and counts of reads and seeks are in client frames.

    Channels: a mono file read as stereo gives the same signal on both sides; a file with more channels than
    the client takes the first ones. One thread at a time. */
class SystemAudioFile
{
public:
    ~SystemAudioFile();

    /** Opens the file with the system's decoders; null when none of them takes it. The client format
        starts as the file's own. */
    static std::unique_ptr<SystemAudioFile> open(const juce::File& file);

    double getFileSampleRate() const noexcept { return fileSampleRate; }
    int getFileNumChannels() const noexcept { return fileNumChannels; }
    juce::int64 getFileNumFrames() const noexcept { return fileNumFrames; }
    /** The decoder's name of the file's format, e.g. "FLAC (Free Lossless Audio Codec)". */
    juce::String getFileFormatName() const;

    /** Returns false, changing nothing, for a rate or channel count the converter cannot take. Rewinds. */
    [[nodiscard]] bool setClientFormat(double sampleRate, int numChannels);
    double getClientSampleRate() const noexcept { return clientSampleRate; }
    int getClientNumChannels() const noexcept { return clientNumChannels; }

    /** Moves to a client frame; a seek to where the last read ended keeps the converter's state, so
        consecutive reads join without a seam. */
    [[nodiscard]] bool seek(juce::int64 clientFrame);
    juce::int64 getClientPosition() const noexcept { return clientPosition; }

    /** Reads up to numFrames interleaved frames; returns the frames read, 0 at the end or on a failure. */
    int readInt16(int16_t* destination, int numFrames);
    /** Reads up to numFrames frames into one buffer per client channel (null entries are skipped). */
    int readFloat(float* const* destinations, int numFrames);

    SystemAudioFile(const SystemAudioFile&) = delete;
    SystemAudioFile& operator=(const SystemAudioFile&) = delete;

private:
    struct Handles;

    explicit SystemAudioFile(std::unique_ptr<Handles>);

    bool resampling() const noexcept;
    /** Reads client-channel floats at the client rate into the interleaved scratch area. */
    int readInterleavedFloat(float* destination, int numFrames);
    /** Reads file frames and maps them onto the client's channels, at the file's rate. */
    int readFileFrames(float* destination, int numFrames);

    std::unique_ptr<Handles> handles;
    double fileSampleRate = 0.0;
    int fileNumChannels = 0;
    juce::int64 fileNumFrames = 0;
    double clientSampleRate = 0.0;
    int clientNumChannels = 0;
    juce::int64 clientPosition = 0;
    bool inputEnded = false;

    std::vector<float> fileFloats;     // one piece of file frames, file channels
    std::vector<float> converterInput; // client channels at the file rate, waiting for the converter
    int converterInputFrames = 0;
    int converterInputUsed = 0;
    std::vector<float> clientFloats; // client frames, interleaved
};

} // namespace orvane
