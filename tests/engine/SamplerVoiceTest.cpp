/*
 * Plays notes through a two-voice sampler and checks what comes out against files whose content is
 * known at each frame. A test writes a file with makeSound, sends MIDI through render and compares
 * the result. Successive renders continue the same notes, since the voices live as long as the
 * fixture, so block order is part of what is tested. Ramp files let a test demand exact frames,
 * while sine files are judged by their spectrum or level. Tests that loop over cases stop the
 * notes and drop the sounds after each one, because a sound left behind would answer the next note
 * as well.
 */
#include "tests/engine/PausedSampler.h"
#include "tests/support/AllocationCounter.h"
#include "tests/synth/Fourier.h"

#include <gtest/gtest.h>

#include <cstring>

namespace orvane
{
namespace
{

using samplertest::rampValue;

/** Two sampler voices over files in a temp folder, reading straight from the files. */
struct SamplerVoiceTest : ::testing::Test, samplertest::PausedSampler
{
    SamplerVoiceTest() : PausedSampler(2, 6144) {}

    // The cast result is dereferenced unchecked, so the index must be 0 or 1 and the synth must
    // hold kSamplerVoice objects.
    kSamplerVoice& voice(int index = 0) { return *dynamic_cast<kSamplerVoice*>(synth.getVoice(index)); }

    // The sound answers all 128 notes, so a test that wants one sound per note must narrow
    // midiNotes afterwards. The returned pointer is a reference of its own: the sound outlives
    // clearSounds until the caller lets go too.
    kSamplerSound::Ptr makeSound(int frames, const std::function<float(int, int)>& value = rampValue,
                                 const juce::StringPairArray& metadata = {}, int rootNote = 60,
                                 int ignoreTransients = 0, bool add = true)
    {
        // The counter gives each sound its own file. writeWav deletes its target first, which
        // would pull the data from under an earlier sound that reads from the same name.
        const auto file = temp.file("sound" + juce::String(++fileCount) + ".wav");
        EXPECT_TRUE(samplertest::writeWav(file, frames, value, metadata));
        juce::BigInteger notes;
        notes.setRange(0, 128, true);
        kSamplerSound::Ptr sound =
            new kSamplerSound(file.getFullPathName(), notes, 1, rootNote, 0, ignoreTransients);
        if (add)
            synth.addSound(sound.get());
        return sound;
    }

    juce::AudioBuffer<float> render(int frames, const juce::MidiBuffer& midi = {}, int channels = 2)
    {
        juce::AudioBuffer<float> out(channels, frames);
        // A new AudioBuffer holds undefined samples, and the silence checks compare with exactly
        // 0, so the buffer must start from zeros.
        out.clear();
        synth.renderNextBlock(out, midi, 0, frames);
        return out;
    }

    // The event sits at sample 0, so the note's first frame is the first frame of the block it is
    // rendered with.
    static juce::MidiBuffer note(int noteNumber, bool on = true, int channel = 1)
    {
        juce::MidiBuffer midi;
        midi.addEvent(on ? juce::MidiMessage::noteOn(channel, noteNumber, 1.0f)
                         : juce::MidiMessage::noteOff(channel, noteNumber),
                      0);
        return midi;
    }

