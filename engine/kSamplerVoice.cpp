/*
 * Plays one note of a sampled sound: frames are read through a buffering source, resampled to
 * pitch, run through filter and effects, and added to the output. startNote copies the sound's
 * settings into the voice, then renderNextBlock passes blocks through renderBlock, which decides
 * whether the note has ended, to renderPitched. Two clocks run side by side, readPosition in file
 * frames and tickPosition in ticks. When a sound with cue points plays at another tempo or pitch,
 * readSliced lets the ticks decide when a slice ends and two crossfading players fill its time. A
 * read can end the note, so the sound must be checked again afterwards.
 */
#include "engine/kSamplerVoice.h"

#include "engine/EngineConstants.h"
#include "protocol/ParameterIds.h"

#include <cmath>
#include <cstdio>
#include <cstring>

namespace orvane
{

namespace
{
/** Scratch shared by every voice: voices render one after another on the audio thread. Made by the first
    voice constructed (main thread) and never freed. */
struct SharedScratch
{
    juce::AudioBuffer<float> read{ 2, kSamplerVoice::maxReadFrames };
    juce::AudioBuffer<float> interpolated{ 2, kSamplerVoice::maxBlockFrames };
    std::array<float, kSamplerVoice::maxBlockFrames> positions{};
    std::array<float, kSamplerVoice::maxBlockFrames> amplitude{};
    std::array<float, kSamplerVoice::maxBlockFrames> filterLevels{};

