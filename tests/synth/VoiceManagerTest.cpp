/*
 * Checks how a voice manager turns note events into voice choices and per-voice signals. Notes
 * enter through noteEvent and reach the slots of a layer's allocator at once, so slot notes,
 * cursor and counts can be read right after a press. Gates follow only when a block is processed,
 * through buffers lent by a shared pool. A gate change takes two blocks to settle, which is why
 * several tests run two blocks before the step they measure. The tests go from polyphonic and
 * unison modes through glide and layers to the raw signals.
 */
#include "synth/VoiceManager.h"

#include "synth/ModBufferPool.h"
#include "synth/RateValues.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace vrtx
{
namespace
{

// Key pitch moves by kPitchScale per octave, so one semitone is a twelfth of it. noteOf divides by
// this to get back from a signal value to a note.
constexpr float kPitchPerSemitone = VoiceManager::kPitchScale / 12.0f;

/** A voice manager on its own pool with every per-voice source in use, as the voice set-up leaves it. */
class VoiceManagerTest : public ::testing::Test
{
protected:
    // init has to come before acquireSource, because the sources take their blocks from the pool
    // it is given. Every voice gets all three sources here, so a test can read any voice directly.
    // A test that calls init again must take the pointers it reads anew.
    void SetUp() override
    {
        manager->init(*pool, 44100.0f);
        for (int v = 0; v < VoiceManager::kVoiceCount; ++v)
        {
            gate[v] = manager->acquireSource(VoiceManager::kGateSource, v);
            pitch[v] = manager->acquireSource(VoiceManager::kKeyPitchSource, v);
            velocity[v] = manager->acquireSource(VoiceManager::kVelocitySource, v);
        }
    }

    VoiceAllocator& layer() { return manager->getLayer(0); }

    // Puts voices 0 to count - 1 into layer 0 in order, so slot n holds voice n until one is
    // removed. A second call on the same layer appends, and a layer refuses a fifth voice.
    void useVoices(int count, int mode)
    {
        for (int v = 0; v < count; ++v)
            manager->addVoice(0, v);
        layer().setMode(mode);
    }

    void on(int note, int vel = 100) { manager->noteEvent(note, true, vel); }
    void off(int note) { manager->noteEvent(note, false, 0); }
    void block() { manager->processBlock(); }

    /** The note a block's key pitch stands for. */
    float noteOf(int voice) const { return 60.0f + pitch[voice]->firstSample() / kPitchPerSemitone; }
    // Looks at sample 0 only. A retrigger dips at a later sample, so a retriggered gate still
    // counts as high here.
    bool gateHigh(int voice) const { return gate[voice]->firstSample() > 0.5f; }
    bool gateDipped(int voice) const
    {
        // A gate that is low for the whole block reads as dipped too, so a true result means a
        // retrigger only where the gate is otherwise high.
        return gate[voice]->samples()[VoiceManager::kRetriggerDipSample] == 0.0f;
    }

    // Declared before the manager and so destroyed after it, as the manager works on blocks of
    // this pool.
    std::unique_ptr<ModBufferPool> pool = std::make_unique<ModBufferPool>();
    std::unique_ptr<VoiceManager> manager = std::make_unique<VoiceManager>();
    SignalDescriptor* gate[VoiceManager::kVoiceCount] = {};
    SignalDescriptor* pitch[VoiceManager::kVoiceCount] = {};
    SignalDescriptor* velocity[VoiceManager::kVoiceCount] = {};
};

// --- Polyphonic modes --------------------------------------------------------------------------------

TEST_F(VoiceManagerTest, RoundRobinStealsTheOldestBlockAndHandsItBack)
{
    useVoices(2, VoiceAllocator::kModeRoundRobin);
    on(60);
    on(62);
    block();
    // The cursor marks the slot of the newest note, 62, so the other of the two slots is the one
    // playing 60.
    const int blockOf60 = layer().getSlotVoice(layer().getCursor() == 0 ? 1 : 0);
    EXPECT_FLOAT_EQ(noteOf(blockOf60), 60.0f);

    on(64);
    // The stolen note is still held: two notes sound, but three keys are down. That memory is what
    // lets 60 come back later.
    EXPECT_EQ(layer().getPlayingCount(), 2);
    EXPECT_EQ(layer().getHeldCount(), 3);
    block();
    EXPECT_FLOAT_EQ(noteOf(blockOf60), 64.0f);
    EXPECT_TRUE(gateDipped(blockOf60)) << "a stolen block is retriggered";
    // Two more blocks finish the gate write of the steal, so an idle gate state after the next
    // release shows that the hand-back itself asked for no gate change.
    block();
    block();

    off(64); // 60 is still held: it takes its block back without a new gate
    EXPECT_EQ(manager->getGateState(blockOf60), VoiceManager::kGateIdle);
    block();
    EXPECT_FLOAT_EQ(noteOf(blockOf60), 60.0f);
    EXPECT_TRUE(gateHigh(blockOf60));
    EXPECT_FALSE(gateDipped(blockOf60));

    const int blockOf62 = 1 - blockOf60;
    off(62);
    block();
    EXPECT_FALSE(gateHigh(blockOf62));
    EXPECT_TRUE(gateHigh(blockOf60));
}

TEST_F(VoiceManagerTest, RoundRobinRotatesThroughFreeBlocks)
{
    useVoices(3, VoiceAllocator::kModeRoundRobin);
    std::vector<int> order;
    for (int note : { 60, 61, 62 })
    {
        on(note);
        order.push_back(layer().getCursor());
    }
    // The cursor moves on before a slot is taken: the three notes go to slots 1 and 2 and then
    // wrap to 0.
    EXPECT_EQ(order, (std::vector<int>{ 1, 2, 0 }));
    for (int note : { 60, 61, 62 })
        off(note);
    block();
    block();
    on(70); // the rotation goes on from the last slot used, it does not restart at 0
    EXPECT_EQ(layer().getCursor(), 1);
}

TEST_F(VoiceManagerTest, FirstFreeTakesTheLowestFreeSlotAndStealsTheLast)
{
    useVoices(3, VoiceAllocator::kModeFirstFree);
    on(60);
    on(62);
    off(60);
    block(); // the gate of slot 0 falls, so it is free again
    block();
    on(64);
    EXPECT_EQ(layer().getSlotNote(0), 64);
    on(65);
    EXPECT_EQ(layer().getSlotNote(2), 65);
    on(67); // all busy
    // With no free slot the last one, slot 2, gives up 65, while slots 0 and 1 keep 64 and 62.
    EXPECT_EQ(layer().getSlotNote(2), 67);
    EXPECT_EQ(layer().getSlotNote(0), 64);
    EXPECT_EQ(layer().getSlotNote(1), 62);
}

TEST_F(VoiceManagerTest, AStolenBlockWhoseNoteEndsWithNoOtherNoteWaitingIsReleased)
{
    // Release and press in one block: the released block still shows a high gate, so the new note
    // steals it. Its release must still close the gate instead of leaving the block sounding.
    useVoices(2, VoiceAllocator::kModeRoundRobin);
    on(60);
    on(62);
    block();
    block();
    off(60);
    on(64);
    block();
    // 64 sits in the block it took from 60, and 60 is no longer held. Its release finds no note to
    // hand the block back to and has to close the gate.
    off(64);
    off(62);
    block();
    block();
    for (int v = 0; v < 2; ++v)
        EXPECT_FALSE(gateHigh(v)) << "block " << v;
    for (int s = 0; s < 2; ++s)
        EXPECT_LT(layer().getSlotNote(s), 0) << "slot " << s;
}

// --- Unison modes ------------------------------------------------------------------------------------

struct PriorityCase
{
    int mode;
    float afterPresses[3];  ///< sounding note after pressing 60, 64, 55
    float afterReleases[2]; ///< after releasing the then sounding note, twice
};

class UnisonPriorityTest : public VoiceManagerTest, public ::testing::WithParamInterface<PriorityCase>
{
};

TEST_P(UnisonPriorityTest, PriorityPicksTheSoundingNoteAndHandsOverWithoutANewGate)
{
    const PriorityCase& c = GetParam();
    useVoices(4, c.mode);
    const int presses[3] = { 60, 64, 55 };
    for (int i = 0; i < 3; ++i)
    {
        on(presses[i]);
        // Two blocks settle the gate of this press, so the idle check after a release sees that
        // release alone.
        block();
        block();
        for (int v = 0; v < 4; ++v)
            EXPECT_FLOAT_EQ(noteOf(v), c.afterPresses[i]) << "press " << i << " block " << v;
    }
    for (int i = 0; i < 2; ++i)
    {
        // The note to release is read back from the pitch signal, so the test lets go of whatever
        // sounds in this mode. Rounding removes the float error of the conversion.
        off((int)std::lround(noteOf(0)));
        EXPECT_EQ(manager->getGateState(0), VoiceManager::kGateIdle) << "no gate change on a hand-over";
        block();
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_FLOAT_EQ(noteOf(v), c.afterReleases[i]) << "release " << i << " block " << v;
            EXPECT_TRUE(gateHigh(v));
        }
    }
    // The third release lets go of the last held note. There is nothing to hand over to, so this
    // time the gates do close.
    off((int)std::lround(noteOf(0)));
    block();
    for (int v = 0; v < 4; ++v)
        EXPECT_FALSE(gateHigh(v));
    EXPECT_EQ(layer().getPlayingCount(), 0);
}

// Low priority: 64 is higher than 60 and ignored, then 55 takes over; releasing 55 gives 60,
// releasing 60 gives 64. High priority: 64 stays above 55, and its release gives 60, then 55. Last
// priority: each press wins, and the releases go back through 64 to 60.
INSTANTIATE_TEST_SUITE_P(
    Modes, UnisonPriorityTest,
    ::testing::Values(PriorityCase{ VoiceAllocator::kModeUnisonLow, { 60, 60, 55 }, { 60, 64 } },
                      PriorityCase{ VoiceAllocator::kModeUnisonHigh, { 60, 64, 64 }, { 60, 55 } },
                      PriorityCase{ VoiceAllocator::kModeUnisonLast, { 60, 64, 55 }, { 64, 60 } }));

TEST_F(VoiceManagerTest, TheFirstNoteOfAPhraseAlwaysSoundsAtBothEndsOfTheRange)
{
    // A first note has no rival, so priority must not reject it at either end: 127 is the highest
    // MIDI note and still has to win in low mode.
    for (int mode :
         { VoiceAllocator::kModeUnisonLow, VoiceAllocator::kModeUnisonHigh, VoiceAllocator::kModeUnisonLast })
        for (int note : { 21, 127 })
        {
            // Starts each pass with an empty layer. No note is released at the end of a pass and
            // useVoices appends two voices each time, so the six passes would otherwise pile up.
            manager->init(*pool, 44100.0f);
            useVoices(2, mode);
            on(note);
            EXPECT_EQ(layer().getSlotNote(0), note) << "mode " << mode;
            EXPECT_EQ(layer().getSlotNote(1), note) << "mode " << mode;
            EXPECT_EQ(layer().getPlayingCount(), 1);
        }
}

TEST_F(VoiceManagerTest, LegatoChangesPitchWithoutAGateDip)
{
    for (int legato : { 1, 0 })
    {
        manager->noteEvent(-1, false, 0);
        block();
        block();
        layer().setLegato(legato);
        // Only the first pass adds voices; the second reuses them and changes nothing but the
        // legato setting.
        if (layer().getVoiceCount() == 0)
            useVoices(2, VoiceAllocator::kModeUnisonLast);
        on(60);
        block();
        block();
        on(67);
        block();
        EXPECT_FLOAT_EQ(noteOf(0), 67.0f);
        // The second note overlaps the first. With legato on only the pitch moves; with it off
        // both unison voices are retriggered, seen as a dip in an otherwise high gate.
        EXPECT_EQ(gateDipped(0), legato == 0) << "legato " << legato;
        EXPECT_EQ(gateDipped(1), legato == 0) << "legato " << legato;
        EXPECT_TRUE(gateHigh(0));
    }
}

TEST_F(VoiceManagerTest, LastNotePriorityKeepsItsOrderAcrossAgeRenumbering)
{
    useVoices(1, VoiceAllocator::kModeUnisonLast);
    on(40); // held for the whole test
    // Ages grow from press to press, so a long run of presses drives them towards kAgeLimit. The
    // notes run from 50 to 69 and do not touch 40, 70 or 80, whose order is checked afterwards.
    for (int i = 0; i < 300; ++i)
    {
        on(50 + i % 20);
        off(50 + i % 20);
    }
    on(80);
    on(70); // the most recent
    for (int n = 0; n < VoiceAllocator::kNoteCount; ++n)
        EXPECT_LE(layer().getNoteAge(n), VoiceAllocator::kAgeLimit);
    EXPECT_GT(layer().getNoteAge(70), layer().getNoteAge(80));
    EXPECT_GT(layer().getNoteAge(80), layer().getNoteAge(40));
    off(70);
    EXPECT_EQ(layer().getSlotNote(0), 80);
    off(80);
    EXPECT_EQ(layer().getSlotNote(0), 40);
}

// --- Glide -------------------------------------------------------------------------------------------

TEST_F(VoiceManagerTest, GlideOnlyBetweenOverlappingNotes)
{
    useVoices(1, VoiceAllocator::kModeUnisonLast);
    layer().setGlideEnabled(VoiceAllocator::kGlideOverlapping);
    // The step per block is 12.7 divided by the time: 12.7 / 6.35 gives 2.
    layer().setGlideTime(12.7f / 2.0f); // 2 semitones per block
    on(48);
    on(60);
    off(48);
    block();
    // A phrase starting after a pause jumps straight to its note.
    off(60);
    block();
    on(72);
    block();
    EXPECT_FLOAT_EQ(noteOf(0), 72.0f);
    on(76); // overlapping: glides 2 semitones per block
    std::vector<float> heard;
    for (int i = 0; i < 3; ++i)
    {
        block();
        heard.push_back(noteOf(0));
    }
    // 72 to 76 takes two steps. The third block shows that the glide stops on its target and does
    // not run past it.
    EXPECT_EQ(heard, (std::vector<float>{ 74.0f, 76.0f, 76.0f }));
}

TEST_F(VoiceManagerTest, GlideAlwaysGlidesIntoTheFirstNoteToo)
{
    useVoices(1, VoiceAllocator::kModeUnisonLast);
    on(60);
    block();
    off(60);
    block();
    // Turned on only now, so 60 was played plainly and is a known starting pitch. With 4 semitones
    // per block the first block of 48 is heard at 60 - 4 = 56.
    layer().setGlideEnabled(VoiceAllocator::kGlideAlways);
    layer().setGlideTime(12.7f / 4.0f);
    on(48);
    block();
    EXPECT_FLOAT_EQ(noteOf(0), 56.0f);
}

/** The first note a block ever plays has no note before it to glide from. */
class FirstNoteGlideTest : public VoiceManagerTest, public ::testing::WithParamInterface<int>
{
};

TEST_P(FirstNoteGlideTest, StartsOnItsOwnPitchAndTheNextGlidesFromIt)
{
    // One voice makes both modes reuse the same block, so the second note has to start from the
    // pitch the first one left there: 48 + 4 = 52.
    useVoices(1, GetParam());
    layer().setGlideEnabled(VoiceAllocator::kGlideAlways);
    layer().setGlideTime(12.7f / 4.0f); // 4 semitones per block
    on(48);
    block();
    EXPECT_FLOAT_EQ(noteOf(0), 48.0f);
    off(48);
    block();
    on(60);
    block();
    EXPECT_FLOAT_EQ(noteOf(0), 52.0f);
}

INSTANTIATE_TEST_SUITE_P(Modes, FirstNoteGlideTest,
                         ::testing::Values(VoiceAllocator::kModeRoundRobin, VoiceAllocator::kModeUnisonLast));

TEST_F(VoiceManagerTest, AGlideTimeOf127TenthsOrZeroIsNoGlide)
{
    // By the rule of the other glide tests 12.7 would mean a step of 1 semitone, and 0 a division
    // by zero. Both are treated as no glide, so the pitch jumps in one block.
    for (float t : { 12.7f, 0.0f })
    {
        manager->init(*pool, 44100.0f);
        for (int v = 0; v < 4; ++v)
            pitch[v] = manager->acquireSource(VoiceManager::kKeyPitchSource, v);
        useVoices(1, VoiceAllocator::kModeUnisonLast);
        layer().setGlideEnabled(VoiceAllocator::kGlideAlways);
        layer().setGlideTime(t);
        EXPECT_FLOAT_EQ(layer().getGlideStep(), VoiceAllocator::kNoGlideStep);
        on(60);
        block();
        on(72);
        block();
        EXPECT_FLOAT_EQ(noteOf(0), 72.0f) << "t " << t;
    }
}

// --- Layers and voices -------------------------------------------------------------------------------

TEST_F(VoiceManagerTest, AFifthVoiceIsRefusedWithAMessage)
{
    useVoices(4, VoiceAllocator::kModeRoundRobin);
    ::testing::internal::CaptureStdout();
    manager->addVoice(0, 3);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Couldn't affect voice. Not enough space\n");
    EXPECT_EQ(layer().getVoiceCount(), 4);
}

TEST_F(VoiceManagerTest, RemovingAVoiceMovesLaterSlotsDownAndTheCursorWithThem)
{
    useVoices(4, VoiceAllocator::kModeRoundRobin);
    on(60);
    on(61);
    on(62);
    ASSERT_EQ(layer().getCursor(), 3);
    // Voice 1 leaves from the middle, so voices 2 and 3 move down to slots 1 and 2. The cursor was
    // on slot 3; it drops to 2 and still points at voice 3.
    manager->removeVoice(0, 1);
    EXPECT_EQ(layer().getVoiceCount(), 3);
    EXPECT_EQ(layer().getSlotVoice(0), 0);
    EXPECT_EQ(layer().getSlotVoice(1), 2);
    EXPECT_EQ(layer().getSlotVoice(2), 3);
    EXPECT_EQ(layer().getCursor(), 2);
}

TEST_F(VoiceManagerTest, NotesReachOnlyTheLayersWhoseRangeHoldsThem)
{
    // Layers 0 and 1 split the keyboard between 59 and 60. Layer 2 covers all notes but only on
    // channel 3, so its range alone would let both test notes in.
    manager->setLayerRange(0, 0, 59, VoiceManager::kAnyChannel);
    manager->setLayerRange(1, 60, 127, VoiceManager::kAnyChannel);
    manager->setLayerRange(2, 0, 127, 3);
    manager->addVoice(0, 0);
    manager->addVoice(1, 1);
    manager->addVoice(2, 2);
    on(40);
    on(80);
    EXPECT_EQ(manager->getLayer(0).getHeldCount(), 1);
    EXPECT_EQ(manager->getLayer(1).getHeldCount(), 1);
    EXPECT_EQ(manager->getLayer(2).getHeldCount(), 0) << "a layer on channel 3 ignores channel-less notes";
    // The release of everything reaches both layers that hold notes, although -1 lies in neither
    // range.
    manager->noteEvent(-1, false, 0);
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(manager->getLayer(l).getHeldCount(), 0);
    block();
    EXPECT_FALSE(gateHigh(0));
    EXPECT_FALSE(gateHigh(1));
}

TEST_F(VoiceManagerTest, RepeatedNoteOnAndUnheldNoteOffAreIgnored)
{
    useVoices(2, VoiceAllocator::kModeRoundRobin);
    on(60);
    on(60);
    EXPECT_EQ(layer().getHeldCount(), 1);
    off(61);
    EXPECT_EQ(layer().getHeldCount(), 1);
    manager->noteEvent(200, true, 100); // outside the note table
    EXPECT_EQ(layer().getHeldCount(), 1);
}

// --- Signals -----------------------------------------------------------------------------------------

TEST_F(VoiceManagerTest, AGateChangeIsWrittenInTheNextBlockAndOnceMore)
{
    // Drives one voice's gate directly, past the layers. The request counts at once for
    // getLastVoice and isVoiceBusy, while the signal keeps its old level until a block is
    // processed.
    manager->setGate(2, 1);
    EXPECT_EQ(manager->getLastVoice(), 2);
    EXPECT_TRUE(manager->isVoiceBusy(2));
    EXPECT_FALSE(gateHigh(2));
    block();
    EXPECT_TRUE(gateHigh(2));
    EXPECT_EQ(manager->getGateState(2), VoiceManager::kGateSettling);
    gate[2]->samples()[5] = 0.25f; // the last write covers the whole block again
    block();
    EXPECT_EQ(gate[2]->samples()[5], 1.0f);
    gate[2]->samples()[5] = 0.25f; // then the block is left alone
    block();
    EXPECT_EQ(gate[2]->samples()[5], 0.25f);

    manager->setGate(2, 1); // retrigger while high: a dip at sample 1 only
    block();
    const float* g = gate[2]->samples();
    EXPECT_EQ(g[0], 1.0f);
    EXPECT_EQ(g[1], 0.0f);
    EXPECT_EQ(g[2], 1.0f);
    EXPECT_EQ(g[31], 1.0f);

    manager->setGate(2, 0);
    EXPECT_TRUE(manager->isVoiceBusy(2)) << "busy until the gate falls";
    block();
    EXPECT_FALSE(manager->isVoiceBusy(2));
    EXPECT_EQ(manager->getLastVoice(), 2);
}

TEST_F(VoiceManagerTest, KeyPitchAndVelocityScale)
{
    // Pitch is counted in octaves from note 60 and scaled by 0.25: (72 - 60) / 12 * 0.25 = 0.25,
    // and 48 gives -0.25. Both values are written at once, without a processed block.
    manager->setVoicePitch(72.0f, 127, 1);
    EXPECT_FLOAT_EQ(pitch[1]->firstSample(), 0.25f);
    EXPECT_FLOAT_EQ(velocity[1]->firstSample(), 1.0f);
    manager->setVoicePitch(48.0f, 0, 1); // velocity 0 keeps the old one
    EXPECT_FLOAT_EQ(pitch[1]->firstSample(), -0.25f);
    EXPECT_FLOAT_EQ(velocity[1]->firstSample(), 1.0f);
    EXPECT_EQ(pitch[1]->rate, SignalDescriptor::kSingleValue);
    EXPECT_EQ(pitch[1]->mapping, SignalDescriptor::kKeyPitch);
}

TEST_F(VoiceManagerTest, AKeyPitchTakenAfterTheNoteStartsFromItsValue)
{
    // A new init leaves the sources unacquired, so the note plays while nobody reads its pitch or
    // velocity. The values have to be remembered for a reader that comes later.
    manager->init(*pool, 44100.0f);
    manager->addVoice(0, 0);
    on(72, 127);
    block();
    SignalDescriptor* late = manager->acquireSource(VoiceManager::kKeyPitchSource, 0);
    SignalDescriptor* lateVelocity = manager->acquireSource(VoiceManager::kVelocitySource, 0);
    EXPECT_FLOAT_EQ(late->firstSample(), 0.25f);
    EXPECT_FLOAT_EQ(lateVelocity->firstSample(), 1.0f);
}

TEST_F(VoiceManagerTest, PitchBendGlidesFastThenSlowThenSnaps)
{
    SignalDescriptor* bend = manager->acquireSource(VoiceManager::kBendSource, -1);
    manager->setPitchBend(1.0f);
    block();
    const float fast = manager->getFastCoefficient();
    EXPECT_FLOAT_EQ(fast, 1.0f - std::exp(-1.0f / 44.1f));
    EXPECT_NEAR(bend->samples()[0], fast, 1e-6);
    // Each sample leaves 1 - fast of the distance, so 32 samples leave about 0.484. The distance
    // drops below 0.5 before the last sample, yet all 32 use the fast coefficient: it is chosen
    // once per block.
    EXPECT_NEAR(bend->samples()[31], 1.0f - std::pow(1.0f - fast, 32.0f), 1e-4);

    // Within 0.5 of the target the 10 ms coefficient takes over.
    const float start = manager->getBendValue();
    ASSERT_LT(1.0f - start, 0.5f);
    block();
    const float slow = manager->getSlowCoefficient();
    EXPECT_NEAR(bend->samples()[0], start + (1.0f - start) * slow, 1e-6);

    int blocks = 0;
    // The slow glide keeps about 93 percent of the distance per block, so it needs about 117
    // blocks to come within 1e-4. The limit of 1000 keeps a glide that does not snap from hanging
    // the test.
    while (manager->getBendValue() != 1.0f && blocks < 1000)
    {
        block();
        ++blocks;
    }
    EXPECT_EQ(manager->getBendValue(), 1.0f) << "snaps once within 1e-4";
    EXPECT_EQ(bend->samples()[31], 1.0f);
}

TEST_F(VoiceManagerTest, WheelAndControlValuesFillTheirBlocks)
{
    SignalDescriptor* wheel = manager->acquireSource(VoiceManager::kWheelSource, -1);
    SignalDescriptor* c1 = manager->acquireSource(VoiceManager::kControlValue1Source, -1);
    SignalDescriptor* c2 = manager->acquireSource(VoiceManager::kControlValue2Source, -1);
    manager->setModWheel(0.5f);
    manager->setControlValue1(0.25f);
    manager->setControlValue2(0.75f);
    block();
    const float c = manager->getWheelCoefficient();
    // The wheel is smoothed over 3 ms, which is 132.3 samples, so one step from 0 brings it to 0.5
    // * c. The two control values are not smoothed and fill their blocks at once.
    EXPECT_FLOAT_EQ(c, 1.0f - std::exp(-1.0f / (44.1f * 3.0f)));
    EXPECT_NEAR(wheel->samples()[0], 0.5f * c, 1e-7);
    for (int i = 0; i < kModBufferFrames; ++i)
    {
        EXPECT_EQ(c1->samples()[i], 0.25f);
        EXPECT_EQ(c2->samples()[i], 0.75f);
    }
    // A shared source keeps its block until its last user leaves.
    const int freeBefore = pool->freeCount();
    // The wheel now has two users on one block. The first release only lowers the count; the
    // second gives the block back to the pool.
    manager->acquireSource(VoiceManager::kWheelSource, -1);
    manager->releaseSource(VoiceManager::kWheelSource);
    EXPECT_EQ(pool->freeCount(), freeBefore);
    manager->releaseSource(VoiceManager::kWheelSource);
    EXPECT_EQ(pool->freeCount(), freeBefore + 1);
    manager->releaseSource(VoiceManager::kGateSource); // per-voice sources stay
    EXPECT_EQ(pool->freeCount(), freeBefore + 1);
}

} // namespace
} // namespace vrtx
