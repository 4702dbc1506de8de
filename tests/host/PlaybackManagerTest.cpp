/*
 * Checks how a file preview is found, read and played. The first tests call SliceLoopFile alone:
 * the slices beside a MIDI file, then the pattern read from its second track. The fixture tests
 * let a PlaybackManager load sounds and patterns into its sampler and render the graph by hand, so
 * what is heard can be measured block by block. The pad a preview takes ties the parts together:
 * its note starts the pattern, whose own notes from 0 up strike the slices. The previewer is
 * cleared before the controller it was set up on goes away.
 */
#include "host/PlaybackManager.h"
#include "host/SliceLoopFile.h"

#include "app/orvaneViewController.h"
#include "engine/Arp.h"
#include "engine/ArpPattern.h"
#include "engine/GridLockMachine.h"
#include "engine/MasterAudioProcessor.h"
#include "engine/SharedBufferingAudioSourceThread.h"
#include "engine/Synthesiser.h"
#include "engine/Transport.h"
#include "engine/kSamplerSound.h"
#include "host/MasterOutputController.h"
#include "platform/Clock.h"
#include "platform/ui/ToolkitClock.h"
#include "tests/engine/SamplerTestFiles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

namespace playbackmanagertest
{

using orvane::PlaybackManager;
using orvane::SliceLoopFile;
using orvane::samplertest::TempFolder;

/** One note of a MIDI track, in the file's ticks; offTick below 0 leaves it without a note-off. */
struct TrackNote
{
    int note;
    double onTick;
    double offTick;
    int channel = 1;
};

// Notes may be listed in an order that overlaps in time, such as one held from 0 to 300 before one
// from 100 to 150; the sort puts the events in time order.
juce::MidiMessageSequence trackOf(const std::vector<TrackNote>& notes)
{
    juce::MidiMessageSequence track;
    for (const auto& n : notes)
    {
        // The cast picks the overload that takes a velocity from 0 to 127; a plain int would be
        // ambiguous between that one and the float one.
        track.addEvent(juce::MidiMessage::noteOn(n.channel, n.note, std::uint8_t(100)), n.onTick);
        if (n.offTick >= 0.0)
            track.addEvent(juce::MidiMessage::noteOff(n.channel, n.note), n.offTick);
    }
    track.sort();
    return track;
}

/** A MIDI file with those tracks; timeFormat as the header's division field (negative: SMPTE). */
bool writeMidi(const juce::File& file, short timeFormat, const std::vector<juce::MidiMessageSequence>& tracks)
{
    juce::MidiFile midi;
    for (const auto& track : tracks)
        midi.addTrack(track);
    // Takes any division field, SMPTE and 0 included.
    midi.setTicksPerQuarterNote(timeFormat);
    // A FileOutputStream opens an existing file at its end, so without the delete a second write
    // would be appended to the first and the old header would still be read.
    file.deleteFile();
    juce::FileOutputStream out(file);
    return out.openedOk() && midi.writeTo(out, 1) && out.getStatus().wasOk();
}

/** A note (or any message) of a pattern's event buffer, with its tick. */
struct PatternEvent
{
    int tick;
    bool noteOn;
    int note;

