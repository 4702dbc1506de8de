/*
 * Turns gestures on the piano-roll surface into changes of one loop's note list and gets them to
 * the engine. An edit calls sync, which brings the list and its note objects up to the engine's
 * revision and records baseKeys. It then changes notes through the holders behind the given views,
 * restores links and time order where times changed, and calls handOver. That succeeds only
 * against the revision last read; otherwise it merges what was recorded since and tries again.
 * Snapshots for undo bracket this sequence. setupWithAudioProcessor must come before any edit,
 * since it supplies the processor, surface and left column.
 */
#include "sequencer/pianoroll/MidiMessageSequencer.h"

#include "engine/MachineAudioProcessor.h"
#include "engine/Transport.h"
#include "host/CopyManager.h"
#include "platform/Clock.h"
#include "ui/controls/NoteNaming.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iostream>
#include <typeinfo>
#include <unordered_set>

namespace orvane
{

namespace
{

/** The bytes and time of an event, hashed: recorded events are told from those already known by it. */
std::uint64_t keyOf(const MidiMessage& m)
{
    // The eight bytes of the time go in first, then those of the message, so their order matters.
    // The time counts by its exact bits: an event moved by the smallest fraction gets another key.
    std::uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](std::uint8_t byte)
    {
        h ^= byte;
        h *= 1099511628211ull;
    };
    const double time = m.getTimeStamp();
    std::uint64_t timeBits = 0;
    static_assert(sizeof(timeBits) == sizeof(time));
    std::memcpy(&timeBits, &time, sizeof(time));
    for (int i = 0; i < 8; ++i)
        mix(static_cast<std::uint8_t>(timeBits >> (8 * i)));
    for (int i = 0; i < m.getRawDataSize(); ++i)
        mix(m.getRawData()[i]);
    return h;
}

/** A note's identity: its note-on and, when linked, its note-off. */
std::uint64_t noteKeyOf(const MidiMessageSequence::MidiEventHolder& noteOn)
{
    // A note without a note-off keeps the plain key of its note-on. Once the note-off is linked
    // the key changes, which is why pickUp also looks notes up by note-on alone.
    auto h = keyOf(noteOn.message);
    if (noteOn.noteOffObject != nullptr)
        h = h * 31u + keyOf(noteOn.noteOffObject->message);
    return h;
}

std::type_index clipClass()
{
    // The class is named outright rather than taken from the object, so a subclass copies and
    // pastes under the same type.
    return typeid(MidiMessageSequencer);
}

float singlePrecisionTime(const MidiMessageSequence::MidiEventHolder& e)
{
    // Edits compute in float, so a time written back may differ slightly from the double it came
    // from. Comparisons with such times need a tolerance, as in assioatedControlEvents.
    return static_cast<float>(e.message.getTimeStamp());
}

} // namespace

MidiMessageSequencer::MidiMessageSequencer(CopyManager& clipboardToUse) : clipboard(clipboardToUse)
{
}

// Members are destroyed in reverse order of declaration, which would take the note objects down
// before the surface; the explicit reset turns that order round.
MidiMessageSequencer::~MidiMessageSequencer()
{
    // The surface lists the views the note objects own: it goes first.
    sequencer.reset();
}

void MidiMessageSequencer::readTimeSignature(float& numerator, float& denominator) const
{
    // 4/4 stands when there is no processor, no transport or no position to be had, so both
    // outputs are set on every path.
    numerator = 4.0f;
    denominator = 4.0f;
    SongPosition position;
    if (processor != nullptr)
        if (const auto* t = processor->getTransport(); t != nullptr && t->getCurrentPosition(position))
        {
            numerator = static_cast<float>(position.timeSigNumerator);
            denominator = static_cast<float>(position.timeSigDenominator);
        }
}

