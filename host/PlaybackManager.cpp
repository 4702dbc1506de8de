/*
 * Plays a WAV file or a sliced MIDI loop through a private sampler node in the host's graph. play
 * stops what sounds, takes the next pad note, clears that pad and branches on the extension: a WAV
 * sound is struck directly in the synthesiser, while a loop is loaded as slices with a pattern and
 * started by a posted note-on. Until setup succeeds mGridlock is null, and the playing and lookup
 * methods return early on that. Removals share one scheme: take references and unlink under the
 * synthesiser's lock, then drop the references after releasing it.
 */
#include "host/PlaybackManager.h"

#include "engine/ArpPattern.h"
#include "engine/EngineConstants.h"
#include "engine/GridLockMachine.h"
#include "engine/MidiMessage.h"
#include "engine/Synthesiser.h"
#include "engine/SynthesiserVoice.h"
#include "engine/Transport.h"
#include "engine/kSamplerSound.h"
#include "host/HostRoot.h"
#include "host/MachineViewController.h"
#include "host/SliceLoopFile.h"
#include "platform/Clock.h"

#include <algorithm>

namespace orvane
{

namespace
{
/** Sampler sounds are made for channel 1, without a gain fade. */
constexpr int previewSoundChannel = PlaybackManager::previewChannel;
constexpr int previewNoGainFade = 0;
constexpr int previewIgnoresTransients = 1;
constexpr int sliceKeepsTransients = 0;

/** Settings of a one-shot preview sound: gated for the whole file, never looping. */
constexpr int previewGateParameter = kSamplerSound::ParameterType::gate;
constexpr int previewLengthParameter = kSamplerSound::ParameterType::length;
constexpr int previewLoopParameter = kSamplerSound::ParameterType::looping;

// Sounds and patterns take their notes as a set: note 111 gives a set with bit 111 alone.
juce::BigInteger previewNoteSet(int note)
{
    juce::BigInteger notes;
    notes.setBit(note);
    return notes;
}

// Null when the sound is of another class, so test the result unless the index came from
// previewFirstSoundOnNote.
kSamplerSound* previewSoundAt(const Synthesiser& synth, int index)
{
    return dynamic_cast<kSamplerSound*>(synth.getSound(index));
}

// The lowest index wins when several sounds share the note. The caller holds the synthesiser's
// lock, or the index could go stale before it is used.
int previewFirstSoundOnNote(const Synthesiser& synth, int note)
{
    for (int i = 0; i < synth.getNumSounds(); ++i)
        if (auto* sound = previewSoundAt(synth, i); sound != nullptr && sound->rootNote == note)
            return i;
    return -1;
}

/** Takes the first sound on the note out of the list; the sound is kept alive in `removed`, so that it is
    freed after the caller lets go of the synthesiser's lock. */
void previewRemoveFirstSoundOnNote(Synthesiser& synth, int note, std::vector<SynthesiserSound::Ptr>& removed)
{
    const int index = previewFirstSoundOnNote(synth, note);
    if (index < 0)
        return;
    // The reference is taken before removeSound, which might otherwise drop the last one and free
    // the sound under the lock.
    removed.emplace_back(synth.getSound(index));
    if (auto* sound = previewSoundAt(synth, index))
        sound->slicePattern = nullptr; // its pattern may go with it
    synth.removeSound(index);
}

/** Empties the sound list, keeping the sounds alive in `removed` as previewRemoveFirstSoundOnNote does. */
void previewRemoveAllSounds(Synthesiser& synth, std::vector<SynthesiserSound::Ptr>& removed)
{
    for (int i = 0; i < synth.getNumSounds(); ++i)
    {
        removed.emplace_back(synth.getSound(i));
        if (auto* sound = previewSoundAt(synth, i))
            sound->slicePattern = nullptr;
    }
    // Emptied only once the loop has its references, for the same reason.
    synth.clearSounds();
}

/** Every note-on number of the pattern, in order. */
std::vector<int> previewNoteOnsOf(const ArpPattern& pattern)
{
    // Repeats are kept: note-ons 0, 1, 0 give three entries.
    std::vector<int> notes;
    for (const auto event : pattern.events)
    {
        const MidiBytes bytes(event);
        if (bytes.isNoteOn())
            notes.push_back(bytes.getNoteNumber());
    }
    return notes;
}

} // namespace

PlaybackManager::PlaybackManager() = default;

PlaybackManager::~PlaybackManager()
{
    clear();
}

PlaybackManager& PlaybackManager::sharedPlaybackManager()
{
    // Made once, thread-safely, on first use.
    static PlaybackManager instance;
    return instance;
}

//==============================================================================
void PlaybackManager::setup(HostRoot& root)
{
    // The old node has to leave its graph before mGraph is overwritten below.
    clear();

    // Restarts the rotation, so the first preview after a setup takes 111.
    mNotesAvailable.clear();
    for (int i = 0; i < numPadNotes; ++i)
        mNotesAvailable.push_back(firstPadNote + i);

    auto gridlock = std::make_unique<GridLockMachine>();
    mTransport = std::make_unique<Transport>();
    mTransport->setNumSequences(numSequences);
    gridlock->setTransport(mTransport.get());
    // Current and pending both start at the transport's sequence, so the two agree from the
    // outset.
    gridlock->currentSequence = mTransport->currentSequence.load();
    gridlock->pendingSequence = mTransport->currentSequence.load();
    gridlock->getSequence(0).length = mTransport->getSequence(0).length;
    // A loop's pad note only starts its pattern on the pad arpeggiator: the pattern's notes are what the
    // sampler plays of it (the pad note itself has no sound).
    gridlock->arpReplacesInput = true;

    // Taken before the move empties gridlock; from addNode on, this pointer does not own the
    // sampler.
    auto* sampler = gridlock.get();
    mGraph = &root.graph();
    mNode = mGraph->addNode(std::move(gridlock));
    if (mNode == nullptr)
    {
        // mGridlock is still null at this point, so clear would return early and undo nothing. The
        // graph pointer and the transport are therefore dropped by hand.
        mGraph = nullptr;
        mTransport.reset();
        return;
    }
    mGridlock = sampler;
    connectToMaster(root);
}

void PlaybackManager::connectToMaster(HostRoot& root)
{
    // The position in the name list is used as the index into machines(), so both lists must keep
    // the same order.
    const int position = root.machineClassNames().indexOf(HostRoot::masterOutputClassName);
    if (position < 0)
        return;
    auto& master = *root.machines()[size_t(position)];

    constexpr int inputPort = 0;
    const auto masterNode = master.nodeForPort(inputPort);
    if (masterNode == nullptr)
        return;
    const int left = MachineViewController::leftChannelForPort(inputPort);
    auto* masterProcessor = master.audioProcessor();

    for (int channel = 0; channel < 2; ++channel)
    {
        // If left were 2, sampler channel 0 would go to master channel 2 and channel 1 to channel
        // 3.
        mGraph->addConnection(juce::AudioProcessorGraph::Connection{
            { mNode->nodeID, channel }, { masterNode->nodeID, left + channel } });
        mGridlock->setChannelConnected(HostRoot::sendingSide, channel, true);
        if (masterProcessor != nullptr)
            masterProcessor->setChannelConnected(HostRoot::receivingSide, left + channel, true);
    }
}

void PlaybackManager::clear()
{
    if (mGridlock == nullptr)
        return;
    // Has to run while mGridlock is still set, since stop returns early without it.
    stop();
    // The graph frees the sampler once the node goes; the sampler plays to the transport until then.
    mGridlock = nullptr;
    auto node = std::move(mNode);
    mGraph->removeNode(node->nodeID);
    // This reference goes before the transport does, because the sampler was given a raw pointer
    // to that transport.
    node = nullptr;
    mGraph = nullptr;
    mTransport.reset();
    SynthesiserSound::releasePendingSounds();
}

//==============================================================================
int PlaybackManager::nextPadNote()
{
    if (mNotesAvailable.empty())
        return firstPadNote;
    // The front note moves to the back, so 111 comes round again on the seventeenth call.
    const int note = mNotesAvailable.front();
    mNotesAvailable.pop_front();
    mNotesAvailable.push_back(note);
    return note;
}

void PlaybackManager::play(const juce::String& path)
{
    if (mGridlock == nullptr)
        return;
    // stop empties the sound list but leaves the arpeggiator's patterns, so clearPad is still
    // needed for those bound to the new pad note.
    stop();
    const int padNote = nextPadNote();
    clearPad(padNote);

    const auto extension = juce::File(path).getFileExtension();
    if (extension.equalsIgnoreCase(".wav"))
        previewWav(path, padNote);
    else if (extension == ".mid")
        previewMidi(path, padNote);
    SynthesiserSound::releasePendingSounds();
}

// Clears the old sounds, builds the new one without the lock, then adds and strikes it. A loop
// marked from 1000 to 5000 becomes a range starting at 1000 with length 4000; when the end is not
// after the start, the range is left as it was.
void PlaybackManager::previewWav(const juce::String& path, int padNote)
{
    auto& synth = mGridlock->getSynthesiser();
    std::vector<SynthesiserSound::Ptr> removed;
    {
        const juce::ScopedLock sl(synth.getLock());
        synth.noteOff(previewChannel, padNote, true);
        previewRemoveAllSounds(synth, removed);
    }
    removed.clear();

    // The file is opened before the lock is taken.
    kSamplerSound::Ptr sound = new kSamplerSound(path, previewNoteSet(padNote), previewSoundChannel, padNote,
                                                 previewNoGainFade, previewIgnoresTransients);
    // The old sounds are already gone by now, so a missing file leaves silence.
    if (sound->fileMissing)
        return;
    sound->setParameter(previewGateParameter, 1);
    sound->setParameter(previewLengthParameter, 1);
    sound->setParameter(previewLoopParameter, 0);
    // With no attack or decay and full sustain, the envelope leaves the file's level alone until
    // the release.
    sound->adsr.setAttackTime(0.0f);
    sound->adsr.setDecayRate(0.0f);
    sound->adsr.setSustainLevel(1.0f);
    sound->adsr.setReleaseTime(previewReleaseSeconds);
    // A loop marked in the file is the part meant to be heard.
    if (sound->loopEnd > sound->loopStart)
        sound->setSampleRange(sound->loopStart, sound->loopEnd - sound->loopStart);

    const auto noteOn = MidiMessage::noteOn(previewChannel, padNote, std::uint8_t(previewVelocity));
    // One lock covers both calls, so no other thread can change the sound list between adding the
    // sound and striking it.
    const juce::ScopedLock sl(synth.getLock());
    synth.addSound(SynthesiserSound::Ptr(sound.get()));
    synth.noteOn(previewChannel, padNote, noteOn.getFloatVelocity(), MidiBytes(noteOn));
}

void PlaybackManager::previewMidi(const juce::String& path, int padNote)
{
    // Loading comes first: it ends by resetting the keyboard state and the arpeggiator, and the
    // note-on needs the new pattern in place.
    loadSlicesIntoPad(path, padNote);
    auto noteOn = MidiMessage::noteOn(previewChannel, padNote, std::uint8_t(previewVelocity));
    noteOn.setTimeStamp(platform::absoluteTime());
    // The pattern starts in the sampler's block.
    mGridlock->postMessageToEngine(noteOn);
}

void PlaybackManager::stop()
{
    if (mGridlock == nullptr)
        return;
    auto& synth = mGridlock->getSynthesiser();
    std::vector<SynthesiserSound::Ptr> removed;
    {
        // Voices are silenced before their sounds leave the list, and the single lock keeps a new
        // note from starting in between.
        const juce::ScopedLock sl(synth.getLock());
        synth.allNotesOff(previewChannel, false);
        previewRemoveAllSounds(synth, removed);
    }
    removed.clear();
    SynthesiserSound::releasePendingSounds();
}

bool PlaybackManager::isPlaying() const
{
    if (mGridlock == nullptr)
        return false;
    auto& synth = mGridlock->getSynthesiser();
    // Keeps the audio thread from changing voices during the scan.
    const juce::ScopedLock sl(synth.getLock());
    for (int i = 0; i < synth.getNumVoices(); ++i)
        if (synth.getVoice(i)->isPlayingChannel(previewChannel))
            return true;
    return false;
}

//==============================================================================
void PlaybackManager::loadSlicesIntoPad(const juce::String& midiPath, int padNote)
{
    if (mGridlock == nullptr)
        return;
    auto& synth = mGridlock->getSynthesiser();
    auto& arp = mGridlock->getPadArp();

    std::vector<SynthesiserSound::Ptr> removed;
    {
        const juce::ScopedLock sl(synth.getLock());
        previewRemoveAllSounds(synth, removed);
    }
    // No listed sound points at a pattern any more, since previewRemoveAllSounds cleared each
    // slicePattern, so the patterns can go.
    arp.stopAll();
    arp.clearPatterns();
    removed.clear();

    // Files are opened before the lock is taken; slices take notes 0, 1, ... in order.
    const juce::File midiFile(midiPath);
    // Three files found would give sounds on notes 0, 1 and 2, and readPattern below is passed the
    // count 3.
    const auto sliceFiles = SliceLoopFile::findSlices(midiFile);
    std::vector<kSamplerSound::Ptr> slices;
    slices.reserve(static_cast<size_t>(sliceFiles.size()));
    for (int note = 0; note < sliceFiles.size(); ++note)
        slices.emplace_back(new kSamplerSound(sliceFiles[note].getFullPathName(), previewNoteSet(note),
                                              previewSoundChannel, note, previewNoGainFade,
                                              sliceKeepsTransients));

    auto pattern = std::make_unique<ArpPattern>(previewNoteSet(padNote), padNote,
                                                SliceLoopFile::readPattern(midiFile, int(sliceFiles.size())),
                                                patternLength, false, false);
    {
        // soundsForPad takes this lock again while it is held, which works because a
        // juce::CriticalSection is re-entrant. The pattern is passed as the extra one, since the
        // arpeggiator does not list it yet.
        const juce::ScopedLock sl(synth.getLock());
        for (auto& slice : slices)
            synth.addSound(SynthesiserSound::Ptr(slice.get()));
        // Attached before the arpeggiator has it: from then on the audio thread reads the pattern.
        for (auto* sound : soundsForPad(padNote, pattern.get()))
            sound->setSlicePattern(pattern.get());
    }
    // Ownership passes to the arpeggiator, while the sounds keep the raw pointer set above. Code
    // that removes the pattern must therefore clear their slicePattern first.
    arp.addPattern(std::move(pattern));

    mGridlock->getKeyboardState().reset();
    arp.reset();
    SynthesiserSound::releasePendingSounds();
}

void PlaybackManager::clearPad(int padNote)
{
    if (mGridlock == nullptr)
        return;
    auto& synth = mGridlock->getSynthesiser();
    auto& arp = mGridlock->getPadArp();

    std::vector<SynthesiserSound::Ptr> removed;
    {
        // Held over the whole search, because sound and pattern indexes must stay valid from one
        // step to the next.
        const juce::ScopedLock sl(synth.getLock());
        previewRemoveFirstSoundOnNote(synth, padNote, removed);
        for (int p = 0; p < arp.getNumPatterns();)
        {
            const auto* pattern = arp.getPattern(p);
            if (pattern->rootNote != padNote)
            {
                // The index moves on only past a pattern that stays, since a removal brings the
                // next one to the same place. Clearing pad 111 among patterns for 111, 111 and 112
                // removes at index 0 twice, then steps past the last.
                ++p;
                continue;
            }
            // Done before removePattern, as the notes are read from the pattern itself. A note
            // struck twice asks twice, and the second call does nothing if the note had a single
            // sound.
            for (const int note : previewNoteOnsOf(*pattern))
                previewRemoveFirstSoundOnNote(synth, note, removed);
            // No sound may point at a pattern that is gone.
            for (int i = 0; i < synth.getNumSounds(); ++i)
                if (auto* sound = previewSoundAt(synth, i);
                    sound != nullptr && sound->slicePattern == pattern)
                    sound->slicePattern = nullptr;
            arp.removePattern(p);
        }
    }
    removed.clear();
    SynthesiserSound::releasePendingSounds();
}

//==============================================================================
int PlaybackManager::soundIndexForPad(int note) const
{
    if (mGridlock == nullptr)
        return -1;
    auto& synth = mGridlock->getSynthesiser();
    const juce::ScopedLock sl(synth.getLock());
    // The lock ends with this call, so the index holds only until the sound list next changes.
    return previewFirstSoundOnNote(synth, note);
}

std::vector<kSamplerSound*> PlaybackManager::soundsForPad(int padNote) const
{
    return soundsForPad(padNote, nullptr);
}

// Collects the pad's own sounds, then those of its listed patterns, then those of the extra
// pattern. Duplicates stay: with slices on notes 0 and 1 and note-ons 0, 1, 0, the first slice
// appears twice. The raw pointers do not keep the sounds alive, so they must be used before the
// list changes.
std::vector<kSamplerSound*> PlaybackManager::soundsForPad(int padNote, const ArpPattern* extraPattern) const
{
    std::vector<kSamplerSound*> result;
    if (mGridlock == nullptr)
        return result;
    auto& synth = mGridlock->getSynthesiser();
    const juce::ScopedLock sl(synth.getLock());

    const auto addSoundsOnNote = [&](int note)
    {
        for (int i = 0; i < synth.getNumSounds(); ++i)
            if (auto* sound = previewSoundAt(synth, i); sound != nullptr && sound->rootNote == note)
                result.push_back(sound);
    };
    const auto addSoundsOfPattern = [&](const ArpPattern& pattern)
    {
        if (pattern.rootNote == padNote)
            for (const int note : previewNoteOnsOf(pattern))
                addSoundsOnNote(note);
    };

    addSoundsOnNote(padNote);
    auto& arp = mGridlock->getPadArp();
    for (int p = 0; p < arp.getNumPatterns(); ++p)
        addSoundsOfPattern(*arp.getPattern(p));
    if (extraPattern != nullptr)
        addSoundsOfPattern(*extraPattern);
    return result;
}

juce::String PlaybackManager::pathForNote(int note) const
{
    if (mGridlock == nullptr)
        return {};
    auto& synth = mGridlock->getSynthesiser();
    const juce::ScopedLock sl(synth.getLock());
    const int index = previewFirstSoundOnNote(synth, note);
    // The cast needs no null test, because previewFirstSoundOnNote returns only indexes where it
    // succeeded.
    return index < 0 ? juce::String() : previewSoundAt(synth, index)->audioPath;
}

int PlaybackManager::noteForPath(const juce::String& path) const
{
    if (mGridlock == nullptr)
        return -1;
    // Paths are compared as case-sensitive text, so another spelling of the same file is not
    // found.
    auto& synth = mGridlock->getSynthesiser();
    const juce::ScopedLock sl(synth.getLock());
    for (int i = 0; i < synth.getNumSounds(); ++i)
        if (auto* sound = previewSoundAt(synth, i); sound != nullptr && sound->audioPath == path)
            return sound->rootNote;
    return -1;
}

} // namespace orvane