    // Finds the strongest bin of an 8192-point transform of the buffer's start, so the buffer must
    // hold at least 8192 frames. Bins are 44100 / 8192 = 5.38 Hz apart: 441 Hz lies at 81.92, is
    // found in bin 82 and comes back as 441.4 Hz.
    static double peakFrequency(const juce::AudioBuffer<float>& out, int channel)
    {
        const int n = 8192;
        std::vector<std::complex<double>> data(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            data[size_t(i)] = out.getSample(channel, i);
        vrtx::testing::fft(data);
        // Starting at bin 1 leaves out any constant offset; stopping at n / 2 leaves out the
        // mirrored half that a real signal produces.
        size_t best = 1;
        for (size_t k = 1; k < size_t(n / 2); ++k)
            if (std::abs(data[k]) > std::abs(data[best]))
                best = k;
        return double(best) * 44100.0 / n;
    }

    // Loop points in the metadata form that the WAV writer takes. As AHeldLoopWrapsAtItsEnd shows,
    // the end is the first frame not played: with 1000 and 3000, frame 2999 is followed by frame
    // 1000.
    static juce::StringPairArray loop(int start, int end)
    {
        juce::StringPairArray map;
        map.set("NumSampleLoops", "1");
        map.set("Loop0Start", juce::String(start));
        map.set("Loop0End", juce::String(end));
        return map;
    }
};

TEST_F(SamplerVoiceTest, SpeedsNearOnePlayTheFileFrameForFrame)
{
    struct Case
    {
        float pitchShift;
        bool exact;
    };
    // 0.08 semitones is a speed of 1.0046: within 0.01 of 1, so no interpolation. 0.343 is 1.02.
    for (const auto& c : { Case{ 0.0f, true }, Case{ 0.08f, true }, Case{ 0.343f, false } })
    {
        auto sound = makeSound(4096);
        sound->pitchShift = c.pitchShift;
        const auto out = render(2048, note(60));
        // Counts unequal samples over both channels, 4096 in all. The ramp changes on each frame,
        // so at a speed of 1.02 the output is a whole frame off after about 50 frames, and far
        // more than 1000 samples differ.
        int different = 0;
        for (int f = 0; f < 2048; ++f)
            for (int ch = 0; ch < 2; ++ch)
                different += out.getSample(ch, f) != rampValue(f, ch);
        if (c.exact)
            EXPECT_EQ(different, 0) << c.pitchShift;
        else
            EXPECT_GT(different, 1000) << c.pitchShift;
        // Without a tail the voice is free at once, so the next case's note starts on a clean
        // synth.
        synth.allNotesOff(0, false);
        synth.clearSounds();
    }
}

TEST_F(SamplerVoiceTest, PitchOffsetsSetTheSpeed)
{
    struct Case
    {
        float pitchShift;
        int noteNumber;
        bool extended;
        double expectedHz;
    };
    // A 441 Hz file with its root at 60: an octave from the pitch shift, an octave from the note, and the
    // pitch shift counted twice on an extended note.
    for (const auto& c : { Case{ 0.0f, 60, false, 441.0 }, Case{ 12.0f, 60, false, 882.0 },
                           Case{ 0.0f, 72, false, 882.0 }, Case{ 12.0f, 60, true, 1764.0 } })
    {
        // One second of sound is enough for the fastest case: at four times the speed, 8192 output
        // frames use 32768 of the 44100.
        auto sound = makeSound(44100, samplertest::sine(441.0));
        sound->pitchShift = c.pitchShift;
        juce::MidiBuffer midi;
        if (c.extended)
            midi.addEvent(MidiMessage::extendedNoteOn(1, c.noteNumber, 1.0f, { 0, 0, 0x3f800000u, 0 }), 0);
        else
            midi = note(c.noteNumber);
        const auto out = render(8192, midi);
        // The tolerance is a little over one bin of peakFrequency, which can only answer in steps
        // of 5.38 Hz.
        EXPECT_NEAR(peakFrequency(out, 0), c.expectedHz, 6.0) << c.pitchShift << " " << c.noteNumber;
        // The position advances by the speed for each output frame, which checks the pitch without
        // the transform's rounding: 8192 * 1764 / 441 = 32768 for the extended note.
        EXPECT_NEAR(voice().getUnwrappedPosition(), 8192.0 * c.expectedHz / 441.0, 1.0);
        synth.allNotesOff(0, false);
        synth.clearSounds();
    }
}

TEST_F(SamplerVoiceTest, ExtremeOffsetsAreHeldToTheFastestSpeedTheReadBufferTakes)
{
    // With the root at 0, note 127 alone asks for 127 semitones, a speed of about 1500, before
    // transpose and pitchShift are added. The 200000 frames cover 1024 output frames up to a speed
    // of 195, so a higher maxSpeed would need a longer file.
    auto sound = makeSound(200000, samplertest::sine(100.0), {}, 0);
    sound->transpose = 63.0f;
    sound->pitchShift = 11.8f;
    const auto out = render(1024, note(127));
    EXPECT_FLOAT_EQ(voice().getPlaybackSpeed(), kSamplerVoice::maxSpeed);
    EXPECT_NEAR(voice().getUnwrappedPosition(), 1024.0 * kSamplerVoice::maxSpeed, 1.0);
    EXPECT_GT(out.getMagnitude(0, 0, 1024), 0.1f);
}

TEST_F(SamplerVoiceTest, AOneShotPlaysOnThroughItsNoteOff)
{
    auto sound = makeSound(8192);
    render(512, note(60));
    const auto after = render(512, note(60, false));
    // isStopped tells that the key has gone up, not that the voice is silent: here it is true
    // while the envelope stays out of release and the file plays on from frame 512.
    EXPECT_TRUE(voice().isStopped());
    EXPECT_NE(voice().getAmplitudeEnvelope().getState(), ADSR::release);
    for (int f = 0; f < 512; ++f)
        ASSERT_EQ(after.getSample(0, f), rampValue(512 + f, 0)) << f;
}

TEST_F(SamplerVoiceTest, AnyGateReleasesOnNoteOff)
{
    // Parameter 11 acts as a switch here: each of these non-zero values must give a gated sound,
    // not just 1.
    for (const int gate : { 1, 2, 127 })
    {
        auto sound = makeSound(44100);
        sound->setParameter(11, gate);
        render(512, note(60));
        const auto after = render(1024, note(60, false));
        EXPECT_EQ(voice().getAmplitudeEnvelope().getState(), ADSR::release) << gate;
        // Frame 1535 of the ramp is (1535 - 8192) / 32768 = -0.203, so a quieter sample there
        // shows the fade at work. The envelope must still be in release after these 1024 frames,
        // about 23 ms.
        EXPECT_LT(std::abs(after.getSample(0, 1023)), std::abs(rampValue(512 + 1023, 0))) << gate;
        synth.allNotesOff(0, false);
        synth.clearSounds();
    }
}

TEST_F(SamplerVoiceTest, StopWithoutTailSilencesAtOnce)
{
    makeSound(8192);
    render(512, note(60));
    voice().stopNote(false);
    // The sound is let go inside stopNote itself, before another block is rendered.
    EXPECT_EQ(voice().getCurrentlyPlayingSound(), nullptr);
    EXPECT_EQ(render(512).getMagnitude(0, 512), 0.0f);
}

TEST_F(SamplerVoiceTest, AFreedVoicePlaysOnNoChannel)
{
    // Stopped without a tail, and a one-shot that has played to its end.
    makeSound(8192);
    render(512, note(60, true, 1));
    ASSERT_TRUE(voice().isPlayingChannel(1));
    voice().stopNote(false);
    EXPECT_FALSE(voice().isPlayingChannel(1));
    EXPECT_EQ(voice().getCurrentChannel(), 0);

    synth.clearSounds();
    // The first render plays 512 of the 600 frames, the second runs past the end, and the third is
    // where the voice is freed.
    makeSound(600);
    render(512, note(60, true, 2));
    ASSERT_TRUE(voice().isPlayingChannel(2));
    // The voice finds its end at the start of the render after the one that passed it.
    render(512);
    render(512);
    EXPECT_EQ(voice().getCurrentlyPlayingSound(), nullptr);
    EXPECT_FALSE(voice().isPlayingChannel(2));
}

TEST_F(SamplerVoiceTest, AHeldLoopWrapsAtItsEnd)
{
    auto sound = makeSound(8192, rampValue, loop(1000, 3000));
    // Loop points alone do not make the note loop: the sound must also be gated, which the
    // assertion below confirms.
    sound->setParameter(11, 1);
    ASSERT_TRUE(sound->isGatedAndLooping());
    juce::AudioBuffer<float> whole(2, 6144);
    for (int block = 0; block < 6; ++block)
    {
        const auto out = render(1024, block == 0 ? note(60) : juce::MidiBuffer());
        whole.copyFrom(0, block * 1024, out, 0, 0, 1024);
    }
    for (int f = 0; f < 6144; ++f)
    {
        // The loop is 2000 frames long, so output frame 3000 is file frame 1000 again, and so is
        // output frame 5000. Both wraps fall inside a 1024-frame block, not on its edge, so the
        // join within a block is tested.
        const int expected = f < 3000 ? f : 1000 + (f - 3000) % 2000;
        ASSERT_EQ(whole.getSample(0, f), rampValue(expected, 0)) << f;
    }
}

TEST_F(SamplerVoiceTest, AHeldLoopAlreadyPastItsEndJumpsToItsStart)
{
    auto sound = makeSound(8192, rampValue, loop(1000, 7000));
    sound->setParameter(11, 1);
    render(1024, note(60));
    render(1024);
    // The loop moves behind the play position (2048).
    sound->loopStart = 100;
    sound->loopEnd = 500;
    // The jump costs one silent block. It leaves the position at the loop's start without
    // advancing it, so the next block begins exactly at frame 100.
    EXPECT_EQ(render(1024).getMagnitude(0, 1024), 0.0f);
    EXPECT_EQ(voice().getReadPosition(), 100.0);
    const auto out = render(256);
    for (int f = 0; f < 256; ++f)
        ASSERT_EQ(out.getSample(0, f), rampValue(100 + f, 0)) << f;
}

TEST_F(SamplerVoiceTest, RightChannelMinusTwoCopiesTheLeftIntoChannelsTwoAndThree)
{
    auto sound = makeSound(4096);
    // Channels 0 and 1 keep the stereo pair while both extra channels take the left side. The
    // ramp's right side is the left negated, so a mix-up would show in the sign.
    sound->rightOutputChannel = -2;
    const auto out = render(1024, note(60), 4);
    for (int f = 0; f < 1024; ++f)
    {
        ASSERT_EQ(out.getSample(0, f), rampValue(f, 0));
        ASSERT_EQ(out.getSample(1, f), rampValue(f, 1));
        ASSERT_EQ(out.getSample(2, f), out.getSample(0, f));
        ASSERT_EQ(out.getSample(3, f), out.getSample(0, f));
    }
}

TEST_F(SamplerVoiceTest, OutputChannelsTheBufferLacksAreLeftOut)
{
    struct Case
    {
        int left, right;
        bool leftHeard, rightHeard;
    };
    // With a two-channel buffer, 6, 7 and 9 lie past its end and -5 is no channel at all, so those
    // sides are dropped without disturbing the other. A pair of -1 is still heard on both
    // channels, and 1 with 0 crosses the sides over.
    for (const auto& c : { Case{ 6, 7, false, false }, Case{ 0, 9, true, false }, Case{ -5, 1, false, true },
                           Case{ -1, -1, true, true }, Case{ 1, 0, true, true } })
    {
        auto sound = makeSound(4096);
        sound->leftOutputChannel = c.left;
        sound->rightOutputChannel = c.right;
        const auto out = render(1024, note(60));
        const float leftPeak = out.getMagnitude(0, 0, 1024), rightPeak = out.getMagnitude(1, 0, 1024);
        // Channel 0 also counts as heard when the right side is routed to it; the next check does
        // the same for channel 1 and the left side.
        EXPECT_EQ(leftPeak > 0.0f, c.leftHeard || c.right == 0) << c.left << " " << c.right;
        EXPECT_EQ(rightPeak > 0.0f, c.rightHeard || c.left == 1) << c.left << " " << c.right;
        synth.allNotesOff(0, false);
        synth.clearSounds();
    }
}

TEST_F(SamplerVoiceTest, ASoundDroppedDuringARenderLivesOutTheCallAndIsFreedOnTheMainThread)
{
    auto sound = makeSound(1500);
    render(16, note(60));
    synth.clearSounds();
    // A plain pointer adds no reference, so the count of 1 below is the voice's alone. It may be
    // used only while the voice still holds the sound.
    SynthesiserSound* raw = sound.get();
    sound = nullptr; // the voice holds the last reference now
    ASSERT_EQ(raw->getReferenceCount(), 1);

    // The range ends at 1500: the second piece of the call runs off it, the third finds the note cleared.
    const auto out = render(3072);
    EXPECT_EQ(voice().getCurrentlyPlayingSound(), nullptr);
    // 16 frames were played before, so output frame 1483 is file frame 1499, the last one, and
    // silence starts at 1484.
    EXPECT_EQ(out.getSample(0, 1500 - 16 - 1), rampValue(1500 - 1, 0));
    EXPECT_EQ(out.getMagnitude(0, 1500 - 16, 3072 - (1500 - 16)), 0.0f);
    // Dropping the last reference during a render parks the sound instead of deleting it, and
    // releasePendingSounds does the freeing. The count is static, so the exact 1 needs no other
    // sound to be pending in the process.
    EXPECT_EQ(SynthesiserSound::getNumPendingSounds(), 1);
    SynthesiserSound::releasePendingSounds();
    EXPECT_EQ(SynthesiserSound::getNumPendingSounds(), 0);
}

TEST_F(SamplerVoiceTest, ASlicedLoopAtItsOwnTempoStreamsLikeTheUnslicedFile)
{
    juce::StringPairArray metadata;
    metadata.set("beats", "4");
    for (int i = 0; i < 4; ++i)
        metadata.set("transient" + juce::String(i), juce::String(i * 22050));
    // Four beats in two seconds: 120 BPM.
    auto sliced = makeSound(88200, rampValue, metadata);
    sliced->setParameter(11, 1);
    ASSERT_TRUE(sliced->hasTransients);
    ASSERT_FLOAT_EQ(sliced->tempo, 120.0f);

    juce::AudioBuffer<float> slicedOut(2, 8192);
    for (int block = 0; block < 8; ++block)
    {
        const auto out = render(1024, block == 0 ? note(60) : juce::MidiBuffer());
        slicedOut.copyFrom(0, block * 1024, out, 0, 0, 1024);
        EXPECT_FALSE(voice().isSliced());
    }
    synth.allNotesOff(0, false);
    synth.clearSounds();

    // The same file and metadata, but ignoreTransients is 1, so this sound has no slices and
    // serves as the reference for the frames recorded above.
    auto plain = makeSound(88200, rampValue, metadata, 60, 1);
    plain->setParameter(11, 1);
    ASSERT_FALSE(plain->hasTransients);
    for (int block = 0; block < 8; ++block)
    {
        const auto out = render(1024, block == 0 ? note(60) : juce::MidiBuffer());
        for (int f = 0; f < 1024; ++f)
            ASSERT_EQ(out.getSample(0, f), slicedOut.getSample(0, block * 1024 + f)) << block << " " << f;
    }
}

TEST_F(SamplerVoiceTest, ALoopAtAnotherTempoIsSlicedAndKeepsPlaying)
{
    juce::StringPairArray metadata;
    metadata.set("beats", "4");
    for (int i = 0; i < 4; ++i)
        metadata.set("transient" + juce::String(i), juce::String(i * 22050));
    auto sound = makeSound(88200, samplertest::sine(441.0), metadata);
    sound->setParameter(11, 1);
    render(16, note(60));
    // The file's own tempo is 120 BPM. Once the tempo differs, the voice switches to slices at
    // once, in the middle of the note.
    voice().controllerMoved(7, 0); // 100 BPM
    EXPECT_TRUE(voice().isSliced());
    float peak = 0.0f;
    for (int block = 0; block < 8; ++block)
    {
        const auto out = render(1024);
        peak = std::max(peak, out.getMagnitude(0, 0, 1024));
        for (int f = 0; f < 1024; ++f)
            ASSERT_TRUE(std::isfinite(out.getSample(0, f)));
    }
    EXPECT_GT(peak, 0.4f);
    EXPECT_NE(voice().getCurrentlyPlayingSound(), nullptr);
}

TEST_F(SamplerVoiceTest, ASliceStretchedToASlowerTempoRepeatsItsOwnSoundNotTheNextSlices)
{
    // Four slices of half a second, each its own pitch: 441, 882, 1323 and 1764 Hz; 120 BPM.
    juce::StringPairArray metadata;
    metadata.set("beats", "4");
    for (int i = 0; i < 4; ++i)
        metadata.set("transient" + juce::String(i), juce::String(i * 22050));
    auto sound = makeSound(
        88200,
        [](int frame, int)
        {
            // Integer division picks the slice: frame 22049 still gives 441 Hz, frame 22050 gives
            // 882 Hz.
            const double hz = 441.0 * (frame / 22050 + 1);
            return float(0.5 * std::sin(2.0 * juce::MathConstants<double>::pi * hz * frame / 44100.0));
        },
        metadata);
    sound->setParameter(11, 1);
    juce::AudioBuffer<float> out(2, 24576);
    out.clear();
    juce::MidiBuffer midi = note(60);
    // Events at the same sample keep the order in which they were added, so the note has started
    // when the tempo change reaches it.
    midi.addEvent(juce::MidiMessage::controllerEvent(1, 7, 0),
                  0); // 100 BPM: the first slice lasts 26460 frames
    for (int block = 0; block < 24; ++block)
    {
        synth.renderNextBlock(out, block == 0 ? midi : juce::MidiBuffer(), block * 1024, 1024);
        if (block == 0)
        {
            ASSERT_TRUE(voice().isSliced());
        }
    }
    // 24576 frames are rendered and the stretched slice lasts 26460, so the voice must still be in
    // the first one.
    EXPECT_EQ(voice().getCurrentSlice(), 0);

    // The last 8192 frames reach past the slice's own 22050 frames, still inside its time.
    std::vector<std::complex<double>> data(static_cast<size_t>(8192));
    for (int i = 0; i < 8192; ++i)
        data[size_t(i)] = out.getSample(0, 24576 - 8192 + i);
    vrtx::testing::fft(data);
    // Takes the highest of seven bins, about 16 Hz to either side, as the tone need not fall on a
    // bin. The ranges for 441 Hz (bins 78 to 84) and 882 Hz (160 to 166) do not meet.
    auto around = [&data](double hz)
    {
        const int centre = int(hz * 8192 / 44100.0);
        double peak = 0;
        for (int k = centre - 3; k <= centre + 3; ++k)
            peak = std::max(peak, std::abs(data[size_t(k)]));
        return peak;
    };
    // Reading straight on past frame 22050 would bring in the second slice's 882 Hz, so that tone
    // must stay under a twentieth of the slice's own.
    EXPECT_LT(around(882.0), 0.05 * around(441.0));
    // No gap: every 256 frames past the slice's own length carry sound.
    for (int from = 22050; from + 256 <= 24576 - 1024; from += 256)
        EXPECT_GT(out.getMagnitude(0, from, 256), 0.05f) << from;
}

TEST_F(SamplerVoiceTest, ANoteStartsEverySoundThatTakesItAndANoteOffStopsTheOldestVoice)
{
    auto first = makeSound(44100);
    auto second = makeSound(44100);
    first->setParameter(11, 1);
    second->setParameter(11, 1);
    second->controlChannel = 9; // the channel is not asked
    render(16, note(60, true, 3));
    ASSERT_NE(voice(0).getCurrentlyPlayingSound(), nullptr);
    ASSERT_NE(voice(1).getCurrentlyPlayingSound(), nullptr);
    EXPECT_EQ(voice(0).getCurrentChannel(), 3);

    // Which voice took the note first is read from the counters, not assumed from the index.
    const auto* older = voice(0).getNoteOnCounter() < voice(1).getNoteOnCounter() ? &voice(0) : &voice(1);
    const auto* newer = older == &voice(0) ? &voice(1) : &voice(0);
    render(16, note(60, false, 3));
    // Both voices hold the same note on the same channel, yet one note-off ends only one of them,
    // the one that started first.
    EXPECT_TRUE(older->isStopped());
    EXPECT_FALSE(newer->isStopped());
    render(16, note(60, false, 5)); // another channel: nothing
    EXPECT_FALSE(newer->isStopped());
}

TEST_F(SamplerVoiceTest, NotesAndRendersAllocateNothing)
{
    juce::StringPairArray metadata = loop(1000, 30000);
    metadata.set("beats", "4");
    for (int i = 0; i < 4; ++i)
        metadata.set("transient" + juce::String(i), juce::String(i * 11025));
    auto plain = makeSound(44100, samplertest::sine(441.0), loop(1000, 30000), 60, 1);
    plain->setParameter(11, 1);
    plain->pitchShift = 7.0f;
    plain->lpFilter = 0.5f;
    plain->fxRingEnabled = 1.0f;
    plain->fxDistEnabled = true;
    plain->drive = 0.5f;
    auto sliced = makeSound(44100, samplertest::sine(441.0), metadata);
    sliced->setParameter(11, 1);
    // Each sound gets a note of its own. Otherwise both notes would start both sounds, four starts
    // for two voices, and it would be unclear which paths were measured.
    sliced->midiNotes.clear();
    sliced->midiNotes.setBit(61);
    plain->midiNotes.clear();
    plain->midiNotes.setBit(60);

    juce::AudioBuffer<float> out(2, 2048);
    juce::MidiBuffer notes;
    notes.addEvent(juce::MidiMessage::noteOn(1, 60, 1.0f), 0);
    notes.addEvent(juce::MidiMessage::noteOn(1, 61, 1.0f), 0);
    // One sample after the note-ons, so both voices are playing when the tempo changes and the
    // sliced sound leaves its own tempo.
    notes.addEvent(juce::MidiMessage::controllerEvent(1, 7, 20), 1);
    const juce::MidiBuffer none;
    {
        // Buffers, MIDI and sounds are all built before the counter exists, so it sees only the
        // renders. The 21 blocks are 43008 frames, and the plain sound, a fifth up, passes its
        // loop end at 30000 on the way.
        const testsupport::AllocationCounter counter;
        synth.renderNextBlock(out, notes, 0, 2048);
        for (int block = 0; block < 20; ++block)
            synth.renderNextBlock(out, none, 0, 2048);
        EXPECT_EQ(counter.count(), 0);
    }
    EXPECT_TRUE(voice(1).isSliced() || voice(0).isSliced());
}

} // namespace
} // namespace orvane