    bool operator==(const PatternEvent& o) const
    {
        return tick == o.tick && noteOn == o.noteOn && note == o.note;
    }
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of PatternEvent. A
// failed comparison then prints "on 1 @480" and not raw bytes.
std::ostream& operator<<(std::ostream& out, const PatternEvent& e)
{
    return out << (e.noteOn ? "on " : "off ") << e.note << " @" << e.tick;
}

// A pattern's buffer keeps ticks where a MidiBuffer usually keeps sample positions. Whatever is
// not a note-on with a velocity above 0 comes out as an "off", so a stray message would show up as
// a mismatch and not be passed over.
std::vector<PatternEvent> eventsOf(const juce::MidiBuffer& buffer)
{
    std::vector<PatternEvent> events;
    for (const auto metadata : buffer)
    {
        const auto message = metadata.getMessage();
        events.push_back({ metadata.samplePosition, message.isNoteOn(), message.getNoteNumber() });
    }
    return events;
}

/** A short stereo sine, so a voice has played it out within a few blocks. */
bool writeShortWav(const juce::File& file, int frames = 3000)
{
    return orvane::samplertest::writeWav(file, frames, orvane::samplertest::sine(440.0));
}

//==============================================================================
// Slices found beside a MIDI file

TEST(PreviewSliceFiles, NameBeginsWithTheLoopsNameAndEndsWithWavSortedByName)
{
    TempFolder temp;
    // Created out of order so that the sorting is put to the test. One character of text is enough
    // as content, since the search goes by name; "My Loop 1.wav" holds the loop's name but does
    // not begin with it.
    for (const auto* name : { "Loop 2.wav", "Other.wav", "Loop 1.wav", "Loop.mid", "Loop notes.txt",
                              "Loopy.wav", "Loop 3.WAV", "My Loop 1.wav" })
        ASSERT_TRUE(temp.file(name).replaceWithText("x")) << name;
    ASSERT_TRUE(temp.file("Loop folder.wav").createDirectory());

    juce::StringArray names;
    for (const auto& file : SliceLoopFile::findSlices(temp.file("Loop.mid")))
        names.add(file.getFileName());

    // "Loopy.wav" does begin with "Loop"; the upper-case "WAV" does not end with "wav"; folders are not
    // files.
    EXPECT_EQ(names, juce::StringArray({ "Loop 1.wav", "Loop 2.wav", "Loopy.wav" }));
}

TEST(PreviewSliceFiles, AtMostOneSliceForEachMidiNote)
{
    TempFolder temp;
    // Three files more than the limit. Padding to three digits makes the order by name the same as
    // the order by number, so the ones cut off are 128, 129 and 130.
    for (int i = 0; i < SliceLoopFile::maxSlices + 3; ++i)
        ASSERT_TRUE(temp.file("Beat " + juce::String(i).paddedLeft('0', 3) + ".wav").replaceWithText("x"));

    const auto slices = SliceLoopFile::findSlices(temp.file("Beat.mid"));
    ASSERT_EQ(slices.size(), SliceLoopFile::maxSlices);
    EXPECT_EQ(slices.getFirst().getFileName(), "Beat 000.wav");
    EXPECT_EQ(slices.getLast().getFileName(), "Beat 127.wav");
}

//==============================================================================
// The pattern read from a MIDI file

TEST(PreviewSliceEvents, SecondTrackNotesBecomeSlicesAtFourHundredEightyTicksPerQuarter)
{
    // The notes are in ticks of the given division, the expected events in ticks of 480 to the
    // quarter note. The number of slices is passed straight to readPattern, so these cases need no
    // sound files.
    struct Case
    {
        const char* name;
        short division;
        std::vector<TrackNote> notes;
        int numSlices;
        std::vector<PatternEvent> expected;
    };
    // A position is scaled by 480 / division and its fraction dropped. At 96, tick 48 becomes 240
    // and tick 144 becomes 720; at 7, tick 1 gives 68.57 and so 68, tick 2 gives 137.14 and so
    // 137. An offTick of -1 leaves the note-off out. In the restruck case the first note then ends
    // at 100, just before the second begins there, because the off comes first in the buffer.
    const std::vector<Case> cases{
        { "quarters at 96 become quarters at 480",
          96,
          { { 36, 0, 48 }, { 38, 96, 144 } },
          4,
          { { 0, true, 0 }, { 240, false, 0 }, { 480, true, 1 }, { 720, false, 1 } } },
        { "positions are cut to whole ticks",
          7,
          { { 40, 1, 2 } },
          1,
          { { 68, true, 0 }, { 137, false, 0 } } },
        { "the j-th note plays the j-th slice whatever its own number",
          480,
          { { 90, 0, 10 }, { 12, 20, 30 }, { 90, 40, 50 } },
          3,
          { { 0, true, 0 },
            { 10, false, 0 },
            { 20, true, 1 },
            { 30, false, 1 },
            { 40, true, 2 },
            { 50, false, 2 } } },
        { "a note-on without note-off takes no slice",
          480,
          { { 50, 0, -1 }, { 51, 10, 20 } },
          2,
          { { 10, true, 0 }, { 20, false, 0 } } },
        { "a note struck again ends at the second strike",
          480,
          { { 60, 0, -1 }, { 60, 100, 150 } },
          2,
          { { 0, true, 0 }, { 100, false, 0 }, { 100, true, 1 }, { 150, false, 1 } } },
        { "the same note on another channel does not end it",
          480,
          { { 60, 0, 300, 1 }, { 60, 100, 150, 2 } },
          2,
          { { 0, true, 0 }, { 100, true, 1 }, { 150, false, 1 }, { 300, false, 0 } } },
        { "note-ons beyond the slices are skipped",
          480,
          { { 36, 0, 10 }, { 37, 20, 30 }, { 38, 40, 50 } },
          2,
          { { 0, true, 0 }, { 10, false, 0 }, { 20, true, 1 }, { 30, false, 1 } } },
        { "no slices, no events", 480, { { 36, 0, 10 } }, 0, {} },
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        // A new folder for each case, so no file of an earlier case can be read by mistake.
        const auto file = temp.file("Loop.mid");
        ASSERT_TRUE(writeMidi(file, c.division, { juce::MidiMessageSequence(), trackOf(c.notes) })) << c.name;
        EXPECT_EQ(eventsOf(SliceLoopFile::readPattern(file, c.numSlices)), c.expected) << c.name;
    }
}

TEST(PreviewSliceEvents, FilesWithoutAUsableSecondTrackGiveNoEvents)
{
    // These notes would give events at 96 ticks if they stood on the second track, so an empty
    // result comes from where they are or from the state of the file.
    const auto notes = trackOf({ { 36, 0, 96 }, { 38, 96, 192 } });
    struct Case
    {
        // Each case writes its own file and returns whether that worked; the case without a file
        // simply returns true, as there is nothing to write.
        const char* name;
        std::function<bool(const juce::File&)> write;
    };
    const std::vector<Case> cases{
        { "notes on the first track, the second empty",
          [&](const juce::File& f) {
              return writeMidi(f, 96, { notes, juce::MidiMessageSequence() });
          } },
        { "a single track", [&](const juce::File& f) { return writeMidi(f, 96, { notes }); } },
        { "no file at all", [](const juce::File&) { return true; } },
        { "not a MIDI file", [](const juce::File& f) { return f.replaceWithText("MThd but not really"); } },
        { "a header whose track runs past the end",
          [](const juce::File& f)
          {
              const std::uint8_t bytes[] = {
                  'M', 'T', 'h', 'd', 0,   0,   0,    6,    0,    1,    0,    2,
                  0,   96,  'M', 'T', 'r', 'k', 0x7f, 0xff, 0xff, 0xff, 0x00, 0x90
              };
              return f.replaceWithData(bytes, sizeof(bytes));
          } },
        { "larger than a loop can be",
          [&](const juce::File& f)
          {
              // Starts as a loop that would be read, with its notes on the second track. The
              // padding alone is as long as the size limit, so together with the MIDI data the
              // file is over it, and size is what is left to refuse it.
              if (!writeMidi(f, 96, { juce::MidiMessageSequence(), notes }))
                  return false;
              // Opens at the end of the file just written, so the zeros follow the MIDI data and
              // leave it whole.
              juce::FileOutputStream out(f);
              std::vector<char> padding(size_t(SliceLoopFile::maxFileSize), 0);
              return out.write(padding.data(), padding.size());
          } },
    };

    for (const auto& c : cases)
    {
        TempFolder temp;
        const auto file = temp.file("Loop.mid");
        ASSERT_TRUE(c.write(file)) << c.name;
        EXPECT_TRUE(SliceLoopFile::readPattern(file, 2).isEmpty()) << c.name;
    }
}

TEST(PreviewSliceEvents, SmpteTimingAndDivisionZeroAreRefused)
{
    // Notes that start after tick 0, on the second track, so nothing but the division stands in
    // the way of a pattern.
    const auto notes = trackOf({ { 36, 40, 80 }, { 38, 120, 160 } });
    // 0; 30 frames a second with 80 subframes; 25 frames a second with 40 subframes (bytes E7 28).
    for (const short division : { short(0), short(-7600), short(-6360) })
    {
        TempFolder temp;
        const auto file = temp.file("Loop.mid");
        ASSERT_TRUE(writeMidi(file, division, { juce::MidiMessageSequence(), notes }));
        // The file is read back first to show that the division reached the header as given;
        // otherwise a refusal could come from a badly written file. A SMPTE field holds the
        // negative frame rate in its high byte and the subframes in its low one: -30 * 256 + 80 =
        // -7600 and -25 * 256 + 40 = -6360.
        juce::MidiFile check;
        juce::FileInputStream in(file);
        ASSERT_TRUE(check.readFrom(in));
        ASSERT_EQ(check.getTimeFormat(), division);

        EXPECT_TRUE(SliceLoopFile::readPattern(file, 2).isEmpty()) << division;
    }
}

// The environment variable wins when it is set. Otherwise the root is found from this source
// file's path: the first parent is tests/host, the second tests, the third the root. That needs a
// build that passes the compiler absolute paths, and moving this file to another depth would break
// it.
juce::File playbackManagerTestSources()
{
    const char* fromTestRun = std::getenv("IVS_SOURCE_DIR");
    return fromTestRun != nullptr
               ? juce::File(fromTestRun)
               : juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
}

TEST(PreviewSliceEvents, TheCorpusOfDamagedFilesGivesOnlySliceNotes)
{
    constexpr int numSlices = 4;
    // Both counts guard against a hollow pass: with no files found, or with readPattern refusing
    // everything, the checks inside the loop would never run.
    int seen = 0;
    int withEvents = 0;
    for (const auto* folder : { "tests/fuzz/midifiles", "tests/fuzz/sliceloops" })
    {
        const auto corpus = playbackManagerTestSources().getChildFile(folder);
        ASSERT_TRUE(corpus.isDirectory()) << corpus.getFullPathName();
        for (const auto& file : corpus.findChildFiles(juce::File::findFiles, false, "*.mid"))
        {
            SCOPED_TRACE(file.getFileName());
            const auto events = SliceLoopFile::readPattern(file, numSlices);
            // A slice is struck at most once and ended at most once, so four slices give no more
            // than eight events however many notes a file holds.
            EXPECT_LE(events.getNumEvents(), 2 * numSlices);
            for (const auto metadata : events)
            {
                // Note numbers index the slices, so one of 4 or more would point past the last of
                // them, and a negative position would lie before the pattern's start.
                EXPECT_GE(metadata.samplePosition, 0);
                EXPECT_TRUE(metadata.getMessage().isNoteOnOrOff());
                EXPECT_LT(metadata.getMessage().getNoteNumber(), numSlices);
            }
            withEvents += events.isEmpty() ? 0 : 1;
            ++seen;
        }
    }
    EXPECT_GE(seen, 12);
    // The seeds at 96 and 480 ticks per quarter note; the SMPTE and division-0 seeds give nothing.
    EXPECT_GE(withEvents, 2);
}

//==============================================================================
// The previewer in a host

/** A root controller with the master output panel, and a previewer set up on it. */
class PreviewerFixture : public ::testing::Test
{
protected:
    // The master output has to be in place before setup, which wires the sampler to it; without
    // one the sampler stays unconnected, as PreviewerWithoutMaster shows. The cast to a reference
    // throws if the machine made is of another class.
    PreviewerFixture()
    {
        master = &dynamic_cast<orvane::MasterOutputController&>(
            root->addMachineOfClass(orvane::MasterOutputController::machineClass()));
        previewer.setup(*root);
    }

