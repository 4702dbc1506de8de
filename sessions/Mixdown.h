#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace orvane
{

class AudioProcessorDiskWriter;
class MachineAudioProcessor;
class Mixdown;
class Transport;

/** What a rendering takes from the program: the graph, its transport and machines, and the device output
    that must be off while the render thread runs the graph. Main thread. */
class MixdownHost
{
public:
    virtual ~MixdownHost() = default;
    virtual juce::AudioProcessor& mixdownGraph() = 0;
    virtual Transport& mixdownTransport() = 0;
    virtual std::vector<MachineAudioProcessor*> mixdownProcessors() = 0;
    /** Stops the transport as its panel does. */
    virtual void stopTransportForMixdown() = 0;
    virtual void stopOutput() = 0;
    virtual void startOutput() = 0;
    /** Frames of the device's last cycle; 0 when none ran. */
    virtual int lastCallbackSize() const = 0;
};

class MixdownDelegate
{
public:
    virtual ~MixdownDelegate() = default;
    virtual void mixdownDidUpdateProgress(Mixdown& mixdown, float progress) = 0;
    virtual void mixdownDidFinish(Mixdown& mixdown) = 0;
    /** A cancel (cancelled true), a failed write, a failed copy or nothing to render; error says which. */
    virtual void mixdownDidFail(Mixdown& mixdown, const juce::String& error, bool cancelled) = 0;
    virtual juce::StringPairArray getMetaDataForMixdown() { return {}; }
};

/** The offline rendering of the song into "<name>.wav": the device output stops, the disk writer renders the
    graph on its thread into the temporary folder, and the file is copied to the documents folder. The
    transport's settings are saved before and restored after, and every machine goes back to sequence 0.
    Main thread; the writer's thread is always joined before the output restarts or the writer goes. */
class Mixdown : private juce::Timer
{
public:
    static constexpr const char* defaultName = "SONG";
    static constexpr int pollMilliseconds = 100;
    static constexpr int defaultBlockSize = 512;
    static constexpr double ticksPerQuarter = 480.0;
    static constexpr const char* nothingToRenderText = "The song is empty: there is nothing to export";

    struct Folders
    {
        juce::File temporary;
        juce::File documents;
    };

    Mixdown(MixdownHost& host, Folders folders);
    /** A rendering still running is cancelled, its thread joined and the program restored first. */
    ~Mixdown() override;

    void setDelegate(MixdownDelegate* newDelegate) { delegate = newDelegate; }

    /** With overwrite the documents folder's "<name>.wav" goes now; without, the next free name is used. */
    void setFilename(const juce::String& name, bool overwrite);
    const juce::String& filename() const { return name; }
    float totalLength() const { return total; }
    juce::File fullPathForTempFile() const;
    juce::File fullPathForSavedFile() const;

    /** Seconds of sequences first .. end - 1 (the song list's entries in song mode), each at its own
        tempo kept within the tempo range. */
    float calculateMixdownLengthFrom(int first, int end) const;

    /** Starts rendering sequences first .. end - 1; false (and mixdownDidFail) when that is no time at
        all. */
    [[nodiscard]] bool startAtSequence(int first, int end);
    [[nodiscard]] bool start();
    void cancel();

    /** Copies the rendering to the documents folder; the failure says why. */
    [[nodiscard]] juce::Result saveFile();
    void discardFile();

    /** The 0.1 s poll: progress, and the end of the rendering once the writer has set a flag. */
    void handleTimer();

    bool isRendering() const { return writer != nullptr; }
    bool isWriterThreadRunning() const;
    /** Blocks until the writer's thread has set a flag (tests and tools; the program polls). */
    void waitForWriter();

    /** Opens the rendering's file; a test gives a failing disk. */
    std::function<std::unique_ptr<juce::OutputStream>(const juce::File&)> openFile;

private:
    void timerCallback() override { handleTimer(); }
    void cleanup();

    MixdownHost& host;
    Folders folders;
    MixdownDelegate* delegate = nullptr;
    std::unique_ptr<AudioProcessorDiskWriter> writer;
    juce::String name;
    float total = 0.0f;

    struct SavedTransport
    {
        bool looping = true;
        bool click = false;
        int triggerOption = 0;
        int sequences = 1;
    } saved;

    JUCE_DECLARE_NON_COPYABLE(Mixdown)
};

} // namespace orvane
