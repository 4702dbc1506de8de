/*
 * Decodes audio files through libsndfile and delivers them at the caller's rate and channel count,
 * converting with libsamplerate when the rates differ. open checks the file and calls
 * setClientFormat, which sizes the scratch areas and seeks to frame 0. readInt16 and readFloat
 * loop over readInterleavedFloat, which takes channel-mapped frames from readFileFrames and, if
 * needed, runs them through the converter. Both readers advance clientPosition, which seek
 * compares with its target to tell a continued read from a jump.
 */
#include "engine/SystemAudioFile.h"

#include <samplerate.h>
#include <sndfile.h>

#include <algorithm>
#include <cmath>

namespace orvane
{

namespace
{

/** Frames decoded per call into the library: small enough for the stack of scratch areas to stay small
    whatever the channel count. */
constexpr int pieceSamples = 8192;

/** Client rates the converter is asked for; past these the ratio leaves libsamplerate's range. */
constexpr double lowestRate = 1000.0;
constexpr double highestRate = 768000.0;

/** Channels we open: the decoders allow more, but each channel costs scratch memory. */
constexpr int maxChannels = 256;

// A sample of 0.5 gives 16384 and -1.0 gives -32768, but 1.0 scales to 32768, one past the range,
// and is clamped to 32767.
int16_t toInt16(float sample) noexcept
{
    // The decoders scale 16-bit data by 1/32768, so this is exact for it.
    const auto scaled = std::lrint(static_cast<double>(sample) * 32768.0);
    return static_cast<int16_t>(std::clamp<long>(scaled, -32768L, 32767L));
}

} // namespace

// Keeps both libraries' types out of the public header. The destructor releases whatever exists so
// far, which covers the early returns in open.
struct SystemAudioFile::Handles
{
    SNDFILE* file = nullptr;
    // libsndfile wants the format field zero when a file is opened for reading.
    SF_INFO info{};
    SRC_STATE* converter = nullptr;