    // The order matters. The previewer takes its node out of a graph that root owns, so it is
    // cleared while root still exists. Sounds waiting to be released go after the graph that
    // played them, and the shared buffering thread comes last, when nothing of this fixture needs
    // it.
    ~PreviewerFixture() override
    {
        previewer.clear();
        root.reset();
        orvane::SynthesiserSound::releasePendingSounds();
        orvane::SharedBufferingAudioSourceThread::deleteInstanceIfIdle();
    }

    orvane::GridLockMachine& sampler() { return *previewer.sampler(); }
    orvane::Synthesiser& synth() { return sampler().getSynthesiser(); }

    /** Renders graph cycles; returns the peak the graph's output reached. */
    float renderBlocks(int count)
    {
        juce::AudioBuffer<float> out(2, orvane::systemBlockSize);
        float peak = 0.0f;
        for (int i = 0; i < count; ++i)
        {
            // Each cycle starts from silence, so a block's peak can't be left over from the block
            // before. renderBlocks(1) == 0 therefore means that this very block was silent.
            out.clear();
            root->machineGraphAndPlayer().renderCycle(out);
            peak = std::max(peak, out.getMagnitude(0, out.getNumSamples()));
        }
        return peak;
    }

    /** Renders until no voice plays; the number of blocks it took, or -1 after the limit. */
    int blocksUntilSilent(int limit)
    {
        // The check comes before each block, so 0 means it was silent from the start. After the
        // last block nothing is checked: a limit of 8 can give 0 to 7, and a voice that ends
        // during the eighth block still gives -1.
        for (int i = 0; i < limit; ++i)
        {
            if (!previewer.isPlaying())
                return i;
            renderBlocks(1);
        }
        return -1;
    }

