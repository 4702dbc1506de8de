/*
 * Checks how a session folder is written, read back and repaired after an interrupted save.
 * Content and MIDI bytes go in through write; read and fromDictionary bring them back, leaving out
 * what they cannot use and saying so in a list of problems. The fixture tests hold an old and a
 * new session, cut or fail a save at one file call after another, run recover as the next open
 * would, and compare the whole folder as a map from names to bytes. A save stages its files under
 * a prefix and lists them in a note, and recovery works from that note.
 */
#include "sessions/SessionFile.h"

#include "engine/MachineMidiFile.h"
#include "platform/PropertyList.h"
#include "tests/support/FileFaultSweep.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <limits>
#include <map>

#include <sys/stat.h>
#include <unistd.h>

namespace orvane
{
namespace
{

using testsupport::Answer;

/** What a folder holds of a session: the session file and the MIDI files, name to bytes. */
std::map<juce::String, juce::String> sessionFilesIn(const juce::File& folder)
{
    // Comparing two of these maps compares file names and bytes together, so one stale, missing or
    // extra file makes two folders differ. Pictures and sound files are not collected, and tests
    // that care about them check them separately.
    std::map<juce::String, juce::String> files;
    for (const auto& file :
         folder.findChildFiles(juce::File::findFiles | juce::File::ignoreHiddenFiles, false))
    {
        const auto name = file.getFileName();
        if (name == SessionFile::fileName || name.endsWith(".mid"))
            files[name] = file.loadFileAsString();
    }
    // Hidden leftovers count too: a restart must leave none.
    for (const auto& file : folder.findChildFiles(juce::File::findFiles, false))
        if (file.getFileName().startsWith("."))
            files[file.getFileName()] = file.loadFileAsString();
    return files;
}

juce::MemoryBlock bytes(const char* text)
{
    // The terminating zero is not part of the block.
    return { text, std::strlen(text) };
}

SessionContent contentWith(std::initializer_list<SessionMachineEntry> machines,
                           std::initializer_list<SessionRouteEntry> routes = {})
{
    SessionContent content;
    // Set even for an empty list, so contentWith({}) means a session with no machines, which
    // differs from one that lacks the list altogether.
    content.hasMachineArray = true;
    content.machines = machines;
    content.routes = routes;
    return content;
}

juce::var settingsWith(const char* key, const juce::var& value)
{
    // The var takes a counted reference to the object and frees it with its last copy, so the bare
    // new needs no delete.
    auto* dict = new juce::DynamicObject();
    dict->setProperty(key, value);
    return juce::var(dict);
}

//==============================================================================
// Names

TEST(SessionFileNames, MachinesAreNamedByClassAndPlaceAndOldSessionsByIndex)
{
    // A place becomes two digits after an underscore, 0 giving _00. A machine without a place has
    // -1 and gets no suffix.
    const struct
    {
        const char* className;
        int position;
        const char* expected;
    } cases[] = {
        { "VorthelVSController", 0, "VorthelVSController_00" },
        { "VorthelVSController", 35, "VorthelVSController_35" },
        { "TransportViewController", -1, "TransportViewController" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionFile::machineName(c.className, c.position), c.expected);
    EXPECT_EQ(SessionFile::oldMachineName(0), "machine00");
    EXPECT_EQ(SessionFile::oldMachineName(12), "machine12");
}

//==============================================================================
// Round trip

TEST(SessionFileRoundTrip, WhatIsWrittenReadsBackAndPythonReadsThePropertyList)
{
    testsupport::ScratchFolder scratch;
    const auto content =
        contentWith({ { "TransportViewController", -1, settingsWith("tempo", 133.5) },
                      { "VorthelVSController", 4, settingsWith("presetIndex", 3) },
                      { "MasterOutputController", 16, settingsWith("overdub_enabled", true) } },
                    { { 4, 16, 0, 0 }, { 4, 16, 1, 1 } });
    // The key has to match machineName for the class at place 4. The first block becomes
    // VorthelVSController_04.mid and the second VorthelVSController_04_initial.mid.
    ASSERT_TRUE(SessionFile::write(scratch.folder, content,
                                   { { "VorthelVSController_04", bytes("notes"), bytes("controls") } })
                    .wasOk());

    juce::StringArray problems;
    const auto read = SessionFile::read(scratch.folder, problems);
    EXPECT_TRUE(problems.isEmpty()) << problems.joinIntoString("; ");
    ASSERT_EQ(read.machines.size(), 3u);
    EXPECT_EQ(read.machines[1].machineType, "VorthelVSController");
    EXPECT_EQ(read.machines[1].surfacePosition, 4);
    EXPECT_EQ(int(read.machines[1].machineSettings["presetIndex"]), 3);
    // 133.5 has an exact binary form, so plain equality holds if the file keeps the full value.
    EXPECT_EQ(double(read.machines[0].machineSettings["tempo"]), 133.5);
    ASSERT_EQ(read.routes.size(), 2u);
    EXPECT_EQ(read.routes[1].sourcePort, 1);
    EXPECT_EQ(read.routes[1].destPosition, 16);

    // The session file's expected text is read from the folder itself, so this entry proves only
    // that the file is there; its contents are checked by the read above and by the script below.
    // The two MIDI files are compared byte for byte.
    const std::map<juce::String, juce::String> expected{
        { "session.plist", scratch.file("session.plist").loadFileAsString() },
        { "VorthelVSController_04.mid", "notes" },
        { "VorthelVSController_04_initial.mid", "controls" },
    };
    EXPECT_EQ(sessionFilesIn(scratch.folder), expected) << "no staging file or note stays behind";

    // A second, independent reader, which needs python3 on the machine. It also checks types: "is
    // True" would fail for a 1 written in place of a truth value. A failed assert prints a
    // traceback and exits with 1, so both checks after it would notice.
    juce::ChildProcess python;
    ASSERT_TRUE(python.start(juce::StringArray{
        "python3", "-c",
        "import plistlib,sys\n"
        "d=plistlib.load(open(sys.argv[1],'rb'))\n"
        "m=d['machines']\n"
        "assert [x['machineType'] for x in m]==['TransportViewController','VorthelVSController',"
        "'MasterOutputController'], m\n"
        "assert [x['surface_position'] for x in m]==[-1,4,16], m\n"
        "assert m[0]['machineSettings']['tempo']==133.5 and m[2]['machineSettings']['overdub_enabled'] is "
        "True\n"
        "assert d['routes'][1]=={'source_surface_position':4,'dest_surface_position':16,"
        "'source_port_number':1,'dest_port_number':1}, d['routes']\n"
        "print('ok')\n",
        scratch.file("session.plist").getFullPathName() }));
    EXPECT_EQ(python.readAllProcessOutput().trim(), "ok");
    EXPECT_EQ(python.getExitCode(), 0u);
}

TEST(SessionFileRoundTrip, AnotherProgramsMachineReadsBackWithItsLoops)
{
    // The host names such a machine by a prefix, a colon and the program's own name, spaces and all.
    for (const char* type : { "InterApp:jack_simple_client", "InterApp:PulseAudio JACK Sink (1)" })
    {
        SCOPED_TRACE(type);
        testsupport::ScratchFolder scratch;
        // Taken from machineName instead of a literal, so the loop file looked up at the end is
        // found whatever that function makes of the colon, spaces and brackets.
        const auto name = SessionFile::machineName(type, 8);
        const auto content =
            contentWith({ { "TransportViewController", -1, settingsWith("tempo", 120.0) },
                          { type, 8, settingsWith("x", 1) },
                          { "MasterOutputController", 16, settingsWith("overdub_enabled", true) } },
                        { { 8, 16, 0, 0 } });
        ASSERT_TRUE(
            SessionFile::write(scratch.folder, content, { { name, bytes("notes"), bytes("controls") } })
                .wasOk());

        juce::StringArray problems;
        const auto read = SessionFile::read(scratch.folder, problems);
        EXPECT_TRUE(problems.isEmpty()) << problems.joinIntoString("; ");
        ASSERT_EQ(read.machines.size(), 3u);
        EXPECT_EQ(read.machines[1].machineType, type);
        EXPECT_EQ(read.machines[1].surfacePosition, 8);
        EXPECT_EQ(read.routes.size(), 1u);
        EXPECT_EQ(scratch.file(name + SessionFile::midiExtension).loadFileAsString(), "notes");
    }
}

TEST(SessionFileRoundTrip, FilesOfMachinesThatLeftGoOnlyWithTheNewSetAndOtherFilesStay)
{
    testsupport::ScratchFolder scratch;
    scratch.file("screenshot.png").replaceWithText("picture");
    scratch.file("loop1.wav").replaceWithText("sound");
    // The content lists no machines, yet both MIDI entries are written: the list passed here alone
    // decides which loops the folder holds.
    ASSERT_TRUE(
        SessionFile::write(scratch.folder, contentWith({}),
                           { { "A_00", bytes("a"), bytes("ai") }, { "B_01", bytes("b"), bytes("bi") } })
            .wasOk());
    // Only B_02 is in the new set, so the files of A_00 and B_01 have to go, while the picture and
    // the sound file, which write did not create, must survive.
    ASSERT_TRUE(SessionFile::write(scratch.folder, contentWith({}), { { "B_02", bytes("b2"), bytes("b2i") } })
                    .wasOk());
    EXPECT_FALSE(scratch.file("A_00.mid").exists());
    EXPECT_FALSE(scratch.file("B_01_initial.mid").exists());
    EXPECT_EQ(scratch.file("B_02.mid").loadFileAsString(), "b2");
    EXPECT_EQ(scratch.file("screenshot.png").loadFileAsString(), "picture");
    EXPECT_EQ(scratch.file("loop1.wav").loadFileAsString(), "sound");
}

//==============================================================================
// Reading what others wrote

TEST(SessionFileReading, EntriesOfTheWrongShapeAreLeftOutAndSaid)
{
    const auto nan = std::numeric_limits<double>::quiet_NaN();
    const auto inf = std::numeric_limits<double>::infinity();
    // Each row is tried alone in a machines list. The type matters beyond the property list:
    // machineName puts it into file names, where a slash or a leading dot would change the file
    // meant, and the note holds one name per line, which a line break would split.
    const struct
    {
        const char* what;
        juce::var machine;
        int expectedPosition; // -2: the entry is left out
    } machineCases[] = {
        { "a good one", settingsWith("machineType", "Good"), -1 },
        { "no type", settingsWith("surface_position", 3), -2 },
        { "a type with a slash", settingsWith("machineType", "../../etc"), -2 },
        { "a hidden type", settingsWith("machineType", ".hidden"), -2 },
        { "a type with a line break", settingsWith("machineType", "Good\nBad"), -2 },
        { "a type longer than any the host writes",
          settingsWith("machineType", juce::String::repeatedString("a", 129)), -2 },
        { "a type that is a number", settingsWith("machineType", 12), -2 },
        { "an empty type", settingsWith("machineType", ""), -2 },
        { "no dictionary", juce::var("Good"), -2 },
    };
    for (const auto& c : machineCases)
    {
        SCOPED_TRACE(c.what);
        juce::Array<juce::var> machines{ c.machine };
        juce::StringArray problems;
        const auto content = SessionFile::fromDictionary(settingsWith("machines", machines), problems);
        // Each entry left out must give exactly one problem, neither silence nor a cascade.
        if (c.expectedPosition == -2)
        {
            EXPECT_TRUE(content.machines.empty());
            EXPECT_EQ(problems.size(), 1);
        }
        else
            ASSERT_EQ(content.machines.size(), 1u);
    }

    // A bad position, unlike a bad type, does not cost the machine: it is kept with -1. 7.0
    // becomes 7, but 2.5, the text "3" and true are not converted. Casting NaN, infinity or 1e300
    // to int is undefined in C++, so the range has to be tested on the double before any
    // conversion.
    const struct
    {
        const char* what;
        juce::var position;
        int expected;
    } positionCases[] = {
        { "on the surface", 35, 35 }, { "beyond the surface", 40, -1 },
        { "negative", -7, -1 },       { "a fraction", 2.5, -1 },
        { "not a number", nan, -1 },  { "infinite", inf, -1 },
        { "a text", "3", -1 },        { "huge", 1e300, -1 },
        { "a whole real", 7.0, 7 },   { "a truth value", true, -1 },
    };
    for (const auto& c : positionCases)
    {
        SCOPED_TRACE(c.what);
        auto machine = settingsWith("machineType", "Good");
        machine.getDynamicObject()->setProperty("surface_position", c.position);
        machine.getDynamicObject()->setProperty("machineSettings", "not a dictionary");
        juce::StringArray problems;
        const auto content = SessionFile::fromDictionary(
            settingsWith("machines", juce::Array<juce::var>{ machine }), problems);
        ASSERT_EQ(content.machines.size(), 1u);
        EXPECT_EQ(content.machines[0].surfacePosition, c.expected);
        // Settings that arrive as text are replaced by a dictionary object, so callers can look up
        // keys without testing for null first.
        EXPECT_NE(content.machines[0].machineSettings.getDynamicObject(), nullptr);
    }
}

TEST(SessionFileReading, CablesNamingNoUsablePlaceOrPortAreLeftOut)
{
    // Takes vars instead of ints so that a row can hold a text or NaN where a number belongs.
    const auto route =
        [](const juce::var& from, const juce::var& to, const juce::var& out, const juce::var& in)
    {
        auto* dict = new juce::DynamicObject();
        dict->setProperty("source_surface_position", from);
        dict->setProperty("dest_surface_position", to);
        dict->setProperty("source_port_number", out);
        dict->setProperty("dest_port_number", in);
        return juce::var(dict);
    };
    const juce::Array<juce::var> routes{
        route(0, 16, 0, 0),  // kept
        route(-1, 16, 0, 0), // kept: the machine that had no place
        route(36, 16, 0, 0),
        route(0, -2, 0, 0),
        route(0, 16, -1, 0),
        route(0, 16, 0, 64),
        route(0, 16, std::numeric_limits<double>::quiet_NaN(), 0),
        route("0", 16, 0, 0),
        juce::var(3),
    };
    juce::StringArray problems;
    const auto content = SessionFile::fromDictionary(settingsWith("routes", routes), problems);
    ASSERT_EQ(content.routes.size(), 2u);
    // Place -1 is accepted as a cable's source although -2 is refused as a destination: machines
    // without a place carry -1 and can still be wired.
    EXPECT_EQ(content.routes[1].sourcePosition, -1);
    // Nine entries less the two kept leaves seven, one problem for each.
    EXPECT_EQ(problems.size(), 7);
    // The dictionary has no machines key, and the flag tells this apart from an empty list.
    EXPECT_FALSE(content.hasMachineArray);
}

TEST(SessionFileReading, HugeListsAreCutAndAFileThatIsNoSessionGivesNothing)
{
    juce::Array<juce::var> machines;
    for (int i = 0; i < 5000; ++i)
        machines.add(settingsWith("machineType", "Good"));
    juce::StringArray problems;
    // The cut is reported once for the whole list, not once for each entry dropped; otherwise 5000
    // entries would flood the problems.
    EXPECT_EQ(SessionFile::fromDictionary(settingsWith("machines", machines), problems).machines.size(),
              size_t(SessionFile::maxMachines));
    EXPECT_EQ(problems.size(), 1);

    testsupport::ScratchFolder scratch;
    // The last two are well-formed property lists whose root is not a dictionary. All four must
    // give empty content and at least one problem.
    for (const char* text : { "", "not xml", "<plist><array/></plist>", "<plist><string>x</string></plist>" })
    {
        SCOPED_TRACE(text);
        scratch.file("session.plist").replaceWithText(text);
        juce::StringArray said;
        const auto content = SessionFile::read(scratch.folder, said);
        EXPECT_TRUE(content.machines.empty());
        EXPECT_FALSE(said.isEmpty());
    }
}

//==============================================================================
// A save cut short

class SessionFileSave : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The two sets cover each kind of change at once: A stays with new loops, B leaves and C
        // arrives. A folder caught halfway therefore differs from both.
        oldContent = contentWith({ { "A", 0, settingsWith("k", 1) } });
        newContent = contentWith({ { "A", 0, settingsWith("k", 2) }, { "C", 3, settingsWith("k", 3) } });
        oldMidi = { { "A_00", bytes("a-old"), bytes("ai-old") },
                    { "B_01", bytes("b-old"), bytes("bi-old") } };
        newMidi = { { "A_00", bytes("a-new"), bytes("ai-new") },
                    { "C_03", bytes("c-new"), bytes("ci-new") } };
        // The expected folders are recorded from real, undisturbed saves, so they follow write's
        // own format. The order counts: lay the old set, record it, save the new one over it,
        // record that, then lay the old set again as each test's starting point.
        lay();
        oldFiles = sessionFilesIn(scratch.folder);
        ASSERT_TRUE(SessionFile::write(scratch.folder, newContent, newMidi).wasOk());
        newFiles = sessionFilesIn(scratch.folder);
        lay();
    }

