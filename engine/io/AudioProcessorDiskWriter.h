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
    appends it to the file, until the transport has stopped and the sound has died away: at least
    minimumTailFrames after the stop, then on until the output has stayed below quietLevel for
    quietFrames, the file ending with the first quiet block. A sound that never dies away is faded out
    over fadeFrames and ends at maximumTailFrames. The file is always a whole number of blocks.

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
    /** Frames always rendered after the transport stops, for the instruments' release. */
    static constexpr int minimumTailFrames = 11025;
    /** The tail never runs longer than this (20 s): a drone is faded out instead. */
    static constexpr int maximumTailFrames = 882000;
    /** The fade that ends a tail cut at its longest (50 ms). */
    static constexpr int fadeFrames = 2205;
    /** -90 dBFS: below it a block counts as quiet. */
    static constexpr float quietLevel = 3.1622777e-5f;
    /** Quiet this long (6 s, longer than the longest echo of the instrument's delay) means the sound has
        ended; quiet blocks are written only once the sound comes back, so the file does not end in them. */
    static constexpr int quietFrames = 264600;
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
    /** Appends the block to the file and counts it; false when the write failed. */
    bool writeBlock(const juce::AudioBuffer<float>& block);
    /** Writes the quiet blocks held back, oldest first, or the first of them only. */
    bool writeHeldBack(bool firstOnly);
    /** Scales a tail block by the fade that ends a tail at its longest; tailPosition is its first frame. */
    void fadeTowardsTheLongestTail(juce::AudioBuffer<float>& block, int tailPosition) const;

    juce::AudioProcessor* processor = nullptr;
    Transport* transport = nullptr;
    std::unique_ptr<juce::AudioFormatWriter> writer;
    /** Quiet blocks of the tail not yet written; taken at setup, used by the thread. */
    juce::AudioBuffer<float> heldBack;
    int heldBackFrames = 0;

    JUCE_DECLARE_NON_COPYABLE(AudioProcessorDiskWriter)
};

} // namespace orvane
