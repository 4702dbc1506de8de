#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>

namespace vrtx
{

class VoiceManager;

/** One key-range layer: decides which of its voice blocks plays which note.

    Polyphonic modes hand each note its own block (round robin with stealing, or first free slot); unison
    modes stack every block of the layer on one note chosen by lowest, highest or last-note priority, with
    optional legato (no new gate) and glide. The allocator only decides: gates and pitches go through the
    owning VoiceManager.

    Audio thread: noteEvent, processGlide, addVoice, removeVoice. The mode, glide and legato setters may come
    from the parameter thread (single atomic words read by the next event or block). */
class VoiceAllocator
{
public:
    /** Allocation modes. */
    static constexpr int32_t kModeRoundRobin = 0; ///< polyphonic, round robin with stealing
    static constexpr int32_t kModeFirstFree = 1;  ///< polyphonic, first free slot
    static constexpr int32_t kModeUnisonLow = 3;  ///< unison, lowest-note priority
    static constexpr int32_t kModeUnisonHigh = 4; ///< unison, highest-note priority
    static constexpr int32_t kModeUnisonLast = 5; ///< unison, last-note priority

    /** Glide modes. */
    static constexpr int32_t kGlideOff = 0;
    static constexpr int32_t kGlideAlways = 1;
    static constexpr int32_t kGlideOverlapping = 2; ///< the first note of a unison phrase jumps

    static constexpr int kMaxVoices = 4;
    static constexpr int kNoteCount = 128;
    static constexpr int32_t kNotHeld = -1;
    /** Age stamps are renumbered when this stamp would be handed out next. */
    static constexpr int32_t kAgeLimit = 128;
    /** Glide time that makes one step per block a whole semitone range, i.e. no audible glide. */
    static constexpr float kGlideTimeScale = 12.7f;
    static constexpr float kNoGlideStep = 1.0f;

    VoiceAllocator() = default;
    VoiceAllocator(const VoiceAllocator&) = delete;
    VoiceAllocator& operator=(const VoiceAllocator&) = delete;

    /** Empties the layer (no voices, nothing held) and binds it to its manager. */
    void init(VoiceManager& owner);

    void setMode(int32_t newMode) { mode.store(newMode, std::memory_order_relaxed); }
    int32_t getMode() const { return mode.load(std::memory_order_relaxed); }

    /** Appends a voice block; a fifth is refused with a line on standard output. Returns false when
        refused. */
    bool addVoice(int voice);
    /** Removes every slot holding the block; later slots move down. */
    void removeVoice(int voice);

    /** A note event for this layer; note -1 (any negative note) with isOn false is all notes off. */
    void noteEvent(int note, bool isOn, int velocity);

    /** 0 off, 1 always, 2 only between overlapping notes. */
    void setGlideEnabled(int32_t glide) { glideMode.store(glide, std::memory_order_relaxed); }
    void setLegato(int32_t on) { legato.store(on, std::memory_order_relaxed); }
    /** Semitones per block := 12.7 / t; t = 0 means no glide. */
    void setGlideTime(float t);

    /** Per block: moves gliding pitches toward their notes. */
    void processGlide();

    // Inspection (tests, diagnostics).
    int getVoiceCount() const { return voiceCount; }
    int getSlotVoice(int slot) const { return slotVoice[(std::size_t)slot]; }
    int32_t getSlotNote(int slot) const { return slotNote[(std::size_t)slot]; }
    float getGlidePitch(int slot) const { return glidePitch[(std::size_t)slot]; }
    int getCursor() const { return cursor; }
    int getPlayingCount() const { return playingCount; }
    int getHeldCount() const { return heldCount; }
    int32_t getNoteAge(int note) const { return noteAge[(std::size_t)note]; }
    float getGlideStep() const { return glideStep.load(std::memory_order_relaxed); }
    int32_t getGlideMode() const { return glideMode.load(std::memory_order_relaxed); }
    int32_t getLegato() const { return legato.load(std::memory_order_relaxed); }

private:
    void noteOn(int note, int velocity);
    void noteOff(int note);
    void allNotesOff();
    void stampAge(int note);
    void renumberAges();
    void startPolyNote(int slot, int note, int velocity);
    void startUnisonNote(int note, int velocity, bool firstOfPhrase);
    int highestSlotNote() const;
    int findReplacement(int32_t currentMode) const;
    bool slotHoldsNote(int note) const;

    VoiceManager* manager = nullptr;
    int voiceCount = 0;
    int cursor = 0;
    std::array<int, kMaxVoices> slotVoice{};
    std::array<float, kMaxVoices> glidePitch{};
    std::array<int32_t, kMaxVoices> slotNote{};
    std::atomic<int32_t> mode{ kModeRoundRobin };
    int playingCount = 0;
    int32_t ageCounter = 0;
    int heldCount = 0;
    std::array<int32_t, kNoteCount> noteAge{};
    int glideActive = 0;
    std::atomic<float> glideStep{ kNoGlideStep };
    std::atomic<int32_t> glideMode{ kGlideOff };
    std::atomic<int32_t> legato{ 0 };
};

} // namespace vrtx