    ~Handles()
    {
        if (converter != nullptr)
            src_delete(converter);
        if (file != nullptr)
            sf_close(file);
    }
};

SystemAudioFile::SystemAudioFile(std::unique_ptr<Handles> h) : handles(std::move(h))
{
    fileSampleRate = handles->info.samplerate;
    fileNumChannels = handles->info.channels;
    fileNumFrames = handles->info.frames;
    clientSampleRate = fileSampleRate;
    clientNumChannels = fileNumChannels;
}

// Defined here because unique_ptr needs the complete Handles to delete it, and the header only
// declares that type.
SystemAudioFile::~SystemAudioFile() = default;

std::unique_ptr<SystemAudioFile> SystemAudioFile::open(const juce::File& file)
{
    auto h = std::make_unique<Handles>();
    h->file = sf_open(file.getFullPathName().toRawUTF8(), SFM_READ, &h->info);
    if (h->file == nullptr)
        return nullptr;
    if (h->info.channels < 1 || h->info.channels > maxChannels || h->info.samplerate < lowestRate ||
        h->info.samplerate > highestRate || h->info.frames < 0)
        return nullptr;
    // The constructor is private, so make_unique cannot call it.
    std::unique_ptr<SystemAudioFile> opened(new SystemAudioFile(std::move(h)));
    if (!opened->setClientFormat(opened->fileSampleRate, opened->fileNumChannels))
        return nullptr;
    return opened;
}

juce::String SystemAudioFile::getFileFormatName() const
{
    SF_FORMAT_INFO formatInfo{};
    // The mask keeps the container type and drops the bits for sample encoding and byte order.
    formatInfo.format = handles->info.format & SF_FORMAT_TYPEMASK;
    if (sf_command(nullptr, SFC_GET_FORMAT_INFO, &formatInfo, sizeof formatInfo) != 0 ||
        formatInfo.name == nullptr)
        return "unknown";
    return formatInfo.name;
}

bool SystemAudioFile::setClientFormat(double sampleRate, int numChannels)
{
    // Written as a negated range test so that a NaN rate, for which both comparisons are false, is
    // refused too.
    if (!(sampleRate >= lowestRate && sampleRate <= highestRate) || numChannels < 1 ||
        numChannels > maxChannels)
        return false;

    // libsamplerate fixes the channel count when a converter is created, so the old one cannot
    // serve the new format.
    if (handles->converter != nullptr)
    {
        src_delete(handles->converter);
        handles->converter = nullptr;
    }
    clientSampleRate = sampleRate;
    clientNumChannels = numChannels;

    if (resampling())
    {
        int error = 0;
        handles->converter = src_new(SRC_SINC_BEST_QUALITY, clientNumChannels, &error);
        if (handles->converter == nullptr)
        {
            clientSampleRate = fileSampleRate;
            return false;
        }
    }
    // The wider of the two channel counts sets the piece length, so no scratch area exceeds
    // pieceSamples: stereo on both sides gives 4096 frames, 256 channels on either side give 32.
    const int pieceFrames = std::max(1, pieceSamples / std::max(fileNumChannels, clientNumChannels));
    fileFloats.assign(static_cast<size_t>(pieceFrames * fileNumChannels), 0.0f);
    converterInput.assign(static_cast<size_t>(pieceFrames * clientNumChannels), 0.0f);
    clientFloats.assign(static_cast<size_t>(pieceFrames * clientNumChannels), 0.0f);
    clientPosition = -1; // forces the rewind
    return seek(0);
}

bool SystemAudioFile::resampling() const noexcept
{
    return clientSampleRate != fileSampleRate;
}

bool SystemAudioFile::seek(juce::int64 clientFrame)
{
    if (clientFrame == clientPosition)
        return true;
    if (clientFrame < 0)
        return false;

    auto fileFrame = clientFrame;
    if (resampling())
    {
        // Rounded down to a whole file frame: with a 44100 Hz file and a 48000 Hz client, frame
        // 480 maps to 441, and frame 100 to 91.875, so decoding starts at 91.
        fileFrame = static_cast<juce::int64>(
            std::floor(static_cast<double>(clientFrame) * fileSampleRate / clientSampleRate));
        // The converter's filter remembers earlier input, which would otherwise bleed into the new
        // place.
        src_reset(handles->converter);
    }
    converterInputFrames = converterInputUsed = 0;
    clientPosition = clientFrame;

    // Past the end there is nothing to read, which is not a failure of the seek.
    inputEnded = fileFrame >= fileNumFrames;
    if (inputEnded)
        return true;
    if (sf_seek(handles->file, fileFrame, SEEK_SET) == fileFrame)
        return true;
    clientPosition = -1; // wherever the decoder stopped, the next seek must move it
    return false;
}

int SystemAudioFile::readFileFrames(float* destination, int numFrames)
{
    // A request larger than the scratch area is cut to one piece, so a short count does not mean
    // the end of the file; the callers ask again.
    const int pieceFrames = static_cast<int>(fileFloats.size()) / fileNumChannels;
    numFrames = std::min(numFrames, pieceFrames);
    const auto got = static_cast<int>(sf_readf_float(handles->file, fileFloats.data(), numFrames));
    // Surplus client channels repeat the file's last one: a stereo file read as four channels
    // gives 0, 1, 1, 1.
    for (int f = 0; f < got; ++f)
        for (int c = 0; c < clientNumChannels; ++c)
            destination[f * clientNumChannels + c] =
                fileFloats[static_cast<size_t>(f * fileNumChannels + std::min(c, fileNumChannels - 1))];
    return std::max(got, 0);
}

int SystemAudioFile::readInterleavedFloat(float* destination, int numFrames)
{
    if (!resampling())
        return inputEnded ? 0 : readFileFrames(destination, numFrames);

    const int pieceFrames = static_cast<int>(converterInput.size()) / clientNumChannels;
    int produced = 0;
    while (produced < numFrames)
    {
        // Input is fetched only once the converter has used up the last piece, because the fetch
        // overwrites converterInput from its start.
        if (converterInputUsed == converterInputFrames && !inputEnded)
        {
            converterInputUsed = 0;
            converterInputFrames = readFileFrames(converterInput.data(), pieceFrames);
            inputEnded = converterInputFrames == 0;
        }

        SRC_DATA data{};
        data.data_in = converterInput.data() + converterInputUsed * clientNumChannels;
        data.input_frames = converterInputFrames - converterInputUsed;
        data.data_out = destination + produced * clientNumChannels;
        data.output_frames = numFrames - produced;
        // Tells the converter that no input follows, so it gives out the frames its filter still
        // holds; the loop ends when that yields none.
        data.end_of_input = inputEnded ? 1 : 0;
        // Output rate over input rate: 44100 to 48000 is about 1.088.
        data.src_ratio = clientSampleRate / fileSampleRate;
        if (src_process(handles->converter, &data) != 0)
            break;
        converterInputUsed += static_cast<int>(data.input_frames_used);
        produced += static_cast<int>(data.output_frames_gen);
        if (inputEnded && data.output_frames_gen == 0)
            break;
    }
    return produced;
}

int SystemAudioFile::readInt16(int16_t* destination, int numFrames)
{
    int done = 0;
    const int pieceFrames = static_cast<int>(clientFloats.size()) / clientNumChannels;
    while (done < numFrames)
    {
        const int want = std::min(numFrames - done, pieceFrames);
        // Through floats whatever the file holds: the decoders scale 16-bit data by exactly 1/32768, while
        // their own integer reads of floating-point files are unscaled, or scaled by the file's peak.
        const int got = readInterleavedFloat(clientFloats.data(), want);
        for (int i = 0; i < got * clientNumChannels; ++i)
            destination[done * clientNumChannels + i] = toInt16(clientFloats[static_cast<size_t>(i)]);
        if (got <= 0)
            break;
        done += got;
        // Counts only frames delivered, so after a short read a seek to this position is still
        // taken as a continuation.
        clientPosition += got;
    }
    return done;
}

int SystemAudioFile::readFloat(float* const* destinations, int numFrames)
{
    int done = 0;
    const int pieceFrames = static_cast<int>(clientFloats.size()) / clientNumChannels;
    while (done < numFrames)
    {
        const int got = readInterleavedFloat(clientFloats.data(), std::min(numFrames - done, pieceFrames));
        if (got <= 0)
            break;
        for (int c = 0; c < clientNumChannels; ++c)
            if (auto* d = destinations[c])
                for (int f = 0; f < got; ++f)
                    d[done + f] = clientFloats[static_cast<size_t>(f * clientNumChannels + c)];
        done += got;
        clientPosition += got;
    }
    return done;
}

} // namespace orvane