    static SharedScratch& get()
    {
        static SharedScratch scratch;
        return scratch;
    }
};

// At tempo 120 one tick is 5512.5 / 120 = 45.9375 frames, so 480 ticks are 22050 frames. The tempo
// is a divisor, so callers rule out zero first.
constexpr double ticksToFrames(double ticks, double tempo)
{
    return ticks * 91.875 * 60.0 / tempo;
}

// Undoes ticksToFrames only as long as framesPerTickAtOneBpm equals 91.875 * 60 = 5512.5; change
// both together. A tempo of zero gives zero ticks instead of a division by zero.
constexpr double framesToTicks(double frames, double tempo)
{
    return frames / kSamplerVoice::framesPerTickAtOneBpm * tempo;
}

/** Keeps the counted reference of the sound for a whole render, so that clearing the note inside the call
    cannot free it under our feet; the last reference goes to the main thread. */
struct SoundHold
{
    explicit SoundHold(SynthesiserSound* sound) : held(sound) {}
    ~SoundHold() { SynthesiserSound::releaseFromAudioThread(held); }
    SynthesiserSound::Ptr held;
};

/** Fade at a slice's start and at the end of its time. */
constexpr int sliceEdgeFade = 256;
/** Longest fade between two slice players, and of a player's segment. */
constexpr int sliceFadeLength = 1024;
/** A stretched slice dies away over this many frames once the chunk lies past the slice's end in the file. */
constexpr int slicePastEndFade = 88200;
} // namespace

kSamplerVoice::kSamplerVoice(int readAheadFrames, SharedBufferingAudioSourceThread* thread)
{
    SharedScratch::get();
    // These envelope settings only serve until the first note: startNote overwrites both envelopes
    // with the sound's own.
    amplitudeEnvelope.setAttackRate(1.0f);
    amplitudeEnvelope.setReleaseTime(0.25f);
    filterEnvelope.setAttackRate(1.0f);
    filterEnvelope.setReleaseTime(0.25f);
    bufferingSource = std::make_unique<BufferingAudioSource>(nullptr, false, readAheadFrames, thread);
    bufferingSource->prepareToPlay(systemBlockSize, engineSampleRate);
    bufferingSource->setLookBehind(true);
    for (auto& stage : distortion)
    {
        stage = std::make_unique<LDistortion>();
        stage->setBypassed(true);
    }
    sliceBuffer.clear();
}

kSamplerVoice::~kSamplerVoice()
{
    bufferingSource->releaseResources();
}

kSamplerSound* kSamplerVoice::playingSound() const noexcept
{
    return dynamic_cast<kSamplerSound*>(getCurrentlyPlayingSound());
}

bool kSamplerVoice::canPlaySound(SynthesiserSound* sound)
{
    return dynamic_cast<kSamplerSound*>(sound) != nullptr;
}

// Fades the note out quickly whatever the gate mode, and also while hold is set, because it goes
// straight to the envelope and not through stopNote.
void kSamplerVoice::fastRelease()
{
    releaseOver(0.01f);
}

// Only the amplitude envelope is released. The note itself ends later, when renderBlock finds that
// envelope off. The changed release time lasts until the next startNote copies the sound's
// envelope again.
void kSamplerVoice::releaseOver(float seconds)
{
    amplitudeEnvelope.setReleaseTime(seconds);
    amplitudeEnvelope.noteOff();
}

void kSamplerVoice::startNote(int midiNoteNumber, float noteVelocity, SynthesiserSound* synthSound, int,
                              const MidiBytes& trigger)
{
    auto* sound = dynamic_cast<kSamplerSound*>(synthSound);
    // Leaves before anything is changed, so a sound of another kind or one without a source keeps
    // the voice's former settings.
    if (sound == nullptr || sound->getCuePointSource() == nullptr)
        return;

    stopped = false;
    hold = false;
    bufferingSource->setSource(sound->getCuePointSource());
    // A busy cue list (the sound is being changed) leaves the note unsliced.
    sliceCount = juce::jmax(0, sound->getCuePointSource()->tryCopyCuePointPositions(
                                   slicePositions.data(), int(slicePositions.size())));

    // The envelopes are copies, so this voice runs its own state. They must be in place before the
    // noteOn calls further down, which would otherwise start envelopes that are then overwritten.
    amplitudeEnvelope = sound->adsr;
    filterEnvelope = sound->filteradsr;
    filterEnvelopeMaximum = sound->filterEnvMax;
    filterEnvelopeOn = sound->filterEnvEnabled;

    const bool extended = trigger.isExtendedNoteOn();
    std::array<float, 4> values{};
    if (extended)
    {
        // The four values are taken over bit for bit. The first two are added to the pitch, the
        // third replaces the sound's cutoff and the fourth, doubled, is added to its resonance.
        const auto data = trigger.getExtendedNoteData();
        for (size_t i = 0; i < values.size(); ++i)
            std::memcpy(&values[i], &data.values[i], sizeof(float));
    }
    resonance = sound->filterResonance + (extended ? 2.0f * values[3] : 0.0f);
    velocity = noteVelocity;
    cutoff = extended ? values[2] : sound->lpFilter;

    for (auto& filter : filters)
    {
        if (!filterEnvelopeOn)
        {
            // Squaring the cutoff gives finer control at the low end: 0.5 gives 0.25 * 22000 =
            // 5500 Hz and 1.0 gives 22000 Hz. With the filter envelope on, renderPitched sets the
            // filter for each block instead.
            const double hz = double(cutoff) * double(cutoff) * 22000.0;
            if (sound->filterType == 0)
                filter.setLowPass(engineSampleRate, hz, sound->filterResonance);
            else if (sound->filterType == 1)
                filter.setHighPass(engineSampleRate, hz, sound->filterResonance);
        }
        // Clears what the filter remembers of the previous note, which would otherwise sound at
        // the start of this one.
        filter.reset();
    }

    for (auto& stage : distortion)
    {
        if (sound->fxDistEnabled)
        {
            if (sound->fxDistMode == LDistortion::filteredHardClipMode)
                stage->setDrive(sound->fxDistPreGain);
            else
                stage->drive = sound->fxDistPreGain;
            stage->outputGain = sound->fxDistPostGain;
            stage->setMode(sound->fxDistMode);
            stage->reset();
            stage->setBypassed(false);
        }
        else
            stage->setBypassed(true);
    }

    for (auto& ring : ringModulators)
    {
        if (sound->fxRingEnabled != 0.0f)
            ring.frequency = sound->fxRingFreq;
        ring.off = sound->fxRingEnabled == 0.0f;
    }

    bufferingSource->setNextReadPosition(0);

    // The sample rates cancel out, leaving the ratio of the two note frequencies: note 72 on a
    // root of 60 gives 2.0, note 48 gives 0.5.
    pitchRatio = (engineSampleRate * MidiMessage::getMidiNoteInHertz(midiNoteNumber)) /
                 (engineSampleRate * MidiMessage::getMidiNoteInHertz(sound->rootNote));
    const float offsets = sound->basePitch + sound->pitchShift + sound->transpose;
    pitchOffset = extended ? double(values[1] + offsets + sound->pitchShift + values[0]) : double(offsets);

    leftChannel = sound->leftOutputChannel;
    rightChannel = sound->rightOutputChannel;
    drive = sound->drive;
    shaper.reset();
    shaper.setAmount(drive);
    shaper.setShape(0.2f);
    balance = sound->balance;
    // A muted note gets level zero but keeps running: renderPitched moves its envelopes and read
    // position on without reading the file.
    noteLevel = sound->mute ? 0.0f : sound->level * velocity * sound->gain;

    amplitudeEnvelope.noteOn();
    if (filterEnvelopeOn)
        filterEnvelope.noteOn();

    // Otherwise the position left in the voice is kept, so a one-shot can continue from where it
    // was set or last stood.
    if (restartFromSampleStart || sound->isGatedAndLooping())
        readPosition = unwrappedPosition = double(sound->sampleStart);

    // A gated loop without transients joins at the current tick position. The ticks are wrapped by
    // the file's length first, so the start falls inside the file: with a file of 1920 ticks at
    // tempo 120, tick 2000 becomes 80, which is frame 3675. Tick position zero keeps the start
    // chosen above.
    if (tickPosition != 0.0 && !sound->hasTransients && sound->isGatedAndLooping())
    {
        if (!syncedToSong)
            setTickPosition(0.0);
        if (sound->denominator != 0 && sound->tempo > 0.0f)
        {
            const double fileTicks = framesToTicks(double(sound->fileLength), sound->tempo);
            if (fileTicks > 0.0)
                tickPosition = std::fmod(tickPosition, fileTicks);
            readPosition = unwrappedPosition = ticksToFrames(tickPosition, sound->tempo);
        }
        else
        {
            tickPosition = 0.0;
            readPosition = unwrappedPosition = 0.0;
        }
    }

    // Sliced sounds need their players cleared, as those still describe the previous note's
    // slices. A synced voice picks the slice under the song's position, others begin with the
    // first. The tick position is wrapped into the sample before the slice is looked up.
    if (sound->hasTransients)
    {
        slices.reset();
        if (syncedToSong && sound->tempo > 0.0f)
        {
            setTickPosition(tickPosition);
            currentSlice = findSlice(juce::int64(ticksToFrames(tickPosition, sound->tempo)), *sound);
            if (!isSliced() && playbackTempo > 0.0)
                readPosition = ticksToFrames(tickPosition, playbackTempo);
        }
        else
        {
            setTickPosition(0.0);
            currentSlice = 0;
        }
        // Zero means that no tempo has been set yet. Taking the sound's own makes the tempo
        // difference in isSliced zero, so that only a pitch change can switch slicing on.
        if (playbackTempo == 0.0)
            playbackTempo = sound->tempo;
    }
}

void kSamplerVoice::stopNote(bool allowTailOff)
{
    // Hold blocks hard stops as well, including those the render code makes at the end of the
    // sample. It is lifted by the expression controller or by the next startNote.
    if (hold)
        return;
    stopped = true;
    if (!allowTailOff)
    {
        // A hard stop drops the note at once with no fade, and playingSound returns null from here
        // on. Render code that calls stopNote(false) must not go on as if the note were still
        // there.
        clearCurrentNote();
        return;
    }
    // Any non-zero gate means gated: the note-off releases it. A one-shot plays its envelope out.
    auto* sound = playingSound();
    if (sound != nullptr && sound->isGated())
    {
        amplitudeEnvelope.noteOff();
        if (filterEnvelopeOn)
            filterEnvelope.noteOff();
    }
}

void kSamplerVoice::clearCurrentNote()
{
    // The source was obtained from the sound, so it is detached before the base class lets go of
    // that sound.
    bufferingSource->setSource(nullptr);
    SynthesiserVoice::clearCurrentNote();
}

// The mod wheel spans -12 to +12 semitones: 0 gives -12 and 127 gives +12, while 64 gives about
// +0.09, which getPlaybackSpeed rounds to normal speed when the note is the root. The last branch
// maps 0 to 127 onto tempos from 100 to 200.
void kSamplerVoice::controllerMoved(int controllerNumber, int newValue)
{
    if (controllerNumber == vrtx::MidiController::kExpression)
        hold = false;
    else if (controllerNumber == vrtx::MidiController::kModWheel && pitchControllerOn)
        pitchOffset = double(newValue) / 127.0 * 24.0 - 12.0;
    else
        playbackTempo = double(newValue) / 127.0 * 100.0 + 100.0;
}

float kSamplerVoice::getPlaybackSpeed() const
{
    // Twelve semitones double the speed. Results within 0.01 of normal become exactly 1, so that
    // renderPitched can compare with 1.0f and skip interpolation: an offset of 0.1 semitones gives
    // 1.0058 and is rounded, 0.2 gives 1.0116 and is kept.
    float s = float(std::pow(2.0, pitchOffset / 12.0) * pitchRatio);
    if (std::abs(s - 1.0f) < 0.01f)
        s = 1.0f;
    // The read buffer holds one block's read at up to this speed; nothing else bounds the offsets.
    return juce::jlimit(-maxSpeed, maxSpeed, s);
}

// Slicing needs at least two cue points and a reason: a tempo that differs by 0.05 or more, or a
// speed other than 1. The answer can change within a block when the note is cleared, which is why
// renderPitched asks once and keeps the result.
bool kSamplerVoice::isSliced() const
{
    auto* sound = playingSound();
    if (sound == nullptr || !sound->hasTransients || sliceCount < 2)
        return false;
    return std::abs(double(sound->tempo) - playbackTempo) >= 0.05 || getPlaybackSpeed() != 1.0f;
}

// Takes ticks counted from the sample's start and stores them counted from the file's start,
// wrapped by the sample's length: a start at tick 240, a length of 1920 and an argument of 2000
// give 240 + 80 = 320. Passing a stored tickPosition back in without taking the start off would
// add it twice.
void kSamplerVoice::setTickPosition(double ticks)
{
    auto* sound = playingSound();
    if (sound == nullptr)
    {
        tickPosition = ticks;
        return;
    }
    const float loopTicks = float(framesToTicks(double(sound->sampleLength), sound->tempo));
    if (loopTicks != 0.0f)
        tickPosition =
            framesToTicks(double(sound->sampleStart), sound->tempo) + std::fmod(ticks, double(loopTicks));
    if (!isSliced() || sound->tempo <= 0.0f)
        return;

    const int i = findSlice(juce::int64(ticksToFrames(tickPosition, sound->tempo)), *sound);
    if (i < 0 || i == currentSlice)
        return;
    // A one-shot whose ticks have wrapped from the last slice to the first has played through, so
    // the note ends here.
    if (!sound->isGatedAndLooping() && i == 0 && currentSlice == sliceCount - 1)
    {
        stopNote(false);
        return;
    }
    // Only moves forwards jump to a new slice. For a gated loop the step from the last slice back
    // to the first is left to readSliced.
    if (i < currentSlice)
        return;
    currentSlice = i;
    readPosition = unwrappedPosition = double(slicePositions[size_t(i)]);
    bufferingSource->setNextReadPosition(juce::int64(readPosition));
}

// Finds the last cue point at or before the position and relies on the cue points being in
// ascending order. With cues at 0, 1000 and 3000 in a file of 5000 frames, 1500 gives slice 1,
// 4000 gives 2 and 6000 gives 0. A position before the first cue also gives 0.
int kSamplerVoice::findSlice(juce::int64 position, const kSamplerSound& sound) const
{
    for (int i = 0; i < sliceCount; ++i)
    {
        if (position == slicePositions[size_t(i)])
            return i;
        if (position < slicePositions[size_t(i)])
            return i == 0 ? 0 : i - 1;
    }
    return sliceCount > 0 && position < juce::int64(sound.fileLength) ? sliceCount - 1 : 0;
}

int kSamplerVoice::outputChannelFor(int channel, int outputChannels) const
{
    // Routings come from controllers and saved sessions: channels the buffer lacks are left out.
    return juce::isPositiveAndBelow(channel, outputChannels) ? channel : -1;
}

void kSamplerVoice::renderNextBlock(juce::AudioBuffer<float>& out, int start, int numSamples)
{
    if (getCurrentlyPlayingSound() == nullptr)
        return;
    const SoundHold hold(getCurrentlyPlayingSound());
    while (numSamples > 0 && getCurrentlyPlayingSound() != nullptr)
    {
        // The scratch arrays hold maxBlockFrames entries, so longer requests are split. The loop
        // checks the sound again because each block may end the note.
        const int n = juce::jmin(numSamples, maxBlockFrames);
        renderBlock(out, start, n);
        start += n;
        numSamples -= n;
    }
}

void kSamplerVoice::renderBlock(juce::AudioBuffer<float>& out, int start, int n)
{
    auto* sound = playingSound();
    if (sound == nullptr)
        return;
    const float s = getPlaybackSpeed();

    // Reading backwards has run past the start of the file, so nothing is left to play.
    if (readPosition < 0.0)
    {
        readPosition = unwrappedPosition = 0.0;
        stopNote(false);
        return;
    }
    // Here a released note finally gives up the voice, one block after its envelope has run out.
    if (amplitudeEnvelope.getState() == ADSR::off)
    {
        clearCurrentNote();
        return;
    }
    const double end = double(sound->sampleStart) + double(sound->sampleLength);
    // The sample's end stops only one-shots without transients. Backwards playback may begin
    // exactly at the end, so that one position is let through.
    if (!sound->hasTransients && readPosition >= end && !sound->isGatedAndLooping() &&
        !(s < 0.0f && readPosition == end))
    {
        readPosition = unwrappedPosition = end;
        stopNote(false);
        return;
    }
    if (n >= 1)
        renderPitched(*sound, out, start, n, s);
}

void kSamplerVoice::renderPitched(kSamplerSound& sound, juce::AudioBuffer<float>& out, int start, int n,
                                  float s)
{
    auto& scratch = SharedScratch::get();
    // readSliced divides by this tempo when it counts the frames left in a slice, so it must not
    // stay zero.
    if (playbackTempo == 0.0)
        playbackTempo = 50.0;
    // Too slow to move: nothing to add. (Other voices' output in the buffer stays.)
    if (std::abs(s) < 0.00001f)
        return;

    const double startPosition = readPosition;
    const bool sliced = isSliced();
    double firstPosition = 0.0, lastPosition = double(n - 1);
    juce::int64 windowStart = juce::int64(std::floor(readPosition));
    // The positions are offsets into the block of frames about to be read, not file positions,
    // because a float loses its fraction at large frame numbers. At speed 2 from frame 100.25,
    // four output frames use offsets 0.25, 2.25, 4.25 and 6.25.
    if (s != 1.0f)
    {
        const double back = s < 0.0f ? double(n) * std::abs(s) : 0.0;
        windowStart = juce::jmax<juce::int64>(juce::int64(std::floor(readPosition) - back), 0);
        firstPosition = readPosition - double(windowStart);
        for (int k = 0; k < n; ++k)
            scratch.positions[size_t(k)] = float(firstPosition + double(s) * k);
        lastPosition = firstPosition + double(s) * (n - 1);
    }

    // The stage is noted before rendering moves the envelope on. If it was sustain, the level is
    // the same for the whole block and one factor is enough below.
    const auto stageBefore = amplitudeEnvelope.getState();
    amplitudeEnvelope.render(scratch.amplitude.data(), n, noteLevel);
    if (filterEnvelopeOn)
        filterEnvelope.render(scratch.filterLevels.data(), n, 1.0f);

    // Silent blocks skip the file and the effects. The envelopes have already advanced, and the
    // read position moves on here, so a later audible block continues at the right place.
    if ((scratch.amplitude[0] == 0.0f && scratch.amplitude[size_t(n - 1)] == 0.0f) || noteLevel == 0.0f)
    {
        readPosition += double(s) * n;
        unwrappedPosition += double(s) * n;
        if (readPosition >= 0.0)
            bufferingSource->setNextReadPosition(juce::int64(readPosition));
        return;
    }

    auto& readBuffer = scratch.read;
    juce::int64 returned = 0;
    bool wrappedBack = false;
    if (s == 1.0f)
    {
        const double fraction = readPosition - std::floor(readPosition);
        returned = readSource(sound, windowStart, n, 0, readBuffer, s);
        // readSliced ends a one-shot after its last slice and clears the note in doing so. In that
        // case nothing of this block is mixed.
        if (getCurrentlyPlayingSound() == nullptr)
            return;
        wrappedBack = returned < windowStart;
        readPosition = double(returned) + fraction;
    }
    else
    {
        // Interpolation needs the frame after the last position too: a highest offset of 6.25 uses
        // frames 6 and 7, so 6 + 2 = 8 frames are read.
        const int count =
            juce::jlimit(1, maxReadFrames, int(std::floor(juce::jmax(firstPosition, lastPosition))) + 2);
        juce::int64 from = windowStart;
        if (s < 0.0f)
            from = juce::jmax<juce::int64>(0, juce::int64(std::ceil(readPosition)) - count);
        returned = readSource(sound, from, count, 0, readBuffer, s);
        if (getCurrentlyPlayingSound() == nullptr)
            return;
        wrappedBack = s > 0.0f && returned < from;
        if (sliced && s > 0.0f)
        {
            // The read buffer's frames run on from wherever the sliced reader jumped to: the position after
            // this block is the same distance behind the read's end as it is without a jump.
            readPosition = double(returned - count) + firstPosition + double(s) * n;
        }
        else
            readPosition += double(s) * n;
        if (!sliced && wrappedBack && sound.loopEnd > sound.loopStart)
        {
            // Wrap the exact position into the loop, not where the (rounded-up) read ended.
            const double loopLength = double(sound.loopEnd) - double(sound.loopStart);
            // With a loop from 1000 to 5000, a position of 5003.5 becomes 1000 + 3.5. The wrap may
            // come early, as the read looks ahead: 4999 is still inside the loop and stays as it
            // is. If the block already began at or past the loop's end, readSource gave silence,
            // and playback resumes at the loop's start with only the fraction kept.
            const double past = startPosition >= double(sound.loopEnd)
                                    ? startPosition - std::floor(startPosition)
                                    : std::fmod(readPosition - double(sound.loopStart), loopLength);
            readPosition = double(sound.loopStart) + past;
        }
    }

    const float* source[2] = { readBuffer.getReadPointer(0), readBuffer.getReadPointer(1) };
    float* work[2] = { readBuffer.getWritePointer(0), readBuffer.getWritePointer(1) };
    // A backwards block that reaches the start of the file is replaced by silence as a whole.
    if (s < 0.0f && readPosition <= 0.0)
    {
        scratch.interpolated.clear(0, n);
        for (int c = 0; c < 2; ++c)
            work[c] = scratch.interpolated.getWritePointer(c);
    }
    else if (s != 1.0f)
    {
        for (int c = 0; c < 2; ++c)
        {
            float* dest = scratch.interpolated.getWritePointer(c);
            for (int k = 0; k < n; ++k)
            {
                // Linear interpolation between two neighbouring frames: offset 4.25 takes three
                // quarters of frame 4 and one quarter of frame 5. At speed 1 this is skipped and
                // the effects work in the read buffer itself.
                const float p = scratch.positions[size_t(k)];
                const int i = int(p);
                const float f = p - float(i);
                dest[k] = source[c][i] + f * (source[c][i + 1] - source[c][i]);
            }
            work[c] = dest;
        }
    }

    const int channels = out.getNumChannels();
    // Both -1 and -2 stand for the default pair, output 0 for left and 1 for right. A right
    // channel of -2 also feeds outputs 2 and 3 further down.
    const int outLeft = outputChannelFor(leftChannel == -1 || leftChannel == -2 ? 0 : leftChannel, channels);
    const int outRight =
        outputChannelFor(rightChannel == -1 || rightChannel == -2 ? 1 : rightChannel, channels);
    const int outputs[2] = { outLeft, outRight };
    const bool shaped = drive >= 0.05f;
    const bool sustaining = stageBefore == ADSR::sustain;

    auto applyEnvelope = [&](float* x)
    {
        if (sustaining)
            juce::FloatVectorOperations::multiply(x, scratch.amplitude[0], n);
        else
            juce::FloatVectorOperations::multiply(x, scratch.amplitude.data(), n);
    };

    for (int c = 0; c < 2; ++c)
    {
        float* x = work[c];
        if (filterEnvelopeOn)
        {
            // One frequency serves the whole block, taken from the envelope's first level. A
            // maximum of 10000, a level of 0.5 and a cutoff of 0.4 give 2010 Hz. The added 10
            // keeps the frequency above zero when the envelope is at zero, and the result never
            // exceeds the maximum.
            const double hz =
                juce::jmin(double(filterEnvelopeMaximum) * scratch.filterLevels[0] * cutoff + 10.0,
                           double(filterEnvelopeMaximum));
            if (sound.filterType != 0)
                filters[size_t(c)].setHighPass(engineSampleRate, hz, resonance);
            else
                filters[size_t(c)].setLowPass(engineSampleRate, hz, resonance);
            filters[size_t(c)].process(x, n);
        }
        else if (cutoff < 1.0f)
            filters[size_t(c)].process(x, n);
        ringModulators[size_t(c)].process(x, n);
        distortion[size_t(c)]->process(x, n);
        // Only the side turned away from is lowered, and 0.5 leaves both alone: a balance of 0.75
        // halves the left channel and keeps the right at full level.
        if (c == 0 && balance > 0.5f)
            juce::FloatVectorOperations::multiply(x, (1.0f - balance) * 2.0f, n);
        if (c == 1 && balance < 0.5f)
            juce::FloatVectorOperations::multiply(x, balance * 2.0f, n);
        // Without the shaper each channel can be mixed as soon as it is done. The shaper takes
        // both channels in one call and comes after the envelope, so its input follows the note's
        // level; mixing then has to wait until both are ready.
        if (!shaped)
        {
            applyEnvelope(x);
            if (outputs[c] >= 0)
                out.addFrom(outputs[c], start, x, n);
        }
    }
    if (shaped)
    {
        applyEnvelope(work[0]);
        applyEnvelope(work[1]);
        shaper.process(work[0], work[1], n);
        for (int c = 0; c < 2; ++c)
            if (outputs[c] >= 0)
                out.addFrom(outputs[c], start, work[c], n);
    }
    // This copies and does not add: outputs 2 and 3 are replaced by all that the left output holds
    // so far, other voices included.
    if (rightChannel == -2 && outLeft >= 0)
        for (int copy = 2; copy <= 3; ++copy)
            if (copy < channels)
                out.copyFrom(copy, start, out, outLeft, start, n);

    if (!sliced)
    {
        if (!wrappedBack)
            unwrappedPosition += double(s) * n;
        else
            unwrappedPosition = readPosition;
    }
    else
    {
        // A stretched slice reads on past its end in the file. The unwrapped position waits on the
        // slice's last frame meanwhile, and follows readPosition again when that jumps back.
        const int i = findSlice(juce::int64(ticksToFrames(tickPosition, sound.tempo)), sound);
        const double sliceLimit = double(sliceEnd(sound, i));
        if (s > 0.0f && readPosition < startPosition)
            unwrappedPosition = readPosition;
        else if (readPosition < sliceLimit)
            unwrappedPosition += double(s) * n;
        else
            unwrappedPosition = sliceLimit - 1.0;
    }

    if (!syncedToSong && sound.tempo > 0.0f)
    {
        const double offset = framesToTicks(double(sound.sampleStart), sound.tempo);
        // The sliced reader has moved the tick position itself.
        const double advance = sliced ? 0.0 : double(n) * playbackTempo / framesPerTickAtOneBpm;
        // The start offset is taken off because setTickPosition adds it again. At tempo 120 a
        // block of 512 frames advances 512 * 120 / 5512.5, about 11.1 ticks. Synced voices skip
        // this, so their clock must be set from outside.
        setTickPosition(tickPosition + advance - offset);
    }
}

// Fills exactly the requested frames and returns the file position that follows the last one. A
// result below the requested position tells renderPitched that playback has wrapped or jumped
// back.
juce::int64 kSamplerVoice::readSource(kSamplerSound& sound, juce::int64 position, int frames, int destStart,
                                      juce::AudioBuffer<float>& destination, float speed)
{
    position = juce::jmax<juce::int64>(0, position);
    if (isSliced())
        return readSliced(sound, position, frames, destStart, destination, speed);
    if (!sound.isGatedAndLooping())
    {
        readRange(sound, position, frames, destStart, destination);
        return position + frames;
    }
    const juce::int64 loopStart = sound.loopStart, loopEnd = sound.loopEnd;
    if (position + frames <= loopEnd)
    {
        readRange(sound, position, frames, destStart, destination);
        return position + frames;
    }
    if (position >= loopEnd || loopEnd <= loopStart)
    {
        destination.clear(destStart, frames);
        return loopStart;
    }
    int first = int(loopEnd - position);
    readRange(sound, position, first, destStart, destination);
    int done = first;
    int last = first;
    // The loop is repeated as often as needed when it is shorter than the read. With a loop from
    // 1000 to 1400, reading 1000 frames from 1300 takes 100, then 400, 400 and 100, and returns
    // 1100.
    const int loopLength = int(juce::jmin<juce::int64>(loopEnd - loopStart, maxReadFrames));
    while (done < frames)
    {
        last = juce::jmin(frames - done, loopLength);
        readRange(sound, loopStart, last, destStart + done, destination);
        done += last;
    }
    return loopStart + last;
}

// The single place where frames are fetched. It seeks before each read, so callers may jump
// freely, and frames beyond the sample's range come out silent.
void kSamplerVoice::readRange(kSamplerSound& sound, juce::int64 position, int frames, int destStart,
                              juce::AudioBuffer<float>& destination)
{
    bufferingSource->setNextReadPosition(position);
    // The clearing must come before the read, so that frames which a source near its end does not
    // fill are silent and hold nothing from an earlier use of this shared buffer.
    if (bufferingSource->getTotalLength() - position < frames)
        destination.clear(destStart, frames);
    const juce::int64 end = juce::int64(sound.sampleStart) + juce::int64(sound.sampleLength);
    if (end < position)
    {
        destination.clear(destStart, frames);
        return;
    }
    const int available = int(juce::jmin<juce::int64>(frames, end - position));
    if (available < frames)
        destination.clear(destStart + available, frames - available);
    if (available > 0)
        bufferingSource->getNextAudioBlock(juce::AudioSourceChannelInfo(&destination, destStart, available));
}

// A slice lasts until the next cue point, and the last one until the end of the sample's range,
// which may lie before the end of the file.
juce::int64 kSamplerVoice::sliceEnd(kSamplerSound& sound, int slice) const
{
    const int count = sliceCount;
    const juce::int64 rangeEnd = juce::int64(sound.sampleStart) + juce::int64(sound.sampleLength);
    if (count <= 1 || slice + 1 >= count)
        return rangeEnd;
    return slicePositions[size_t(slice + 1)];
}

// Fills the request slice by slice. Where a slice ends is decided by the ticks and not by the
// file, so a slice may be cut short or stretched. Returns the file position after the last chunk,
// from which renderPitched works out its next readPosition.
juce::int64 kSamplerVoice::readSliced(kSamplerSound& sound, juce::int64 position, int frames, int destStart,
                                      juce::AudioBuffer<float>& destination, float speed)
{
    const int count = sliceCount;
    if (count == 0 || sound.tempo <= 0.0f)
    {
        destination.clear(destStart, frames);
        return position;
    }
    currentSlice = juce::jlimit(0, count - 1, currentSlice);
    const double rangeEndTicks =
        framesToTicks(double(sound.sampleStart) + double(sound.sampleLength), sound.tempo);
    int wanted = frames;
    int dest = destStart;
    int emptySlices = 0;
    // The file position of the next chunk: it runs on past a stretched slice's end, and jumps with the slice.
    juce::int64 filePosition = position;
    while (wanted > 0)
    {
        const int next = (currentSlice + 1) % count;
        double boundary = framesToTicks(double(slicePositions[size_t(next)]), sound.tempo);
        if (next == 0 || count == 1 || tickPosition > boundary)
            boundary = rangeEndTicks;
        // Source frames left in this slice: its remaining ticks as output time at the playback
        // tempo, times the speed. A slice of 480 ticks recorded at 120 and played at 60 lasts
        // 44100 output frames, though the file holds only 22050, and the players fill the rest. At
        // speed 2 it takes 88200 source frames.
        const int left = int(speed * float(int(ticksToFrames(boundary - tickPosition, playbackTempo))));
        if (left < 0)
        {
            std::fputs("Odd condition hit\n", stderr);
            destination.clear();
            return position;
        }
        const int m = juce::jmin(wanted, left);
        renderSliceChunk(sound, currentSlice, destination, filePosition, m, dest, left);
        filePosition += m;
        if (left <= wanted)
        {
            if (!sound.isGatedAndLooping() && next == 0)
            {
                destination.clear(dest + m, wanted - m);
                stopNote(false);
                return position;
            }
            // All positions are set afresh from the new slice's cue point, so rounding errors of
            // the last slice are not carried over.
            currentSlice = next;
            readPosition = unwrappedPosition = double(slicePositions[size_t(next)]);
            filePosition = slicePositions[size_t(next)];
            bufferingSource->setNextReadPosition(filePosition);
            tickPosition = framesToTicks(readPosition, sound.tempo);
            // Slices too short to take a frame at this tempo: once round them all is enough.
            if (m == 0 && ++emptySlices > count)
            {
                destination.clear(dest, wanted);
                break;
            }
        }
        else if (m > 0)
        {
            // m source frames took m / speed frames of output time: the slice's time is counted in output
            // frames, whatever the pitch, so that its end fade runs on smoothly from one call to the next.
            tickPosition += double(m) / double(speed) / framesPerTickAtOneBpm * playbackTempo;
        }
        wanted -= m;
        dest += m;
    }
    return filePosition;
}

// Renders part of one slice in three steps: repeat frames already rendered, let the two players
// fill the rest, then apply the slice's own fades. A slice first plays forwards in full. If more
// time is left, further players swing backwards and forwards over its second half, each fading
// into the next.
void kSamplerVoice::renderSliceChunk(kSamplerSound& sound, int slice, juce::AudioBuffer<float>& destination,
                                     juce::int64 filePosition, int frames, int destStart,
                                     int framesLeftInSlice)
{
    if (frames <= 0)
        return;
    auto& state = slices;

    // A read that starts inside the frames the last chunk rendered of this slice takes them as they came out:
    // rendering them again would move the players on twice.
    if (slice == state.lastSliceHandled && filePosition <= state.lastFilePosition)
    {
        // Pitched reads fetch a little more than they use: at speed 1.1, four output frames from
        // 100 read frames 100 to 104, and the next block starts at 104 again. Four frames of
        // history cover this; a start further back fails the next test and is rendered anew.
        const int back = int(juce::jmin<juce::int64>(state.lastFilePosition - filePosition, 4));
        if (back < state.historyFrames)
        {
            const int overlap = juce::jmin(back + 1, frames);
            for (int k = 0; k < overlap; ++k)
            {
                const int ring = (state.historyIndex - 1 - back + k + 8) & 3;
                for (int c = 0; c < 2; ++c)
                    destination.setSample(c, destStart + k, state.history[size_t(c)][size_t(ring)]);
            }
            frames -= overlap;
            destStart += overlap;
            filePosition += overlap;
            framesLeftInSlice -= overlap;
            if (frames == 0)
                return;
        }
    }

    // Only frames of this slice that run on to the next chunk may serve a later overlap.
    if (slice != state.lastSliceHandled || filePosition != state.lastFilePosition + 1)
        state.historyFrames = 0;
    state.lastSliceHandled = slice;
    destination.clear(destStart, frames);

    const juce::int64 sliceStart = slicePositions[size_t(slice)];
    const juce::int64 sliceStop = sliceEnd(sound, slice);
    // The limits keep the length at one frame or more, so the fades never divide by zero, and
    // within an int.
    const int length = int(juce::jlimit<juce::int64>(1, maxReadFrames * 64, sliceStop - sliceStart));
    int fade = sliceFadeLength;
    const bool shortSlice = length < 2 * fade;
    // A follow-up player covers half the slice and must outlast two hand-overs, or the other
    // player would still be busy. Hence 3000 frames hand over 512 before the end and 10000 frames
    // 1024 before it, while 1500 frames are too short and play just once.
    if (!shortSlice && length < 4 * fade)
        fade /= 2;
    const int segmentFade = shortSlice ? juce::jmax(1, length / 2) : sliceFadeLength;

    auto& players = state.players;
    if (slice != state.setUpSlice || filePosition == sliceStart)
    {
        // The note's first chunk starts where the note does; later ones at the slice's start.
        const juce::int64 from = state.setUpSlice < 0 ? filePosition : sliceStart;
        state.setUpSlice = slice;
        // One player takes the whole slice and has no fade-in of its own, because the slice's edge
        // fade at the end of this method does that.
        players[0] = { 0, length, from, false, true, length, false };
        players[1] = {};
        state.playersStarted = 1;
        state.nextPlayer = 1;
    }

    // Walk the chunk from event to event (a player starting, handing over or ending), so that every
    // hand-over lands on its frame and finds the other player free.
    const int half = length / 2;
    for (int q = 0; q < frames;)
    {
        if (!shortSlice)
            for (auto& player : players)
            {
                if (!player.isPlaying() || player.handedOver ||
                    juce::jmax(q, player.startOffset) + player.toGo - fade > q)
                    continue;
                auto& next = players[size_t(state.nextPlayer)];
                if (next.isPlaying())
                    continue;
                // Odd counts run backwards. For 10000 frames, the second player starts at 8976 and
                // goes from the end towards the middle; the third starts 3976 frames later and
                // runs forwards from the middle.
                next = { q, half, sliceStart + half, (state.playersStarted & 1) != 0, false, half, false };
                ++state.playersStarted;
                state.nextPlayer ^= 1;
                player.handedOver = true;
            }
        int until = frames;
        for (const auto& player : players)
        {
            if (!player.isPlaying())
                continue;
            const int from = juce::jmax(q, player.startOffset);
            if (from > q)
                until = juce::jmin(until, from);
            else
                until = juce::jmin(until, q + player.toGo);
            // A hand-over that is already due but had to wait is left out here, so each step
            // covers at least one frame and the loop always ends.
            if (!shortSlice && !player.handedOver && from + player.toGo - fade > q)
                until = juce::jmin(until, from + player.toGo - fade);
        }
        for (auto& player : players)
        {
            if (!player.isPlaying() || player.startOffset > q)
                continue;
            const int count = juce::jmin(player.toGo, until - q);
            readSliceSegment(sound, player, sliceStart, sliceStop, segmentFade, count, destination,
                             destStart + q);
            // Counted only after the read, because readSliceSegment places its frames and fades by
            // framesDone(). The emptied slot is then free for the next hand-over.
            player.toGo -= count;
            if (player.toGo <= 0)
                player = {};
        }
        q = until;
    }
    for (auto& player : players)
        if (player.isPlaying())
            player.startOffset = juce::jmax(0, player.startOffset - frames);

    // The slice fades in from its start and out to nothing at the end of its time; a chunk past the slice's
    // end in the file (the slice stretched) dies away slowly.
    for (int k = 0; k < frames; ++k)
    {
        const juce::int64 position = filePosition + k;
        const juce::int64 offset = position - sliceStart;
        // This counts down the slice's time, not its frames in the file. The fade reaches zero on
        // the last frame, so the jump to the next slice does not click: with 129 frames to go the
        // gain is 128 / 256 = 0.5.
        const int toGo = framesLeftInSlice - k;
        float gain = 1.0f;
        if (offset >= 0 && offset < sliceEdgeFade)
            gain *= float(offset) / float(sliceEdgeFade);
        if (toGo <= sliceEdgeFade)
            gain *= float(juce::jmax(0, toGo - 1)) / float(sliceEdgeFade);
        if (position >= sliceStop)
            gain *= juce::jmax(0.0f, 1.0f - float(position - sliceStop) / float(slicePastEndFade));
        if (gain != 1.0f)
            for (int c = 0; c < 2; ++c)
                destination.setSample(c, destStart + k, destination.getSample(c, destStart + k) * gain);
    }

    const int kept = juce::jmin(frames, 4);
    // The frames are kept after the gains, so a later overlap can copy them as they are without
    // fading them twice.
    for (int k = frames - kept; k < frames; ++k)
    {
        for (int c = 0; c < 2; ++c)
            state.history[size_t(c)][size_t(state.historyIndex)] = destination.getSample(c, destStart + k);
        state.historyIndex = (state.historyIndex + 1) & 3;
    }
    state.historyFrames = juce::jmin(4, state.historyFrames + kept);
    state.lastFilePosition = filePosition + frames - 1;
}

// Adds one stretch of one player, with its fades, to what the other player has already put there.
// The caller keeps frames within what this player has left.
void kSamplerVoice::readSliceSegment(kSamplerSound& sound, SlicePlayer& player, juce::int64 sliceStart,
                                     juce::int64 sliceStop, int fade, int frames,
                                     juce::AudioBuffer<float>& destination, int destStart)
{
    sliceBuffer.clear(0, frames);
    if (!player.backwards)
    {
        readRange(sound, player.readPosition, frames, 0, sliceBuffer);
        player.readPosition += frames;
    }
    else
    {
        // The mirror of a forward read from the middle: it turns at the slice's end and meets the next
        // forward player at the middle, one frame apart each time, so neither turn repeats a frame.
        const juce::int64 from = sliceStop - player.framesDone() - frames - 1;
        const juce::int64 first = juce::jmax(from, sliceStart);
        const int available = int(juce::jmax<juce::int64>(0, from + frames - first));
        if (available > 0)
        {
            readRange(sound, first, available, 0, reverseBuffer);
            for (int c = 0; c < 2; ++c)
                for (int k = 0; k < available; ++k)
                    sliceBuffer.setSample(c, k, reverseBuffer.getSample(c, available - 1 - k));
        }
        // Frames before the slice start stay silent (they come last when reading backwards).
    }
    for (int k = 0; k < frames; ++k)
    {
        const int done = player.framesDone() + k;
        const int left = player.segmentLength - done;
        float gain = 1.0f;
        if (!player.noFadeIn && done < fade)
            gain *= float(done) / float(fade);
        // During a hand-over of equal length the two gains add up to a constant: with a fade of
        // 1024, the old player has (1023 - d) / 1024 and the new one d / 1024, so the level holds
        // throughout.
        if (left <= fade)
            gain *= float(juce::jmax(0, left - 1)) / float(fade);
        for (int c = 0; c < 2; ++c)
            destination.addSample(c, destStart + k, sliceBuffer.getSample(c, k) * gain);
    }
}

} // namespace orvane