    // Members are built in this order and destroyed in reverse: JUCE and the clocks must exist
    // before root and the previewer are made, and outlive them. No test here advances the toolkit
    // clock, so time passes for the audio alone, by rendered blocks.
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock toolkitClock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ toolkitClock };
    platform::ScopedClock scopedClock{ toolkitClock.time() };
    TempFolder temp;
    std::unique_ptr<orvane::orvaneViewController> root = std::make_unique<orvane::orvaneViewController>();
    // Not owned here: it is a machine of root's and must not be used after root is reset.
    orvane::MasterOutputController* master = nullptr;
    PlaybackManager previewer;
};

TEST_F(PreviewerFixture, SetupWiresTheSamplerToTheMasterInputAndClearTakesItOut)
{
    ASSERT_TRUE(previewer.isSetUp());
    const auto node = previewer.node();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getProcessor(), previewer.sampler());
    EXPECT_EQ(sampler().getTransport(), previewer.transport());
    EXPECT_EQ(previewer.transport()->getNumSequences(), 64);
    EXPECT_FLOAT_EQ(sampler().getSequence(0).length, previewer.transport()->getSequence(0).length);

    // Looks at the graph's own connections and not just at the machines' view of them: two cables,
    // left to left and right to right, with the master as their sole destination.
    int fromSampler = 0;
    for (const auto& connection : root->graph().getConnections())
        if (connection.source.nodeID == node->nodeID)
        {
            ++fromSampler;
            EXPECT_EQ(connection.destination.nodeID, master->node()->nodeID);
            EXPECT_EQ(connection.destination.channelIndex, connection.source.channelIndex);
        }
    EXPECT_EQ(fromSampler, 2);
    for (int channel = 0; channel < 2; ++channel)
    {
        EXPECT_TRUE(sampler().isChannelConnected(orvane::orvaneViewController::sendingSide, channel));
        EXPECT_TRUE(master->masterProcessor().isChannelConnected(orvane::orvaneViewController::receivingSide,
                                                                 channel));
    }
    EXPECT_FALSE(sampler().isChannelConnected(orvane::orvaneViewController::sendingSide, 2));

