/*
 * Renders songs through a real Mixdown into a scratch folder and checks the file, the timing and
 * the state left behind. Starting stops the host's output and hands the work to a writer thread;
 * the tests wait for that thread and then call handleTimer in place of the program's poll, after
 * which the recorder has its answer. Success and failure arrive through the delegate, and a cancel
 * comes as a failure with its own flag. Whatever the outcome, the output has to run again and the
 * transport settings have to be back.
 */
#include "sessions/Mixdown.h"

#include "engine/MidiMessage.h"
#include "engine/Transport.h"
#include "tests/sessions/RenderHost.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace orvane
{
namespace
{

using testsupport::RenderHost;

class Recorder final : public MixdownDelegate
{
public:
    void mixdownDidUpdateProgress(Mixdown&, float value) override { progress.push_back(value); }
    void mixdownDidFinish(Mixdown&) override { ++finished; }
    // A cancel arrives here too, so a test has to look at the flag to tell it from an error.
    void mixdownDidFail(Mixdown&, const juce::String& why, bool wasCancelled) override
    {
        error = why;
        cancelled = wasCancelled;
        ++failed;
    }
    std::vector<float> progress;
    int finished = 0;
    int failed = 0;
    bool cancelled = false;
    juce::String error;
};

class Rendering : public ::testing::Test
{
protected:
    Rendering()
    {
        (void)scratch.file("tmp").createDirectory();
        (void)scratch.file("Documents").createDirectory();
        mixdown.setDelegate(&recorder);
        // The host is told which mixdown is running; a test that makes its own Mixdown has to
        // point this at it.
        host.mixdown = &mixdown;
    }

    // Fills the sequences from 0 upwards and sets the count to match, so sequences beyond the list
    // are no longer part of the song.
    void setSequences(std::initializer_list<std::pair<float, float>> lengthsAndTempos)
    {
        int index = 0;
        for (const auto& [length, tempo] : lengthsAndTempos)
        {
            host.transport->getSequence(index).length = length;
            host.transport->getSequence(index).tempo = tempo;
            ++index;
        }
        host.transport->setNumSequences(index);
    }

    /** Renders to the end as the program's poll would see it. */
    void renderToTheEnd()
    {
        // The wait comes first: a poll made while the thread is still writing might find nothing
        // to finish.
        mixdown.waitForWriter();
        mixdown.handleTimer();
    }

    // Destroyed in reverse order: the mixdown goes first, while its recorder, its host and its
    // folders still exist.
    testsupport::ScratchFolder scratch{ "ivs-mixdown" };
    RenderHost host;
    Recorder recorder;
    Mixdown mixdown{ host, { scratch.file("tmp"), scratch.file("Documents") } };
};

TEST_F(Rendering, lengthIsTheSumOfEachSequenceAtItsOwnTempoWithinTheTempoRange)
{
    struct Case
    {
        std::vector<std::pair<float, float>> sequences;
        int first;
        // The end is exclusive, so first 1 and end 2 cover sequence 1 alone, and 1 to 1 covers
        // nothing.
        int end;
        float seconds;
    };
    // Seconds are ticks / 480 * 60 / tempo: 3840 ticks at 60 BPM are 8 beats of one second each.
    // Tempo is held between 40 and 320, so 1920 ticks last 6 seconds at tempo 0 and 0.75 seconds
    // at tempo 1000.
    const Case cases[] = {
        { { { 3840, 120 }, { 3840, 120 }, { 3840, 120 } }, 0, 3, 12.0f },
        { { { 3840, 60 } }, 0, 1, 8.0f },
        { { { 3840, 120 }, { 3840, 60 } }, 1, 2, 8.0f },
        { { { 3840, 120 }, { 3840, 120 } }, 0, 9, 8.0f }, // stops at the sequences in use
        { { { 3840, 120 } }, 1, 1, 0.0f },
        { { { 1920, 0 } }, 0, 1, 1920.0f / 480.0f * 60.0f / 40.0f }, // tempo 0 counts as the lowest tempo
        { { { 1920, 1000 } }, 0, 1, 1920.0f / 480.0f * 60.0f / 320.0f },
        { { { 0, 120 } }, 0, 1, 0.0f },
    };
    for (const auto& c : cases)
    {
        int index = 0;
        for (const auto& [length, tempo] : c.sequences)
        {
            host.transport->getSequence(index).length = length;
            host.transport->getSequence(index).tempo = tempo;
            ++index;
        }
        host.transport->setNumSequences(index);
        EXPECT_FLOAT_EQ(mixdown.calculateMixdownLengthFrom(c.first, c.end), c.seconds);
    }
}

TEST_F(Rendering, writesAWavOfTheSongAndItsTailThatOtherToolsRead)
{
    // 960 ticks are two beats, one second at 120 BPM, for each of the two sequences.
    setSequences({ { 960, 120 }, { 960, 120 } }); // two seconds
    mixdown.setFilename("Song", true);
    ASSERT_TRUE(mixdown.start());
    // The live output has to be stopped as soon as start returns, because the writer now drives
    // the same machines.
    EXPECT_FALSE(host.outputRunning);
    renderToTheEnd();
    ASSERT_EQ(recorder.finished, 1) << recorder.error;
    const auto saved = scratch.file("Documents/Song.wav");
    ASSERT_TRUE(saved.existsAsFile());
    EXPECT_FALSE(mixdown.fullPathForTempFile().exists());

    // The song, then at least a quarter second of tail; the tone's release is short, so the file ends on the
    // first quiet block after that.
    const int expectedFrames = 2 * 44100 + 11025;
    // Two seconds and a quarter come to 88200 + 11025 = 99225 frames. The 4096 on top leave room
    // for the file to end on a block boundary.
    const int longestFrames = expectedFrames + 4096;
    const auto path = saved.getFullPathName();
    // Needs python3 on the path. A failed assert makes Python exit with a code other than 0, so
    // the shell's result carries the check for stereo, 2 bytes a sample, 44100 Hz and the frame
    // count.
    EXPECT_EQ(std::system(("python3 -c \"import sys, wave; w = wave.open(sys.argv[1]); "
                           "assert (w.getnchannels(), w.getsampwidth(), w.getframerate()) == (2, 2, 44100); "
                           "assert " +
                           juce::String(expectedFrames) + " <= w.getnframes() <= " +
                           juce::String(longestFrames) + ", w.getnframes()\" '" + path + "'")
                              .toRawUTF8()),
              0);
    // sox reads the same length as Python's reader.
    EXPECT_EQ(
        std::system(
            ("test \"$(soxi -s '" + path +
             "')\" = \"$(python3 -c \"import sys, wave; print(wave.open(sys.argv[1]).getnframes())\" '" +
             path + "')\"")
                .toRawUTF8()),
        0);

    // The tone was heard while the song played.
    juce::AudioFormatManager formats;
    // Without this the manager knows no formats and createReaderFor returns null.
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader(formats.createReaderFor(saved));
    ASSERT_NE(reader, nullptr);
    juce::AudioBuffer<float> all(2, expectedFrames);
    reader->read(&all, 0, expectedFrames, 0, true, true);
    // Measures the left channel over the two seconds of song, so a silent file of the right length
    // fails.
    EXPECT_GT(all.getRMSLevel(0, 0, 2 * 44100), 0.2f);
    // Skips 441 frames, 10 ms, after the end of the song for the release, then expects near
    // silence for the rest of the quarter second.
    EXPECT_LT(all.getMagnitude(0, 2 * 44100 + 441, 11025 - 441), 0.001f) << "the tail is the release";
}

TEST_F(Rendering, restoresTheTransportAndPutsEveryMachineBackOnSequenceZero)
{
    setSequences({ { 480, 120 }, { 480, 120 }, { 480, 120 }, { 480, 120 } });
    host.transport->setLooping(true);
    host.transport->setClickOn(true);
    host.transport->setTriggerOption(2);
    host.transport->currentSequence = 2;
    // Renders sequence 2 alone. While it runs, the end of the range, 3, stands in as the number of
    // sequences, and the click is off.
    ASSERT_TRUE(mixdown.startAtSequence(2, 3));
    EXPECT_EQ(host.transport->getNumSequences(), 3);
    EXPECT_FALSE(host.transport->isClickOn());
    renderToTheEnd();
    ASSERT_EQ(recorder.finished, 1);

    EXPECT_EQ(host.transport->getNumSequences(), 4);
    EXPECT_TRUE(host.transport->isLooping());
    EXPECT_TRUE(host.transport->isClickOn());
    EXPECT_EQ(host.transport->getTriggerOption(), 2);
    EXPECT_TRUE(host.transport->isWrapAround());
    // The position is not restored: it was 2 before the rendering and is 0 afterwards, for the
    // current and the pending sequence alike.
    EXPECT_EQ(host.transport->currentSequence.load(), 0);
    EXPECT_EQ(host.transport->pendingSequence.load(), 0);
    EXPECT_TRUE(host.outputRunning);
}

TEST_F(Rendering, anExportLeavesEveryLoopsStartingValuesAsTheyWere)
{
    setSequences({ { 480, 120 }, { 480, 120 } });
    auto startingValues = [this]
    {
        // Copies the bytes of each event, so the first snapshot stays as it was even if the
        // sequences change later. The order of events is compared as well.
        std::vector<std::vector<std::uint8_t>> bytes;
        for (int s = 0; s < 2; ++s)
            for (const auto& e : host.tone->getSequence(s).controls)
                bytes.emplace_back(e->message.getRawData(),
                                   e->message.getRawData() + e->message.getRawDataSize());
        return bytes;
    };
    // As a song saved earlier may hold them: an all-notes-off first, then a control's value.
    for (int s = 0; s < 2; ++s)
    {
        host.tone->getSequence(s).controls.addEvent(MidiMessage::allNotesOff(1), 0.0);
        host.tone->getSequence(s).controls.addEvent(MidiMessage::controllerEvent(1, 74, 64), 0.0);
    }
    const auto before = startingValues();

    ASSERT_TRUE(mixdown.start());
    renderToTheEnd();
    ASSERT_EQ(recorder.finished, 1) << recorder.error;
    // The output runs again: its next block takes in what the end of the rendering queued.
    juce::AudioBuffer<float> buffer(2, RenderHost::blockSize);
    juce::MidiBuffer midi;
    host.graph.processBlock(buffer, midi);

    EXPECT_EQ(startingValues(), before);
}

TEST_F(Rendering, theWriterThreadHasEndedBeforeTheOutputRestarts)
{
    setSequences({ { 9600, 120 } });
    ASSERT_TRUE(mixdown.start());
    // Cancel only asks the thread to stop; it may still be running when the next line polls.
    mixdown.cancel();
    // The poll may come before the thread has ended: the end of the rendering still waits for it.
    mixdown.handleTimer();
    mixdown.waitForWriter();
    mixdown.handleTimer();
    // Two polls have run by now, yet the output may restart only once and not while the writer is
    // still using the machines.
    EXPECT_EQ(host.restarts, 1);
    EXPECT_FALSE(host.restartedWhileRendering);
}

TEST_F(Rendering, aCancelLeavesNoFileAnywhere)
{
    // 96000 ticks at 120 BPM are 100 seconds of song, so the cancel comes well before the end.
    setSequences({ { 96000, 120 } });
    mixdown.setFilename("Song", true);
    ASSERT_TRUE(mixdown.start());
    mixdown.cancel();
    renderToTheEnd();
    EXPECT_EQ(recorder.failed, 1);
    EXPECT_TRUE(recorder.cancelled);
    // Searches the whole scratch folder, so a partly written file left in tmp fails the test too.
    EXPECT_EQ(scratch.folder.findChildFiles(juce::File::findFiles, true).size(), 0);
    EXPECT_TRUE(host.outputRunning);
}

TEST_F(Rendering, aMixdownDestroyedWhileRenderingStopsJoinsAndRestores)
{
    setSequences({ { 96000, 120 } });
    host.transport->setLooping(true);
    {
        // The inner block ends the mixdown's life in mid-rendering. Its destructor has to stop and
        // join the thread and restore the host, with no poll to do it.
        Mixdown early(host, { scratch.file("tmp"), scratch.file("Documents") });
        host.mixdown = &early;
        ASSERT_TRUE(early.start());
    }
    // The mixdown is gone, so the host must not keep a pointer to it.
    host.mixdown = nullptr;
    EXPECT_TRUE(host.outputRunning);
    EXPECT_FALSE(host.restartedWhileRendering);
    EXPECT_TRUE(host.transport->isLooping());
    EXPECT_EQ(scratch.folder.findChildFiles(juce::File::findFiles, true).size(), 0);
}

TEST_F(Rendering, everySequencePlaysAtItsOwnTempoWhateverTheTransportPlayedBefore)
{
    // Sequences 0-3 at 120, 90, 150 and 120 BPM, a bar each, with a note on the one and one on beat three.
    const float tempos[] = { 120.0f, 90.0f, 150.0f, 120.0f };
    constexpr double barTicks = 1920.0;
    struct Case
    {
        // Without song mode only the first and last entries are used, so the numbers have to be
        // consecutive.
        std::vector<int> order; // the chain in song mode, else sequences first .. end - 1
        bool songMode;
        // Set on the transport before the start. It differs from the first sequence's tempo in
        // several cases, and if it leaked into the rendering the notes would fall at the wrong
        // frames.
        float transportTempo;
    };
    const Case cases[] = {
        { { 2, 0, 3, 1 }, true, 120.0f }, { { 2, 0, 3, 1 }, true, 150.0f }, { { 0, 2, 1 }, true, 150.0f },
        { { 1, 3 }, true, 120.0f },       { { 1, 2, 3 }, false, 120.0f },   { { 2 }, false, 90.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.songMode ? "chain" : "sequences") << " starting " << c.order[0]
                                        << ", transport at " << c.transportTempo);
        // Each case gets its own host, so tempos, chain and recorded notes from one case cannot
        // reach the next. The mixdown is declared last and so is destroyed first.
        RenderHost caseHost;
        Recorder caseRecorder;
        Mixdown caseMixdown{ caseHost, { scratch.file("tmp"), scratch.file("Documents") } };
        caseMixdown.setDelegate(&caseRecorder);
        caseHost.mixdown = &caseMixdown;
        auto& transport = *caseHost.transport;
        for (int index = 0; index < 4; ++index)
        {
            transport.getSequence(index).length = float(barTicks);
            transport.getSequence(index).tempo = tempos[index];
            auto& sequence = caseHost.tone->getSequence(index);
            // The machine's sequence has a length of its own beside the transport's, and both are
            // set to the same bar.
            sequence.length = float(barTicks);
            for (const double tick : { 0.0, barTicks / 2.0 })
            {
                auto on = MidiMessage::noteOn(1, 60 + index, std::uint8_t(100));
                auto off = MidiMessage::noteOff(1, 60 + index);
                // Times are in ticks from the start of the sequence. Each note lasts 240 ticks,
                // half a beat, so it is over well before the next one at tick 960.
                on.setTimeStamp(tick);
                off.setTimeStamp(tick + 240.0);
                sequence.notes.addNotePair(on, off);
            }
        }
        transport.setNumSequences(4);
        transport.setTempo(c.transportTempo);
        if (c.songMode)
        {
            juce::Array<int> chain;
            for (const int index : c.order)
                chain.add(index);
            transport.setChain(chain);
            transport.setChainMode(true);
            // In chain mode the range counts places in the chain, not sequence numbers, so 0 to
            // the chain's size plays all of it.
            ASSERT_TRUE(caseMixdown.startAtSequence(0, chain.size()));
        }
        else
        {
            // The end is exclusive: for 1, 2, 3 the call is (1, 4).
            ASSERT_TRUE(caseMixdown.startAtSequence(c.order.front(), c.order.back() + 1));
        }
        caseMixdown.waitForWriter();
        caseMixdown.handleTimer();
        ASSERT_EQ(caseRecorder.finished, 1) << caseRecorder.error;

        // The tempo map: each sequence takes its bar at its own tempo, one after the other.
        std::vector<double> expected;
        double sequenceStart = 0.0;
        for (const int index : c.order)
        {
            // At 120 BPM a tick is 45.9375 frames and a bar 88200; at 150 BPM they are 36.75 and
            // 70560. A chain of 2, 0, 3, 1 therefore has notes at 0, 35280, 70560, 114660 and so
            // on, and ends at frame 364560, about 8.27 seconds.
            const double samplesPerTick = 44100.0 * 60.0 / 480.0 / double(tempos[index]);
            expected.push_back(sequenceStart);
            expected.push_back(sequenceStart + barTicks / 2.0 * samplesPerTick);
            sequenceStart += barTicks * samplesPerTick;
        }
        const auto& heard = caseHost.tone->noteOnFrames;
        // Has to stop the test on a mismatch, since the loop below indexes both lists together.
        ASSERT_EQ(heard.size(), expected.size());
        // 32 frames, under a millisecond, allow for rounding; a wrong tempo moves the notes by
        // thousands of frames.
        for (size_t i = 0; i < heard.size(); ++i)
            EXPECT_NEAR(double(heard[i]), expected[i], 32.0) << "note " << i;
        EXPECT_NEAR(double(caseMixdown.totalLength()), sequenceStart / 44100.0, 0.001);
    }
}

/** A disk that takes this many bytes and then refuses every write. */
class FullDisk final : public juce::OutputStream
{
public:
    explicit FullDisk(juce::int64 room) : room(room) {}
    void flush() override {}
    // Lets a writer go back within what it has written, as wav writers do to complete their
    // header, but the count does not move. Bytes written again still use up room.
    bool setPosition(juce::int64 position) override { return position <= written; }
    juce::int64 getPosition() override { return written; }
    bool write(const void*, size_t bytes) override
    {
        // A write that does not fit is refused whole and leaves the count as it was.
        if (written + juce::int64(bytes) > room)
            return false;
        written += juce::int64(bytes);
        return true;
    }

private:
    juce::int64 room;
    juce::int64 written = 0;
};

TEST_F(Rendering, aFullDiskIsReportedAndLeavesNoFile)
{
    setSequences({ { 9600, 120 } });
    // Ten seconds of 16-bit stereo take about 1.76 million bytes, so a disk with room for 100000
    // fills up early in the song. The replacement has to be in place before start.
    mixdown.openFile = [](const juce::File&) { return std::make_unique<FullDisk>(100000); };
    ASSERT_TRUE(mixdown.start());
    renderToTheEnd();
    EXPECT_EQ(recorder.finished, 0);
    ASSERT_EQ(recorder.failed, 1);
    // The same callback serves for a cancel, so the flag must stay false for a real error.
    EXPECT_FALSE(recorder.cancelled);
    EXPECT_TRUE(recorder.error.contains("disk"));
    EXPECT_EQ(scratch.file("Documents").getNumberOfChildFiles(juce::File::findFiles), 0);
}

TEST_F(Rendering, aFailedCopyToTheDocumentsIsReportedNotShownAsDone)
{
    setSequences({ { 480, 120 } });
    mixdown.setFilename("Song", true);
    ASSERT_TRUE(scratch.file("Documents").deleteRecursively());
    // Leaves tmp usable, so the rendering itself can complete and the failure comes from the copy.
    ASSERT_TRUE(scratch.file("Documents").replaceWithText("a file where the folder should be"));
    ASSERT_TRUE(mixdown.start());
    renderToTheEnd();
    EXPECT_EQ(recorder.finished, 0);
    ASSERT_EQ(recorder.failed, 1);
    EXPECT_TRUE(recorder.error.contains("copied"));
}

TEST_F(Rendering, anEmptySongExportsNothingAndSaysSo)
{
    setSequences({ { 0, 0 } });
    // Refused within start itself: the failure is reported before any thread or poll, and the
    // output is left running.
    EXPECT_FALSE(mixdown.start());
    EXPECT_EQ(recorder.failed, 1);
    EXPECT_EQ(recorder.error, Mixdown::nothingToRenderText);
    EXPECT_TRUE(host.outputRunning);
    EXPECT_FALSE(mixdown.isRendering());
}

TEST_F(Rendering, namesWithoutOverwriteTakeTheNextFreeName)
{
    ASSERT_TRUE(scratch.file("Documents/SONG.wav").replaceWithText("earlier"));
    mixdown.setFilename(Mixdown::defaultName, false);
    // Without overwrite the name is settled in setFilename, before any rendering, by looking at
    // what Documents holds at that moment.
    EXPECT_EQ(mixdown.filename(), "SONG Copy");
    Mixdown other(host, { scratch.file("tmp"), scratch.file("Documents") });
    // With overwrite, the earlier file is already removed when the name is set, not when the new
    // one is written.
    other.setFilename("SONG", true);
    EXPECT_FALSE(scratch.file("Documents/SONG.wav").exists());
}

} // namespace
} // namespace orvane