void MidiMessageSequencer::setupWithAudioProcessor(MachineAudioProcessor& p, juce::Rectangle<float> frame)
{
    processor = &p;
    sequenceIndex = juce::jlimit(0, numSequences - 1, p.currentSequence.load());
    viewBounds = frame.withZeroOrigin();
    // The surface gets what the left column and the header leave: a frame of 1024 by 768 gives it
    // 902 by 731 at (122, 37). On the first setup leftColumn is still null while the surface is
    // configured, hence the check in rowsDidScrollBegin.
    sequencer = std::make_unique<Sequencer>(juce::Rectangle<float>(
        leftColumnWidth, headerHeight, frame.getWidth() - leftColumnWidth, frame.getHeight() - headerHeight));
    sequencer->setDelegate(this);
    sequencer->setHeaderHeight(static_cast<int>(headerHeight));
    leftColumn = std::make_unique<RowHeaderColumn>(frame.getHeight() - headerHeight);
    editPrevious.reset();
    assioateControlEvents = false;

    float numerator = 4.0f, denominator = 4.0f;
    readTimeSignature(numerator, denominator);
    sequencer->setTimeSigNumerator(numerator);
    sequencer->setTimeSigDenominator(denominator);

    editSequence(sequenceIndex);
}

void MidiMessageSequencer::editSequence(int index)
{
    sequenceIndex = juce::jlimit(0, numSequences - 1, index);
    // The note objects must let go of their holders before the copy below replaces the list those
    // holders live in.
    retireEvents();
    revision = processor->copyLoopNotesAtBoundary(sequenceIndex, notes);

    // A loop of no length (a session may hold one) still shows a bar: the surface needs a range to scale.
    float length = 0.0f, numerator = 4.0f, denominator = 4.0f;
    processor->readLoop(sequenceIndex, [&length](const Sequence& loop) { length = loop.length; });
    readTimeSignature(numerator, denominator);
    // One bar, counted at 1920 to a whole note: 4/4 gives 1920, 3/4 and 6/8 give 1440. An empty
    // loop in 3/4 thus shows 0 to 1440, unless getMaxEnd is lower.
    const float bar = numerator * 1920.0f / denominator;
    sequencer->setViewPosition(0.0f, std::min(std::max(length, bar), sequencer->getMaxEnd()));
    refreshAll();
}

//==============================================================================
bool MidiMessageSequencer::isNote(const Holder& e)
{
    // Note-offs and controllers get no note object of their own; a note-off is reached through its
    // note-on's link.
    return e.message.isNoteOn(false);
}

MidiSequencerEvent* MidiMessageSequencer::eventOf(const SequencerEventView* view)
{
    if (view == nullptr)
        return nullptr;
    // An event of another class gives null, just as a view without an event does, so callers test
    // the result.
    return dynamic_cast<MidiSequencerEvent*>(const_cast<SequencerEvent*>(view->getSequencerEvent()));
}

std::vector<MidiSequencerEvent*> MidiMessageSequencer::notesOf(const Views& views)
{
    // The caller's list may still name views of retired note objects. Their holder is null, so
    // they drop out here, which is why edits call this after sync and not before it.
    std::vector<MidiSequencerEvent*> result;
    for (const auto* v : views)
        if (auto* e = eventOf(v); e != nullptr && e->getHolder() != nullptr)
            result.push_back(e);
    return result;
}

MidiSequencerEvent& MidiMessageSequencer::makeEvent(Holder& noteOn)
{
    events.push_back(std::make_unique<MidiSequencerEvent>(&noteOn));
    return *events.back();
}

std::vector<MidiSequencerEvent*> MidiMessageSequencer::getNoteEvents() const
{
    std::vector<MidiSequencerEvent*> result;
    for (const auto& e : events)
        result.push_back(e.get());
    return result;
}

std::unique_ptr<MidiMessageSequence> MidiMessageSequencer::snapshot() const
{
    // The copy gets its links matched afresh, so an undo entry can be used on its own after notes
    // has moved on.
    auto copy = std::make_unique<MidiMessageSequence>(notes);
    copy->updateMatchedPairs();
    return copy;
}

void MidiMessageSequencer::relinkAndSort()
{
    notes.updateMatchedPairs();
    notes.sort();
}

void MidiMessageSequencer::retireEvents()
{
    // The surface forgets the events first, because it refers to views they own. A null holder
    // then marks each note object as gone for notesOf, while the move to retired keeps it and its
    // view in memory until the next sync.
    if (sequencer != nullptr)
        sequencer->clearEvents();
    for (auto& e : events)
    {
        e->setHolder(nullptr);
        retired.push_back(std::move(e));
    }
    events.clear();
}