    void lay()
    {
        // Removing the whole folder also clears notes, staged files and pipes left by the previous
        // run, so one sweep step cannot influence the next.
        scratch.folder.deleteRecursively();
        scratch.folder.createDirectory();
        scratch.file("screenshot.png").replaceWithText("picture");
        ASSERT_TRUE(SessionFile::write(scratch.folder, oldContent, oldMidi).wasOk());
    }

    bool save() { return SessionFile::write(scratch.folder, newContent, newMidi).wasOk(); }

    /** The folder as the next open finds it. */
    std::map<juce::String, juce::String> afterRestart()
    {
        // A failed recovery is recorded but the folder is still listed, so the caller's comparison
        // also shows what state it was left in.
        EXPECT_TRUE(SessionFile::recover(scratch.folder).wasOk());
        return sessionFilesIn(scratch.folder);
    }

    testsupport::ScratchFolder scratch;
    SessionContent oldContent, newContent;
    std::vector<MachineMidiFiles> oldMidi, newMidi;
    std::map<juce::String, juce::String> oldFiles, newFiles;
};

TEST_F(SessionFileSave, AKillAtAnyFileCallLeavesTheOldSessionOrTheNewOneWhole)
{
    // Index 0 counts runs that ended with the old session, index 1 those that ended with the new
    // one.
    int outcomes[2] = { 0, 0 };
    const int runs =
        testsupport::sweepKills([this] { lay(); }, [this] { return save(); },
                                [&](long long, Answer answer)
                                {
                                    // The comparison is made after recovery, since a killed save
                                    // may leave staged files and a note that match neither map.
                                    const auto found = afterRestart();
                                    const bool isOld = found == oldFiles, isNew = found == newFiles;
                                    EXPECT_TRUE(isOld || isNew) << "a mix of the two sessions";
                                    // Once the save has reported success, the old session is no
                                    // longer acceptable. A kill before the answer allows either.
                                    if (answer == Answer::succeeded)
                                    {
                                        EXPECT_TRUE(isNew);
                                    }
                                    ++outcomes[isNew ? 1 : 0];
                                    EXPECT_EQ(scratch.file("screenshot.png").loadFileAsString(), "picture");
                                });
    // Guards against a sweep that passes without reaching the file calls. Both outcomes must also
    // occur, which shows that kills landed on either side of the point where the new session takes
    // effect.
    EXPECT_GT(runs, 10);
    EXPECT_GT(outcomes[0], 0);
    EXPECT_GT(outcomes[1], 0);
}

TEST_F(SessionFileSave, ADiskFailingFromAnyFileCallLeavesWhatTheAnswerSaid)
{
    // Stricter than the kill sweep: here the save lives to give an answer, and the folder must
    // agree with it. Success means the new files, and any other answer means the old ones.
    const int runs = testsupport::sweepFailures(
        [this] { lay(); }, [this] { return save(); },
        [&](long long, Answer answer)
        { EXPECT_EQ(afterRestart(), answer == Answer::succeeded ? newFiles : oldFiles) << nameOf(answer); });
    EXPECT_GT(runs, 10);
}

TEST_F(SessionFileSave, AFullDiskFailsTheSaveAndLeavesTheOldSession)
{
    testsupport::FileFaults faults;
    testsupport::FileFaults::bytesLeftOnDisk = 40;
    const auto result = SessionFile::write(scratch.folder, newContent, newMidi);
    // Lifted before the checks, so that listing the folder below is not subject to the limit.
    testsupport::FileFaults::reset();
    EXPECT_TRUE(result.failed());
    EXPECT_FALSE(result.getErrorMessage().isEmpty());
    // No recovery runs first. Dot files are counted too, so the failed save must have removed its
    // own staged files.
    EXPECT_EQ(sessionFilesIn(scratch.folder), oldFiles);
}

TEST_F(SessionFileSave, ANoteNamingPathsIsRefusedAndChangesNothing)
{
    scratch.file(SessionFile::journalName).replaceWithText("../escape.mid\nsession.plist");
    EXPECT_TRUE(SessionFile::recover(scratch.folder).failed());
    // The refused note is still in place and would be counted as a hidden file, so it goes before
    // the comparison.
    scratch.file(SessionFile::journalName).deleteFile();
    EXPECT_EQ(sessionFilesIn(scratch.folder), oldFiles);
}

//==============================================================================
// A note that cannot be trusted

/** The session as the player sees it: hidden working files left out. */
std::map<juce::String, juce::String> visible(std::map<juce::String, juce::String> files)
{
    // The map is a copy, so the caller's stays whole. Erasing invalidates the iterator, so the
    // loop goes on from the one erase returns and has no increment of its own.
    for (auto it = files.begin(); it != files.end();)
        it = it->first.startsWith(".") ? files.erase(it) : std::next(it);
    return files;
}

TEST_F(SessionFileSave, ANoteThatCannotBeTrustedWholeRemovesNothing)
{
    const auto note = scratch.file(SessionFile::journalName);
    // Taken at its word, a note that lists too few names would make the missing loops look like
    // those of machines that left. Each row must therefore be refused as a whole, even where some
    // of its names are good. They are functions because some need raw bytes or system calls.
    const std::pair<const char*, std::function<void()>> cases[] = {
        { "empty", [&] { note.replaceWithText(""); } },
        { "garbled", [&] { note.replaceWithText("\x01\x02 garbage here\n\x7f"); } },
        { "not UTF-8",
          [&]
          {
              // Written as raw bytes because a lone 0xE9 followed by a letter is not valid UTF-8,
              // and writing it through a String could not keep it that way. The size less one
              // drops the terminator.
              const char latin1[] = "session.plist\nA_00.mid\n\xe9t\xe9.mid";
              note.replaceWithData(latin1, sizeof(latin1) - 1);
          } },
        { "naming a file that is not there", [&] { note.replaceWithText("session.plist\nZ_09.mid"); } },
        { "without the session file", [&] { note.replaceWithText("A_00.mid\nA_00_initial.mid"); } },
        { "naming a file that is no MIDI file",
          [&] { note.replaceWithText("session.plist\nscreenshot.png"); } },
        { "naming a file twice", [&] { note.replaceWithText("session.plist\nA_00.mid\nA_00.mid"); } },
        { "cut in a name", [&] { note.replaceWithText("session.plist\nA_0"); } },
        { "over a megabyte long",
          [&]
          {
              // Built in a stream: a string appended to line by line copies itself each time.
              juce::MemoryOutputStream lines;
              lines << "session.plist\n";
              // The 60,000 lines with five-digit numbers take 18 bytes each, 1,080,000 in all,
              // which alone passes the 1,048,576 of a megabyte.
              for (int i = 0; i < 70000; ++i)
                  lines << "machine_" << i << ".mid\n";
              note.replaceWithData(lines.getData(), lines.getDataSize());
          } },
        { "a pipe", [&] { ASSERT_EQ(::mkfifo(note.getFullPathName().toRawUTF8(), 0600), 0); } },
        { "a link to an endless device",
          [&] { ASSERT_EQ(::symlink("/dev/zero", note.getFullPathName().toRawUTF8()), 0); } },
    };
    for (const auto& [label, makeNote] : cases)
    {
        SCOPED_TRACE(label);
        lay();
        makeNote();
        // Returning at all is part of the check: a pipe with no writer blocks whoever opens it to
        // read, and /dev/zero has no end.
        const auto result = SessionFile::recover(scratch.folder);
        EXPECT_TRUE(result.failed());
        EXPECT_TRUE(result.getErrorMessage().contains("cannot be trusted")) << result.getErrorMessage();
        // The note goes first: reading a pipe would block the check itself.
        (void)note.deleteFile();
        EXPECT_EQ(sessionFilesIn(scratch.folder), oldFiles) << "every loop stays";
    }
}

TEST_F(SessionFileSave, ASaveOverANoteThatCannotBeTrustedIsTheNewSession)
{
    scratch.file(SessionFile::journalName).replaceWithText("");
    // A bad note makes recover fail but must not block saving. The new save replaces it, after
    // which recovery succeeds and no hidden file remains.
    EXPECT_TRUE(save());
    EXPECT_EQ(afterRestart(), newFiles);
}

TEST_F(SessionFileSave, ASaveKilledAtAnyFileCallOverANoteThatCannotBeTrustedLosesNoLoop)
{
    const auto layWithEmptyNote = [this]
    {
        lay();
        scratch.file(SessionFile::journalName).replaceWithText("");
    };
    const int runs = testsupport::sweepKills(
        layWithEmptyNote, [this] { return save(); },
        [&](long long, Answer answer)
        {
            // Staged files of the cut save may stay beside a note that cannot be trusted.
            (void)SessionFile::recover(scratch.folder);
            // Only visible files are compared, because the recovery above may refuse the note and
            // leave it in place; its result is dropped for the same reason.
            const auto found = visible(sessionFilesIn(scratch.folder));
            EXPECT_TRUE(found == oldFiles || found == newFiles) << "a mix, or loops gone";
            if (answer == Answer::succeeded)
            {
                // After a successful save the full comparison applies again, hidden files
                // included, and recovery must succeed.
                EXPECT_EQ(afterRestart(), newFiles);
            }
        });
    EXPECT_GT(runs, 10);
}

/** The folder as a save leaves it the moment its note is written: the new set staged, nothing in place. */
class SessionFileRecovery : public SessionFileSave
{
protected:
    void layPendingSave()
    {
        lay();
        juce::StringArray names;
        // newFiles includes the session file, so the note names the complete set. The old files
        // laid above stay under their own names beside the staged ones.
        for (const auto& [name, text] : newFiles)
        {
            names.add(name);
            // Byte for byte: replaceWithText would write its own line ends.
            ASSERT_TRUE(scratch.file(SessionFile::stagingPrefix + name)
                            .replaceWithData(text.toRawUTF8(), text.getNumBytesAsUTF8()));
        }
        // Written last, so it names only files that are already staged.
        ASSERT_TRUE(scratch.file(SessionFile::journalName).replaceWithText(names.joinIntoString("\n")));
    }
};

TEST_F(SessionFileRecovery, AKillAtAnyFileCallOfTheRecoveryLeavesTheSavedSession)
{
    // The old session is not accepted here: once the note lists a complete staged set, the new
    // session counts as saved. afterRestart runs a second recovery over whatever the killed one
    // left, so each step must be repeatable.
    const int runs = testsupport::sweepKills([this] { layPendingSave(); },
                                             [this] { return SessionFile::recover(scratch.folder).wasOk(); },
                                             [&](long long, Answer) { EXPECT_EQ(afterRestart(), newFiles); });
    EXPECT_GT(runs, 5);
}

TEST_F(SessionFileRecovery, ADiskFailingFromAnyFileCallOfTheRecoveryLeavesTheSavedSessionOnceItWorks)
{
    // The answer is ignored because success and failure must end alike. A recovery that fails
    // partway may not discard staged files, since the next one needs them to finish.
    const int runs = testsupport::sweepFailures(
        [this] { layPendingSave(); }, [this] { return SessionFile::recover(scratch.folder).wasOk(); },
        [&](long long, Answer) { EXPECT_EQ(afterRestart(), newFiles); });
    EXPECT_GT(runs, 5);
}

//==============================================================================
// Files that are no regular files

TEST(SessionFileReading, ASessionFileThatIsAPipeOrAnEndlessDeviceIsRefusedAtOnce)
{
    testsupport::ScratchFolder scratch;
    const auto path = scratch.file(SessionFile::fileName).getFullPathName();
    const std::pair<const char*, std::function<int()>> cases[] = {
        { "a pipe", [&] { return ::mkfifo(path.toRawUTF8(), 0600); } },
        { "a link to /dev/zero", [&] { return ::symlink("/dev/zero", path.toRawUTF8()); } },
    };
    for (const auto& [label, make] : cases)
    {
        SCOPED_TRACE(label);
        // Stops if the pipe or link could not be made; an absent session file would otherwise be
        // what gets read.
        ASSERT_EQ(make(), 0);
        juce::StringArray problems;
        const auto content = SessionFile::read(scratch.folder, problems);
        EXPECT_TRUE(content.machines.empty());
        EXPECT_FALSE(problems.isEmpty());
        // Removes the name itself, so the link goes and the device stays. Without this the second
        // case would fail, as symlink does not replace an existing path.
        ASSERT_EQ(::unlink(path.toRawUTF8()), 0);
    }
}

TEST(SessionFileWriting, LoopsLargerThanTheReaderReadsAreRefusedBeforeAnythingIsWritten)
{
    testsupport::ScratchFolder scratch;
    // One byte over the limit, filled with zeros; the controls beside it are small, so only the
    // notes can cause the refusal.
    juce::MemoryBlock huge(MachineMidiFile::maxFileSize + 1, true);
    const auto result = SessionFile::write(scratch.folder, contentWith({ { "A", 0, settingsWith("k", 1) } }),
                                           { { "A_00", huge, bytes("controls") } });
    EXPECT_TRUE(result.failed());
    EXPECT_TRUE(result.getErrorMessage().contains("A_00")) << result.getErrorMessage();
    // Hidden files count here too, so not even a staged file may exist: sizes have to be checked
    // for the whole set before the first write.
    EXPECT_TRUE(sessionFilesIn(scratch.folder).empty());
}

} // namespace
} // namespace orvane