    // Counted with the sampler in place, so clear must take away exactly one node and a second
    // setup must bring the number back to the same value.
    const int nodesBefore = root->graph().getNumNodes();
    previewer.clear();
    EXPECT_FALSE(previewer.isSetUp());
    EXPECT_EQ(previewer.transport(), nullptr);
    EXPECT_EQ(root->graph().getNumNodes(), nodesBefore - 1);
    EXPECT_EQ(root->graph().getNodeForId(node->nodeID), nullptr);

    // Not set up, a preview does nothing.
    ASSERT_TRUE(writeShortWav(temp.file("a.wav")));
    // The file exists and is a readable WAV, so the silence comes from the missing setup and not
    // from the file.
    previewer.play(temp.file("a.wav").getFullPathName());
    EXPECT_FALSE(previewer.isPlaying());

    previewer.setup(*root);
    EXPECT_TRUE(previewer.isSetUp());
    EXPECT_EQ(root->graph().getNumNodes(), nodesBefore);
}

TEST(PreviewerWithoutMaster, TheSamplerJoinsTheGraphUnconnected)
{
    juce::ScopedJuceInitialiser_GUI gui;
    platform::ui::ManualToolkitClock toolkitClock;
    platform::ui::ScopedToolkitClock scopedToolkitClock{ toolkitClock };
    // Made without the fixture, because the fixture adds a master output and this test needs a
    // graph that has none.
    orvane::orvaneViewController root;
    PlaybackManager previewer;
    previewer.setup(root);
    ASSERT_TRUE(previewer.isSetUp());
    EXPECT_NE(root.graph().getNodeForId(previewer.node()->nodeID), nullptr);
    EXPECT_TRUE(root.graph().getConnections().empty());
    previewer.clear();
    orvane::SharedBufferingAudioSourceThread::deleteInstanceIfIdle();
}

TEST(SharedPreviewer, OneInstanceNotSetUpByBeingMade)
{
    auto& shared = PlaybackManager::sharedPlaybackManager();
    // The same address twice shows that one object is handed out; whoever uses it has to call
    // setup on it first.
    EXPECT_EQ(&shared, &PlaybackManager::sharedPlaybackManager());
    EXPECT_FALSE(shared.isSetUp());
}