SequencerEventView& MidiMessageSequencer::viewForEvent(SequencerEvent& event)
{
    // The cast holds because the surface is given only events from makeEvent. The view is made on
    // first request and belongs to the note object; its tag is that object's address, unique as
    // long as the object lives.
    auto& e = static_cast<MidiSequencerEvent&>(event);
    if (e.getView() == nullptr)
    {
        auto view = std::make_unique<SequencerEventView>();
        view->setSequencerEvent(&e);
        view->setTag(reinterpret_cast<std::intptr_t>(&e));
        e.setView(std::move(view));
    }
    return *e.getView();
}

void MidiMessageSequencer::refreshAll()
{
    retireEvents();
    // Notes still being recorded come too: they grow on the surface until their note-off arrives.
    for (const auto& h : notes)
        if (isNote(*h))
            sequencer->addSequencerEvent(makeEvent(*h));
    sequencer->refresh();
    sequencer->showSequencerWithDefaultEventType(sequencer->getLastEventType());
}

//==============================================================================
// Keeping up with the engine

void MidiMessageSequencer::sync()
{
    // This comes before pickUp, which may retire objects whose views are in the list the current
    // edit was called with. Clearing afterwards would destroy those views while the edit still
    // reads them.
    retired.clear();
    if (processor->getLoopsRevision() != revision)
        pickUp();
    // Taken after pickUp, these keys describe the list the engine held at this revision.
    // mergeRecorded subtracts them from a later list to find what is new, and its binary search
    // needs them sorted.
    baseKeys.clear();
    baseKeys.reserve(static_cast<size_t>(notes.getNumEvents()));
    for (const auto& e : notes)
        baseKeys.push_back(keyOf(e->message));
    std::sort(baseKeys.begin(), baseKeys.end());
}

void MidiMessageSequencer::pickUp()
{
    MidiMessageSequence fresh;
    revision = processor->copyLoopNotesAtBoundary(sequenceIndex, fresh);

    std::unordered_multimap<std::uint64_t, Holder*> byNote, byNoteOn;
    for (const auto& h : fresh)
        if (isNote(*h))
        {
            byNote.emplace(noteKeyOf(*h), h.get());
            byNoteOn.emplace(keyOf(h->message), h.get());
        }
    // Each fresh note can be claimed by one note object only. Two identical notes in the loop
    // therefore go to two different objects instead of both landing on the first.
    std::unordered_set<const Holder*> taken;
    const auto take = [&](std::unordered_multimap<std::uint64_t, Holder*>& map, std::uint64_t key) -> Holder*
    {
        const auto range = map.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            if (taken.insert(it->second).second)
                return it->second;
        return nullptr;
    };

    // The same notes first; then a note that was being recorded finds itself again with its note-off.
    std::vector<MidiSequencerEvent*> unmatched;
    for (auto& e : events)
    {
        const auto* old = e->getHolder();
        if (auto* found = take(byNote, noteKeyOf(*old)))
            e->setHolder(found);
        else
            unmatched.push_back(e.get());
    }
    for (auto* e : unmatched)
    {
        const auto* old = e->getHolder();
        // Only a note that had no note-off may match by its note-on alone. A finished note whose
        // end has changed counts as gone, and its new form gets a new object below.
        Holder* found = old->noteOffObject == nullptr ? take(byNoteOn, keyOf(old->message)) : nullptr;
        e->setHolder(found);
        if (found == nullptr)
            sequencer->removeEvent(*e);
    }
    // Objects without a note are retired rather than destroyed, since the running edit may have
    // their views in its list. The move leaves null pointers in events, which the erase then
    // removes.
    for (auto& e : events)
        if (e->getHolder() == nullptr)
            retired.push_back(std::move(e));
    events.erase(std::remove(events.begin(), events.end(), nullptr), events.end());

    // The holders change lists with the swap, so the pointers just set on the note objects now
    // lead into notes. The old holders go away with fresh, by which time no object in events
    // refers to them.
    notes.swapWith(fresh);
    for (const auto& h : notes)
        if (isNote(*h) && taken.count(h.get()) == 0)
            sequencer->addSequencerEvent(makeEvent(*h));
    for (auto& e : events)
        sequencer->addView(viewForEvent(*e), *e);
    sequencer->completeNotes();
}

