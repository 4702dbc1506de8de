#include "engine/AudioConverter.h"

#include "engine/SystemAudioFile.h"
#include "engine/WavAudioFormat.h"

#include <BPMDetect.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace orvane
{

namespace
{

/** Bytes of 16-bit output converted per block. */
constexpr int blockBytes = 1024;
/** Seconds on each side of the middle that the tempo detector hears. */
constexpr double halfTempoWindowSeconds = 5.0;

} // namespace

/** Shared by the converter and the messages it queued: a message that runs after the converter has gone
    finds no converter and does nothing. The lock is re-entrant, so a delegate may delete the converter
    while it is being told. */
struct AudioConverter::Link
{
    std::recursive_mutex mutex;
    AudioConverter* converter = nullptr;
    juce::WaitableEvent doneHandled;
};

AudioConverter::AudioConverter(juce::String input, juce::String output, platform::MainThreadQueue& queue)
    : juce::Thread("audio converter"), inputPath(std::move(input)), outputPath(std::move(output)),
      mainThread(queue), link(std::make_shared<Link>())
{
    link->converter = this;
}

AudioConverter::~AudioConverter()
{
    cancel();
    {
        std::lock_guard<std::recursive_mutex> lock(link->mutex);
        link->converter = nullptr;
    }
    stopThread(-1);
}

void AudioConverter::start()
{
    startThread();
}

void AudioConverter::cancel()
{
    signalThreadShouldExit();
    link->doneHandled.signal(); // a run waiting for its done message stops waiting
}

void AudioConverter::run()
{
    done = false;
    failed = false;
    cancelled = false;
    tempo = defaultTempo;
    framesConverted = 0;
    lastPostedProgress = 0.0f;
    setProgress(0.0f);

    failed = !convert();
    cancelled = threadShouldExit();
    if (!cancelled)
        postDoneAndWait();
    setProgress(1.0f);
    done = true;
}

bool AudioConverter::convert()
{
    auto input = SystemAudioFile::open(juce::File(inputPath));
    if (input == nullptr)
        return false;
    const double rate = input->getFileSampleRate();
    const int channels = input->getFileNumChannels();
    const int frameBytes = 2 * channels;

    // Written beside the old file and put in its place once complete.
    const juce::File target(outputPath);
    juce::TemporaryFile temporary(target);
    juce::int64 framesWritten = 0;
    {
        auto stream = temporary.getFile().createOutputStream();
        if (stream == nullptr)
            return false;
        WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatWriter> writer(
            wav.createWriterFor(stream.get(), rate, static_cast<unsigned int>(channels), 16, {}, 0));
        if (writer == nullptr)
            return false;
        static_cast<void>(stream.release()); // the writer owns it now

        const juce::int64 totalBytes = input->getFileNumFrames() * frameBytes;
        const juce::int64 halfWindow = static_cast<juce::int64>(halfTempoWindowSeconds * rate) * frameBytes;
        const juce::int64 windowStart = std::max<juce::int64>(totalBytes / 2 - halfWindow, 0);
        const juce::int64 windowEnd = std::min(totalBytes, totalBytes / 2 + halfWindow);
        // The detector hears a mono mix: it mixes down anyway, and takes no more than 16 channels.
        soundtouch::BPMDetect detector(1, static_cast<int>(rate));

        const int blockFrames = std::max(1, blockBytes / frameBytes);
        std::vector<int16_t> block(static_cast<size_t>(blockFrames * channels));
        std::vector<int> planar(static_cast<size_t>(blockFrames * channels));
        std::vector<const int*> planes(static_cast<size_t>(channels) + 1, nullptr);
        std::vector<soundtouch::SAMPLETYPE> mono(static_cast<size_t>(blockFrames));
        juce::int64 bytesDone = 0;

        while (!threadShouldExit())
        {
            const int n = input->readInt16(block.data(), blockFrames);
            bytesDone += static_cast<juce::int64>(n) * frameBytes;
            if (n == 0)
                break;

            if (windowStart <= bytesDone && bytesDone < windowEnd)
            {
                for (int f = 0; f < n; ++f)
                {
                    float sum = 0.0f;
                    for (int c = 0; c < channels; ++c)
                        sum += block[static_cast<size_t>(f * channels + c)];
                    mono[static_cast<size_t>(f)] = sum / (32768.0f * static_cast<float>(channels));
                }
                detector.inputSamples(mono.data(), n);
            }

            for (int c = 0; c < channels; ++c)
            {
                int* plane = planar.data() + static_cast<size_t>(c * blockFrames);
                for (int f = 0; f < n; ++f)
                    plane[f] = block[static_cast<size_t>(f * channels + c)] * 65536;
                planes[static_cast<size_t>(c)] = plane;
            }
            if (!writer->write(planes.data(), n))
                return false;
            framesWritten += n;
            framesConverted = framesWritten;

            if (totalBytes != 0)
                setProgress(
                    static_cast<float>(static_cast<double>(bytesDone) / static_cast<double>(totalBytes)));
            postProgress();
        }

        const float detected = detector.getBpm();
        tempo = detected > 0.0f ? detected : defaultTempo;
    } // the writer completes the header as it goes

    // The header is rewritten when the writer goes, where a failure cannot be reported: read it back.
    {
        WavAudioFormat wav;
        std::unique_ptr<juce::AudioFormatReader> check(
            wav.createReaderFor(temporary.getFile().createInputStream().release(), true));
        if (check == nullptr || check->lengthInSamples != framesWritten)
            return false;
    }
    return temporary.overwriteTargetFileWithTemporary();
}

void AudioConverter::postProgress()
{
    if (delegate == nullptr || progress.load() - lastPostedProgress < 0.1f)
        return;
    lastPostedProgress = progress.load();
    mainThread.post(
        [l = link]
        {
            std::lock_guard<std::recursive_mutex> lock(l->mutex);
            if (auto* c = l->converter; c != nullptr && c->delegate != nullptr)
                c->delegate->audioConverterProgress(*c);
        });
}

void AudioConverter::postDoneAndWait()
{
    if (delegate == nullptr)
        return;
    link->doneHandled.reset();
    mainThread.post(
        [l = link]
        {
            {
                std::lock_guard<std::recursive_mutex> lock(l->mutex);
                if (auto* c = l->converter; c != nullptr && c->delegate != nullptr && !c->threadShouldExit())
                    c->delegate->audioConverterDone(*c);
            }
            l->doneHandled.signal();
        });
    link->doneHandled.wait();
}

} // namespace orvane
