#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace orvane
{

class Transport;

/** Renders the song offline into a 44.1 kHz, 16-bit stereo WAV file: on a thread of its own it starts the
    transport at the song's beginning, runs the processor graph block after block, clips each block and
    appends it to the file, until the transport has stopped and a tail of release has been rendered.

    Calling order, all on the owner's (main) thread: setProcessorAndTransport, assign metadata, setup, start;
    then poll progress, finished, cancelled and failed; cancel at any time; stopWriting once a flag is set;
    destroy.
    The owner stops the device output first: during a render this thread is the only one that runs the
    graph. The thread owns the file's writer from start until it sets a flag. One render per object. */
class AudioProcessorDiskWriter : public juce::Thread
{
public:
    static constexpr double fileSampleRate = 44100.0;
    static constexpr int fileChannels = 2;
    static constexpr int fileBitsPerSample = 16;
    static constexpr int outputBufferBytes = 32768;
    /** Frames rendered after the transport stops, for the instruments' release. */
    static constexpr int tailFrames = 11025;
    /** Frames run through the graph after a cancel, unwritten, so that held notes die away in it. */
    static constexpr int cancelRunOutFrames = 176400;

    AudioProcessorDiskWriter();
    ~AudioProcessorDiskWriter() override;

    void setProcessorAndTransport(juce::AudioProcessor* processorToRender, Transport* songTransport);

    /** Opens the file and writes its header. The owner removes any earlier file at the path first. When the
        file cannot be opened there is no writer, and the render writes nothing. */
    void setup(float expectedLengthSeconds, const juce::String& filePath, int framesPerBlock);
    /** The same onto a stream of the caller's; null gives no writer. */
    void setup(float expectedLengthSeconds, std::unique_ptr<juce::OutputStream> stream, int framesPerBlock);

    void start() { startThread(); }

    /** Asks the thread to stop and returns at once; the thread completes the file and sets cancelled. */
    void cancel() { signalThreadShouldExit(); }

    /** For after finished or cancelled: stops the thread, waiting at most 100 ms. */
    void stopWriting();

    bool hasWriter() const noexcept { return writer != nullptr; }

    // Written by the render thread, read by the owner's timer.
    std::atomic<float> secondsWritten{ 0.0f };
    /** secondsWritten / lengthSeconds: passes 1.0 during the tail when the length is the song's own. */
    std::atomic<float> progress{ 0.0f };
    std::atomic<bool> finished{ false };
    std::atomic<bool> cancelled{ false };
    /** Set instead of finished when the file could not be made or a write failed (a full disk): the render
        stops there and the file holds what was written before. */
    std::atomic<bool> failed{ false };

    float lengthSeconds = 0.0f;
    int blockSize = 0;
    /** The file's metadata (keys compared ignoring case), assigned by the owner before setup. */
    juce::StringPairArray metadata{ true };

private:
    void run() override;
    /** Completes the file, gives the read-ahead thread back to live voices and sets the flag. */
    void endRender(std::atomic<bool>& flag);
    void runOutAfterCancel(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi);
    void restartTransport();

    juce::AudioProcessor* processor = nullptr;
    Transport* transport = nullptr;
    std::unique_ptr<juce::AudioFormatWriter> writer;

    JUCE_DECLARE_NON_COPYABLE(AudioProcessorDiskWriter)
};

} // namespace orvane
