#pragma once

#include "synth/Lfo.h"
#include "synth/ModBufferPool.h"
#include "synth/NoiseSource.h"
#include "synth/SynthVoice.h"
#include "synth/VoiceManager.h"

#include <array>
#include <atomic>
#include <cstdint>

namespace vrtx
{

/** The voice engine proper: the signal-buffer pool, four voice blocks, the voice manager with its layers,
    three global LFOs, the global noise and the note ring through which note events arrive.

    Threads:
    - Note ring: one producer (the plug-in's event dispatch, postNoteEvent) and one consumer (the audio
      thread, prepareBlock). Each entry is written before the write index is published; a full ring
      refuses the new event so the earlier ones survive.
    - allNotesOff may come from any thread: it only posts a request that the audio thread carries out at
      its place in the ring at the next block (voices forced idle, every layer cleared).
    - Audio thread: init (before rendering), prepareBlock, renderVoice, the voice manager's note handling.
    - Set-up: voice routes through SynthVoice's queued calls; the LFO count and noise switch are atomic. */
class SynthEngine
{
public:
    static constexpr int kVoiceCount = 4;
    static constexpr int kGlobalLfoCount = 3;
    static constexpr int kVor5Lfo = 0;
    static constexpr int kLfo1 = 1;
    static constexpr int kLfo2 = 2;

    static constexpr int kRingSize = 64;
    static constexpr int kRingMask = kRingSize - 1;
    /** Event kind of postNoteEvent that is a note-on; any other kind is a note-off. */
    static constexpr int kNoteOnKind = 3;
    /** Ring note of the all-notes-off entry. */
    static constexpr int32_t kAllNotesOff = -1;
    static constexpr int32_t kLowestRingNote = 21;
    static constexpr int32_t kHighestRingNote = 127;
    static constexpr float kDefaultSampleRate = 44100.0f;

    /** Fixed detune seed of each voice block. */
    static constexpr std::array<float, kVoiceCount> kDetuneSeeds = { -0.6813f, -0.3795f, 0.8318f, -0.1934f };

    SynthEngine();
    SynthEngine(const SynthEngine&) = delete;
    SynthEngine& operator=(const SynthEngine&) = delete;

    /** Rate values to 44100 Hz, ring emptied, pool relinked, voice manager, LFOs, noise and the four
        voice blocks initialised (counts 0, no routes), each block's envelopes given its gate. Returns 0.
        Call while nothing renders. */
    int init();
    void setSampleRate(float rate);
    void shutdown();

    /** Producer side of the ring. kind 3 = note-on (note clamped to 21..127, value = velocity); any other
        kind = note-off (note -1 = all notes off, other notes stored negated and clamped). Returns false
        when the ring is full and the event was refused. */
    bool postNoteEvent(int kind, int note, int value);

    /** Requests all notes off from any thread: at the next block the voice blocks' held envelopes go
        idle at once and every layer's notes and gates are cleared. */
    void allNotesOff();

    /** Audio thread, once per block: ring events to the voice manager, its block step, the global LFOs
        and the global noise (following the last voice that got a gate-on). */
    void prepareBlock();
    /** Audio thread: one block of voice block i. */
    void renderVoice(int voice);
    /** Audio thread: one block of every voice block, the same as renderVoice for each in turn. */
    void renderVoices();

    /** Routes between a voice block's source and the global LFOs' and noise's per-voice lists
        (destinations 119-123); queued like every route edit of the block. */
    void connectGlobal(int voice, int source, int offset, int destination);
    void disconnectGlobal(int voice, int destination, int source, int offset);
    void setGlobalRouteAmount(int voice, int destination, int source, int offset, float amount);

    // ---- Structure (the parameter applier, the core and tests) -------------------------------------
    ModBufferPool& getPool() { return pool; }
    SynthVoice& getVoice(int i) { return voices[static_cast<std::size_t>(i)]; }
    const SynthVoice& getVoice(int i) const { return voices[static_cast<std::size_t>(i)]; }
    VoiceManager& getVoiceManager() { return voiceManager; }
    const VoiceManager& getVoiceManager() const { return voiceManager; }
    Lfo& getLfo(int i) { return lfos[static_cast<std::size_t>(i)]; }
    NoiseSource& getNoise() { return noise; }

    /** Global LFOs processed per block (0 after init, 3 after the voice set-up). */
    void setLfoCount(int count);
    int getLfoCount() const { return lfoCount.load(std::memory_order_relaxed); }
    /** 1 = process the global noise every block. */
    void setNoiseActive(int on) { noiseActive.store(on, std::memory_order_relaxed); }
    int getNoiseActive() const { return noiseActive.load(std::memory_order_relaxed); }
    /** The two switches themselves, for the parameter applier to write directly. */
    std::atomic<int32_t>& lfoCountValue() { return lfoCount; }
    std::atomic<int32_t>& noiseActiveValue() { return noiseActive; }

    // ---- Ring inspection ---------------------------------------------------------------------------
    /** Events waiting (a snapshot from either side). */
    int pendingNoteEvents() const;
    /** Events refused because the ring was full. */
    uint32_t refusedNoteEvents() const { return refused.load(std::memory_order_relaxed); }
    int32_t getRingNote(int entry) const { return ringNotes[static_cast<std::size_t>(entry & kRingMask)]; }
    int32_t getRingValue(int entry) const { return ringValues[static_cast<std::size_t>(entry & kRingMask)]; }

private:
    static constexpr int32_t kNoRequest = -1;

    void handleRingEntry(int32_t note, int32_t value);
    void handleAllNotesOff();

    ModBufferPool pool;
    std::array<SynthVoice, kVoiceCount> voices;
    VoiceManager voiceManager;
    std::array<Lfo, kGlobalLfoCount> lfos;
    std::atomic<int32_t> lfoCount{ 0 };
    NoiseSource noise;
    std::atomic<int32_t> noiseActive{ 0 };

    std::array<int32_t, kRingSize> ringNotes{};
    std::array<int32_t, kRingSize> ringValues{};
    std::atomic<int32_t> ringWrite{ 0 };
    std::atomic<int32_t> ringRead{ 0 };
    /** Ring position at which a requested all-notes-off takes effect, or kNoRequest. */
    std::atomic<int32_t> allOffRequest{ kNoRequest };
    std::atomic<uint32_t> refused{ 0 };
};

} // namespace vrtx