void MidiMessageSequencer::handOver()
{
    for (;;)
    {
        // A result of 0 means the loop has changed since revision was read. Each merge alters
        // notes and reads a newer revision, so the copy is made anew on every pass.
        MidiMessageSequence copy(notes);
        copy.updateMatchedPairs();
        if (const auto newRevision = processor->replaceLoopNotesIfUnchanged(sequenceIndex, copy, revision))
        {
            revision = newRevision;
            return;
        }
        mergeRecorded();
    }
}

void MidiMessageSequencer::mergeRecorded()
{
    // What the engine holds beyond the list this edit started from was recorded meanwhile: it joins the
    // edited list, as if it had come just after the edit.
    MidiMessageSequence fresh;
    revision = processor->copyLoopNotesAtBoundary(sequenceIndex, fresh);
    // Working on a copy of the keys lets each be used up once: if the base had two identical
    // events and the engine now has three, two are struck off and the third is added. An event
    // that the edit moved or deleted is still in the base, so its old form does not come back.
    auto known = baseKeys;
    std::vector<const MidiMessage*> added;
    for (const auto& e : fresh)
    {
        const auto key = keyOf(e->message);
        const auto it = std::lower_bound(known.begin(), known.end(), key);
        if (it != known.end() && *it == key)
            known.erase(it);
        else
            added.push_back(&e->message);
    }
    for (const auto* m : added)
    {
        notes.addEvent(*m);
        // The merged events become part of the base, or another pass of handOver would add them a
        // second time. Inserting at the upper bound keeps the keys sorted.
        baseKeys.insert(std::upper_bound(baseKeys.begin(), baseKeys.end(), keyOf(*m)), keyOf(*m));
    }
    relinkAndSort();
    std::unordered_set<const Holder*> shown;
    // Existing note objects keep their holders through the merge, so only note-ons that arrived
    // with it need an object.
    for (const auto& e : events)
        shown.insert(e->getHolder());
    for (const auto& h : notes)
        if (isNote(*h) && shown.count(h.get()) == 0)
            sequencer->addSequencerEvent(makeEvent(*h));
}

void MidiMessageSequencer::newEvent()
{
    sync();
}

void MidiMessageSequencer::restoreNotes(const MidiMessageSequence& list)
{
    // With the base brought up to date first, events the engine already has but the restored list
    // lacks count as known and stay out. Only what is recorded after this point is merged in.
    sync();
    notes = list;
    relinkAndSort();
    handOver();
    refreshAll();
}

//==============================================================================
// Edits

void MidiMessageSequencer::makeUndo(const juce::String&, std::unique_ptr<MidiMessageSequence>,
                                    std::unique_ptr<MidiMessageSequence>)
{
    std::cerr << "should be implemented by subclass\n";
}

void MidiMessageSequencer::surfaceTouchedAtPoint(juce::Point<float> p)
{
    sync();
    auto previous = snapshot();
    // A row position of 59.4 becomes 60.4 and is cut to note 60.
    const int note = static_cast<int>(sequencer->pixelToRow(p.y) + 1.0f);
    const auto noteOn = useAdvancedNotes ? MidiMessage::extendedNoteOn(createChannel, note, createdVelocity,
                                                                       NoteValues::created())
                                         : MidiMessage::noteOn(createChannel, note, createdVelocity);
    // The grid line at or before the touch, not the nearest.
    const float x = p.x;
    // With a grid of 480, a touch at 1400 leaves a remainder of 440 and starts the note at 960,
    // although 1440 is nearer; the note ends at 1440.
    const float start = grid != 0.0f ? x - std::fmod(x, grid) : x;
    const float length = grid != 0.0f ? grid : ungriddedLength;
    auto* holder =
        notes.addNotePair(MidiMessage(noteOn, start),
                          MidiMessage(MidiMessage::noteOff(createChannel, note, 0.0f), start + length));
    notes.sort();
    // The holder from addNotePair is used after the sort, so sorting must reorder holders without
    // recreating them. All note objects depend on this.
    auto& e = makeEvent(*holder);
    sequencer->addSequencerEvent(e);
    // The hand-over comes before the second snapshot, so that events merged on the way are in the
    // undo entry's later list too.
    handOver();
    makeUndo("Event Added", std::move(previous), snapshot());
    refreshAll();
}

