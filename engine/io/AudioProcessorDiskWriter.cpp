#include "engine/io/AudioProcessorDiskWriter.h"

#include "engine/SharedBufferingAudioSourceThread.h"
#include "engine/Transport.h"
#include "engine/WavAudioFormat.h"

#include <cstdio>

namespace orvane
{

AudioProcessorDiskWriter::AudioProcessorDiskWriter() : juce::Thread("AudioProcessorDiskWriter")
{
}

AudioProcessorDiskWriter::~AudioProcessorDiskWriter()
{
    std::fputs("~AudioProcessorDiskWriter destructor\n", stderr);
    // A render still running would outlive the writer and the pointers below: let it complete its file.
    stopThread(-1);
    processor = nullptr;
    transport = nullptr;
    metadata.clear();
}

void AudioProcessorDiskWriter::setProcessorAndTransport(juce::AudioProcessor* processorToRender,
                                                        Transport* songTransport)
{
    processor = processorToRender;
    transport = songTransport;
}

void AudioProcessorDiskWriter::setup(float expectedLengthSeconds, const juce::String& filePath,
                                     int framesPerBlock)
{
    auto stream = std::make_unique<juce::FileOutputStream>(juce::File(filePath), size_t(outputBufferBytes));
    // The stream opens an existing file at its end: an earlier file left at the path would put the header
    // after its bytes. The owner removes it first; an earlier file that survived is emptied here.
    if (!(stream->openedOk() && stream->setPosition(0) && stream->truncate().wasOk()))
        stream.reset();
    setup(expectedLengthSeconds, std::move(stream), framesPerBlock);
}

void AudioProcessorDiskWriter::setup(float expectedLengthSeconds, std::unique_ptr<juce::OutputStream> stream,
                                     int framesPerBlock)
{
    writer.reset();
    if (stream != nullptr)
    {
        juce::StringPairArray fileMetadata(true);
        fileMetadata.addArray(metadata);
        WavAudioFormat format;
        writer.reset(format.createWriterFor(stream.get(), fileSampleRate, unsigned(fileChannels),
                                            fileBitsPerSample, fileMetadata, 0));
        if (writer != nullptr)
            static_cast<void>(stream.release()); // the writer owns it now
    }

    blockSize = framesPerBlock;
    // The quiet part of the tail is held back until the sound comes back or has ended: room for all of it.
    heldBack.setSize(fileChannels, blockSize > 0 ? quietFrames + blockSize : 0);
    heldBackFrames = 0;
    lengthSeconds = expectedLengthSeconds;
    secondsWritten = 0.0f;
    progress = 0.0f;
    finished = false;
    cancelled = false;
    failed = false;
}

void AudioProcessorDiskWriter::stopWriting()
{
    writer.reset();
    stopThread(100);
}

void AudioProcessorDiskWriter::restartTransport()
{
    transport->stop();
    transport->setCountInLength(0.0f);
    transport->play(0.0);
}

void AudioProcessorDiskWriter::endRender(std::atomic<bool>& flag)
{
    writer.reset(); // completes the header over what was written
    // The mixdown paused the read-ahead thread for its synchronous reads; live voices need it back.
    SharedBufferingAudioSourceThread::resumeSharedInstance();
    flag = true;
}

void AudioProcessorDiskWriter::run()
{
    std::fputs("AudioProcessorDiskWriter run() started\n", stderr);
    juce::MidiBuffer midi;
    juce::AudioBuffer<float> buffer(fileChannels, blockSize);
    buffer.clear();

    // Without a file there is nothing to render into: a failed render, which the owner waits for like any
    // other end and can tell the user about.
    if (writer == nullptr || processor == nullptr || transport == nullptr || blockSize <= 0)
    {
        endRender(failed);
        return;
    }

    restartTransport();

    if (threadShouldExit())
    {
        endRender(cancelled);
        return;
    }

    // The render always starts at the song's beginning, without count-in and without looping the current
    // sequence.
    transport->setLooping(false);
    restartTransport();

    // The tail: minimumTailFrames are written whatever they hold; after them quiet blocks wait in heldBack
    // and reach the file only if the sound comes back. The render ends once the quiet has lasted, or at the
    // longest tail, and the file ends with a quiet block: never on a step.
    int tail = minimumTailFrames;
    int tailPosition = 0;
    bool lastWrittenQuiet = false;
    for (;;)
    {
        const bool writeAsItComes = transport->isPlaying() || tail >= 0;

        // Each block starts from silence and no MIDI, as the live player gives it: the graph's inputs must
        // not hear the previous block's output again.
        buffer.clear();
        midi.clear();
        processor->processBlock(buffer, midi);
        for (int channel = 0; channel < fileChannels; ++channel)
            juce::FloatVectorOperations::clip(buffer.getWritePointer(channel), buffer.getReadPointer(channel),
                                              -1.0f, 1.0f, blockSize);

        const bool stopped = !transport->isPlaying();
        if (stopped)
            fadeTowardsTheLongestTail(buffer, tailPosition);
        const bool quiet = buffer.getMagnitude(0, blockSize) < quietLevel;

        bool written = true;
        if (writeAsItComes || !quiet)
        {
            written = writeHeldBack(false) && writeBlock(buffer);
            lastWrittenQuiet = quiet;
        }
        else
        {
            for (int channel = 0; channel < fileChannels; ++channel)
                heldBack.copyFrom(channel, heldBackFrames, buffer, channel, 0, blockSize);
            heldBackFrames += blockSize;
        }
        if (!written)
        {
            std::fputs("AudioProcessorDiskWriter write failed\n", stderr);
            endRender(failed);
            return;
        }

        if (stopped)
        {
            tail -= blockSize;
            tailPosition += blockSize;
        }

        if (threadShouldExit())
        {
            runOutAfterCancel(buffer, midi);
            std::fputs("AudioProcessorDiskWriter cancelled\n", stderr);
            endRender(cancelled);
            return;
        }

        if (stopped && tail < 0 && (heldBackFrames >= quietFrames || tailPosition >= maximumTailFrames))
            break;
    }

    if (!lastWrittenQuiet && !writeHeldBack(true))
    {
        std::fputs("AudioProcessorDiskWriter write failed\n", stderr);
        endRender(failed);
        return;
    }

    std::fprintf(stderr, "AudioProcessorDiskWriter progress %f tail %d length %f\n", double(progress.load()),
                 tail, double(lengthSeconds));
    std::fputs("AudioProcessorDiskWriter finished\n", stderr);
    endRender(finished);
}

bool AudioProcessorDiskWriter::writeBlock(const juce::AudioBuffer<float>& block)
{
    if (!writer->writeFromAudioSampleBuffer(block, 0, blockSize))
        return false;
    secondsWritten = secondsWritten + float(blockSize) * (1.0f / float(fileSampleRate));
    if (lengthSeconds > 0.0f)
        progress = secondsWritten / lengthSeconds;
    return true;
}

bool AudioProcessorDiskWriter::writeHeldBack(bool firstOnly)
{
    const int frames = firstOnly ? juce::jmin(blockSize, heldBackFrames) : heldBackFrames;
    heldBackFrames = 0;
    if (frames == 0)
        return true;
    if (!writer->writeFromAudioSampleBuffer(heldBack, 0, frames))
        return false;
    secondsWritten = secondsWritten + float(frames) * (1.0f / float(fileSampleRate));
    if (lengthSeconds > 0.0f)
        progress = secondsWritten / lengthSeconds;
    return true;
}

void AudioProcessorDiskWriter::fadeTowardsTheLongestTail(juce::AudioBuffer<float>& block,
                                                         int tailPosition) const
{
    // Full level until fadeFrames before the longest tail, then a straight line to 0 at its last frame.
    const int fadeStart = maximumTailFrames - fadeFrames;
    if (tailPosition + blockSize <= fadeStart)
        return;
    for (int n = 0; n < blockSize; ++n)
    {
        const int framesLeft = maximumTailFrames - 1 - (tailPosition + n);
        const float gain = juce::jlimit(0.0f, 1.0f, float(framesLeft) / float(fadeFrames));
        for (int channel = 0; channel < block.getNumChannels(); ++channel)
            block.setSample(channel, n, block.getSample(channel, n) * gain);
    }
}

void AudioProcessorDiskWriter::runOutAfterCancel(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    for (int frames = 0; frames < cancelRunOutFrames; frames += blockSize)
    {
        buffer.clear();
        midi.clear();
        processor->processBlock(buffer, midi);
    }
}

} // namespace orvane