TEST_F(PreviewerFixture, SeventeenPreviewsTakeThePadNotesInTurn)
{
    const auto file = temp.file("hit.wav");
    ASSERT_TRUE(writeShortWav(file));
    std::vector<int> pads;
    // The same file each time, so the path is looked up again after every preview and must give
    // the newest pad. There are sixteen pads, 111 to 126, and the seventeenth preview comes back
    // to 111.
    for (int i = 0; i < 17; ++i)
    {
        previewer.play(file.getFullPathName());
        pads.push_back(previewer.noteForPath(file.getFullPathName()));
        // Only the preview in progress has sounds.
        EXPECT_EQ(synth().getNumSounds(), 1);
    }
    std::vector<int> expected;
    for (int note = 111; note <= 126; ++note)
        expected.push_back(note);
    expected.push_back(111);
    EXPECT_EQ(pads, expected);
}

TEST_F(PreviewerFixture, AWavFileOfAnyCasePlaysAtOnceAndOtherFilesDoNot)
{
    struct Case
    {
        const char* name;
        bool plays;
    };
    const Case cases[] = { { "drum.WAV", true },
                           { "drum.wav", true },
                           { "drum.Wav", true },
                           { "drum.aif", false },
                           { "drum.txt", false } };
    for (const auto& c : cases)
    {
        const auto file = temp.file(c.name);
        ASSERT_TRUE(writeShortWav(file));
        // The pad at the front of the queue is the one the next preview takes, so it has to be
        // read before play.
        const int pad = previewer.notesAvailable().front();
        previewer.play(file.getFullPathName());

        EXPECT_EQ(previewer.isPlaying(), c.plays) << c.name;
        EXPECT_EQ(previewer.noteForPath(file.getFullPathName()), c.plays ? pad : -1) << c.name;
        EXPECT_EQ(previewer.pathForNote(pad), c.plays ? file.getFullPathName() : juce::String()) << c.name;
        EXPECT_EQ(previewer.soundIndexForPad(pad), c.plays ? 0 : -1) << c.name;
        // On a file system that ignores case, "drum.WAV" and "drum.wav" are the same file;
        // deleting it lets the next case create its file under its own spelling. The .aif and .txt
        // files hold the same WAV data, so the extension alone decides.
        file.deleteFile();
    }
}

TEST_F(PreviewerFixture, AOneShotPreviewSoundsThroughTheMasterAndEnds)
{
    const auto file = temp.file("hit.wav");
    ASSERT_TRUE(writeShortWav(file, 3000));
    previewer.play(file.getFullPathName());
    ASSERT_TRUE(previewer.isPlaying());

    auto* sound = dynamic_cast<orvane::kSamplerSound*>(synth().getSound(0));
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(sound->isGated());
    EXPECT_FALSE(sound->looping);
    EXPECT_EQ(sound->length, 1);

    // This first block is counted apart from the limit below: 3000 frames and a release of 4410
    // make 7410, which ends in the eighth block overall. The result must be at least 1, which asks
    // both that the sound outlasts the first block and that it ends before the limit, since -1
    // fails as well.
    EXPECT_GT(renderBlocks(1), 0.1f);
    // 3000 frames and a 0.1 s release: well within eight blocks of 1024.
    EXPECT_GE(blocksUntilSilent(8), 1);
    EXPECT_FALSE(previewer.isPlaying());
}

TEST_F(PreviewerFixture, AFileWithALoopRangePlaysOnlyThatRange)
{
    struct Case
    {
        const char* name;
        juce::StringPairArray metadata;
        std::uint32_t start;
        std::uint32_t length;
    };
    // These are the keys under which JUCE's WAV format writes sample loops. The end counts as
    // exclusive here: 3000 - 1000 gives a length of 2000, not 2001. The plain file serves as the
    // contrast, with its whole 8000 frames.
    juce::StringPairArray loop;
    loop.set("NumSampleLoops", "1");
    loop.set("Loop0Start", "1000");
    loop.set("Loop0End", "3000");
    const Case cases[] = { { "plain.wav", {}, 0, 8000 }, { "looped.wav", loop, 1000, 2000 } };
    for (const auto& c : cases)
    {
        const auto file = temp.file(c.name);
        ASSERT_TRUE(orvane::samplertest::writeWav(file, 8000, orvane::samplertest::sine(440.0), c.metadata));
        previewer.play(file.getFullPathName());
        ASSERT_EQ(synth().getNumSounds(), 1) << c.name;
        auto* sound = dynamic_cast<orvane::kSamplerSound*>(synth().getSound(0));
        EXPECT_EQ(sound->sampleStart, c.start) << c.name;
        EXPECT_EQ(sound->sampleLength, c.length) << c.name;
        // Played once, never looped.
        EXPECT_FALSE(sound->looping) << c.name;
    }
}