void MidiMessageSequencer::eventsBeginDrag(const Views&, juce::Point<float> point)
{
    sync();
    // One snapshot serves the whole drag: eventsDrag may run many times, and eventsDragComplete
    // makes a single undo entry from it.
    editPrevious = snapshot();
    dragStart = point;
}

void MidiMessageSequencer::eventsDrag(const Views& views, juce::Point<float> point)
{
    const float dx = point.x - dragStart.x;
    const float dy = point.y - dragStart.y;
    // With a grid, a sideways move must exceed a full step before anything happens. At grid 480,
    // dx of 480 does nothing, while 500 gives a shift of 480.
    if (!(std::abs(dx) > grid || grid == 0.0f || std::abs(dy) > 1.0f))
        return;
    sync();
    const auto moved = notesOf(views);
    const float g = grid != 0.0f ? grid : 1.0f;
    int r = static_cast<int>(std::round(dy));
    float t = g * std::trunc(dx / g);

    // The deltas are cut to what every note allows: none before time 0, rows only inside the limits.
    for (const auto* e : moved)
    {
        // All notes share one shift, so their spacing is kept. If the earliest starts at 240 and t
        // is -480, t becomes -240 for all; a single note at a row limit cancels the row change for
        // all. The upper row limit is exclusive.
        const float s = singlePrecisionTime(*e->getHolder());
        if (s + t < 0.0f && std::abs(t) > std::abs(s))
            t = -s;
        const float note = e->rowPosition();
        if (note + r < sequencer->getRowMin() || note + r >= sequencer->getRowMax())
            r = 0;
    }
    sequencer->eventsMovedByRow(r, t);

    for (auto* e : moved)
    {
        auto* h = e->getHolder();
        // The controllers are found by the note's time and number, so they are looked up before
        // either changes.
        if (h->message.isNoteOn())
            for (auto* c : assioatedControlEvents(h))
                c->message.setTimeStamp(c->message.getTimeStamp() + t);
        const int note = h->message.getNoteNumber() + r;
        h->message.setNoteNumber(note);
        h->message.setTimeStamp(singlePrecisionTime(*h) + t);
        if (auto* off = h->noteOffObject)
        {
            off->message.setTimeStamp(singlePrecisionTime(*off) + t);
            off->message.setNoteNumber(note);
        }
        if (auto* v = e->getView())
            v->setFrame(sequencer->rectForEvent(*e));
    }
    relinkAndSort();
    // The anchor advances by the shift applied, not by the pointer's travel. After dx of 500 at
    // grid 480 it moves 480, and the remaining 20 counts towards the next step.
    dragStart = { dragStart.x + t, dragStart.y + static_cast<float>(r) };
    handOver();
}

void MidiMessageSequencer::eventsDragComplete(const Views&, juce::Point<float>)
{
    // Without a snapshot from eventsBeginDrag there is nothing to compare with, and no undo entry
    // is made.
    if (editPrevious == nullptr)
        return;
    sync();
    makeUndo("Events Moved", std::make_unique<MidiMessageSequence>(*editPrevious), snapshot());
    editPrevious.reset();
}

bool MidiMessageSequencer::eventsChangeLength(const Views& views, float d)
{
    const float g = grid;
    if (std::abs(d) <= g && g != 0.0f)
        return false;
    sync();
    // With a grid the change is one step, however large d is. At grid 480, a note of 960 with d of
    // -500 becomes 480; the same again would give 0, so it stays at 480. Without a grid d applies
    // as it is, down to minimumLength.
    float step = d;
    if (g != 0.0f)
        step = d > 0.0f ? g : (d < 0.0f ? -g : 0.0f);
    for (auto* e : notesOf(views))
    {
        auto* off = e->getHolder()->noteOffObject;
        if (off == nullptr)
            continue;
        const float s = singlePrecisionTime(*e->getHolder());
        float end = singlePrecisionTime(*off);
        const float length = (end - s) + step;
        // Never shorter than the shortest note, and one shortened below a grid step snaps to it.
        if (length < g)
            end = s + std::max(g, minimumLength);
        else if (length >= minimumLength)
            end = end + step;
        else
            end = s + minimumLength;
        off->message.setTimeStamp(end);
    }
    for (auto* e : notesOf(views))
        if (auto* v = e->getView())
            v->setFrame(sequencer->rectForEvent(*e));
    relinkAndSort();
    handOver();
    return true;
}

