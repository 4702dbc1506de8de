/*
 * Packs session folders into archives, unpacks archives into session folders, and checks what ends
 * up on disk and what gets reported. The packing tests build real files in a scratch folder, turn
 * them into a plan, write the plan and read the archive back. The hostile tests unpack checked-in
 * archives and compare the session folder, the list of skipped names and the space around the
 * folder with fixed tables. Two last groups cover the stored list of collaborators and version
 * comparison. The tests need the source tree at run time, and some of them also need unzip or
 * python3 on the command path.
 */
#include "sessions/SessionArchive.h"

#include "platform/FileOps.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <numeric>
#include <vector>

namespace orvane
{
namespace
{

// The environment variable wins, so the tests can run against a source tree in another place than
// the one they were built from. Otherwise the root is found from the path this source was compiled
// under.
juce::File sourceRoot()
{
    if (const char* root = std::getenv("IVS_SOURCE_DIR"))
        return juce::File(root);
    // Three steps up: from tests/sessions/SessionArchiveTest.cpp to tests/sessions, to tests, to
    // the root. Moving this file to another depth means changing the number of steps.
    return juce::File(__FILE__).getParentDirectory().getParentDirectory().getParentDirectory();
}

juce::File hostileCorpus()
{
    return sourceRoot().getChildFile("tests/fuzz/archives");
}

// Gives back the raw status of std::system, where 0 means the command ran and succeeded. The text
// goes through a shell, so callers put paths in single quotes to keep spaces in them together.
int run(const juce::String& command)
{
    return std::system(command.toRawUTF8());
}

// Returns void because ASSERT_TRUE leaves the function with a bare return. A failure therefore
// ends this helper and marks the test as failed, but the caller carries on.
void write(const juce::File& file, const juce::String& text)
{
    (void)file.getParentDirectory().createDirectory();
    ASSERT_TRUE(file.replaceWithText(text));
}

/** A session folder of five files and a subfolder, panel files in a documents folder, and an export
    screenshot set. */
class Packing : public ::testing::Test
{
protected:
    // Each file's text names where it came from. That matters for screenshot.png, which exists
    // both in the session folder and in the export folder: after unpacking, its text tells which
    // copy was kept.
    Packing()
    {
        sources.sessionFolder = scratch.file("Sessions/Song");
        sources.documentsFolder = scratch.file("Documents");
        sources.screenshotFolder = scratch.file("tmp");
        for (const auto* name : { "session.plist", "a.mid", "a_initial.mid", "screenshot.png", "loop1.wav" })
            write(sources.sessionFolder.getChildFile(name), juce::String("in session: ") + name);
        (void)sources.sessionFolder.getChildFile("sub").createDirectory();
        // A file one level down, there to show that packing stays at the top level of the session
        // folder. The tests look for five session files, not six.
        write(sources.sessionFolder.getChildFile("sub/hidden.txt"), "never packed");
        write(sources.screenshotFolder.getChildFile("screenshot.png"), "from the export");
        write(sources.screenshotFolder.getChildFile("screenshot_small.png"), "small from the export");
    }

    // Reads the sources and the disk at the time of the call, so a test must finish changing files
    // and panelFiles first. It uses EXPECT_TRUE because ASSERT_TRUE can't be used in a function
    // that returns a value.
    SessionArchive::Plan plan()
    {
        SessionArchive::Plan made;
        EXPECT_TRUE(SessionArchive::makePlan(sources, made).wasOk());
        return made;
    }