TEST_F(PreviewerFixture, StopSilencesAtOnceAndRemovesEverySound)
{
    const auto file = temp.file("long.wav");
    // 44100 frames last more than 43 blocks of 1024, so after one block the voice is still in the
    // middle of its sound when stop is called.
    ASSERT_TRUE(writeShortWav(file, 44100));
    previewer.play(file.getFullPathName());
    renderBlocks(1);
    ASSERT_TRUE(previewer.isPlaying());

    previewer.stop();
    EXPECT_FALSE(previewer.isPlaying());
    EXPECT_EQ(synth().getNumSounds(), 0);
    // Compared with exactly 0: a voice let go with a release would still be heard in this block.
    EXPECT_EQ(renderBlocks(1), 0.0f);
}

TEST_F(PreviewerFixture, AMissingWavFilePlaysNothing)
{
    // Pads form a queue: the front one is used next and then goes to the back, even when nothing
    // could be loaded.
    const int pad = previewer.notesAvailable().front();
    previewer.play(temp.file("gone.wav").getFullPathName());
    EXPECT_FALSE(previewer.isPlaying());
    EXPECT_EQ(synth().getNumSounds(), 0);
    // The pad was used all the same.
    EXPECT_EQ(previewer.notesAvailable().back(), pad);
}

TEST_F(PreviewerFixture, ALoopLoadsTheSlicesBesideItAndTheirPattern)
{
    for (const auto* name : { "Loop 1.wav", "Loop 2.wav", "Other.wav" })
        ASSERT_TRUE(writeShortWav(temp.file(name)));
    const auto midi = temp.file("Loop.mid");
    ASSERT_TRUE(
        writeMidi(midi, 96, { juce::MidiMessageSequence(), trackOf({ { 36, 0, 48 }, { 38, 96, 144 } }) }));

    const int pad = previewer.notesAvailable().front();
    previewer.play(midi.getFullPathName());

    EXPECT_EQ(previewer.pathForNote(0), temp.file("Loop 1.wav").getFullPathName());
    EXPECT_EQ(previewer.pathForNote(1), temp.file("Loop 2.wav").getFullPathName());
    EXPECT_EQ(previewer.noteForPath(temp.file("Other.wav").getFullPathName()), -1);
    EXPECT_EQ(synth().getNumSounds(), 2);
    // The pad has no sound of its own in a loop. Its note starts the pattern, and the sounds sit
    // on notes 0 and 1.
    EXPECT_EQ(previewer.soundIndexForPad(pad), -1);

    auto& arp = sampler().getPadArp();
    ASSERT_EQ(arp.getNumPatterns(), 1);
    const auto& pattern = *arp.getPattern(0);
    EXPECT_TRUE(pattern.startsOn(pad));
    EXPECT_EQ(pattern.rootNote, pad);
    EXPECT_FLOAT_EQ(pattern.length, 3840.0f);
    EXPECT_EQ(eventsOf(pattern.events),
              (std::vector<PatternEvent>{
                  { 0, true, 0 }, { 240, false, 0 }, { 480, true, 1 }, { 720, false, 1 } }));

    // The sounds lead back to the pad through their pattern: each holds a pointer to the very
    // pattern object the arp owns, so the two have to be removed together.
    const auto sounds = previewer.soundsForPad(pad);
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0]->rootNote, 0);
    EXPECT_EQ(sounds[1]->rootNote, 1);
    for (auto* sound : sounds)
        EXPECT_EQ(sound->slicePattern, &pattern);

    // The pad's note reaches the sampler in its block and starts the pattern: the first slice sounds.
    EXPECT_GT(renderBlocks(2), 0.1f);
}