void MidiMessageSequencer::eventsSetParameter(const Views& views, float dv, float df, float dr, float dt)
{
    sync();
    for (auto* e : notesOf(views))
    {
        auto* h = e->getHolder();
        // The rebuilt message is made without a time, so the old one is set again afterwards.
        // Since m refers to the message in the holder, everything needed from it is read before
        // the assignment.
        const double time = singlePrecisionTime(*h);
        const auto& m = h->message;
        // A velocity of nothing would turn the note-on into a note-off: the softest note stays a note.
        const float v = juce::jlimit(1.0f / 127.0f, 1.0f, m.getVelocity() / 127.0f + dv);
        MidiMessage rebuilt;
        if (m.isExtendedNoteOn())
        {
            // This word is not among those being adjusted; it is put back unchanged after the
            // others are rebuilt.
            const auto carried = m.getExtendedNoteData().values[NoteValues::carried];
            auto words =
                NoteValues::words(0.0f,
                                  juce::jlimit(-NoteValues::maxTune, NoteValues::maxTune,
                                               NoteValues::get(m, NoteValues::tune) + dt),
                                  juce::jlimit(0.0f, 1.0f, NoteValues::get(m, NoteValues::filter) + df),
                                  juce::jlimit(0.0f, 1.0f, NoteValues::get(m, NoteValues::resonance) + dr));
            words[NoteValues::carried] = carried;
            rebuilt = MidiMessage::extendedNoteOn(m.getChannel(), m.getNoteNumber(), v, words);
        }
        else
            rebuilt = MidiMessage::noteOn(m.getChannel(), m.getNoteNumber(), v);
        h->message = rebuilt;
        h->message.setTimeStamp(time);
        if (auto* view = e->getView())
            view->updateState();
    }
    handOver();
}

void MidiMessageSequencer::visualizeEvents(const Views& views, int type)
{
    for (auto* v : views)
        if (auto* e = eventOf(v))
        {
            e->setParameterType(type);
            v->updateState();
        }
}

bool MidiMessageSequencer::canSnapEventsToGrid(const Views& views)
{
    if (grid == 0.0f)
        return false;
    for (const auto* e : notesOf(views))
    {
        const float s = e->startPosition();
        if (s != roundToGrid(s, grid))
            return true;
    }
    return false;
}

void MidiMessageSequencer::snapEventsToGrid(const Views& views)
{
    sync();
    auto previous = snapshot();
    for (auto* e : notesOf(views))
    {
        auto* h = e->getHolder();
        const float s = singlePrecisionTime(*h);
        // The note-off moves by the same amount, which keeps the length: if a start goes from 500
        // to 480, an end at 700 goes to 680.
        const float snapped = roundToGrid(s, grid);
        h->message.setTimeStamp(snapped);
        if (auto* off = h->noteOffObject)
            off->message.setTimeStamp((singlePrecisionTime(*off) - s) + snapped);
        if (auto* v = e->getView())
            v->setFrame(sequencer->rectForEvent(*e));
    }
    relinkAndSort();
    handOver();
    makeUndo("Events Fixed To Grid", std::move(previous), snapshot());
}

MidiMessageSequencer::Events MidiMessageSequencer::rebuildMatching(MidiMessageSequence& scratch)
{
    Events result;
    retireEvents();
    for (const auto& h : notes)
        if (isNote(*h))
        {
            auto& e = makeEvent(*h);
            sequencer->addSequencerEvent(e);
            // A match is deleted from scratch along with its note-off, so each wanted note is
            // claimed once even if the loop holds equal ones. The caller's scratch list is used up
            // by this.
            for (int i = 0; i < scratch.getNumEvents(); ++i)
                if (scratch.getEventPointer(i)->isEqualTo(*h))
                {
                    result.push_back(&e);
                    scratch.deleteEvent(i, true);
                    break;
                }
        }
    return result;
}

