/*
 * Keeps the song clock: for each audio block it works out which ticks the block covers, where a
 * loop end or sequence switch cuts it, and which metronome clicks fall inside. While playing,
 * processBlock calls advance and then addClickIfDue, before it renders the click and runs the base
 * processor. getCurrentBlockRange and getSongPosition copy the stored state out. play, stop and a
 * setPositionInfo that moves the position reset the range and zero lastAdvanceTime; an advance
 * that finds it zero begins at startPosition instead of the last block's end.
 */
#include "engine/Transport.h"

#include "engine/EngineMessage.h"
#include "engine/Synthesiser.h"
#include "engine/kSamplerSound.h"
#include "engine/kSamplerVoice.h"
#include "platform/Clock.h"
#include "platform/StoragePaths.h"

#include <cmath>

namespace orvane
{

namespace
{
constexpr double ticksPerSixteenth = 120.0;

// The tempo last posted to the interface, once for the whole process: one tempo display follows it.
std::atomic<float> lastPostedTempo{ 0.0f };

double transportNowMilliseconds()
{
    return platform::Clock::get().nowMilliseconds();
}
} // namespace

Transport::Transport()
{
    setTransport(this);
    setPlayConfigDetails(0, 2, engineSampleRate, systemBlockSize);
    MachineAudioProcessor::prepareToPlay(engineSampleRate, systemBlockSize);

    // The metronome exists only when there is something to click with: no voice, no read-ahead thread.
    const juce::File bundle(platform::StoragePaths::bundleFolder());
    struct Click
    {
        const char* file;
        int note;
        float level;
    };
    for (const auto& click : { Click{ lowClickFile, lowClickNote, lowClickLevel },
                               Click{ highClickFile, highClickNote, highClickLevel } })
    {
        const auto file = bundle.getChildFile(click.file);
        if (!file.existsAsFile())
            continue;
        // Created at the first click file found; with neither present metronome stays null and
        // processBlock skips it.
        if (metronome == nullptr)
        {
            metronome = std::make_unique<Synthesiser>();
            metronome->addVoice(new kSamplerVoice(metronomeReadAheadFrames));
            metronome->setCurrentPlaybackSampleRate(engineSampleRate);
        }
        juce::BigInteger notes;
        notes.setBit(click.note);
        auto* sound = new kSamplerSound(file.getFullPathName(), notes, 1, click.note, 0, 0);
        sound->level = click.level;
        metronome->addSound(sound);
    }
}

Transport::~Transport() = default;

int Transport::getNumClickSounds() const
{
    return metronome != nullptr ? metronome->getNumSounds() : 0;
}

void Transport::forgetPostedTempo()
{
    // Unless the tempo is 0, the next processBlock sees a difference and posts it again.
    lastPostedTempo = 0.0f;
}

//==============================================================================
juce::Optional<juce::AudioPlayHead::PositionInfo> Transport::getPosition() const
{
    return getSongPosition().toJucePositionInfo();
}

bool Transport::getCurrentPosition(SongPosition& result) const
{
    result = getSongPosition();
    return true;
}

SongPosition Transport::getSongPosition() const
{
    SongPosition p;
    p.bpm = positionBpm.load();
    p.timeSigNumerator = numerator.load();
    p.timeSigDenominator = denominator.load();
    p.timeInSeconds = timeInSeconds.load();
    p.editOriginTime = editOriginTime.load();
    p.songPositionTicks = songPositionTicks.load();
    p.lastBarStartTicks = lastBarStartTicks.load();
    p.frameRate = frameRate.load();
    p.isPlaying = playing.load();
    p.isRecording = recording.load();
    return p;
}

void Transport::setPositionInfo(const SongPosition& info)
{
    // Only a moved position resets the block range. It becomes empty at the new tick, and as
    // blockEnd and startPosition both hold that tick, the next advance starts there whichever it
    // reads. followSequence passes the position back unchanged, so the range stays.
    if (info.songPositionTicks != songPositionTicks.load())
    {
        blockStart = info.songPositionTicks;
        blockEnd = info.songPositionTicks;
        startPosition = info.songPositionTicks;
        postWrapStart = 0.0;
        postWrapEnd = 0.0;
        wrapped = false;
        wholePasses = 0;
        lastAdvanceTime = 0.0;
        postMessageToUI(EngineMessage::stamped(EngineMessage::clock()));
    }

    positionBpm = info.bpm;
    numerator = info.timeSigNumerator;
    denominator = info.timeSigDenominator;
    timeInSeconds = info.timeInSeconds;
    editOriginTime = info.editOriginTime;
    songPositionTicks = info.songPositionTicks;
    lastBarStartTicks = info.lastBarStartTicks;
    frameRate = info.frameRate;
    playing = info.isPlaying;
    recording = info.isRecording;
}

void Transport::followSequence(int sequenceIndex)
{
    if (sequenceIndex < 0 || sequenceIndex >= numSequences)
        return;

    currentSequence = sequenceIndex;
    const auto& s = getSequence(sequenceIndex);
    tempo = s.tempo;
    // If the current block was cut, the part after the cut was measured at the old tempo and has
    // to be worked out again.
    if (playing.load() && wrapped.load())
        followSequenceAfterCut(s.tempo);

    auto info = getSongPosition();
    info.bpm = s.tempo;
    info.timeSigNumerator = static_cast<int>(s.numerator);
    info.timeSigDenominator = static_cast<int>(s.denominator);
    setPositionInfo(info);
}

void Transport::followSequenceAfterCut(double newTempo)
{
    auto r = getCurrentBlockRange();
    const double before = r.postWrapTempo;
    const int passesBefore = r.wholePasses;
    r.followSequenceAfterCut(newTempo);
    if (r.postWrapTempo == before && r.wholePasses == passesBefore)
        return;
    wholePasses = r.wholePasses;
    postWrapEnd = r.postWrapEnd;
    postWrapBpm = r.postWrapBpm;
    postWrapTempo = r.postWrapTempo;
    // Ticks now count from the start of the part after the cut, with the samples since the cut
    // already included. originBpm takes the new tempo so that advance, which compares it with
    // tempo, does not restart the count.
    originTick = r.postWrapStart;
    samplesFromOrigin = r.numSamples - r.samplesBeforeCut;
    originBpm = newTempo;
    originShuffle = r.shuffle;
}

//==============================================================================
void Transport::setTempo(float beatsPerMinute)
{
    tempo = beatsPerMinute;
    positionBpm = beatsPerMinute;
    freeRunningTicks = 0.0;
}

double Transport::bpmFor(bool usePositionBpm) const noexcept
{
    // The two differ under shuffle: advance stores the block's mean in positionBpm, while tempo
    // keeps the plain value.
    return usePositionBpm ? positionBpm.load() : static_cast<double>(tempo.load());
}

double Transport::samplesToTicks(double samples, bool usePositionBpm) const noexcept
{
    // At 120 bpm one second of samples is 8 * 120 = 960 ticks.
    return samples * 8.0 / engineSampleRate * bpmFor(usePositionBpm);
}

double Transport::ticksToSamples(double ticks, bool usePositionBpm) const noexcept
{
    // At 120 bpm a quarter of 480 ticks gives 480 * 91.875 * 60 / 120 = 22050 samples, half a
    // second at 44100 Hz.
    return ticks * 91.875 * 60.0 / bpmFor(usePositionBpm);
}

double Transport::secondsToTicks(double seconds, bool usePositionBpm) const noexcept
{
    return seconds * 8.0 * bpmFor(usePositionBpm);
}

double Transport::ticksToSeconds(double ticks, bool usePositionBpm) const noexcept
{
    return ticks / ticksPerQuarterNote * 60.0 / bpmFor(usePositionBpm);
}

BlockRange Transport::getCurrentBlockRange() const noexcept
{
    BlockRange r;
    r.start = blockStart.load();
    r.end = blockEnd.load();
    r.wrapped = wrapped.load();
    r.postWrapStart = postWrapStart.load();
    r.postWrapEnd = postWrapEnd.load();
    r.numSamples = blockSamples.load();
    r.samplesBeforeCut = samplesBeforeCut.load();
    r.bpm = blockBpm.load();
    r.tempo = blockTempo.load();
    r.postWrapBpm = postWrapBpm.load();
    r.postWrapTempo = postWrapTempo.load();
    r.shuffle = blockShuffle.load();
    r.wholePasses = wholePasses.load();
    r.passTicks = passTicks.load();
    r.passSamples = wholePassSamples.load();
    return r;
}

void Transport::setRecording(bool shouldRecord)
{
    recording = shouldRecord;
    freeRunningTicks = 0.0;
}

float Transport::getCountInRemaining()
{
    if (countInActive.load())
    {
        // play moved startPosition back by the count-in, so the sum is the tick asked for. With a
        // start of 0 and a count-in of 1920, a block starting at -480 leaves 480 ticks. The first
        // call past the requested tick switches the count-in off.
        const double requestedStart = countInLength.load() + startPosition.load();
        const double start = blockStart.load();
        if (start <= requestedStart)
            return static_cast<float>(requestedStart - start);
        countInActive = false;
    }
    return 0.0f;
}

void Transport::play(double startTick)
{
    freeRunningTicks = 0.0;
    if (recording.load())
    {
        countInActive = true;
        // The count-in is time before the start tick, so a start of 0 gives a negative position.
        startPosition = startTick - countInLength.load();
    }
    else
    {
        countInActive = false;
        startPosition = startTick;
    }

    postMessageToUI(EngineMessage::stamped(EngineMessage::play()));

    lastAdvanceTime = 0.0;
    songPositionTicks = 0.0;
    blockStart = 0.0;
    blockEnd = 0.0;
    postWrapStart = 0.0;
    postWrapEnd = 0.0;
    wrapped = false;
    wholePasses = 0;
    // Set last, so that a block which sees playing finds the range already reset.
    playing = true;
}

void Transport::stop()
{
    postMessageToUI(EngineMessage::stamped(EngineMessage::stop()));
    songPositionTicks = 0.0;
    playing = false;
    lastAdvanceTime = 0.0;
    wrapped = false;
    wholePasses = 0;
    blockStart = 0.0;
    blockEnd = 0.0;
    postWrapStart = 0.0;
    postWrapEnd = 0.0;
    // The complement is negative, -5 for a numerator of 4, and no beat from tick 0 on has such a
    // number, so the next one is not taken for a repeat.
    lastBeat = ~numerator.load();
}

void Transport::setChain(const juce::Array<int>& sequenceIndices)
{
    // The block reads entries one word at a time; shrinking first keeps it from reading past the new end.
    const int length = juce::jmin(sequenceIndices.size(), maxChainLength);
    // Going from 8 entries to 3, the length drops to 3 first; from 3 to 8 it stays 3 until the new
    // entries are written. Indices beyond maxChainLength are dropped.
    chainLength = juce::jmin(chainLength.load(), length);
    for (int i = 0; i < length; ++i)
        chain[static_cast<size_t>(i)] = sequenceIndices.getUnchecked(i);
    chainLength = length;
}

int Transport::getChainEntry(int position) const noexcept
{
    // The 0 returned outside the chain is also a valid sequence index, so it does not tell the
    // caller that the position was out of range.
    if (position < 0 || position >= chainLength.load())
        return 0;
    return chain[static_cast<size_t>(position)].load();
}

juce::String Transport::getPositionString() const
{
    const double ticksPerBeat = ticksPerQuarterNote / (denominator.load() * 0.25);
    const double position = wrapped.load() ? postWrapEnd.load() : songPositionTicks.load();
    // Rounding up counts the beats begun: in 4/4, tick 480 still gives 1.1, 481 gives 1.2 and 1921
    // gives 2.1. At or before tick 0 the result is a plain number, so a count-in at -960 shows -2.
    const int beats = static_cast<int>(std::ceil(position / ticksPerBeat));
    const int b = beats - 1;
    if (b < 0)
        return juce::String(b + 1);

    const int beatsPerBar = juce::jmax(1, numerator.load());
    return juce::String(b / beatsPerBar + 1) + "." + juce::String(b % beatsPerBar + 1);
}

//==============================================================================
double Transport::currentSequenceLength()
{
    return getSequence(juce::jlimit(0, numSequences - 1, currentSequence.load())).length;
}

void Transport::advance(int numSamples)
{
    const double n = numSamples;

    // Shuffle: the sixteenth on the beat and the off-beat share two sixteenths' time unevenly. The clock
    // follows that map sample by sample, so a block that holds a sixteenth boundary runs at both bpms, and
    // the block's bpm is only the mean of its ticks over its samples.
    const double plainTempo = tempo.load();
    const double s = shuffle.load();
    const Swing swing{ plainTempo, s };

    double start;
    const bool fromStartPosition = lastAdvanceTime.load() == 0.0;
    if (fromStartPosition)
        start = startPosition.load();
    else
        start = wrapped.load() ? postWrapEnd.load() : blockEnd.load();

    // Every block end is taken from the samples counted since the tempo last changed, not summed block by
    // block: a window edge that falls on a whole tick is that tick exactly, whatever the block size.
    if (fromStartPosition || plainTempo != originBpm.load() || s != originShuffle.load())
    {
        // Samples counted at the old tempo or shuffle, or from before a jump, say nothing about
        // the new clock, so counting restarts at this block's first tick.
        originTick = start;
        samplesFromOrigin = 0.0;
        originBpm = plainTempo;
        originShuffle = s;
    }
    const double samples = samplesFromOrigin.load() + n;
    samplesFromOrigin = samples;
    double end = swing.tickAfter(originTick.load(), samples);

    // A loop end or a switch point inside the block cuts it; what follows counts from the cut.
    double cut = end;
    bool isWrapped = false;
    bool switchCut = false;
    const double length = currentSequenceLength();
    if (length < end)
    {
        // A block ending exactly on the loop end does not wrap; the next one starts there and is
        // cut with an empty first part. The cut does not depend on looping, which governs only the
        // whole passes below.
        wrapSequenceIndex = currentSequence.load();
        // A play head already past the end (the loop was made shorter under it) wraps at once.
        cut = std::max(length, start);
        isWrapped = true;
    }
    if (sequenceSwitchPending.load())
    {
        SwitchPoint point;
        if (getSwitchPoint(start, end, point))
        {
            // A switch point replaces a loop end found above, and switchCut rules out whole passes
            // of the old loop after it.
            cut = point.preEnd;
            isWrapped = true;
            switchCut = true;
        }
    }

    double afterEnd = 0.0;
    double beforeCut = n;
    int passes = 0;
    double passSamples = 0.0;
    if (isWrapped)
    {
        beforeCut = swing.samplesBetween(start, cut);
        if (s == 0.0)
        {
            // Without shuffle the sample count runs on unbroken and only the origin shifts. With
            // origin 0, a loop of 1920 and a block that would end at 1925, the origin becomes
            // -1920 and the block ends at tick 5.
            originTick = originTick.load() - cut;
            afterEnd = originTick.load() + ticksInSamples(samples, plainTempo);
        }
        else
        {
            // The swing restarts with the loop: the part after the cut counts from its tick 0.
            originTick = 0.0;
            samplesFromOrigin = n - beforeCut;
            afterEnd = swing.tickAfter(0.0, n - beforeCut);
        }

        // A loop shorter than the rest of the block comes round again within it: whole passes, each from the
        // loop's tick 0, then the part that reaches into the next block.
        if (!switchCut && looping.load() && length > 0.0 && afterEnd > length)
        {
            // With a loop of 100 ticks, 250 ticks after the cut give 2 whole passes and a
            // remaining 50. Exactly 200 give 1 pass and 100, which leaves the wrap to the next
            // block.
            passes = static_cast<int>(std::ceil(afterEnd / length)) - 1;
            passSamples = swing.samplesBetween(0.0, length);
            if (s == 0.0)
            {
                originTick = originTick.load() - passes * length;
                afterEnd = originTick.load() + ticksInSamples(samples, plainTempo);
            }
            else
            {
                // Drops the samples of the whole passes, so the count starts at tick 0 of the pass
                // still running.
                samplesFromOrigin = samplesFromOrigin.load() - passes * passSamples;
                afterEnd = swing.tickAfter(0.0, samplesFromOrigin.load());
            }
        }
    }

    // The mean is the block's ticks over the ticks its samples would cover at 1 bpm: a second
    // holding 960 ticks gives 960 / 8 = 120. A block without samples takes the plain tempo, which
    // avoids dividing by zero.
    const double bpm = s == 0.0 || numSamples <= 0
                           ? plainTempo
                           : ((cut - start) + passes * length + afterEnd) / ticksInSamples(n, 1.0);
    positionBpm = bpm;

    blockStart = start;
    blockEnd = cut;
    postWrapStart = 0.0;
    postWrapEnd = afterEnd;
    wrapped = isWrapped;
    blockSamples = numSamples;
    samplesBeforeCut = beforeCut;
    blockBpm = bpm;
    blockTempo = plainTempo;
    postWrapBpm = bpm;
    postWrapTempo = plainTempo;
    blockShuffle = s;
    wholePasses = passes;
    passTicks = passes > 0 ? length : 0.0;
    wholePassSamples = passSamples;
    songPositionTicks = start;
    lastAdvanceTime = transportNowMilliseconds();
}

void Transport::addClickIfDue(juce::MidiBuffer& midi)
{
    const double start = blockStart.load();
    const double end = blockEnd.load();
    const bool isWrapped = wrapped.load();
    // Ticks 110 to 125 cross from sixteenth 0 to 1 and are due. The fmod test catches a block that
    // begins on a sixteenth without crossing another, such as 0 to 11.
    const bool due = isWrapped ||
                     std::floor(start / ticksPerSixteenth) != std::floor(end / ticksPerSixteenth) ||
                     std::fmod(start, ticksPerSixteenth) == 0.0;
    if (!due)
        return;

    if (click.load())
    {
        const auto r = getCurrentBlockRange();
        addClickInRange(midi, start, end, 0.0, r.swingBeforeCut());
        if (isWrapped)
        {
            // After a loop end or a switch cut the beats count from the loop start again: its downbeat lies
            // in the part of the block after the cut, and in every whole pass of a short loop before it.
            const double cutSamples =
                r.shuffle == 0.0 ? ticksToSamples(end - start, true) : r.samplesBeforeCut;
            for (int pass = 0; pass <= r.wholePasses; ++pass)
            {
                // In a loop of one quarter the beat is number 0 in every pass; without this reset
                // the later ones would look like repeats and stay silent.
                lastBeat = ~numerator.load();
                addClickInRange(midi, postWrapStart.load(),
                                pass < r.wholePasses ? r.passTicks : r.postWrapEnd,
                                cutSamples + pass * r.passSamples, r.swingAfterCut());
            }
        }
    }

    // Sent for a due block whether or not the click is on.
    postMessageToUI(EngineMessage::stamped(EngineMessage::clock()));
}

void Transport::addClickInRange(juce::MidiBuffer& midi, double start, double end, double samplesIntoBlock,
                                const Swing& clock)
{
    const double ticksPerBeat = ticksPerQuarterNote / (denominator.load() * 0.25);
    // Takes the first beat at or after start, so one range yields at most one click. For 470 to
    // 490 in 4/4 the beat is 480, k is 1 and the low note is chosen.
    const double beat = std::ceil(start / ticksPerBeat) * ticksPerBeat;
    const auto k = static_cast<int>(beat / ticksPerBeat);
    if ((beat < end || beat == start) && k != lastBeat.load())
    {
        const int beatsPerBar = juce::jmax(1, numerator.load());
        const int note = k % beatsPerBar == 0 ? highClickNote : lowClickNote;
        const double intoRange =
            clock.shuffle == 0.0 ? ticksToSamples(beat - start, true) : clock.samplesBetween(start, beat);
        // At 120 bpm the 10 ticks from 470 to 480 are 459.375 samples, so the event lands at 459
        // when the range begins the block.
        const auto offset = static_cast<int>(std::trunc(samplesIntoBlock) + intoRange);
        midi.addEvent(MidiMessage::noteOn(1, note, 1.0f), offset);
        lastBeat = k;
    }
}

void Transport::processBlock(juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    juce::ScopedNoDenormals noDenormals;
    const int numSamples = buffer.getNumSamples();

    const float currentTempo = tempo.load();
    // exchange stores the tempo and returns the previous one in a single step, so a message goes
    // out only for a change.
    if (lastPostedTempo.exchange(currentTempo) != currentTempo)
        postMessageToUI(EngineMessage::stamped(EngineMessage::tempo(currentTempo)));

    const double length = currentSequenceLength();
    // This count also runs while the transport is stopped, at the plain tempo without shuffle. It
    // is folded into the sequence, so 1930 in a length of 1920 becomes 10; a length of 0 skips
    // fmod, which would give NaN.
    double freeRunning = freeRunningTicks.load() + numSamples * 8.0 / engineSampleRate * currentTempo;
    if (length > 0.0)
        freeRunning = std::fmod(freeRunning, length);
    freeRunningTicks = freeRunning;

    if (playing.load())
    {
        // Must come first, as addClickIfDue reads the range stored here.
        advance(numSamples);
        addClickIfDue(midi);
    }

    // Cleared beforehand because voices add their output to what the buffer holds.
    for (int channel = 0; channel < juce::jmin(2, buffer.getNumChannels()); ++channel)
        buffer.clear(channel, 0, numSamples);
    // Only while the click is on: switching it off also silences a click still sounding.
    if (metronome != nullptr && click.load())
        metronome->renderNextBlock(buffer, midi, 0, numSamples);

    // Receives the same MIDI buffer, with the click notes already in it.
    MachineAudioProcessor::processBlock(buffer, midi);
    lastAdvanceTime = transportNowMilliseconds();
}

} // namespace orvane