    testsupport::ScratchFolder scratch{ "ivs-archive" };
    SessionArchive::Sources sources;
};

TEST_F(Packing, ordersFolderFilesThenPanelFilesThenTheExportScreenshots)
{
    write(sources.documentsFolder.getChildFile("kick.wav"), "sample");
    write(scratch.file("elsewhere/drums.plist"), "kit");
    // Two panels, the first naming two files and the second none. Nothing is created at
    // /anywhere/kick.wav, so that file has to be found by its bare name in the documents folder.
    // The kit does exist at its full path, and is expected to be taken from there.
    sources.panelFiles = { { "/anywhere/kick.wav", scratch.file("elsewhere/drums.plist").getFullPathName() },
                           {} };
    const auto made = plan();

    juce::StringArray names;
    for (const auto& entry : made.entries())
        names.add(entry.name);
    std::vector<juce::File> listed;
    for (const auto& child : sources.sessionFolder.findChildFiles(juce::File::findFiles, false))
        listed.push_back(child);
    // Five session files, two panel files and two export screenshots make nine entries. The name
    // screenshot.png is among them twice, once from each folder.
    ASSERT_EQ(names.size(), 5 + 2 + 2);
    // The order in which a folder lists its files isn't fixed, so the first five entries are only
    // checked for being files of the session folder. From index 5 on the order is part of the
    // contract.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(sources.sessionFolder.getChildFile(names[i]).existsAsFile()) << names[i];
    EXPECT_EQ(names[5], "kick.wav");
    EXPECT_EQ(made.entries()[5].source, sources.documentsFolder.getChildFile("kick.wav"));
    EXPECT_EQ(names[6], "drums.plist");
    EXPECT_EQ(made.entries()[6].source, scratch.file("elsewhere/drums.plist"));
    EXPECT_EQ(names[7], "screenshot_small.png");
    // The full-size export screenshot has to come after the session's own screenshot.png, since on
    // unpacking the later of two equal names wins.
    EXPECT_EQ(names[8], "screenshot.png");
}

TEST_F(Packing, progressCountsListedEntriesAndFivePerPanel)
{
    // Five files, no subfolder, two panels reporting nothing: 1/15 ... 5/15, 10/15, 15/15.
    sources.sessionFolder.getChildFile("sub").deleteRecursively();
    // Two empty lists still mean two panels, and each adds five to the count: 5 files + 2 * 5 =
    // 15. The export screenshots are in the plan too but add nothing to the denominator.
    sources.panelFiles = { {}, {} };
    const auto made = plan();
    ASSERT_EQ(made.denominator, 15);
    std::vector<int> counts;
    // Steps without a count leave the progress where it is, so they are passed over here. A panel
    // without files still has a step that carries its count, which is why 10 and 15 appear.
    for (const auto& step : made.steps)
        if (step.countAfter)
            counts.push_back(*step.countAfter);
    EXPECT_EQ(counts, (std::vector<int>{ 1, 2, 3, 4, 5, 10, 15 }));

    // Starts at a half, so the final 1.0 can't be left over from the initial value.
    std::atomic<float> progress{ 0.5f };
    ASSERT_TRUE(SessionArchive::write(made, scratch.file("Song.ov"), progress).wasOk());
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
}

TEST_F(Packing, theArchiveIsAValidZipThatUnpacksToTheSameSessionWithTheLaterDuplicateWinning)
{
    const auto archive = scratch.file("Song.ov");
    std::atomic<float> progress{ 0.0f };
    ASSERT_TRUE(SessionArchive::write(plan(), archive, progress).wasOk());

    // Has a second zip reader check the archive, so that a mistake shared by the packing and
    // unpacking code here doesn't go unnoticed.
    EXPECT_EQ(run("unzip -tq '" + archive.getFullPathName() + "' > /dev/null"), 0);
    // testzip() gives None when no entry fails its checksum. Seven entries are expected, the five
    // session files and two export screenshots, each deflated, and screenshot.png has to be in the
    // list twice.
    EXPECT_EQ(run("python3 -c \"import sys, zipfile; z = zipfile.ZipFile(sys.argv[1]); "
                  "assert z.testzip() is None; "
                  "assert [i.compress_type for i in z.infolist()] == [zipfile.ZIP_DEFLATED] * 7; "
                  "assert z.namelist().count('screenshot.png') == 2\" '" +
                  archive.getFullPathName() + "'"),
              0);

    const auto unpacked = scratch.file("Unpacked");
    ASSERT_TRUE(unpacked.createDirectory());
    ASSERT_TRUE(SessionArchive::unpack(archive, unpacked).wasOk());
    for (const auto* name : { "session.plist", "a.mid", "a_initial.mid", "loop1.wav" })
        EXPECT_EQ(unpacked.getChildFile(name).loadFileAsString(),
                  sources.sessionFolder.getChildFile(name).loadFileAsString());
    // The session's own copy would read "in session: screenshot.png", so this text shows that the
    // later entry replaced the earlier one.
    EXPECT_EQ(unpacked.getChildFile("screenshot.png").loadFileAsString(), "from the export");
    EXPECT_FALSE(unpacked.getChildFile("sub").exists());
    // Seven entries give six files, because the two called screenshot.png share one.
    EXPECT_EQ(unpacked.findChildFiles(juce::File::findFilesAndDirectories, false).size(), 6);
}

TEST_F(Packing, aCancelledPackLeavesTheOldArchiveAndNoPartFile)
{
    const auto archive = scratch.file("Song.ov");
    write(archive, "old archive");
    std::atomic<float> progress{ 0.0f };
    // Set before the call, so the outcome doesn't depend on when another thread would have asked
    // to stop.
    const std::atomic<bool> cancel{ true };
    EXPECT_FALSE(SessionArchive::write(plan(), archive, progress, &cancel).wasOk());
    EXPECT_EQ(archive.loadFileAsString(), "old archive");
    // The archive lies directly in the scratch folder, so a search that doesn't go into subfolders
    // covers the place beside it.
    EXPECT_EQ(scratch.folder.findChildFiles(juce::File::findFiles, false, "*.part").size(), 0);
}

TEST_F(Packing, theStoresHiddenWorkingFilesAreNeverPackedNorUnpacked)
{
    // A save's note and staged file, a temporary of a write, and a panel file that is hidden.
    for (const auto* name : { ".session-save", ".saving-a.mid", ".session.plist.tmp" })
        write(sources.sessionFolder.getChildFile(name), "working file");
    write(scratch.file("elsewhere/.drums.plist"), "kit");
    sources.panelFiles = { { scratch.file("elsewhere/.drums.plist").getFullPathName() } };
    for (const auto& entry : plan().entries())
        EXPECT_FALSE(entry.name.startsWith(".")) << entry.name;

    // An archive from elsewhere that carries a note would decide, at the next open, which loops stay.
    SessionArchive::Plan carrying;
    // Built by hand because makePlan leaves hidden names out. SessionArchive::write packs what the
    // plan lists, so the note does get into the archive and it is unpacking that has to drop it.
    carrying.steps = {
        { SessionArchive::Entry{ "session.plist", sources.sessionFolder.getChildFile("session.plist") },
          std::nullopt },
        { SessionArchive::Entry{ ".session-save", sources.sessionFolder.getChildFile(".session-save") },
          std::nullopt }
    };
    const auto archive = scratch.file("Carrying.ov");
    std::atomic<float> progress{ 0.0f };
    ASSERT_TRUE(SessionArchive::write(carrying, archive, progress).wasOk());
    const auto unpacked = scratch.file("Unpacked");
    ASSERT_TRUE(unpacked.createDirectory());
    juce::StringArray skipped;
    ASSERT_TRUE(SessionArchive::unpack(archive, unpacked, {}, &skipped).wasOk());
    EXPECT_TRUE(unpacked.getChildFile("session.plist").existsAsFile());
    EXPECT_FALSE(unpacked.getChildFile(".session-save").exists());
    // The dropped note is reported by name, and the unpack as a whole still succeeds.
    EXPECT_EQ(skipped, juce::StringArray({ ".session-save" }));
}

// Being bare and being hidden are separate questions: ".hidden" and "..x" pass here, while
// unpacking leaves hidden names out by a rule of its own. What fails is an empty name, "." and
// "..", and names with a slash, a backslash, a colon or a control character, including 0x7f.
TEST(ArchiveEntryNames, onlyBarePlainNamesAreWritten)
{
    struct Case
    {
        const char* name;
        bool bare;
    };
    const Case cases[] = {
        { "session.plist", true }, { "loop 1.wav", true }, { ".hidden", true },
        { "..x", true },           { "", false },          { ".", false },
        { "..", false },           { "a/b", false },       { "a\\b", false },
        { "/etc/passwd", false },  { "../up", false },     { "C:evil", false },
        { "c:", false },           { "sub/", false },      { "two\nlines", false },
        { "back\rhome", false },   { "tab\there", false }, { "del\x7f", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(SessionArchive::isBareName(c.name), c.bare) << '"' << c.name << '"';
    // Common file systems allow 255 bytes in a file name, so 256 characters is one too many.
    EXPECT_FALSE(SessionArchive::isBareName(juce::String::repeatedString("x", 256)));
}

/** Each archive of the hostile corpus, unpacked into a folder inside a scratch folder: what it must give. */
class HostileArchives : public ::testing::Test
{
protected:
    struct Case
    {
        const char* file;
        bool unpacks;
        std::vector<const char*> names; // every file the folder holds after a successful unpack
    };

    /** Everything in the scratch folder outside the session folder. */
    juce::Array<juce::File> outside() const
    {
        juce::Array<juce::File> found;
        for (const auto& file : scratch.folder.findChildFiles(juce::File::findFilesAndDirectories, true))
            if (file != session && !file.isAChildOf(session) && !session.isAChildOf(file))
                found.add(file);
        return found;
    }

    testsupport::ScratchFolder scratch{ "ivs-hostile" };
    // Lies two levels down so that names climbing out by one or two levels would still land in the
    // scratch folder, where outside() finds them: "../x" in Sessions, "../../x" in the scratch
    // folder itself. The initializer uses scratch, so scratch has to be declared first.
    juce::File session = scratch.file("Sessions/New");
};

TEST_F(HostileArchives, eachIsRefusedOrUnpackedWithoutWritingOutsideItsFolder)
{
    // A refused archive has an empty list of names, so those rows also demand that an unpack
    // failing partway leaves no files behind.
    const Case cases[] = {
        { "good.ov", true, { "session.plist", "a.mid" } },
        { "traversal.ov", true, { "session.plist", "a.mid" } },
        { "absolute.ov", true, { "session.plist", "a.mid" } },
        { "folders.ov", true, { "session.plist", "a.mid" } },
        { "empty-name.ov", true, { "session.plist", "a.mid" } },
        { "long-name.ov", true, { "session.plist", "a.mid" } },
        // A hidden name is a store's working file: left out (and said), never unpacked.
        { "temporary-name.ov", true, { "session.plist", "a.mid" } },
        { "unusable-only.ov", false, {} },
        { "odd-names.ov", true, { "session.plist", "a.mid" } },
        { "duplicates.ov", true, { "session.plist" } },
        { "lying-short.ov", false, {} },
        { "lying-huge.ov", false, {} },
        { "lying-long.ov", false, {} },
        { "bad-crc.ov", false, {} },
        { "bad-crc-stored.ov", false, {} },
        { "truncated.ov", false, {} },
        { "truncated-entry.ov", false, {} },
        { "many.ov", false, {} },
    };
    SessionArchive::Limits limits;
    // 1,048,576 bytes for one entry; the other limits keep their defaults.
    limits.maxEntryBytes = 1 << 20;
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // Starts each row with an empty folder, so files from the row before can't satisfy or
        // spoil the comparison.
        session.deleteRecursively();
        ASSERT_TRUE(session.createDirectory());
        const auto result = SessionArchive::unpack(hostileCorpus().getChildFile(c.file), session, limits);
        EXPECT_EQ(result.wasOk(), c.unpacks) << result.getErrorMessage();
        juce::StringArray held;
        // Searches subfolders and lists folders as well, so a "sub" folder made from an entry name
        // would show up as an extra item and fail the row.
        for (const auto& file : session.findChildFiles(juce::File::findFilesAndDirectories, true))
            held.add(file.getRelativePathFrom(session));
        // Both lists are sorted since the folder gives its files in no fixed order.
        held.sort(false);
        juce::StringArray expected;
        for (const auto* name : c.names)
            expected.add(name);
        expected.sort(false);
        EXPECT_EQ(held, expected);
        EXPECT_TRUE(outside().isEmpty()) << outside()[0].getFullPathName();
    }
    // outside() only sees the scratch folder, so the target of an absolute entry name needs a
    // check of its own. A file already lying there from elsewhere makes this fail too.
    EXPECT_FALSE(juce::File("/tmp/ivs-absolute.txt").exists());
}

TEST_F(HostileArchives, aNameTooLongForAFileIsSkippedAndReportedWhole)
{
    ASSERT_TRUE(session.createDirectory());
    juce::StringArray skipped;
    ASSERT_TRUE(
        SessionArchive::unpack(hostileCorpus().getChildFile("long-name.ov"), session, {}, &skipped).wasOk());
    // The caller gets the full 300 characters; shortening for display is left to describeLeftOut.
    EXPECT_EQ(skipped, juce::StringArray(juce::String::repeatedString("n", 300)));
    juce::StringArray names;
    ASSERT_TRUE(SessionArchive::listEntries(hostileCorpus().getChildFile("long-name.ov"), names).wasOk());
    // listEntries doesn't filter: the name that unpacking skips is still listed, here as the third
    // entry.
    EXPECT_EQ(names[2], juce::String::repeatedString("n", 300));
}

TEST_F(HostileArchives, whatIsLeftOutIsListedAndAnArchiveLeavingNothingIsRefused)
{
    struct Case
    {
        const char* file;
        bool unpacks;
        std::vector<const char*> leftOut;
    };
    // The comparison below depends on order, so the names in each row stand in the order in which
    // unpacking reports them.
    const Case cases[] = {
        { "good.ov", true, {} },
        { "traversal.ov", true, { "../escaped.txt", "../../escaped2.txt" } },
        { "folders.ov", true, { "sub/inner.txt", "sub\\back.txt", "./dot.txt", ".", ".." } },
        { "unusable-only.ov", false, { "../up.txt", "/tmp/ivs-abs.txt", "sub/in.txt", "" } },
        // Bytes that are no UTF-8 are listed as replacement characters.
        { "odd-names.ov",
          true,
          { "bad\xef\xbf\xbd\xef\xbf\xbd.txt", "cut\xef\xbf\xbd.txt", "two\nlines.txt", "back\rhome.txt" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        session.deleteRecursively();
        ASSERT_TRUE(session.createDirectory());
        juce::StringArray skipped;
        const auto result =
            SessionArchive::unpack(hostileCorpus().getChildFile(c.file), session, {}, &skipped);
        EXPECT_EQ(result.wasOk(), c.unpacks) << result.getErrorMessage();
        juce::StringArray expected;
        // The expected names hold bytes beyond ASCII, which juce::String doesn't accept through
        // its plain char pointer constructor, hence fromUTF8.
        for (const auto* name : c.leftOut)
            expected.add(juce::String::fromUTF8(name));
        EXPECT_EQ(skipped, expected);
        // Checks the reason as well, so that a refusal for some other cause, such as an archive
        // that can't be opened, doesn't pass as this one.
        if (!c.unpacks)
        {
            EXPECT_TRUE(result.getErrorMessage().contains("no file a session can use"));
        }
    }
    // An empty name gets words in place of empty quotes, and a long one is cut: of 300 characters
    // the first 40 remain, followed by three dots.
    EXPECT_EQ(SessionArchive::describeLeftOut({ "../a", "", juce::String::repeatedString("n", 300) }),
              "\"../a\", a file without a name, \"" + juce::String::repeatedString("n", 40) + "...\"");
    // The line break becomes a replacement character, which keeps the description on one line.
    EXPECT_EQ(SessionArchive::describeLeftOut({ "two\nlines" }),
              juce::String::fromUTF8("\"two\xef\xbf\xbdlines\""));
    // Five names are spelled out and the rest counted: 7 - 5 = 2.
    EXPECT_EQ(SessionArchive::describeLeftOut({ "1", "2", "3", "4", "5", "6", "7" }),
              "\"1\", \"2\", \"3\", \"4\", \"5\" and 2 more");
}

/** Counts the checked file calls by kind while installed. */
struct FileCallCounter
{
    FileCallCounter()
    {
        // The counts outlive the object, so without this a test would start with the numbers of
        // the one before it.
        counts.fill(0);
        platform::FileOps::setFaultHook(&count);
    }
    ~FileCallCounter() { platform::FileOps::setFaultHook(nullptr); }
    static bool count(platform::FileCall call, juce::int64)
    {
        ++counts[static_cast<size_t>(call)];
        // False lets the file call go ahead as usual, so the counter watches without making
        // anything fail.
        return false;
    }
    static int of(platform::FileCall call) { return counts[static_cast<size_t>(call)]; }
    static int total() { return std::accumulate(counts.begin(), counts.end(), 0); }
    // Indexed by the value of the FileCall, so there has to be a slot for every kind. Adding a
    // kind means enlarging this array, or count() would write past its end.
    static inline std::array<int, 7> counts{};

    FileCallCounter(const FileCallCounter&) = delete;
    FileCallCounter& operator=(const FileCallCounter&) = delete;
};

TEST_F(HostileArchives, theDeclaredSizesAreSummedBeforeAnythingIsWritten)
{
    // Ten entries of 1 MB each: every one within its own limit, together over the 4 MB allowed.
    ASSERT_TRUE(session.createDirectory());
    // In the order of bytes per entry, bytes in total, number of entries. Ten entries stay under
    // 16 and none is over 1 MB, so only the sum, 10 MB against 4 MB, can cause the refusal.
    const SessionArchive::Limits limits{ 1 << 20, 4 << 20, 16 };
    // Declared outside the block so that the counter is gone and the hook removed before the
    // result and the folder are checked.
    juce::Result result = juce::Result::ok();
    {
        FileCallCounter calls;
        result = SessionArchive::unpack(hostileCorpus().getChildFile("bomb-sum.ov"), session, limits);
        EXPECT_EQ(FileCallCounter::total(), 0) << "no file was touched before the archive was refused";
    }
    EXPECT_FALSE(result.wasOk());
    EXPECT_TRUE(result.getErrorMessage().contains("would unpack to more than")) << result.getErrorMessage();
    EXPECT_EQ(session.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(HostileArchives, manyEntriesAreSyncedOnceWithProgressToTheEnd)
{
    const auto source = scratch.file("Many");
    ASSERT_TRUE(source.createDirectory());
    for (int i = 0; i < 64; ++i)
        ASSERT_TRUE(source.getChildFile("file" + juce::String(i)).replaceWithText("data " + juce::String(i)));
    SessionArchive::Sources sources;
    // Only the session folder is given. The other folders and the panel list stay at their
    // defaults, which makePlan accepts, so the plan comes down to the 64 files.
    sources.sessionFolder = source;
    SessionArchive::Plan plan;
    ASSERT_TRUE(SessionArchive::makePlan(sources, plan).wasOk());
    std::atomic<float> packing{ 0.0f };
    const auto archive = scratch.file("Many.ov");
    ASSERT_TRUE(SessionArchive::write(plan, archive, packing).wasOk());

    ASSERT_TRUE(session.createDirectory());
    std::atomic<float> progress{ 0.5f };
    {
        // Installed after the archive has been written, so the file calls made by packing don't
        // count.
        FileCallCounter calls;
        ASSERT_TRUE(SessionArchive::unpack(archive, session, {}, nullptr, &progress).wasOk());
        // One sync serves the whole unpack, while the writes go up with the files, one for each of
        // the 64. Syncing per file would give 64 here.
        EXPECT_EQ(FileCallCounter::of(platform::FileCall::sync), 1);
        EXPECT_EQ(FileCallCounter::of(platform::FileCall::write), 64);
    }
    EXPECT_FLOAT_EQ(progress.load(), 1.0f);
    EXPECT_EQ(session.getNumberOfChildFiles(juce::File::findFiles), 64);
    EXPECT_EQ(session.getChildFile("file63").loadFileAsString(), "data 63");
}

TEST_F(HostileArchives, aCancelledUnpackStopsAndLeavesNothing)
{
    ASSERT_TRUE(session.createDirectory());
    const std::atomic<bool> cancel{ true };
    const auto result = SessionArchive::unpack(hostileCorpus().getChildFile("good.ov"), session, {}, nullptr,
                                               nullptr, &cancel);
    // The exact text matters, as it tells a cancelled unpack apart from one that failed.
    EXPECT_EQ(result.getErrorMessage(), "cancelled");
    EXPECT_EQ(session.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST_F(HostileArchives, theLaterOfTwoEntriesWithOneNameWins)
{
    ASSERT_TRUE(session.createDirectory());
    ASSERT_TRUE(SessionArchive::unpack(hostileCorpus().getChildFile("duplicates.ov"), session).wasOk());
    // Either entry would leave a single file called session.plist, so only its text can show which
    // of the two was kept.
    EXPECT_TRUE(session.getChildFile("session.plist").loadFileAsString().contains("<plist"));
}

TEST_F(HostileArchives, entriesAndTotalsOverTheLimitsAreRefusedBeforeWriting)
{
    // The numbers stand in the same order as the fields of SessionArchive::Limits, which is filled
    // from them below.
    struct Case
    {
        juce::int64 entryBytes;
        juce::int64 totalBytes;
        int entries;
        bool unpacks;
    };
    // The archive holds two files of 76 and 4 bytes. The first row leaves room for both; each
    // later row tightens one limit: 10 bytes per entry is less than 76, 79 in total is less than
    // 80, and one entry is less than two.
    const Case cases[] = {
        { 1 << 20, 1 << 20, 16, true },
        { 10, 1 << 20, 16, false }, // "session.plist" alone is longer
        { 1 << 20, 79, 16, false }, // 76 and 4 bytes together are longer
        { 1 << 20, 1 << 20, 1, false },
    };
    for (const auto& c : cases)
    {
        session.deleteRecursively();
        ASSERT_TRUE(session.createDirectory());
        const SessionArchive::Limits limits{ c.entryBytes, c.totalBytes, c.entries };
        EXPECT_EQ(SessionArchive::unpack(hostileCorpus().getChildFile("good.ov"), session, limits).wasOk(),
                  c.unpacks);
        if (!c.unpacks)
        {
            EXPECT_EQ(session.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
        }
    }
}

// Runs the generator into a scratch folder and compares byte for byte, so its output has to be the
// same on each run. After a change to the generator, the checked-in archives must be written again
// along with it.
TEST(HostileArchiveCorpus, theGeneratorWritesTheCheckedInFiles)
{
    testsupport::ScratchFolder scratch{ "ivs-corpus" };
    ASSERT_EQ(run("python3 '" +
                  sourceRoot().getChildFile("tools/archives/make_hostile_archives.py").getFullPathName() +
                  "' '" + scratch.folder.getFullPathName() + "'"),
              0);
    const auto made = scratch.folder.findChildFiles(juce::File::findFiles, false, "*.ov");
    // Together with the lookup by name below, equal counts mean equal sets: a checked-in archive
    // the generator no longer makes would show up here.
    EXPECT_EQ(made.size(), hostileCorpus().findChildFiles(juce::File::findFiles, false, "*.ov").size());
    for (const auto& file : made)
    {
        juce::MemoryBlock generated, checkedIn;
        ASSERT_TRUE(file.loadFileAsData(generated));
        ASSERT_TRUE(hostileCorpus().getChildFile(file.getFileName()).loadFileAsData(checkedIn))
            << file.getFileName();
        EXPECT_TRUE(generated == checkedIn) << file.getFileName();
    }
}

TEST(Collaborators, areStoredWithoutRepeatsAndMergedWithTheSharingUser)
{
    testsupport::ScratchFolder scratch{ "ivs-collab" };
    // Splits at commas and keeps the first of equal names in its place, so "anna,ben,anna" becomes
    // anna, ben.
    const auto names = Collaborators::fromHeader("anna,ben,anna");
    EXPECT_EQ(names, juce::StringArray({ "anna", "ben" }));
    ASSERT_TRUE(Collaborators::write(names, scratch.folder).wasOk());
    EXPECT_EQ(Collaborators::read(scratch.folder), juce::StringArray({ "anna", "ben" }));
    // The uploading user is added at the end, unless already listed, as with anna in the next
    // check. The stored list itself isn't changed by this.
    EXPECT_EQ(Collaborators::headerForUpload(scratch.folder, "carl"), "anna,ben,carl");
    EXPECT_EQ(Collaborators::headerForUpload(scratch.folder, "anna"), "anna,ben");

    // A second write replaces, never merges.
    ASSERT_TRUE(Collaborators::write({ "dora", "dora" }, scratch.folder).wasOk());
    EXPECT_EQ(Collaborators::read(scratch.folder), juce::StringArray({ "dora" }));
    // A folder that doesn't exist counts as having no collaborators, which leaves just the
    // uploading user.
    EXPECT_EQ(Collaborators::headerForUpload(scratch.file("none"), "carl"), "carl");
}

// Parts are compared as numbers, not as text, so 1.10 comes after 1.9. Missing parts count as
// zero: "1.4" equals "1.4.0", and an empty version equals "0".
TEST(VersionNumber, comparesDotSeparatedWholeNumbers)
{
    struct Case
    {
        const char* a;
        const char* b;
        int order;
    };
    const Case cases[] = {
        { "1.9", "1.10", -1 }, { "1.10", "1.9", 1 }, { "2", "1.99.9", 1 }, { "1.5", "1.4", 1 },
        { "1.4", "1.4.0", 0 }, { "", "0", 0 },       { "0.1", "", 1 },     { "10.0", "9.9.9", 1 },
    };
    for (const auto& c : cases)
    {
        const int got = VersionNumber::compare(c.a, c.b);
        // Reduces the result to -1, 0 or 1, so compare is held to its sign and not to an exact
        // value.
        EXPECT_EQ((got > 0) - (got < 0), c.order) << c.a << " vs " << c.b;
    }
    // The first version must not be newer than the second: 1.5 is refused by 1.4, while 1.9 is
    // accepted by 1.10. An empty first version counts as zero and so passes.
    EXPECT_FALSE(VersionNumber::canOpen("1.5", "1.4"));
    EXPECT_TRUE(VersionNumber::canOpen("1.9", "1.10"));
    EXPECT_TRUE(VersionNumber::canOpen("", "1.0"));
}

} // namespace
} // namespace orvane
