#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <deque>
#include <memory>
#include <vector>

namespace orvane
{

class ArpPattern;
class GridLockMachine;
class kSamplerSound;
class HostRoot;
class Transport;

/** The file previewer: lets the browsing screens listen to an audio file, or to a MIDI loop played on the
    WAV slices that lie beside it, before the user takes it. It owns a private pad sampler with a transport
    of its own, which it puts into the root controller's graph wired to the master output panel's input.

    Previews take pad notes 111 to 126 in turn. A WAV file plays once on its pad; a MIDI file loads the
    slices "<name>*.wav" of its folder onto notes 0, 1, ... and a pattern of its second track that the pad
    note starts, so the slices play in the loop's rhythm.

    Main thread only. Every change of the sampler's sounds and notes takes its synthesiser's lock (the
    synthesiser's own calls take it, compound edits hold it across); files are opened and sounds are freed
    outside it, so the audio thread never waits for a file. The MIDI file's note-on reaches the sampler
    through its queue to the engine. */
class PlaybackManager
{
public:
    static constexpr int firstPadNote = 111;
    static constexpr int numPadNotes = 16;
    /** Pad sounds listen on this channel, and previews play on it. */
    static constexpr int previewChannel = 1;
    /** Two 4/4 bars. */
    static constexpr float patternLength = 3840.0f;
    static constexpr float previewReleaseSeconds = 0.1f;
    static constexpr int previewVelocity = 127;

    /** A previewer that is not set up yet. The application uses the shared one. */
    PlaybackManager();
    /** Takes everything down as clear does. */
    ~PlaybackManager();

    /** The process's previewer, made on first use and never set up by being made. */
    static PlaybackManager& sharedPlaybackManager();

    /** Builds the pad sampler and its transport, adds the sampler to the root's graph and wires its outputs
        0 and 1 to the master output panel's input port 0. Without a master panel the sampler stays
        unconnected. A previewer already set up is cleared first. */
    void setup(HostRoot& root);
    /** Takes the sampler out of the graph (which frees it) and frees the transport. The root controller
        must still exist. */
    void clear();
    bool isSetUp() const noexcept { return mGridlock != nullptr; }

    /** Previews the file on the next pad note: a ".wav" file (any case) as a one-shot sound, a ".mid" file as
        the loop of its slices; any other file only stops what played. Not set up, nothing happens. */
    void play(const juce::String& path);
    /** Silences every voice at once (no release tails), then removes every sound. */
    void stop();
    /** True while any voice of the sampler sounds on the preview channel. */
    bool isPlaying() const;

    /** Replaces every sound and pattern with the slices beside the MIDI file and a pattern the pad note
        starts. A missing or unreadable MIDI file gives a pattern without events; the slices still load. */
    void loadSlicesIntoPad(const juce::String& midiPath, int padNote);
    /** Removes the pad's own sound, and for each pattern of the pad the sounds its notes play and the
        pattern itself. */
    void clearPad(int padNote);

    /** Index of the first sound on the note, or -1. */
    int soundIndexForPad(int note) const;
    /** The sounds the pad plays: its own, then for each of its patterns' note-ons the sounds on that note. */
    std::vector<kSamplerSound*> soundsForPad(int padNote) const;
    /** File of the first sound on the note, or the empty text. */
    juce::String pathForNote(int note) const;
    /** Note of the first sound with exactly that file path, or -1. */
    int noteForPath(const juce::String& path) const;

    /** Pad notes in the order previews will take them. */
    const std::deque<int>& notesAvailable() const noexcept { return mNotesAvailable; }
    GridLockMachine* sampler() const noexcept { return mGridlock; }
    Transport* transport() const noexcept { return mTransport.get(); }
    juce::AudioProcessorGraph::Node::Ptr node() const { return mNode; }

private:
    /** Takes the pad sampler's next note and puts it at the back. */
    int nextPadNote();
    void connectToMaster(HostRoot& root);
    void previewWav(const juce::String& path, int padNote);
    void previewMidi(const juce::String& path, int padNote);
    /** The sounds soundsForPad would give with the extra pattern counted among the pad's patterns. */
    std::vector<kSamplerSound*> soundsForPad(int padNote, const ArpPattern* extraPattern) const;

    std::deque<int> mNotesAvailable;
    GridLockMachine* mGridlock = nullptr; // owned by mNode's graph
    std::unique_ptr<Transport> mTransport;
    juce::AudioProcessorGraph::Node::Ptr mNode;
    juce::AudioProcessorGraph* mGraph = nullptr;

    JUCE_DECLARE_NON_COPYABLE(PlaybackManager)
};

} // namespace orvane
