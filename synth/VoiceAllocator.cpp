/*
 * Assigns notes to voice slots and drives the voice manager's gates and pitches for them.
 * noteEvent passes a note to noteOn, which takes a free slot, steals one or moves every slot in
 * unison, or to noteOff, which releases slots or gives them to a held note that has none. Both
 * share slotNote (positive while assigned, negated on release, 0 before the first note), noteAge
 * for held notes, and the playingCount and heldCount pair. processGlide moves glidePitch towards
 * slotNote step by step. Call init, then addVoice, before sending notes: events are dropped while
 * there is no manager or voice.
 */
#include "synth/VoiceAllocator.h"

#include "synth/VoiceManager.h"

#include <cstdio>

namespace vrtx
{

namespace
{
constexpr char kNoSpaceMessage[] = "Couldn't affect voice. Not enough space\n";
}

void VoiceAllocator::init(VoiceManager& owner)
{
    manager = &owner;
    voiceCount = 0;
    cursor = 0;
    slotVoice.fill(0);
    glidePitch.fill(0.0f);
    slotNote.fill(0);
    mode.store(kModeRoundRobin, std::memory_order_relaxed);
    playingCount = 0;
    ageCounter = 0;
    heldCount = 0;
    noteAge.fill(kNotHeld);
    glideActive = 0;
    glideStep.store(kNoGlideStep, std::memory_order_relaxed);
    glideMode.store(kGlideOff, std::memory_order_relaxed);
    legato.store(0, std::memory_order_relaxed);
}

bool VoiceAllocator::addVoice(int voice)
{
    if (voiceCount >= kMaxVoices)
    {
        std::fputs(kNoSpaceMessage, stdout);
        return false;
    }
    slotVoice[(std::size_t)voiceCount++] = voice;
    return true;
}

void VoiceAllocator::removeVoice(int voice)
{
    // The slot index stays put after a removal because the next voice has just moved into it, so a
    // voice added twice is removed twice.
    for (int slot = 0; slot < voiceCount;)
    {
        if (slotVoice[(std::size_t)slot] != voice)
        {
            ++slot;
            continue;
        }
        for (int s = slot; s + 1 < voiceCount; ++s)
        {
            slotVoice[(std::size_t)s] = slotVoice[(std::size_t)s + 1];
            glidePitch[(std::size_t)s] = glidePitch[(std::size_t)s + 1];
            slotNote[(std::size_t)s] = slotNote[(std::size_t)s + 1];
        }
        --voiceCount;
        // Keeps the cursor on the same voice after the shift: with the cursor at 3 and slot 1
        // removed, that voice now sits in slot 2.
        if (slot < cursor && cursor > 0)
            --cursor;
    }
}

void VoiceAllocator::setGlideTime(float t)
{
    // The step is in note numbers per processGlide call, so a longer time gives a smaller step.
    // Zero selects the marker value instead of dividing by zero.
    glideStep.store(t == 0.0f ? kNoGlideStep : kGlideTimeScale / t, std::memory_order_relaxed);
}

void VoiceAllocator::noteEvent(int note, bool isOn, int velocity)
{
    if (voiceCount == 0 || manager == nullptr)
        return;
    // A negative note releases everything, whatever isOn says.
    if (note < 0)
    {
        allNotesOff();
        return;
    }
    if (note >= kNoteCount)
        return;
    if (isOn)
        noteOn(note, velocity);
    else
        noteOff(note);
}

void VoiceAllocator::stampAge(int note)
{
    noteAge[(std::size_t)note] = ageCounter++;
    // renumberAges uses ages as indices into an array of kAgeLimit entries, so the counter must be
    // brought down as soon as it reaches that limit.
    if (ageCounter >= kAgeLimit)
        renumberAges();
}

void VoiceAllocator::renumberAges()
{
    // Close the gaps left by released notes while keeping the order of the held ones, so a note pressed
    // after the renumbering still ranks as the most recent.
    std::array<int, kAgeLimit> noteOfAge;
    noteOfAge.fill(-1);
    for (int n = 0; n < kNoteCount; ++n)
    {
        const int32_t age = noteAge[(std::size_t)n];
        if (age >= 0 && age < kAgeLimit)
            noteOfAge[(std::size_t)age] = n;
    }
    // Walking the ages upwards keeps their order: held notes aged 3, 7 and 9 become 0, 1 and 2,
    // and the counter continues at 3.
    int32_t next = 0;
    for (int age = 0; age < kAgeLimit; ++age)
        if (noteOfAge[(std::size_t)age] >= 0)
            noteAge[(std::size_t)noteOfAge[(std::size_t)age]] = next++;
    ageCounter = next;
}

int VoiceAllocator::highestSlotNote() const
{
    int highest = slotNote[0];
    for (int s = 1; s < voiceCount; ++s)
        if (slotNote[(std::size_t)s] > highest)
            highest = slotNote[(std::size_t)s];
    return highest;
}

void VoiceAllocator::startPolyNote(int slot, int note, int velocity)
{
    // Stolen slots move the cursor too, so the round-robin search goes on after the slot used
    // last.
    cursor = slot;
    // A slot that has never played has no pitch to glide from: its first note starts on its own pitch.
    if (slotNote[(std::size_t)slot] == 0)
        glidePitch[(std::size_t)slot] = (float)note;
    slotNote[(std::size_t)slot] = note;
    const int voice = slotVoice[(std::size_t)slot];
    manager->setGate(voice, 1);
    // The voice gets the target pitch at once; with glide running, the next processGlide call
    // replaces it with the moving glidePitch.
    manager->setVoicePitch((float)note, velocity, voice);
}

void VoiceAllocator::startUnisonNote(int note, int velocity, bool firstOfPhrase)
{
    // With legato on, only the first note of a phrase raises the gates; later overlapping notes
    // just change the pitch.
    const bool retrigger = firstOfPhrase || legato.load(std::memory_order_relaxed) == 0;
    const bool jumpGlide = firstOfPhrase && glideMode.load(std::memory_order_relaxed) == kGlideOverlapping;
    for (int s = 0; s < voiceCount; ++s)
    {
        // Must be read before slotNote is overwritten, or a slot's first note would glide up from
        // pitch 0.
        const bool neverPlayed = slotNote[(std::size_t)s] == 0;
        slotNote[(std::size_t)s] = note;
        const int voice = slotVoice[(std::size_t)s];
        if (retrigger)
            manager->setGate(voice, 1);
        manager->setVoicePitch((float)note, velocity, voice);
        if (jumpGlide || neverPlayed)
            glidePitch[(std::size_t)s] = (float)note;
    }
    cursor = 0;
}

void VoiceAllocator::noteOn(int note, int velocity)
{
    // A note that is already held is ignored, so heldCount counts each note once.
    if (noteAge[(std::size_t)note] >= 0)
        return;
    // The note counts as held even if it gets no slot below, which lets findReplacement bring it
    // in later.
    ++heldCount;
    stampAge(note);

    const int32_t currentMode = mode.load(std::memory_order_relaxed);
    switch (currentMode)
    {
    case kModeRoundRobin:
    {
        // The cursor advances before each test, so with four slots and the cursor at 0 the search
        // order is 1, 2, 3, 0. A fruitless search ends where it began, and the steal takes the
        // slot after that. Stealing leaves playingCount alone, because one sounding note replaces
        // another.
        for (int tries = 0; tries < voiceCount; ++tries)
        {
            cursor = cursor + 1 >= voiceCount ? 0 : cursor + 1;
            if (!manager->isVoiceBusy(slotVoice[(std::size_t)cursor]))
            {
                ++playingCount;
                startPolyNote(cursor, note, velocity);
                return;
            }
        }
        // Every block is busy: steal the next one in rotation.
        startPolyNote(cursor + 1 >= voiceCount ? 0 : cursor + 1, note, velocity);
        return;
    }
    case kModeFirstFree:
    {
        cursor = -1;
        for (int slot = 0; slot < voiceCount; ++slot)
            if (!manager->isVoiceBusy(slotVoice[(std::size_t)slot]))
            {
                ++playingCount;
                startPolyNote(slot, note, velocity);
                return;
            }
        // With no free slot, the last one is always stolen, so the notes in the lower slots keep
        // sounding.
        startPolyNote(voiceCount - 1, note, velocity);
        return;
    }
    case kModeUnisonLow:
    case kModeUnisonHigh:
    default:
    {
        // In unison, playingCount is 1 for the whole stack, however many slots play. In low mode
        // with 48 sounding, a new 52 returns silently here but stays held, and takes over when 48
        // is released.
        const bool first = playingCount < 1;
        if (first)
            playingCount = 1;
        else if ((currentMode == kModeUnisonLow && note >= highestSlotNote()) ||
                 (currentMode == kModeUnisonHigh && note <= highestSlotNote()))
            return;
        startUnisonNote(note, velocity, first);
        return;
    }
    }
}

void VoiceAllocator::allNotesOff()
{
    for (int s = 0; s < voiceCount; ++s)
        manager->setGate(slotVoice[(std::size_t)s], 0);
    noteAge.fill(kNotHeld);
    heldCount = 0;
    playingCount = 0;
    // Ages can restart from 0 because no held note keeps an old one.
    ageCounter = 0;
}

bool VoiceAllocator::slotHoldsNote(int note) const
{
    for (int s = 0; s < voiceCount; ++s)
        if (slotNote[(std::size_t)s] == note)
            return true;
    return false;
}

// Picks the held note that should take over freed slots: the most recent in first-free and
// last-note unison, the highest in high-note unison, otherwise the lowest.
int VoiceAllocator::findReplacement(int32_t currentMode) const
{
    // Returns -1 when every held note already has a slot.
    if (currentMode == kModeFirstFree || currentMode == kModeUnisonLast)
    {
        int best = -1;
        // Starting at -1 rules out notes that are not held, since held notes have ages from 0 up.
        int32_t bestAge = -1;
        for (int n = 0; n < kNoteCount; ++n) // ascending, so the lower note wins a tie
            if (noteAge[(std::size_t)n] > bestAge && !slotHoldsNote(n))
            {
                best = n;
                bestAge = noteAge[(std::size_t)n];
            }
        return best;
    }
    if (currentMode == kModeUnisonHigh)
    {
        for (int n = kNoteCount - 1; n >= 0; --n)
            if (noteAge[(std::size_t)n] >= 0 && !slotHoldsNote(n))
                return n;
        return -1;
    }
    for (int n = 0; n < kNoteCount; ++n)
        if (noteAge[(std::size_t)n] >= 0 && !slotHoldsNote(n))
            return n;
    return -1;
}

// Compares the counts from before the release to see whether a held note lacks a slot. With two
// slots, 60 and 64 sounding and 67 having stolen the slot of 60, heldCount is 3 and playingCount
// 2. Releasing 67 therefore returns that slot to 60, leaving both counts at 2.
void VoiceAllocator::noteOff(int note)
{
    if (noteAge[(std::size_t)note] == kNotHeld)
        return;
    noteAge[(std::size_t)note] = kNotHeld;
    const int heldBefore = heldCount;
    if (heldCount > 0)
        --heldCount;

    const int replacement =
        playingCount >= heldBefore ? -1 : findReplacement(mode.load(std::memory_order_relaxed));
    if (playingCount >= heldBefore || replacement < 0)
    {
        // Every held note sounds (or none is left to take over): the note's blocks are released. A block
        // stolen while its gate was still high can leave the counts one short; releasing then keeps it
        // from hanging on with no note.
        if (playingCount >= heldBefore && playingCount > 0)
            --playingCount;
        for (int s = 0; s < voiceCount; ++s)
            if (slotNote[(std::size_t)s] == note)
            {
                manager->setGate(slotVoice[(std::size_t)s], 0);
                // The negated note no longer matches a later note-off and stops the glide, yet is
                // not 0, so the slot still counts as having played and its next note can glide.
                slotNote[(std::size_t)s] = -note;
            }
        return;
    }

    // A held note that has no block takes over the released note's blocks without a new gate.
    for (int s = 0; s < voiceCount; ++s)
        if (slotNote[(std::size_t)s] == note)
        {
            manager->setVoicePitch((float)replacement, 0, slotVoice[(std::size_t)s]);
            slotNote[(std::size_t)s] = replacement;
        }
}

void VoiceAllocator::processGlide()
{
    if (voiceCount == 0)
        return;
    glideActive = glideMode.load(std::memory_order_relaxed) != kGlideOff ? 1 : 0;
    const float step = glideStep.load(std::memory_order_relaxed);
    if (step == kNoGlideStep || glideActive == 0)
    {
        // Without glide, glidePitch jumps to the current note, so a glide switched on later starts
        // from there and not from an old pitch. The pitch is sent only when it differs.
        for (int s = 0; s < voiceCount; ++s)
        {
            const int32_t note = slotNote[(std::size_t)s];
            if (note > 0 && glidePitch[(std::size_t)s] != (float)note)
            {
                glidePitch[(std::size_t)s] = (float)note;
                manager->setVoicePitch((float)note, -1, slotVoice[(std::size_t)s]);
            }
        }
        return;
    }
    for (int s = 0; s < voiceCount; ++s)
    {
        const int32_t note = slotNote[(std::size_t)s];
        float& pitch = glidePitch[(std::size_t)s];
        if (note > 0)
        {
            const float target = (float)note;
            // Both directions stop at the target instead of overshooting: from 60 to 62 with a
            // step of 1.5, the pitch goes to 61.5 and then 62.
            if (pitch < target)
                pitch = pitch + step > target ? target : pitch + step;
            else if (pitch > target)
                pitch = pitch - step < target ? target : pitch - step;
        }
        // Released slots are sent their pitch as well, but it stays where the glide had got to.
        manager->setVoicePitch(pitch, -1, slotVoice[(std::size_t)s]);
    }
}

} // namespace vrtx