MidiMessageSequencer::Events MidiMessageSequencer::eventsDuplicate(const Views& views, float m)
{
    sync();
    auto previous = snapshot();
    MidiMessageSequence copies;
    for (auto* e : notesOf(views))
    {
        auto* h = e->getHolder();
        if (h->noteOffObject == nullptr)
            continue;
        MidiMessage on(h->message), off(h->noteOffObject->message);
        // The channel and time are set before the pair goes into both lists, because
        // rebuildMatching finds the new notes by equality. Controllers keep their channel, as it
        // ties them to a note number.
        on.setChannel(createChannel);
        off.setChannel(createChannel);
        on.setTimeStamp(on.getTimeStamp() + m);
        off.setTimeStamp(off.getTimeStamp() + m);
        copies.addNotePair(on, off);
        notes.addNotePair(on, off);
        for (const auto* c : assioatedControlEvents(h))
            notes.addEvent(c->message, m);
    }
    copies.updateMatchedPairs();
    copies.sort();
    relinkAndSort();
    // The note objects are rebuilt before handOver, which only adds objects and so leaves the
    // result valid. A refreshAll after this would retire the ones being returned.
    auto result = rebuildMatching(copies);
    sequencer->refresh();
    // The view moves by the same distance as the copies, so they appear where the originals were.
    sequencer->setViewPosition(sequencer->getStart() + m, sequencer->getEnd() + m);
    handOver();
    makeUndo("Events Duplicated", std::move(previous), snapshot());
    return result;
}

void MidiMessageSequencer::eventsCopy(const Views& views)
{
    const auto copied = notesOf(views);
    float first = -1.0f;
    bool any = false;
    // The earliest finished note sets the clip's zero. Notes at 960 and 1440, the last ending at
    // 1920, are stored at 0 and 480, while the clip's length is 1920.
    for (const auto* e : copied)
        if (e->getHolder()->noteOffObject != nullptr)
        {
            first = any ? std::min(first, e->startPosition()) : e->startPosition();
            any = true;
        }

    MidiMessageSequence clip;
    float length = 0.0f;
    for (const auto* e : copied)
    {
        const auto* h = e->getHolder();
        if (h->noteOffObject != nullptr)
        {
            clip.addNotePair(
                MidiMessage(h->message, h->message.getTimeStamp() - first),
                MidiMessage(h->noteOffObject->message, h->noteOffObject->message.getTimeStamp() - first));
            // The clip is as long as the latest end in the loop's own time.
            length = std::max(length, static_cast<float>(h->noteOffObject->message.getTimeStamp()));
        }
        for (const auto* c : assioatedControlEvents(h))
            clip.addEvent(c->message, -first);
    }
    clip.updateMatchedPairs();
    clip.sort();
    const MidiMessageSequence noInitialValues;
    clipboard.copyMidi(clip, length, &noInitialValues, clipClass());
}

MidiMessageSequencer::Events MidiMessageSequencer::pasteAt(float x)
{
    sync();
    auto previous = snapshot();
    const float p = roundToGrid(x, grid);
    MidiMessageSequence pasted, initialValues;
    if (clipboard.pasteMidi(pasted, false, pasteLimit, &initialValues, clipClass(), p))
        pasted.updateMatchedPairs();
    for (const auto& h : pasted)
    {
        // A note-off is added with its note-on, so on its own it matches neither branch, and an
        // unfinished note is dropped. The channel is changed in pasted itself, so that
        // rebuildMatching finds these notes equal to the ones in the loop.
        if (h->noteOffObject != nullptr)
        {
            h->message.setChannel(createChannel);
            h->noteOffObject->message.setChannel(createChannel);
            notes.addNotePair(h->message, h->noteOffObject->message);
        }
        else if (h->message.isController())
            notes.addEvent(h->message);
    }
    relinkAndSort();
    auto result = rebuildMatching(pasted);
    sequencer->refresh();
    handOver();
    makeUndo("Events Pasted", std::move(previous), snapshot());
    return result;
}

bool MidiMessageSequencer::canPaste()
{
    return clipboard.hasClipBoardForClass(clipClass());
}

void MidiMessageSequencer::deleteEvents(const Views& views)
{
    for (auto* e : notesOf(views))
    {
        auto* h = e->getHolder();
        // The controllers are collected while the note still exists to look them up by. Each index
        // is asked for just before its deletion, since every deletion shifts the events behind it.
        const auto controls = assioatedControlEvents(h);
        notes.deleteEvent(notes.getIndexOf(h), true);
        for (const auto* c : controls)
            notes.deleteEvent(notes.getIndexOf(c), false);
        // The rebuild below takes every note object off the surface.
        e->setHolder(nullptr);
    }
    relinkAndSort();
    handOver();
    refreshAll();
}

