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

    int tail = tailFrames;
    const float secondsPerFrame = 1.0f / float(fileSampleRate);
    for (;;)
    {
        if (!transport->isPlaying() && tail < 0)
            break;

        // Each block starts from silence and no MIDI, as the live player gives it: the graph's inputs must
        // not hear the previous block's output again.
        buffer.clear();
        midi.clear();
        processor->processBlock(buffer, midi);
        for (int channel = 0; channel < fileChannels; ++channel)
            juce::FloatVectorOperations::clip(buffer.getWritePointer(channel), buffer.getReadPointer(channel),
                                              -1.0f, 1.0f, blockSize);
        if (!writer->writeFromAudioSampleBuffer(buffer, 0, blockSize))
        {
            std::fputs("AudioProcessorDiskWriter write failed\n", stderr);
            endRender(failed);
            return;
        }

        secondsWritten = secondsWritten + float(blockSize) * secondsPerFrame;
        if (lengthSeconds > 0.0f)
            progress = secondsWritten / lengthSeconds;

        if (!transport->isPlaying())
            tail -= blockSize;

        if (threadShouldExit())
        {
            runOutAfterCancel(buffer, midi);
            std::fputs("AudioProcessorDiskWriter cancelled\n", stderr);
            endRender(cancelled);
            return;
        }
    }

    std::fprintf(stderr, "AudioProcessorDiskWriter progress %f tail %d length %f\n", double(progress.load()),
                 tail, double(lengthSeconds));
    std::fputs("AudioProcessorDiskWriter finished\n", stderr);
    endRender(finished);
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