TEST_F(PreviewerFixture, ALoopPlaysItsSlicesInItsRhythm)
{
    // Two short slices a quarter note apart: at the transport's 120 BPM the second starts at frame 22050.
    for (const auto* name : { "Beat 1.wav", "Beat 2.wav" })
        ASSERT_TRUE(writeShortWav(temp.file(name), 2000));
    const auto midi = temp.file("Beat.mid");
    ASSERT_TRUE(
        writeMidi(midi, 96, { juce::MidiMessageSequence(), trackOf({ { 36, 0, 24 }, { 38, 96, 120 } }) }));
    // The frame numbers below rest on this tempo: a quarter note lasts 0.5 s, which is 22050
    // frames at 44.1 kHz.
    ASSERT_FLOAT_EQ(previewer.transport()->getTempo(), 120.0f);
    previewer.play(midi.getFullPathName());

    // Block 21 covers frames 21504 to 22527 and so holds the second start at 22050; 2000 frames
    // later the slice ends in block 23. The note-offs come after 24 of 96 ticks, about 5512
    // frames, by which time a slice has played out, so they do not shorten what is heard.
    std::vector<int> loudBlocks;
    for (int block = 0; block < 26; ++block)
        if (renderBlocks(1) > 0.1f)
            loudBlocks.push_back(block);
    // Frames 0-2047 and 22050-24099, in blocks of 1024.
    EXPECT_EQ(loudBlocks, (std::vector<int>{ 0, 1, 21, 22, 23 }));
}

TEST_F(PreviewerFixture, ARefusedLoopStillLoadsItsSlices)
{
    ASSERT_TRUE(writeShortWav(temp.file("Loop 1.wav")));
    const auto midi = temp.file("Loop.mid");
    // The second pass overwrites the file and previews it again on another pad. That there is
    // still one pattern shows that the pattern of the first preview was removed.
    for (const short division : { short(0), short(-6360) })
    {
        ASSERT_TRUE(writeMidi(midi, division, { juce::MidiMessageSequence(), trackOf({ { 36, 0, 48 } }) }));
        const int pad = previewer.notesAvailable().front();
        previewer.play(midi.getFullPathName());

        EXPECT_EQ(previewer.pathForNote(0), temp.file("Loop 1.wav").getFullPathName()) << division;
        ASSERT_EQ(sampler().getPadArp().getNumPatterns(), 1) << division;
        // An empty pattern is still set up on the pad, so its note starts something that strikes
        // no slice. The output is therefore exactly 0 although a slice is loaded.
        EXPECT_TRUE(sampler().getPadArp().getPattern(0)->events.isEmpty()) << division;
        EXPECT_TRUE(sampler().getPadArp().getPattern(0)->startsOn(pad)) << division;
        EXPECT_EQ(renderBlocks(4), 0.0f) << division;
    }
}

TEST_F(PreviewerFixture, ALoopWhoseNotesAreOnTheFirstTrackIsSilent)
{
    ASSERT_TRUE(writeShortWav(temp.file("Loop 1.wav")));
    const auto midi = temp.file("Loop.mid");
    ASSERT_TRUE(writeMidi(midi, 96, { trackOf({ { 36, 0, 48 } }), juce::MidiMessageSequence() }));
    previewer.play(midi.getFullPathName());

    // The slice sits ready in the sampler, yet notes on the first track are not read, so the
    // pattern stays empty and no voice starts.
    ASSERT_EQ(sampler().getPadArp().getNumPatterns(), 1);
    EXPECT_TRUE(sampler().getPadArp().getPattern(0)->events.isEmpty());
    EXPECT_EQ(renderBlocks(4), 0.0f);
    EXPECT_FALSE(previewer.isPlaying());
}

TEST_F(PreviewerFixture, ClearingAPadRemovesItsSlicesAndPatternOnly)
{
    for (const auto* name : { "Loop 1.wav", "Loop 2.wav" })
        ASSERT_TRUE(writeShortWav(temp.file(name)));
    const auto midi = temp.file("Loop.mid");
    ASSERT_TRUE(
        writeMidi(midi, 96, { juce::MidiMessageSequence(), trackOf({ { 36, 0, 48 }, { 38, 96, 144 } }) }));
    // Loads without playing, so the pad is chosen by the test and not taken from the queue.
    previewer.loadSlicesIntoPad(midi.getFullPathName(), 111);
    ASSERT_EQ(synth().getNumSounds(), 2);

    // Another pad's note must leave both slices and the pattern of 111 in place; the slices are
    // matched by their pad and not simply emptied out.
    previewer.clearPad(112);
    EXPECT_EQ(synth().getNumSounds(), 2);
    EXPECT_EQ(sampler().getPadArp().getNumPatterns(), 1);

    previewer.clearPad(111);
    EXPECT_EQ(synth().getNumSounds(), 0);
    EXPECT_EQ(sampler().getPadArp().getNumPatterns(), 0);
    EXPECT_TRUE(previewer.soundsForPad(111).empty());
}

} // namespace playbackmanagertest