void MidiMessageSequencer::eventsDelete(const Views& views)
{
    sync();
    auto previous = snapshot();
    deleteEvents(views);
    makeUndo("Events Deleted", std::move(previous), snapshot());
}

void MidiMessageSequencer::eventsCut(const Views& views)
{
    // The clip is filled before anything is deleted. The steps of eventsDelete are repeated here
    // so that the undo entry has its own name.
    eventsCopy(views);
    sync();
    auto previous = snapshot();
    deleteEvents(views);
    makeUndo("Events Cut", std::move(previous), snapshot());
}

std::vector<MidiMessageSequencer::Holder*> MidiMessageSequencer::assioatedControlEvents(const Holder* h) const
{
    std::vector<Holder*> result;
    if (!assioateControlEvents || h == nullptr || !h->message.isNoteOn())
        return result;
    const double t = h->message.getTimeStamp();
    const double rounded = static_cast<float>(t);
    const int n = h->message.getNoteNumber();
    // From the first event at or after the note's time: controllers there sort before it.
    int first = notes.getNextIndexAtTime(t);
    while (first > 0 && notes.getEventTime(first - 1) >= t)
        --first;
    for (int i = first; i < notes.getNumEvents(); ++i)
    {
        auto* e = notes.getEventPointer(i);
        // Note 112, for example, owns the controllers on channel 2. With MIDI channels running
        // from 1 to 16, only notes 111 to 126 can have any.
        const double time = e->message.getTimeStamp();
        // Controllers of a note share its time and carry its number as their channel, less 110.
        if (e->message.isController() && std::abs(time - rounded) <= 1.0 &&
            e->message.getChannel() == n - 110)
            result.push_back(e);
        if (time > t + 1.0)
            break;
    }
    return result;
}

//==============================================================================
// Rows and ruler

void MidiMessageSequencer::didTouchRow(int tag)
{
    // A tag is the row plus one, so tag 61 plays note 60. The note goes to the engine only and
    // never enters the edited list.
    const int note = tag - 1;
    const auto noteOn = useAdvancedNotes ? MidiMessage::extendedNoteOn(createChannel, note, createdVelocity,
                                                                       NoteValues::created())
                                         : MidiMessage::noteOn(createChannel, note, createdVelocity);
    // Stamped on the one clock every sender uses, so the engine places it as the others.
    processor->postMessageToEngine(MidiMessage(noteOn, platform::absoluteTime()));
    sequencer->clearSelection();
}

void MidiMessageSequencer::didReleaseRow(int tag)
{
    // Channel and number match those sent by didTouchRow for the same tag, so this ends that note.
    const auto noteOff = MidiMessage::noteOff(createChannel, tag - 1, 0.0f);
    processor->postMessageToEngine(MidiMessage(noteOff, platform::absoluteTime()));
    sequencer->clearSelection();
}

void MidiMessageSequencer::headerTouched()
{
    sequencer->clearSelection();
}

void MidiMessageSequencer::setTitles(std::vector<juce::String> titles)
{
    // The visible range is read from the old column before it is replaced, and then used to lay
    // out the new one at the same scroll position.
    const float begin = leftColumn->getBegin(), end = leftColumn->getEnd();
    leftColumn = std::make_unique<RowHeaderColumn>(viewBounds.getHeight() - headerHeight);
    leftColumn->setTitles(std::move(titles));
    rowsDidScrollBegin(begin, end);
}

void MidiMessageSequencer::rowsDidScrollBegin(float rowBegin, float rowEnd)
{
    if (leftColumn != nullptr && sequencer != nullptr)
        leftColumn->layout(rowBegin, rowEnd, sequencer->getRowMin());
}

void MidiMessageSequencer::didSetPosition(float start, float end)
{
    if (sequencer == nullptr)
        return;
    // The signature is read again on each change of position, so the ruler follows the transport
    // rather than the values read at setup.
    float numerator = 4.0f, denominator = 4.0f;
    readTimeSignature(numerator, denominator);
    ruler.layout(start, end, sequencer->getBounds().getWidth(), numerator, denominator, grid);
}

} // namespace orvane
