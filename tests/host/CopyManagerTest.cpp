/*
 * Checks the clipboard with short note lists: a test builds a clip from start and end ticks,
 * copies it under a class tag, pastes it into a target sequence and reads the target back as
 * PlacedNotes to compare. Two table-driven suites cover laying a clip over a loop and pasting it
 * with a shift and a length. The single tests cover which class may paste, control values,
 * dictionaries, what is copied or shared, and observers. A paste succeeds when the last copy was
 * made under the same class, so each test copies before it expects a paste to work.
 */
#include "host/CopyManager.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

namespace orvane
{
namespace
{

struct LoopPanel
{
    virtual ~LoopPanel() = default;
};
// Related to LoopPanel by inheritance, so that a refused paste under it shows the tag is compared
// exactly and not by base class.
struct DerivedLoopPanel : LoopPanel
{
};
struct OtherPanel
{
};

// The tag most copies and pastes here use. It comes from the type itself, so no panel object has
// to exist.
const std::type_index loopPanel = typeid(LoopPanel);

/** A note as its start and end in ticks. */
using Note = std::pair<double, double>;

// Builds a linked on and off pair per note, on channel 1. The notes of one call share a key, so
// they must not overlap: JUCE's matching would end the earlier note where the later one starts.
MidiMessageSequence notesAt(const std::vector<Note>& notes, int noteNumber = 60)
{
    MidiMessageSequence sequence;
    for (const auto& [start, end] : notes)
    {
        auto on = MidiMessage::noteOn(1, noteNumber, std::uint8_t(100));
        on.setTimeStamp(start);
        auto off = MidiMessage::noteOff(1, noteNumber);
        off.setTimeStamp(end);
        sequence.addEvent(on);
        sequence.addEvent(off);
    }
    // Adding events links nothing, so the pairs are matched once, after the last event is in.
    sequence.updateMatchedPairs();
    return sequence;
}

MidiMessageSequence controllerAt(double time, int number, int value)
{
    MidiMessageSequence sequence;
    auto message = MidiMessage::controllerEvent(1, number, value);
    message.setTimeStamp(time);
    sequence.addEvent(message);
    return sequence;
}

/** Every note-on with the time of its linked note-off (-1 when it has none), and the note-offs left in the
    list without a note-on, in list order. */
struct PlacedNotes
{
    // Ordered as the sequence holds the note-ons, so an expected list must be written in order of
    // start time.
    std::vector<Note> notes;
    int looseNoteOffs = 0;
    bool operator==(const PlacedNotes& other) const
    {
        return notes == other.notes && looseNoteOffs == other.looseNoteOffs;
    }
};

// GoogleTest finds this by argument-dependent lookup and prints a mismatch through it: a note from
// 0 to 100 shows as [0-100].
void PrintTo(const PlacedNotes& placed, std::ostream* out)
{
    for (const auto& [on, off] : placed.notes)
        *out << "[" << on << "-" << off << "] ";
    *out << placed.looseNoteOffs << " loose";
}

// Works in two passes: the first records each note-on with its linked note-off, the second counts
// the note-offs that no note-on pointed to. Passing false to isNoteOn and true to isNoteOff puts a
// note-on of velocity 0 on the note-off side in both passes, so it is not counted twice.
PlacedNotes placedNotes(const MidiMessageSequence& sequence)
{
    PlacedNotes placed;
    std::vector<const MidiMessageSequence::MidiEventHolder*> linkedOffs;
    for (const auto& event : sequence)
        if (event->message.isNoteOn(false))
        {
            placed.notes.push_back(
                { event->message.getTimeStamp(),
                  event->noteOffObject != nullptr ? event->noteOffObject->message.getTimeStamp() : -1.0 });
            // A note-on without a link adds a null here, which matches nothing in the second pass
            // because a listed event is not null.
            linkedOffs.push_back(event->noteOffObject);
        }
    for (const auto& event : sequence)
        if (event->message.isNoteOff(true) &&
            std::find(linkedOffs.begin(), linkedOffs.end(), event.get()) == linkedOffs.end())
            ++placed.looseNoteOffs;
    return placed;
}

// The clip's length is given apart from its notes, because the spacing of the copies follows the
// length and not the last note's end.
struct FillCase
{
    const char* label;
    std::vector<Note> clip;
    double clipLength;
    double loopLength;
    std::vector<Note> expected;
};

void PrintTo(const FillCase& c, std::ostream* out)
{
    *out << c.label;
}

// A note is kept when its start lies before the loop end. With a clip of 1000 in a loop of 3840
// the copies start at 0, 1000, 2000 and 3000; the note at 900 in the last copy would start at 3900
// and is dropped. In a loop of 3700 a note starting at 3500 is kept with its end at 3900. A clip
// of length 0 has no spacing to repeat by, so it is laid once.
const FillCase fillCases[] = {
    { "WholeClipsEndToEnd",
      { { 0, 480 } },
      960,
      3840,
      { { 0, 480 }, { 960, 1440 }, { 1920, 2400 }, { 2880, 3360 } } },
    { "TheLastCopyIsCutAtTheLoopEnd",
      { { 0, 480 }, { 900, 980 } },
      1000,
      3840,
      { { 0, 480 },
        { 900, 980 },
        { 1000, 1480 },
        { 1900, 1980 },
        { 2000, 2480 },
        { 2900, 2980 },
        { 3000, 3480 } } },
    { "ANoteCrossingTheLoopEndKeepsItsLength",
      { { 500, 900 } },
      1000,
      3700,
      { { 500, 900 }, { 1500, 1900 }, { 2500, 2900 }, { 3500, 3900 } } },
    { "AClipLongerThanTheLoopIsCutOnce", { { 0, 100 }, { 1500, 1600 } }, 2000, 1000, { { 0, 100 } } },
    { "AClipOfNoLengthIsLaidOnce", { { 0, 100 }, { 500, 600 } }, 0, 3840, { { 0, 100 }, { 500, 600 } } },
    { "ALoopOfNoLengthTakesNothing", { { 0, 100 } }, 960, 0, {} },
};

class ClipFill : public ::testing::TestWithParam<FillCase>
{
protected:
    // GoogleTest makes a new fixture for each case, so no clip carries over from one case to the
    // next.
    CopyManager clipboard;
};

TEST_P(ClipFill, ClipIsLaidEndToEndOverTheLoop)
{
    const auto& c = GetParam();
    clipboard.copyMidi(notesAt(c.clip), c.clipLength, nullptr, loopPanel);

    MidiMessageSequence target;
    ASSERT_TRUE(clipboard.pasteToFillLoopMidi(target, true, c.loopLength, nullptr, loopPanel));
    // Expecting no loose note-offs matters for the cut cases: a note dropped at the loop end must
    // take its note-off with it.
    EXPECT_EQ(placedNotes(target), (PlacedNotes{ c.expected, 0 }));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipFill, ::testing::ValuesIn(fillCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ClipBoard, FillingWithoutReplaceKeepsWhatTheLoopHeld)
{
    CopyManager clipboard;
    clipboard.copyMidi(notesAt({ { 0, 100 } }), 960, nullptr, loopPanel);

    for (const bool replace : { false, true })
    {
        SCOPED_TRACE(replace);
        // On key 72, while the clip uses 60: on the same key the note at 50 would fall inside the
        // clip's note from 0 to 100 and disturb the matching.
        auto target = notesAt({ { 50, 70 } }, 72);
        ASSERT_TRUE(clipboard.pasteToFillLoopMidi(target, replace, 1920, nullptr, loopPanel));
        // A clip of 960 fits twice into 1920, so the second copy runs from 960 to 1060.
        const std::vector<Note> filled{ { 0, 100 }, { 960, 1060 } };
        const std::vector<Note> merged{ { 0, 100 }, { 50, 70 }, { 960, 1060 } };
        EXPECT_EQ(placedNotes(target), (PlacedNotes{ replace ? filled : merged, 0 }));
    }
}

// The length limits where a note may start, after addTime is added, when the clip is merged.
struct PasteCase
{
    const char* label;
    bool replace;
    double addTime;
    double length;
    std::vector<Note> expected;
};

void PrintTo(const PasteCase& c, std::ostream* out)
{
    *out << c.label;
}

// The clip holds notes at 0 and 500 (100 ticks each); the target a note at 50 on another key.
const PasteCase pasteCases[] = {
    { "MergedAtTheirOwnTimes", false, 0, 1000, { { 0, 100 }, { 50, 70 }, { 500, 600 } } },
    { "ShiftedByTheAddedTime", false, 300, 1000, { { 50, 70 }, { 300, 400 }, { 800, 900 } } },
    { "NotesLandingAtOrPastTheLengthAreDropped", false, 500, 1000, { { 50, 70 }, { 500, 600 } } },
    { "ANoteStartingInsideKeepsItsEndPastTheLength",
      false,
      450,
      1000,
      { { 50, 70 }, { 450, 550 }, { 950, 1050 } } },
    { "ReplaceTakesTheClipAsItIs", true, 300, 200, { { 0, 100 }, { 500, 600 } } },
};

class ClipPaste : public ::testing::TestWithParam<PasteCase>
{
protected:
    CopyManager clipboard;
};

// Traced for the merging cases: the clip note at 500 shifted by 500 lands on 1000, which is not
// below the length of 1000, so it is dropped; shifted by 450 it starts at 950 and keeps its end at
// 1050. With replace, neither the shift of 300 nor the length of 200 has an effect.
TEST_P(ClipPaste, EventsLandWhereTheTimeAndLengthAllow)
{
    const auto& c = GetParam();
    clipboard.copyMidi(notesAt({ { 0, 100 }, { 500, 600 } }), 1000, nullptr, loopPanel);

    auto target = notesAt({ { 50, 70 } }, 72);
    ASSERT_TRUE(clipboard.pasteMidi(target, c.replace, c.length, nullptr, loopPanel, c.addTime));
    EXPECT_EQ(placedNotes(target), (PlacedNotes{ c.expected, 0 }));
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipPaste, ::testing::ValuesIn(pasteCases),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(ClipBoard, OnlyTheExactClassOfTheLastCopyMayPaste)
{
    CopyManager clipboard;
    auto target = notesAt({ { 50, 70 } });
    auto initialValues = controllerAt(0, 7, 90);
    auto settings = juce::DynamicObject::Ptr(new juce::DynamicObject());
    settings->setProperty("kept", 1);

    // Run after refused pastes to show that none of the three possible targets was touched, which
    // a false return alone would not prove.
    auto unchanged = [&]
    {
        EXPECT_EQ(placedNotes(target), (PlacedNotes{ { { 50, 70 } }, 0 }));
        EXPECT_EQ(initialValues.getNumEvents(), 1);
        EXPECT_EQ(settings->getProperty("kept"), juce::var(1));
    };

    // Nothing can be pasted before the first copy.
    EXPECT_FALSE(clipboard.hasClipBoardForClass(loopPanel));
    // Passing replace as true makes this the harsher check: a paste that cleared its target before
    // testing the class would lose the note.
    EXPECT_FALSE(clipboard.pasteMidi(target, true, 960, &initialValues, loopPanel));
    EXPECT_FALSE(clipboard.pasteDict(*settings, loopPanel));
    unchanged();

    clipboard.copyMidi(notesAt({ { 0, 100 } }), 960, nullptr, loopPanel);
    for (const std::type_index other :
         { std::type_index(typeid(DerivedLoopPanel)), std::type_index(typeid(OtherPanel)) })
    {
        SCOPED_TRACE(other.name());
        EXPECT_FALSE(clipboard.hasClipBoardForClass(other));
        EXPECT_FALSE(clipboard.pasteMidi(target, true, 960, &initialValues, other));
        // The merging form with an added time is tried as well, so that both ways through
        // pasteMidi are refused.
        EXPECT_FALSE(clipboard.pasteMidi(target, false, 960, &initialValues, other, 100));
        EXPECT_FALSE(clipboard.pasteToFillLoopMidi(target, true, 960, &initialValues, other));
        EXPECT_FALSE(clipboard.pasteDict(*settings, other));
        unchanged();
    }
    EXPECT_TRUE(clipboard.hasClipBoardFor<LoopPanel>());
}

TEST(ClipBoard, InitialControlValuesTravelWithTheClip)
{
    CopyManager clipboard;
    const auto copiedValues = controllerAt(0, 7, 90);
    clipboard.copyMidi(notesAt({ { 0, 100 } }), 960, &copiedValues, loopPanel);

    // Starts with another controller, so that the single event found after the paste shows the old
    // values were replaced and not added to, although the notes themselves are merged.
    auto pasted = controllerAt(0, 10, 1);
    MidiMessageSequence target;
    ASSERT_TRUE(clipboard.pasteMidi(target, false, 960, &pasted, loopPanel));
    ASSERT_EQ(pasted.getNumEvents(), 1);
    EXPECT_EQ(pasted.getEventPointer(0)->message.getControllerNumber(), 7);
    EXPECT_EQ(pasted.getEventPointer(0)->message.getControllerValue(), 90);

    // A later clip copied without control values must not paste the older clip's.
    clipboard.copyMidi(notesAt({ { 0, 100 } }), 960, nullptr, loopPanel);
    ASSERT_TRUE(clipboard.pasteToFillLoopMidi(target, true, 960, &pasted, loopPanel));
    // Copying with a null pointer clears the stored control values, and the paste then empties the
    // target's list too.
    EXPECT_EQ(pasted.getNumEvents(), 0);
}

// The source is left unlinked on purpose and cleared after the copy: the notes must be linked in
// the clipboard's own sequence and survive there.
TEST(ClipBoard, TheClipIsACopyWithItsNotesLinked)
{
    CopyManager clipboard;
    // Note-offs added as plain events: the clipboard links them itself.
    MidiMessageSequence source;
    for (const auto& [time, message] : { std::pair{ 0.0, MidiMessage::noteOn(1, 60, std::uint8_t(100)) },
                                         std::pair{ 200.0, MidiMessage::noteOff(1, 60) } })
    {
        auto timed = message;
        timed.setTimeStamp(time);
        source.addEvent(timed);
    }
    clipboard.copyMidi(source, 960, nullptr, loopPanel);
    source.clear();

    EXPECT_EQ(placedNotes(clipboard.midiClipBoard()), (PlacedNotes{ { { 0, 200 } }, 0 }));
    EXPECT_EQ(clipboard.midiSequenceLength(), 960);
}

TEST(ClipBoard, SettingsAreKeptAsCopiedAndPastedIntoTheGivenDictionary)
{
    CopyManager clipboard;
    // Copied under another class first, so that the change of tag made by copyDict can be seen at
    // the end.
    clipboard.copyMidi(notesAt({ { 0, 100 } }), 960, nullptr, typeid(OtherPanel));

    juce::DynamicObject::Ptr copied(new juce::DynamicObject());
    copied->setProperty("cutoff", 0.5);
    clipboard.copyDict(copied, loopPanel);
    copied->setProperty("resonance", 0.25); // kept, not copied: later changes show

    juce::DynamicObject into;
    into.setProperty("stale", true);
    ASSERT_TRUE(clipboard.pasteDict(into, loopPanel));
    // Pasting replaces the whole content of the dictionary, so a property the copied one lacks is
    // gone.
    EXPECT_FALSE(into.hasProperty("stale"));
    EXPECT_EQ(into.getProperty("cutoff"), juce::var(0.5));
    EXPECT_EQ(into.getProperty("resonance"), juce::var(0.25));

    // The clip stays, now tagged with the dictionary's class.
    MidiMessageSequence target;
    // There is one tag for the clip and the dictionary together: after copyDict the clip can no
    // longer be pasted under the class it was copied with.
    EXPECT_FALSE(clipboard.pasteMidi(target, true, 960, nullptr, typeid(OtherPanel)));
    ASSERT_TRUE(clipboard.pasteMidi(target, true, 960, nullptr, loopPanel));
    EXPECT_EQ(placedNotes(target), (PlacedNotes{ { { 0, 100 } }, 0 }));
}

TEST(ClipBoard, ObserversHearEveryCopyUntilTheyLeave)
{
    struct Counter : CopyManagerDelegate
    {
        int changes = 0;
        void clipBoardChanged() override { ++changes; }
    } counter;

    CopyManager clipboard;
    {
        // Observation lasts as long as this attachment; the end of the inner block destroys it,
        // while the clipboard and the counter live on.
        auto attachment = clipboard.addDelegate(counter);
        clipboard.copyMidi(notesAt({ { 0, 100 } }), 960, nullptr, loopPanel);
        clipboard.copyDict(juce::DynamicObject::Ptr(new juce::DynamicObject()), loopPanel);
        MidiMessageSequence target;
        EXPECT_TRUE(clipboard.pasteMidi(target, true, 960, nullptr, loopPanel));
        // The two copies count, one of notes and one of a dictionary; the paste in between the
        // second copy and this check does not.
        EXPECT_EQ(counter.changes, 2);
    }
    clipboard.copyMidi(notesAt({ { 0, 100 } }), 960, nullptr, loopPanel);
    EXPECT_EQ(counter.changes, 2);
}

} // namespace
} // namespace orvane
