/*
 * Keeps a set of step patterns and gives the processor two things made from them: arpeggiator
 * patterns holding the steps, and trigger notes in the loops that pick among those patterns. Grid
 * edits change only mPatternBuffer, and the arpeggiator gets them when patternToArp copies the
 * pattern across. A pattern is chosen through setNextPattern, which rewrites trigger notes by way
 * of editLoops, the path that loop changes share. The interval sets the pattern length behind
 * mirroring, trigger spacing and loop fitting, so setInterval redoes the mirroring and the fitting
 * together.
 */
#include "sequencer/InstrumentPattern.h"

#include "engine/Transport.h"
#include "platform/Clock.h"
#include "sequencer/InstrumentPatternDelegate.h"

#include <cmath>
#include <memory>
#include <set>

namespace orvane
{
namespace
{

MidiMessage at(const MidiMessage& message, double time)
{
    return MidiMessage(message, time);
}

MidiMessage triggerOn(int note, double time)
{
    return at(MidiMessage::noteOn(InstrumentPattern::noteChannel, note, InstrumentPattern::noteVelocity),
              time);
}

MidiMessage triggerOff(int note, double time)
{
    return at(MidiMessage::noteOff(InstrumentPattern::noteChannel, note), time);
}

} // namespace

// Works in two passes: it first collects an edited copy of each loop, then hands the changed
// copies over in one call and ends notes the swap would leave sounding. An edit must return false
// when it changed nothing, or the loop is swapped for an identical copy.
template <typename Edit> void InstrumentPattern::editLoops(const std::vector<int>& indices, Edit&& edit)
{
    if (mAudioProcessor == nullptr)
        return;
    std::vector<MachineAudioProcessor::LoopReplacement> loops;
    for (const int index : indices)
    {
        MachineAudioProcessor::LoopReplacement loop;
        loop.index = index;
        auto& notes = loop.notes.emplace();
        bool found = false;
        mAudioProcessor->readLoop(index,
                                  [&](const Sequence& source)
                                  {
                                      notes = source.notes;
                                      found = true;
                                  });
        if (!found)
            continue;
        // The edits find where a note ends through noteOffObject, so the copy is paired before the
        // edit sees it and again afterwards, once events have come and gone.
        notes.updateMatchedPairs();
        if (!edit(notes))
            continue;
        notes.updateMatchedPairs();
        loops.push_back(std::move(loop));
    }
    if (loops.empty())
        return;

    // Remember what the playing loop's new list strikes before the swap hands back the old one.
    const int playing = mAudioProcessor->currentSequence.load();
    std::set<std::int32_t> stillStruck;
    const bool isPlaying = mTransport != nullptr && mTransport->isPlaying();
    // Points into loops, which must not grow from here on. Before replaceLoops it reads the new
    // notes, afterwards the old ones.
    MidiMessageSequence* playingList = nullptr;
    for (auto& loop : loops)
        if (isPlaying && loop.index == playing)
            playingList = &*loop.notes;
    if (playingList != nullptr)
        for (const auto& e : *playingList)
            if (e->message.isNoteOn())
                stillStruck.insert(makeKey(e->message.getNoteNumber(), e->message.getChannel()));

    mAudioProcessor->replaceLoops(loops);
    if (playingList == nullptr)
        return;

    // A note of the old list whose note-off left with it would hang.
    std::set<std::int32_t> ended;
    // Sends one note-off per key, however often the old list struck it: 64 triggers of one note
    // give a single message. Keys that the new list strikes too are passed over.
    for (const auto& e : *playingList)
    {
        const auto& m = e->message;
        const auto key = makeKey(m.getNoteNumber(), m.getChannel());
        if (!m.isNoteOn() || !isValidChannel(m.getChannel()) || stillStruck.count(key) != 0 ||
            !ended.insert(key).second)
            continue;
        mAudioProcessor->postMessageToEngine(
            MidiMessage(MidiMessage::noteOff(m.getChannel(), m.getNoteNumber()), platform::absoluteTime()));
    }
}

InstrumentPattern::InstrumentPattern(int numPatterns, MachineAudioProcessor* processor, Transport* transport,
                                     int patternNoteStart)
    : mTransport(transport), mAudioProcessor(processor), mPatternNoteStart(patternNoteStart),
      mNumPatterns(juce::jlimit(0, maxPatterns, numPatterns))
{
    if (mAudioProcessor != nullptr)
    {
        auto& arp = mAudioProcessor->getBlockArp();
        // Taken before ours are added, so that pattern p sits at mFirstArpPattern + p: with 3
        // patterns there already, pattern 2 is at index 5.
        mFirstArpPattern = arp.getNumPatterns();
        for (int i = 0; i < mNumPatterns; ++i)
        {
            juce::BigInteger keys;
            keys.setBit(patternToNote(i));
            arp.addPattern(std::make_unique<ArpPattern>(keys, patternToNote(i), juce::MidiBuffer(),
                                                        initialArpLength, false, true));
        }
    }
    mControlEventList.reserve(16);
}

//==================================================================================================
int InstrumentPattern::getInterval()
{
    if (mTimeDivide == 0)
        mTimeDivide = 1;
    return mTimeDivide;
}

void InstrumentPattern::setInterval(int interval)
{
    if ((interval != 1 && interval != 2) || interval == getInterval())
        return;
    // Stored first, because patternToArp and fixNotes read the interval back to work out positions
    // and lengths.
    mTimeDivide = interval;
    for (int p = 0; p < mNumPatterns; ++p)
        patternToArp(p);
    fixNotes();
}

float InstrumentPattern::currentNoteLength()
{
    return static_cast<float>(barTicks) / static_cast<float>(getInterval());
}

int InstrumentPattern::patternLengthTicks()
{
    return barTicks / getInterval();
}

void InstrumentPattern::reset()
{
    mCurrentPatternId = 0;
    mNextPatternId = 0;
    for (int p = 0; p < mNumPatterns; ++p)
        clearPattern(p);
    writeTriggerNotes(allLoops(), mCurrentPatternId, currentNoteLength());
    patternToArp(mCurrentPatternId);
}

// A column lasts 240 ticks at interval 1 and 120 at interval 2. A block ending at tick 1920 is on
// column 8 at interval 1, but 16 columns in at interval 2, which wraps to column 0.
int InstrumentPattern::getCurrentBeat()
{
    if (mTransport == nullptr)
        return 0;
    const int beatTicks = columnTicks / getInterval();
    const auto n = static_cast<long>(std::lround(mTransport->getCurrentBlockRange().end / beatTicks));
    return n < 0 ? 0 : static_cast<int>(n % numColumns);
}

//==================================================================================================
void InstrumentPattern::addControllerType(int controllerNumber, float defaultValue)
{
    mControlEventList.push_back({ controllerNumber, defaultValue });
}

// Adds one event per column, at 0, 240 and so on up to 3600, on top of whatever the pattern holds.
// A second call for the same controller doubles the events.
void InstrumentPattern::fillWithControlEvents(int channel, int controllerNumber, int value, int pattern)
{
    if (!isValidPattern(pattern))
        return;
    auto& events = mPatternBuffer[static_cast<size_t>(pattern)];
    for (int column = 0; column < numColumns; ++column)
        events.addEvent(
            at(MidiMessage::controllerEvent(channel, controllerNumber, value), column * columnTicks));
}

// Changes an event that is already there and never adds one, so the lane must have been filled
// first. The time has to match exactly: in a freshly filled lane 480 reaches column 2 and 481
// reaches nothing.
void InstrumentPattern::updateControlEvents(int channel, int controllerNumber, int value, double time,
                                            int pattern)
{
    if (!isValidPattern(pattern))
        return;
    for (const auto& e : mPatternBuffer[static_cast<size_t>(pattern)])
    {
        auto& m = e->message;
        if (m.isController() && m.getChannel() == channel && m.getControllerNumber() == controllerNumber &&
            m.getTimeStamp() == time)
        {
            // Same time, so the list stays in order.
            m = at(MidiMessage::controllerEvent(channel, controllerNumber, value), time);
            return;
        }
    }
}

// Track 2 at column 5 is note 38, on at tick 1200 and off at 1260. Anything outside the grid is
// ignored.
void InstrumentPattern::setState(bool on, int track, int column, int pattern)
{
    if (!isValidPattern(pattern) || track < 0 || track >= mNumTracks || column < 0 || column >= numColumns)
        return;
    auto& events = mPatternBuffer[static_cast<size_t>(pattern)];
    const int note = track + firstTrackNote;
    const double time = column * columnTicks;
    if (on)
    {
        events.addEvent(triggerOn(note, time));
        events.addEvent(triggerOff(note, time + stepLength));
        // Pairing lets a later removal take the note-off along and lets patternToArp find the
        // note's end.
        events.updateMatchedPairs();
        return;
    }
    for (int i = 0; i < events.getNumEvents(); ++i)
    {
        const auto& m = events.getEventPointer(i)->message;
        if (m.isNoteOn() && m.getNoteNumber() == note && m.getTimeStamp() == time)
        {
            events.deleteEvent(i, true);
            return;
        }
    }
}

// The lanes are refilled because updateControlEvents can only change events that exist. Two lanes
// give 2 x 16 channels x 16 columns = 512 events. The arpeggiator keeps its old copy until
// patternToArp is called.
void InstrumentPattern::clearPattern(int pattern)
{
    if (!isValidPattern(pattern))
        return;
    mPatternBuffer[static_cast<size_t>(pattern)].clear();
    for (int channel = 1; channel <= 16; ++channel)
        for (const auto& lane : mControlEventList)
            fillWithControlEvents(channel, lane.controllerNumber, static_cast<int>(lane.defaultValue),
                                  pattern);
}

// At +240 a note on column 15 goes from 3600 to 3840 and wraps to 0, its note-off from 3660 to 60.
// At -240 a note at 0 becomes -240, which the remainder leaves negative, so a bar is added to give
// 3600. Shifts by whole columns keep a 60-tick step in one piece.
void InstrumentPattern::shiftPattern(int pattern, double amount)
{
    if (!isValidPattern(pattern))
        return;
    auto& events = mPatternBuffer[static_cast<size_t>(pattern)];
    MidiMessageSequence shifted;
    for (const auto& e : events)
    {
        int time = static_cast<int>(e->message.getTimeStamp() + amount) % barTicks;
        if (time < 0)
            time += barTicks;
        shifted.addEvent(at(e->message, time));
    }
    shifted.updateMatchedPairs();
    events.swapWith(shifted);
}

//==================================================================================================
void InstrumentPattern::setCurrentPattern(int pattern)
{
    // Choosing the current pattern again returns early, so a different one waiting in
    // mNextPatternId stays there.
    if (pattern == mCurrentPatternId)
        return;
    mCurrentPatternId = pattern;
    mNextPatternId = pattern;
    if (mDelegate != nullptr)
        mDelegate->didSetCurrentPattern(*this, pattern);
}

// While the transport plays, only mNextPatternId and the loops change here; mCurrentPatternId
// waits for a call to setCurrentPattern. Recording re-points the trigger at one boundary, while
// the other path rewrites the trigger notes of one loop under loop write and of all loops without
// it.
void InstrumentPattern::setNextPattern(int pattern)
{
    if (!isValidPattern(pattern) || mTransport == nullptr || mAudioProcessor == nullptr)
        return;
    SongPosition position;
    mTransport->getCurrentPosition(position);
    const double pos = position.songPositionTicks;
    mNextPatternId = pattern;
    const float length = currentNoteLength();
    const int numInUse = juce::jmax(1, mTransport->getNumSequences());
    int sequence = juce::jlimit(0, numSequences - 1, mAudioProcessor->currentSequence.load());

    if (mTransport->isRecording() && mTransport->isPlaying())
    {
        // Finds the next pattern start at or after the position: with length 1920, position 2000
        // gives 3840. In a loop 3840 long that is the end, so the change lands at 0, in the
        // following loop unless the transport is looping.
        double time = std::ceil(pos / length) * length;
        if (time >= currentSequenceLength())
        {
            if (!mTransport->isLooping())
                sequence = (sequence + 1) % numInUse;
            time = 0.0;
        }
        setPatternForSequenceAtTime(pattern, sequence, length, time);
        return;
    }

    if (!mTransport->isPlaying())
        setCurrentPattern(pattern);
    // With less than one pattern left, the change belongs to the loop that comes next: at length
    // 3840, position 5000 in a loop of 7680 is too late for this one. Only the loop write branch
    // uses the result.
    if (!mTransport->isLooping() && mTransport->isPlaying() && pos + length > currentSequenceLength())
        sequence = (sequence + 1) % numInUse;
    if (!mTransport->isLoopWrite())
        writeTriggerNotes(allLoops(), pattern, length);
    else
        setPatternForSequence(pattern, sequence, length);
}

void InstrumentPattern::patternToArp(int pattern)
{
    if (!isValidPattern(pattern) || mAudioProcessor == nullptr)
        return;
    auto& arp = mAudioProcessor->getBlockArp();
    const int target = mFirstArpPattern + pattern;
    // The processor can be exchanged through setAudioProcessor, which adds no patterns to the new
    // one's arpeggiator.
    if (target >= arp.getNumPatterns())
        return;

    // The stored steps span a full bar at either interval and are squeezed on the way out. At
    // interval 2 a step from 1920 to 1980 becomes 960 to 990, in keeping with the halved length of
    // 1920.
    const int interval = getInterval();
    auto position = [interval](double time) { return static_cast<int>(time / interval); };
    juce::MidiBuffer buffer;
    for (const auto& e : mPatternBuffer[static_cast<size_t>(pattern)])
    {
        const auto& m = e->message;
        if (m.isNoteOn())
        {
            buffer.addEvent(MidiMessage::noteOn(noteChannel, m.getNoteNumber(), noteVelocity),
                            position(m.getTimeStamp()));
            if (e->noteOffObject != nullptr)
                buffer.addEvent(MidiMessage::noteOff(noteChannel, m.getNoteNumber()),
                                position(e->noteOffObject->message.getTimeStamp()));
        }
        else if (m.isController())
        {
            buffer.addEvent(
                MidiMessage::controllerEvent(m.getChannel(), m.getControllerNumber(), m.getControllerValue()),
                position(m.getTimeStamp()));
        }
    }

    // The arpeggiator may be playing the patterns it holds: the list is rebuilt with a new pattern in place.
    std::vector<std::unique_ptr<ArpPattern>> patterns;
    patterns.reserve(static_cast<size_t>(arp.getNumPatterns()));
    for (int i = 0; i < arp.getNumPatterns(); ++i)
        patterns.push_back(std::make_unique<ArpPattern>(*arp.getPattern(i)));
    // Changed while the list is still held here, before setPatterns takes it over.
    auto& mirrored = *patterns[static_cast<size_t>(target)];
    mirrored.length = currentNoteLength();
    mirrored.events.swapWith(buffer);
    arp.setPatterns(std::move(patterns));
    arp.reset();
}

void InstrumentPattern::setPatternForSequence(int pattern, int sequenceIndex, float noteLength)
{
    if (!isValidPattern(pattern))
        return;
    writeTriggerNotes({ sequenceIndex }, pattern, noteLength);
}

// Drops only notes, so controller events in the loop survive. With length 1920 the triggers run
// from 0 to 1920, 1920 to 3840 and so on, the last one ending at tick 122880, whatever the loop's
// own length.
void InstrumentPattern::writeTriggerNotes(const std::vector<int>& indices, int pattern, float noteLength)
{
    const int note = patternToNote(pattern);
    editLoops(indices,
              [note, noteLength](MidiMessageSequence& notes)
              {
                  notes.removeEventsIf([](const MidiMessage& m) { return m.isNoteOn() || m.isNoteOff(); });
                  for (int i = 0; i < triggersPerLoop; ++i)
                      notes.addNotePair(triggerOn(note, i * noteLength),
                                        triggerOff(note, (i + 1) * noteLength));
                  return true;
              });
}

void InstrumentPattern::setPatternForSequenceAtTime(int pattern, int sequenceIndex, float noteLength,
                                                    double time)
{
    if (!isValidPattern(pattern))
        return;
    const int note = patternToNote(pattern);
    editLoops({ sequenceIndex },
              [note, noteLength, time](MidiMessageSequence& notes)
              {
                  // A note-on without its note-off is left alone: its length is unknown.
                  int replaced = 0;
                  // Runs backwards because deleting a note takes its later note-off as well, which
                  // leaves the indices still to visit unchanged. The new notes go in after the
                  // scan, so they are not found and replaced in turn.
                  for (int i = notes.getNumEvents(); --i >= 0;)
                  {
                      const auto* e = notes.getEventPointer(i);
                      if (e->message.isNoteOn() && e->message.getTimeStamp() == time &&
                          e->noteOffObject != nullptr)
                      {
                          notes.deleteEvent(i, true);
                          ++replaced;
                      }
                  }
                  for (int i = 0; i < replaced; ++i)
                      notes.addNotePair(triggerOn(note, time), triggerOff(note, time + noteLength));
                  return replaced > 0;
              });
}

// Going from interval 1 to 2, a trigger at 3840 lasting 3840 becomes two, at 3840 and 5760, each
// 1920 long. Going back, the one at 5760 is off the grid (5760 / 3840 = 1.5) and is dropped, while
// the one at 3840 is stretched to 3840 ticks.
void InstrumentPattern::fixNotes()
{
    const double length = patternLengthTicks();
    editLoops(allLoops(),
              [length](MidiMessageSequence& notes)
              {
                  MidiMessageSequence fitted;
                  for (const auto& e : notes)
                  {
                      const auto& m = e->message;
                      const double t = m.getTimeStamp();
                      if (m.isNoteOn())
                      {
                          if (std::fmod(t / length, 1.0) != 0.0)
                              continue;
                          // Without a note-off the note counts as one pattern long.
                          const double lasted = e->noteOffObject != nullptr
                                                    ? e->noteOffObject->message.getTimeStamp() - t
                                                    : length;
                          fitted.addNotePair(triggerOn(m.getNoteNumber(), t),
                                             triggerOff(m.getNoteNumber(), t + length));
                          if (lasted > length)
                              fitted.addNotePair(triggerOn(m.getNoteNumber(), t + length),
                                                 triggerOff(m.getNoteNumber(), t + 2 * length));
                      }
                      else if (!m.isNoteOff())
                      {
                          // Old note-offs are left behind because each kept note has been given a
                          // new one.
                          fitted.addEvent(m);
                      }
                  }
                  notes.swapWith(fitted);
                  return true;
              });
}

//==================================================================================================
const MidiMessageSequence& InstrumentPattern::getPatternEvents(int pattern) const
{
    // Static, so the returned reference outlives the call. For a valid index the reference is to
    // the live list, and later edits show through it.
    static const MidiMessageSequence none;
    return isValidPattern(pattern) ? mPatternBuffer[static_cast<size_t>(pattern)] : none;
}

// Stays 0 without a processor, and setNextPattern then takes the position as past the loop's end.
float InstrumentPattern::currentSequenceLength()
{
    float length = 0.0f;
    if (mAudioProcessor != nullptr)
        mAudioProcessor->readLoop(mAudioProcessor->currentSequence.load(),
                                  [&length](const Sequence& loop) { length = loop.length; });
    return length;
}

std::vector<int> InstrumentPattern::allLoops()
{
    std::vector<int> indices(numSequences);
    for (int i = 0; i < numSequences; ++i)
        indices[static_cast<size_t>(i)] = i;
    return indices;
}

} // namespace orvane
