/*
 * Checks the pad machine: how a strike chokes earlier voices and the patterns they started, how
 * stopping or switching lets voices go, and how the audio input is metered, mixed and gated. Most
 * tests add pads backed by constant-valued files and send notes straight through the audio hook,
 * then look at both the output level and the voices' envelopes. Tests that need tempo, play state
 * or the message queue use a rig that runs a transport ahead of the machine in each block. The
 * last test repeats the busy paths while counting heap allocations.
 */
#include "engine/GridLockMachine.h"

#include "engine/Synthesiser.h"
#include "engine/Transport.h"
#include "engine/kSamplerVoice.h"
#include "platform/Clock.h"
#include "tests/engine/EngineRig.h"
#include "tests/engine/PausedSampler.h"
#include "tests/support/AllocationCounter.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace gridlockmachinetest
{

/** Pads play a file that holds one value throughout, so every frame of the output tells how many voices
    sound and at what envelope level. */
constexpr float padValue = 0.25f;
constexpr int padFileFrames = 44100;

/** The pad machine over files in a temp folder, its read-ahead thread paused so that every read goes
    straight to the file and a render is the same whatever the timing. */
struct GridLockMachineTest : ::testing::Test, samplertest::PausedReadAhead
{
    // The order of declaration matters: the scoped clock refers to this one and must be destroyed
    // before it. The read-ahead object lives in a base class, so it exists before the machine that
    // takes its address and outlives it.
    platform::ManualClock clock;
    platform::ScopedClock scopedClock{ clock };
    std::unique_ptr<GridLockMachine> machine;
    testing::MessageLog log;

    GridLockMachineTest()
    {
        machine = std::make_unique<GridLockMachine>(&readAhead);
        machine->prepareToPlay(engineSampleRate, systemBlockSize);
        machine->registerPanel(&log);
    }

    ~GridLockMachineTest() override
    {
        // The log is declared after the machine and would be destroyed first, so it is
        // unregistered and the machine is destroyed here by hand. Pending sounds are released
        // last, once the machine no longer holds any.
        machine->unregisterPanel(&log);
        machine.reset();
        SynthesiserSound::releasePendingSounds();
    }

    /** A one-shot pad on the note: full level at once, held until its file ends. */
    kSamplerSound::Ptr addPad(int noteNumber, float value = padValue)
    {
        // The name carries both note and value, so a test that adds the same pad again in a loop
        // reuses the file instead of writing it anew.
        const auto file = temp.file("pad" + juce::String(noteNumber) + "-" + juce::String(value) + ".wav");
        if (!file.existsAsFile())
        {
            EXPECT_TRUE(samplertest::writeWav(file, padFileFrames, [value](int, int) { return value; }));
        }
        juce::BigInteger notes;
        notes.setBit(noteNumber);
        kSamplerSound::Ptr sound = new kSamplerSound(file.getFullPathName(), notes, 1, 60, 0, 0);
        // With no attack or decay and full sustain the level is flat from the first frame. The
        // release of one second differs from both the choke and the stop release, so a voice that
        // reports one of those must have got it from the machine.
        sound->adsr.setSustainLevel(1.0f);
        sound->adsr.setAttackTime(0.0f);
        sound->adsr.setDecayRate(0.0f);
        sound->adsr.setReleaseTime(1.0f);
        machine->getSynthesiser().addSound(sound.get());
        // The machine shares this sound with the caller, so a test can still change it after
        // adding it, as those that set the gate do.
        return sound;
    }

    /** One block through the machine's audio hook; input fills the first two channels. */
    juce::AudioBuffer<float> runPads(const juce::MidiBuffer& midi, int frames = 1024,
                                     const std::function<float(int, int)>& input = {})
    {
        juce::AudioBuffer<float> buffer(GridLockMachine::numOutputChannels, frames);
        buffer.clear();
        if (input)
            for (int c = 0; c < 2; ++c)
                for (int f = 0; f < frames; ++f)
                    buffer.setSample(c, f, input(f, c));
        // The hook takes its MIDI by non-const reference, so it gets a copy and the caller's
        // events stay as they were.
        auto copy = midi;
        machine->processAudio(buffer, copy);
        return buffer;
    }

    // No notes are sent, but voices that are already ringing still render, so the result need not
    // be silent.
    juce::AudioBuffer<float> runPadsSilently(int frames) { return runPads({}, frames); }

    static juce::MidiBuffer noteOns(std::initializer_list<std::pair<int, int>> notesAndFrames,
                                    int channel = 1)
    {
        juce::MidiBuffer midi;
        // Events on the same frame keep the order in which they are listed, which the test of two
        // strikes on one frame relies on.
        for (const auto& [note, frame] : notesAndFrames)
            midi.addEvent(juce::MidiMessage::noteOn(channel, note, 1.0f), frame);
        return midi;
    }

    /** Voices with a sound on the note. */
    std::vector<kSamplerVoice*> voicesOn(int noteNumber)
    {
        std::vector<kSamplerVoice*> found;
        for (int i = 0; i < GridLockMachine::numVoices; ++i)
        {
            auto& v = machine->getVoice(i);
            // A voice in release still counts, since it keeps its sound until the block after its
            // envelope ends. The pointers are to the machine's own voices and must not outlive it.
            if (v.getCurrentlyPlayingSound() != nullptr && v.getCurrentlyPlayingNote() == noteNumber)
                found.push_back(&v);
        }
        return found;
    }
};

//==============================================================================
TEST_F(GridLockMachineTest, APadStruckTwiceInOneBlockFadesTheFirstStrikeOverFiftyMilliseconds)
{
    addPad(111);
    const float one = runPads(noteOns({ { 111, 0 } }), 256).getSample(0, 200);
    ASSERT_GT(one, 0.1f);
    // The choke release is linear: over 50 ms at 44100 Hz the level falls to zero in 2205 frames,
    // so one frame takes off 1/2205 of it.
    const float step = one / (GridLockMachine::chokeReleaseSeconds * 44100.0f);

    // The second strike later in the block, and at the very frame of the first.
    for (int second : { 300, 0 })
    {
        SCOPED_TRACE(second);
        // Silences the voices of the earlier render or round at once; any still in release would
        // spoil the count of two below.
        machine->getSynthesiser().allNotesOff(0, false);
        auto out = runPads(noteOns({ { 111, 0 }, { 111, second } }));

        auto playing = voicesOn(111);
        ASSERT_EQ(playing.size(), 2u);
        // The order of voices in the pool says nothing about who was struck first, so they are
        // sorted by note-on counter: index 0 is the first strike, index 1 the second.
        std::sort(playing.begin(), playing.end(),
                  [](auto* a, auto* b) { return a->getNoteOnCounter() < b->getNoteOnCounter(); });
        EXPECT_EQ(playing[0]->getAmplitudeEnvelope().getState(), ADSR::release);
        EXPECT_FLOAT_EQ(playing[0]->getAmplitudeEnvelope().getReleaseTime(),
                        GridLockMachine::chokeReleaseSeconds);
        EXPECT_NE(playing[1]->getAmplitudeEnvelope().getState(), ADSR::release);

        // Before the second strike one voice at full level; from it on the first voice falls by a 50 ms slope
        // under the second one's steady level.
        if (second > 0)
        {
            EXPECT_NEAR(out.getSample(0, second - 1), one, 1e-5f);
        }
        EXPECT_LT(out.getSample(0, second + 1), 2.0f * one);
        // Taking the difference of neighbouring frames cancels the steady level of the second
        // voice and leaves just the slope of the first.
        EXPECT_NEAR(out.getSample(0, second + 100) - out.getSample(0, second + 101), step, step * 0.05f);

        // 2205 frames after the second strike only the second voice sounds.
        runPadsSilently(1024);
        // Two more blocks are needed: for a strike at 300, the last frame of the first one is 2047
        // - 300 = 1747 frames later, still inside the fade, and that of the second is 2771 frames
        // later.
        out = runPadsSilently(1024);
        EXPECT_NEAR(out.getSample(0, 1023), one, 1e-4f);
        // A voice lets go of its sound in the block after its envelope ends.
        runPadsSilently(64);
        EXPECT_EQ(voicesOn(111).size(), 1u);
    }
}

TEST_F(GridLockMachineTest, AStrikeFadesItsChokePartnerOnItsChannelOnly)
{
    struct Case
    {
        int ringing;
        int struck;
        int struckChannel;
        bool fades;
    };
    // The partners are 121 with 122 and 125 with 126, in both directions. The failing rows try
    // another channel, notes from different pairs, and neighbours such as 123 and 124 that are not
    // partners.
    const Case cases[] = {
        { 121, 122, 1, true },  { 122, 121, 1, true },  { 125, 126, 1, true },
        { 126, 125, 1, true },  { 121, 122, 2, false }, { 121, 125, 1, false },
        { 122, 126, 1, false }, { 123, 124, 1, false }, { 120, 121, 1, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(::testing::PrintToString(std::make_tuple(c.ringing, c.struck, c.struckChannel)));
        // Sounds and voices from the previous row must both go, or a leftover voice on the same
        // note would break the check for exactly one.
        machine->getSynthesiser().clearSounds();
        machine->getSynthesiser().allNotesOff(0, false);
        addPad(c.ringing);
        addPad(c.struck);
        // The struck pad's sound plays on channel 1 only; a strike on another channel still chokes there.
        runPads(noteOns({ { c.ringing, 0 } }));
        runPads(noteOns({ { c.struck, 500 } }, c.struckChannel));

        auto ringing = voicesOn(c.ringing);
        ASSERT_EQ(ringing.size(), 1u);
        const auto& envelope = ringing[0]->getAmplitudeEnvelope();
        EXPECT_EQ(envelope.getState() == ADSR::release, c.fades);
        if (c.fades)
        {
            EXPECT_FLOAT_EQ(envelope.getReleaseTime(), GridLockMachine::chokeReleaseSeconds);
        }
    }
}

TEST_F(GridLockMachineTest, AChokedPadStopsThePatternItStartedAndLetsGoOfItsNote)
{
    // Pad 121 starts a pattern that plays note 5 on its first tick.
    juce::MidiBuffer events;
    events.addEvent(juce::MidiMessage::noteOn(1, 5, 1.0f), 0);
    juce::BigInteger keys;
    keys.setBit(121);
    auto& arp = machine->getPadArp();
    arp.addPattern(std::make_unique<ArpPattern>(keys, 121, events, 3840.0f, false, false));

    juce::MidiBuffer played;
    played.ensureSize(1024);
    // The arpeggiator is run directly, outside the machine's block, so its output has to be passed
    // to the keyboard state by hand. Without that, note 5 would never count as held and its
    // release could not be seen.
    arp.process(noteOns({ { 121, 0 } }), 0.0f, 120.0f, 512, played, false);
    ASSERT_EQ(arp.getNumRunningInstances(), 1);
    for (const auto metadata : played)
        machine->getKeyboardState().processNextMidiEvent(metadata.getMessage());
    ASSERT_TRUE(machine->getKeyboardState().isNoteOn(1, 5));

    // A strike of 125 chokes 126: pad 121's pattern keeps going.
    runPads(noteOns({ { 125, 0 } }));
    EXPECT_EQ(arp.getNumRunningInstances(), 1);

    // 122 is the partner of 121, so this strike must end the pattern that 121 started and also
    // send the note-off for the note 5 it left held.
    runPads(noteOns({ { 122, 0 } }));
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
    EXPECT_FALSE(machine->getKeyboardState().isNoteOn(1, 5));
}

TEST_F(GridLockMachineTest, ChokeNoteFromOutsideTakesTheArpeggiatorOnlyWhenAsked)
{
    juce::MidiBuffer events;
    events.addEvent(juce::MidiMessage::noteOn(1, 7, 1.0f), 0);
    juce::BigInteger keys;
    keys.setBit(111);
    auto& arp = machine->getPadArp();
    arp.addPattern(std::make_unique<ArpPattern>(keys, 111, events, 3840.0f, false, false));
    juce::MidiBuffer played;
    played.ensureSize(1024);
    arp.process(noteOns({ { 111, 0 } }), 0.0f, 120.0f, 512, played, false);
    ASSERT_EQ(arp.getNumRunningInstances(), 1);

    addPad(111);
    runPads(noteOns({ { 111, 0 } }));
    // The pattern still runs after this, so neither the strike through the hook nor a choke
    // without the flag ends it. The envelope is checked with no block in between: the choke acts
    // on the voice at once.
    machine->chokeNote(111, 1, false);
    EXPECT_EQ(arp.getNumRunningInstances(), 1);
    EXPECT_EQ(voicesOn(111)[0]->getAmplitudeEnvelope().getState(), ADSR::release);

    // The flag alone makes the difference: the same note and channel now end the pattern too.
    machine->chokeNote(111, 1, true);
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
}

//==============================================================================
/** A transport and the pad machine, run block by block as the graph runs them. */
struct GridLockTransportRig
{
    GridLockTransportRig(GridLockMachine& m, platform::ManualClock& c) : machine(m), clock(c)
    {
        // The posted tempo is not tied to one transport, so whatever an earlier test left is
        // dropped before the first block.
        Transport::forgetPostedTempo();
        machine.setTransport(&transport);
        // The fixture prepared the machine with another block size argument; it is prepared again
        // to match the 512-frame buffers of this rig.
        machine.prepareToPlay(engineSampleRate, 512);
        transportBuffer.setSize(2, 512);
        machineBuffer.setSize(GridLockMachine::numOutputChannels, 512);
    }
    // The machine belongs to the fixture and outlives the rig, so it must not keep a pointer to
    // the transport that is destroyed here.
    ~GridLockTransportRig() { machine.setTransport(nullptr); }

    void runBlock()
    {
        // The clock moves on by one block before anything runs, and the transport goes before the
        // machine, so the machine sees the range of the current block and not of the last one.
        clock.advance(512 / engineSampleRate);
        transportMidi.clear();
        transport.processBlock(transportBuffer, transportMidi);
        // Both buffers are reused and still hold the previous block, so they are emptied before
        // the machine adds to them.
        machineBuffer.clear();
        machineMidi.clear();
        machine.processBlock(machineBuffer, machineMidi);
    }

    GridLockMachine& machine;
    platform::ManualClock& clock;
    Transport transport;
    juce::AudioBuffer<float> transportBuffer, machineBuffer;
    juce::MidiBuffer transportMidi, machineMidi;
};

TEST_F(GridLockMachineTest, StoppingTheTransportFadesEveryVoiceOverAQuarterSecond)
{
    GridLockTransportRig rig(*machine, clock);
    for (int note : { 111, 112, 113 })
        addPad(note);
    auto gated = addPad(114);
    // One pad has its gate set, so the test covers a gated voice beside the one-shot ones.
    gated->gate = 1;
    rig.transport.play(0.0);
    // This block lets the transport take up the play request before any pad is struck, so the
    // later stop is a real change of state.
    rig.runBlock();
    // The owner strikes pads straight on the synthesiser, as the previewer does.
    for (int note : { 111, 112, 113, 114 })
        machine->getSynthesiser().noteOn(1, note, 1.0f, MidiBytes(juce::MidiMessage::noteOn(1, note, 1.0f)));
    rig.runBlock();
    const float four = rig.machineBuffer.getSample(0, 511);

    rig.transport.stop();
    rig.runBlock();
    int released = 0;
    for (int i = 0; i < GridLockMachine::numVoices; ++i)
    {
        const auto& envelope = machine->getVoice(i).getAmplitudeEnvelope();
        // The release time is checked on idle voices as well; the envelope state and the stopped
        // flag mean something just for those that still have a sound.
        EXPECT_FLOAT_EQ(envelope.getReleaseTime(), GridLockMachine::stopReleaseSeconds) << i;
        if (machine->getVoice(i).getCurrentlyPlayingSound() != nullptr)
        {
            EXPECT_EQ(envelope.getState(), ADSR::release) << i;
            EXPECT_TRUE(machine->getVoice(i).isStopped()) << i;
            ++released;
        }
    }
    EXPECT_EQ(released, 4);
    // Four voices fall together by a quarter of a second's slope each.
    const float step = four / (GridLockMachine::stopReleaseSeconds * 44100.0f);
    EXPECT_NEAR(rig.machineBuffer.getSample(0, 100) - rig.machineBuffer.getSample(0, 101), step,
                step * 0.05f);
    // The block that saw the stop and 21 more cover 22 * 512 = 11264 frames, past the 11025 of the
    // fade, so the last block here has to be silent throughout.
    for (int i = 0; i < 22; ++i)
        rig.runBlock();
    EXPECT_EQ(rig.machineBuffer.getMagnitude(0, 512), 0.0f);
}

TEST_F(GridLockMachineTest, ANoteQueuedByTheInterfacePlaysItsPadInTheNextBlock)
{
    GridLockTransportRig rig(*machine, clock);
    addPad(111);
    rig.runBlock();
    EXPECT_EQ(rig.machineBuffer.getMagnitude(0, 512), 0.0f);

    auto note = MidiMessage::noteOn(1, 111, 1.0f);
    // The stamp is the clock's present time, and the rig then moves the clock on by one block, so
    // the note falls within the block that comes next.
    note.setTimeStamp(platform::absoluteTime());
    machine->postMessageToEngine(note);
    rig.runBlock();
    EXPECT_EQ(voicesOn(111).size(), 1u);
    EXPECT_GT(rig.machineBuffer.getMagnitude(0, 512), 0.1f);
    EXPECT_GT(rig.machineBuffer.getMagnitude(1, 512), 0.1f);
}

TEST_F(GridLockMachineTest, EachBlockHandsTheVoicesTheTempoAndSyncedVoicesTheBlockStart)
{
    GridLockTransportRig rig(*machine, clock);
    rig.transport.setTempo(97.0f);
    machine->getVoice(3).syncedToSong = true;
    rig.transport.play(960.0);
    rig.runBlock();
    // The second block moves the block start past 960, so a synced voice that had kept the
    // starting tick would be caught. Voices that are not synced stay at tick 0.
    rig.runBlock();
    const double blockStart = rig.transport.getCurrentBlockRange().start;
    ASSERT_GT(blockStart, 960.0);
    for (int i = 0; i < GridLockMachine::numVoices; ++i)
    {
        EXPECT_EQ(machine->getVoice(i).playbackTempo, 97.0) << i;
        EXPECT_EQ(machine->getVoice(i).getTickPosition(), i == 3 ? blockStart : 0.0) << i;
    }
}

TEST_F(GridLockMachineTest, OnlyAResettingSwitchLetsGoOfTheNotes)
{
    for (bool reset : { false, true })
    {
        SCOPED_TRACE(reset);
        machine->getSynthesiser().clearSounds();
        machine->getSynthesiser().allNotesOff(0, false);
        auto gated = addPad(111);
        gated->gate = 1;
        runPads(noteOns({ { 111, 0 } }));
        machine->sequenceChanged(0, 1, reset);
        // A short block is enough for the release to show, and it leaves the voice with its sound,
        // so its state can still be read in both rounds.
        runPads({}, 64);
        auto playing = voicesOn(111);
        ASSERT_EQ(playing.size(), 1u);
        EXPECT_EQ(playing[0]->isStopped(), reset);
        EXPECT_EQ(playing[0]->getAmplitudeEnvelope().getState() == ADSR::release, reset);
    }
}

//==============================================================================
/** Every fourth frame differs from the others, so a meter that reads every frame shows. */
float gridLockMeterInput(int frame, int channel)
{
    // The expected levels are 0.6 and 0.3. The right channel is the one that tells: a meter
    // reading all frames would find 0.9 there, and one that kept the sign would not turn -0.3 into
    // 0.3.
    if (channel == 0)
        return frame % 4 == 0 ? 0.6f : 0.0f;
    return frame % 4 == 0 ? -0.3f : 0.9f;
}

TEST_F(GridLockMachineTest, TheInputIsMeasuredWhileMonitoredOrRecordingAndEachMeasureIsAnnounced)
{
    const std::vector<std::uint8_t> levelsMessage{ 0xFF, 0x20, 0x01, 0x00 };
    struct Case
    {
        bool monitor;
        bool recording;
        bool signal;
        bool measured;
    };
    // The last row monitors silence, for which both levels stay at zero and no message is
    // expected.
    for (const auto& c : { Case{ false, false, true, false }, Case{ true, false, true, true },
                           Case{ false, true, true, true }, Case{ true, false, false, true } })
    {
        SCOPED_TRACE(::testing::PrintToString(std::make_tuple(c.monitor, c.recording, c.signal)));
        // A new machine for each row starts with zero levels and an empty queue, so neither can
        // come from the row before.
        machine = std::make_unique<GridLockMachine>(&readAhead);
        machine->registerPanel(&log);
        log.received.clear();
        machine->setMonitorInput(c.monitor);
        machine->setRecording(c.recording);
        // The lambda captures nothing and so converts to a function pointer, which gives both
        // branches of the choice one type.
        runPads(
            {}, 1024, c.signal ? gridLockMeterInput : [](int, int) { return 0.0f; });
        // The hook leaves its messages in a queue; they reach the log when it is pumped, so this
        // has to come before the count.
        log.pump(*machine);
        machine->unregisterPanel(&log);

        const bool withLevels = c.measured && c.signal;
        EXPECT_FLOAT_EQ(machine->getInputLevelLeft(), withLevels ? 0.6f : 0.0f);
        EXPECT_FLOAT_EQ(machine->getInputLevelRight(), withLevels ? 0.3f : 0.0f);
        EXPECT_EQ(log.count(levelsMessage), withLevels ? 1 : 0);
    }
}

TEST_F(GridLockMachineTest, MixInputKeepsTheInputUnderThePadsElseThePadsReplaceIt)
{
    addPad(111);
    const float padAlone = runPads(noteOns({ { 111, 0 } }), 256).getSample(0, 200);
    ASSERT_GT(padAlone, 0.1f);
    for (bool mix : { false, true })
    {
        SCOPED_TRACE(mix);
        // A voice left from the previous render would add its level to the output and hide whether
        // the input was mixed in.
        machine->getSynthesiser().allNotesOff(0, false);
        machine->setMixInput(mix);
        const auto out = runPads(noteOns({ { 111, 0 } }), 256, [](int, int) { return 0.125f; });
        EXPECT_NEAR(out.getSample(0, 200), padAlone + (mix ? 0.125f : 0.0f), 1e-5f);
        EXPECT_NEAR(out.getSample(1, 200), padAlone + (mix ? 0.125f : 0.0f), 1e-5f);
    }
}

TEST_F(GridLockMachineTest, AnArmedRecorderGatesABlockLongerThanItsGateBufferInPieces)
{
    machine->setMixInput(true);
    machine->setRecording(true);
    // Three times the gate buffer makes the machine work in several pieces. A gate that began
    // again at a piece boundary would show as a dip in the loop below.
    const int frames = 3 * GridLockMachine::recordEnvelopeFrames;
    // Input mixing is on and no pad sounds, so the output is the gated input itself. The gate
    // opens in a straight line over 441 frames: at 220 it gives 1.5 * 220 / 441, about 0.748. Once
    // fully open, the 1.5 is held at the record limit.
    const auto out = runPads({}, frames, [](int, int) { return 1.5f; });
    EXPECT_EQ(out.getSample(0, 0), 0.0f);
    EXPECT_NEAR(out.getSample(0, 220), 1.5f * 220.0f / 441.0f, 1e-5f);
    for (int f = 441; f < frames; ++f)
        ASSERT_EQ(out.getSample(0, f), GridLockMachine::recordLimit) << f;
}

//==============================================================================
class GridLockHeapTest : public GridLockMachineTest, public ::testing::WithParamInterface<bool>
{
};

// With an extended note as the choked pattern's last message too: its 25 bytes must not come from the heap.
INSTANTIATE_TEST_SUITE_P(PatternNotes, GridLockHeapTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "extended" : "plain"; });

TEST_P(GridLockHeapTest, ABlockTakesNothingFromTheHeap)
{
    // Pads, files, pattern and buffers are all set up before counting begins, since these steps
    // may use the heap freely.
    for (int note : { 111, 121, 122 })
        addPad(note);
    juce::MidiBuffer events;
    if (GetParam())
        events.addEvent(MidiMessage::extendedNoteOn(1, 5, 1.0f, { 1, 2, 3, 4 }), 0);
    else
        events.addEvent(juce::MidiMessage::noteOn(1, 5, 1.0f), 0);
    juce::BigInteger keys;
    keys.setBit(121);
    auto& arp = machine->getPadArp();
    arp.addPattern(std::make_unique<ArpPattern>(keys, 121, events, 3840.0f, false, false));
    juce::MidiBuffer arpOutput;
    arpOutput.ensureSize(1024);
    arp.process(noteOns({ { 121, 0 } }), 0.0f, 120.0f, 512, arpOutput, false);
    ASSERT_EQ(arp.getNumRunningInstances(), 1);

    machine->setMonitorInput(true);
    machine->setRecording(true);
    // One block takes in several paths: a first strike on 121 and 111, a second strike on 111 that
    // fades the first, and 122, which chokes 121 and the pattern it started.
    const auto strikes = noteOns({ { 121, 0 }, { 111, 10 }, { 111, 700 }, { 122, 900 } });
    juce::MidiBuffer blockMidi;
    // Space is reserved ahead, and clearing a MIDI buffer keeps its storage, so refilling it
    // inside the counted part needs no new memory. The same holds for the drained messages.
    blockMidi.ensureSize(1024);
    juce::AudioBuffer<float> buffer(GridLockMachine::numOutputChannels, 1024);
    // The message queue to the panels is drained between blocks, as the interface's pump does.
    juce::MidiBuffer drained;
    drained.ensureSize(4096);
    {
        const testsupport::AllocationCounter counter;
        for (int block = 0; block < 6; ++block)
        {
            // The hook writes its output over the input, so the input is filled in again for each
            // block.
            juce::FloatVectorOperations::fill(buffer.getWritePointer(0), 0.5f, 1024);
            juce::FloatVectorOperations::fill(buffer.getWritePointer(1), 0.5f, 1024);
            blockMidi.clear();
            // Strikes come in blocks 0, 2 and 4; the blocks between carry on with voices that are
            // ringing or fading.
            if (block % 2 == 0)
                blockMidi.addEvents(strikes, 0, 1024, 0);
            machine->processAudio(buffer, blockMidi);
            // Puts a resetting switch inside the counted part, with two more blocks after it to
            // carry out the release.
            if (block == 3)
                machine->sequenceChanged(0, 1, true);
            drained.clear();
            machine->getEngineToInterfaceQueue().removeNextBlockOfMessages(drained, 1024);
        }
        // The stop is followed by one more block, so its handling in the hook is counted too.
        machine->playStateChanged(false);
        machine->processAudio(buffer, blockMidi);
        EXPECT_EQ(counter.count(), 0);
    }
    // Shows that the running pattern really was ended during the counted blocks, so the path that
    // sends its last note-off was exercised, with the plain and with the extended note.
    EXPECT_EQ(arp.getNumRunningInstances(), 0);
}

} // namespace gridlockmachinetest
} // namespace orvane
