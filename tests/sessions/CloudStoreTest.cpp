/*
 * Exercises the cloud exchange end to end against the local servers, then its settings, header
 * encoding and addresses without any server. The CloudExchange tests build a CloudStore on one of
 * three ports: the verifying one for real round trips and signature checks, the dropping one for a
 * broken upload, the hostile one for oversized and stalled downloads. Failures are told apart by
 * status, which is 0 when no answer came from the store, and by what is left in the scratch
 * folder. The plain TEST cases at the end need no fixture and so run even where the servers cannot
 * start.
 */
#include "sessions/CloudStore.h"

#include "platform/UserDefaults.h"
#include "sessions/SessionArchive.h"
#include "sessions/SessionCloud.h"

#include "tests/sessions/CloudServers.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace orvane
{
namespace
{

using namespace cloudtest;

// 64 * 1048576 = 67108864 bytes, well above the largest archive uploaded here (8000000), so the
// cap does not interfere where it is not the subject. The cast comes before the shift to keep the
// arithmetic in 64 bits.
constexpr juce::int64 anyArchive = juce::int64(64) << 20;

/** Whether the thread sleeps in poll (or ppoll), read from what the kernel says it waits in. */
bool sleepsInPoll(pid_t thread)
{
    // The file begins with the number of the system call the thread is blocked in, or holds the
    // word "running". A thread blocked outside a call shows -1, which the digits-only check turns
    // away as well.
    const auto line = juce::File("/proc/self/task/" + juce::String(thread) + "/syscall").loadFileAsString();
    const auto number = line.upToFirstOccurrenceOf(" ", false, false);
    if (number.isEmpty() || !number.containsOnly("0123456789"))
        return false; // running
    const auto call = number.getLargeIntValue();
#ifdef SYS_poll
    // Some architectures, arm64 among them, have no poll number and offer ppoll alone, so this
    // check is compiled only where the number exists.
    if (call == SYS_poll)
        return true;
#endif
    return call == SYS_ppoll;
}

// Gives each test its own scratch folder on top of the servers shared by the suite. Objects stored
// by one test stay in the store for the next, so tests that expect a 404 use names no other test
// uploads.
class CloudExchange : public CloudServersSuite
{
protected:
    // Writes a file of the given size whose bytes follow from their position, so equal sizes give
    // equal contents and a block lost or moved in transfer shows in the comparison. The path is
    // the same for each call: a second call in a test replaces the file of the first. It is not a
    // real session archive.
    juce::File archiveOf(juce::int64 bytes)
    {
        const auto file = scratch.file("7-Song.ov");
        juce::MemoryBlock data(static_cast<size_t>(bytes));
        for (size_t i = 0; i < data.getSize(); ++i)
            data[i] = static_cast<char>((i * 7919) >> 3);
        EXPECT_TRUE(file.replaceWithData(data.getData(), data.getSize()));
        return file;
    }

    testsupport::ScratchFolder scratch{ "ivs-cloud-test" };
};

TEST_F(CloudExchange, uploadsWithBothMetadataHeadersThenFindsAndDownloadsTheArchive)
{
    CloudStore store(servers->settings(servers->verifyingPort));
    const auto archive = archiveOf(300000);
    const auto put = store.putFile("7-Song.ov", archive, { "anna,ben,carl", "1.10" });
    ASSERT_TRUE(put.succeeded()) << put.error << " " << put.status;
    EXPECT_FLOAT_EQ(store.progress.load(), 1.0f);

    const auto found = store.head("7-Song.ov");
    ASSERT_TRUE(found.succeeded()) << found.error;
    EXPECT_EQ(found.header(CloudStore::collaboratorsHeader), "anna,ben,carl");
    EXPECT_EQ(found.header(CloudStore::versionHeader), "1.10");

    const auto into = scratch.file("downloaded.ov");
    const auto got = store.getToFile("7-Song.ov", into, anyArchive);
    ASSERT_TRUE(got.succeeded()) << got.error;
    EXPECT_EQ(got.header(CloudStore::collaboratorsHeader), "anna,ben,carl");
    EXPECT_TRUE(into.hasIdenticalContentTo(archive));

    // A bad signature gets 403 even for an object that does not exist, as a later test shows, so
    // 404 also says that the signature was accepted.
    EXPECT_EQ(store.head("8.ov").status, 404);
}

// The signature covers the escaped path, so client and store must escape each character alike or
// the request is refused. The names mix characters that escaping rules often treat differently, a
// slash that has to stay a separator, and text beyond ASCII.
TEST_F(CloudExchange, namesWithCharactersTheStoreEscapesAreSignedAsTheStoreChecksThem)
{
    CloudStore store(servers->settings(servers->verifyingPort));
    const auto archive = archiveOf(1000);
    for (const auto* name :
         { "Song (2)!.ov", "it's*,$.ov", "tilde~x.ov", "a/b.ov", "7-Caf\xc3\xa9 + Tea=&;@.ov" })
    {
        SCOPED_TRACE(name);
        const auto objectName = juce::String::fromUTF8(name);
        const auto put = store.putFile(objectName, archive, { "anna", "1" });
        ASSERT_TRUE(put.succeeded()) << put.error << " " << put.status;
        EXPECT_TRUE(store.head(objectName).succeeded());
        const auto into = scratch.file("got.ov");
        ASSERT_TRUE(store.getToFile(objectName, into, anyArchive).succeeded());
        EXPECT_TRUE(into.hasIdenticalContentTo(archive));
    }
}

// A metadata header carries printable ASCII only (the store's proxy here refuses anything else, as the
// store's rules do): names with accents or in other scripts go encoded and come back whole.
TEST_F(CloudExchange, collaboratorsBeyondAsciiGoAsPrintableTextAndComeBackWhole)
{
    CloudStore store(servers->settings(servers->verifyingPort));
    const auto archive = archiveOf(1000);
    // Besides accents and another script, the list holds a name that itself looks like an encoded
    // word and must come back as typed, and one with a line break, which sent raw would end the
    // header. Joined, the names outgrow the 75 characters of a single encoded word. None holds a
    // comma, since commas separate them in the header.
    const juce::StringArray names{ "anna",
                                   juce::String::fromUTF8("Zo\xc3\xab"),
                                   juce::String::fromUTF8("J\xc3\xbcrgen M\xc3\xbcller-L\xc3\xbc"
                                                          "denscheid von der Heide-\xc3\x9f"),
                                   juce::String::fromUTF8("\xe6\x9d\x8e\xe5\xb0\x8f\xe9\xbe\x99"),
                                   "=?UTF-8?B?YQ==?=",
                                   "line\nbreak" };
    const auto put = store.putFile("7-Song.ov", archive, { names.joinIntoString(","), "1.10" });
    ASSERT_TRUE(put.succeeded()) << put.error << " " << put.status;
    // Both kinds of request are checked, since a caller may read the collaborators from either
    // answer.
    for (const auto& answer :
         { store.head("7-Song.ov"), store.getToFile("7-Song.ov", scratch.file("got.ov"), anyArchive) })
    {
        ASSERT_TRUE(answer.succeeded()) << answer.error;
        const auto header = answer.header(CloudStore::collaboratorsHeader);
        for (auto p = header.getCharPointer(); !p.isEmpty(); ++p)
            ASSERT_TRUE(*p >= ' ' && *p <= '~') << header;
        EXPECT_EQ(Collaborators::fromHeader(header), names) << header;
    }
}

// The request library takes "." and ".." segments out of a path, so such a name would reach another key.
TEST_F(CloudExchange, namesWithDotSegmentsAreRefusedBeforeAnythingIsSent)
{
    CloudStore store(servers->settings(servers->verifyingPort));
    const auto archive = archiveOf(1000);
    // The object that "a/../b.ov", "../b.ov" and the like would reach if their dot segments were
    // resolved; its collaborator is compared at the end.
    ASSERT_TRUE(store.putFile("b.ov", archive, { "anna", "1" }).succeeded());
    for (const auto* name : { "a/../b.ov", "../b.ov", "./b.ov", "a/./b.ov", "a/..", "." })
    {
        SCOPED_TRACE(name);
        // Uses another collaborator and a shorter file, so an upload that did land on b.ov would
        // change the header read below.
        const auto put = store.putFile(name, archiveOf(10), { "mallory", "1" });
        EXPECT_FALSE(put.succeeded());
        EXPECT_EQ(put.status, 0) << "nothing was sent";
        EXPECT_TRUE(put.error.isNotEmpty());
        EXPECT_EQ(store.head(name).status, 0);
        const auto into = scratch.file("dots.ov");
        EXPECT_FALSE(store.getToFile(name, into, anyArchive).succeeded());
        EXPECT_FALSE(into.exists());
    }
    const auto kept = store.head("b.ov");
    EXPECT_EQ(kept.header(CloudStore::collaboratorsHeader), "anna") << "the object under b.ov is untouched";
    // Dots within a longer segment are ordinary characters; the check must not refuse a name
    // merely for containing two in a row or starting with one.
    for (const auto* name : { "a..b.ov", "..x.ov", "a/.hidden.ov" })
        EXPECT_TRUE(CloudStore::checkObjectName(name).wasOk()) << name;
}

TEST_F(CloudExchange, aRequestSignedWithAWrongSecretIsRefused)
{
    CloudStore store(servers->settings(servers->verifyingPort, "not-the-secret"));
    const auto put = store.putFile("wrong.ov", archiveOf(1000), { "anna", "1" });
    EXPECT_FALSE(put.succeeded());
    EXPECT_EQ(put.status, 403);
    EXPECT_EQ(store.head("wrong.ov").status, 403);

    // The question is put again with the right secret because the first store gets 403 whether or
    // not the object exists; only an accepted request can tell that nothing was stored.
    CloudStore right(servers->settings(servers->verifyingPort));
    EXPECT_EQ(right.head("wrong.ov").status, 404) << "the refused upload stored nothing";
}

TEST_F(CloudExchange, aConnectionDroppedMidUploadIsAFailure)
{
    CloudStore store(servers->settings(servers->droppingPort));
    const auto put = store.putFile("dropped.ov", archiveOf(2000000), { "anna", "1" });
    EXPECT_FALSE(put.succeeded());
    EXPECT_TRUE(put.error.isNotEmpty());
    // Asked through the verifying port, which reaches the store without the drop: 404 means that
    // no part of the upload was kept as an object.
    CloudStore right(servers->settings(servers->verifyingPort));
    EXPECT_EQ(right.head("dropped.ov").status, 404);
}

TEST_F(CloudExchange, aCancelledDownloadLeavesNothing)
{
    CloudStore store(servers->settings(servers->verifyingPort));
    ASSERT_TRUE(store.putFile("big.ov", archiveOf(8000000), {}).succeeded());
    // Set after the upload, which would otherwise be cancelled too. The cancel comes from inside
    // the transfer, once the first bytes have been counted.
    store.onProgress = [&store](float progress)
    {
        if (progress > 0.0f)
            store.cancel();
    };
    const auto into = scratch.file("big.ov");
    const auto got = store.getToFile("big.ov", into, anyArchive);
    EXPECT_TRUE(got.cancelled);
    EXPECT_FALSE(got.succeeded());
    // The uploaded file is named 7-Song.ov, so the pattern matches just the download, including a
    // partial file kept under a longer name.
    EXPECT_EQ(scratch.folder.findChildFiles(juce::File::findFiles, false, "*big*").size(), 0);
}

// A cancel is remembered until clearCancel(): one that falls between the decision to download and
// the start of the request must not be lost. After clearing, the same store downloads normally.
TEST_F(CloudExchange, aCancelThatComesBeforeTheRequestStartsHolds)
{
    CloudStore store(servers->settings(servers->verifyingPort));
    ASSERT_TRUE(store.putFile("early.ov", archiveOf(1000), {}).succeeded());
    store.cancel();
    const auto into = scratch.file("early.ov");
    const auto got = store.getToFile("early.ov", into, anyArchive);
    EXPECT_TRUE(got.cancelled);
    EXPECT_FALSE(into.exists());
    store.clearCancel();
    EXPECT_TRUE(store.getToFile("early.ov", into, anyArchive).succeeded());
}

TEST_F(CloudExchange, aDownloadLongerThanItsCapIsRefusedAsItComes)
{
    // The hostile server sends 64 MB before it gives up; the cap is far below.
    constexpr juce::int64 cap = 1 << 20;
    for (const auto* name : { "claims-5gb.ov", "endless.ov" })
    {
        SCOPED_TRACE(name);
        CloudStore store(servers->settings(servers->hostilePort));
        const auto into = scratch.file("hostile.ov");
        const auto got = store.getToFile(name, into, cap);
        EXPECT_FALSE(got.succeeded());
        // The exact text tells a refusal by the cap from a transfer that failed for another
        // reason, such as the server giving up.
        EXPECT_EQ(got.error, CloudStore::tooLargeError(cap));
        EXPECT_EQ(scratch.folder.findChildFiles(juce::File::findFiles, false, "*hostile*").size(), 0);
    }
}

TEST_F(CloudExchange, aCancelEndsADownloadStalledOnASilentServerWithoutWaitingForTheIdleTick)
{
    // While the server is silent the requesting thread sleeps in poll, and libcurl wakes about once a
    // second to look at the progress callback; each look is told to onProgress. The cancel comes while the
    // thread sleeps: the download must end on the cancel itself, with no look after it.
    CloudStore store(servers->settings(servers->hostilePort));
    // Guards started, looksAfterCancel and cancelDone, which the progress callback changes while
    // this thread waits on them or sets them.
    std::mutex mutex;
    std::condition_variable told;
    bool started = false;
    int looksAfterCancel = 0;
    bool cancelDone = false;
    store.onProgress = [&](float progress)
    {
        const std::lock_guard<std::mutex> lock(mutex);
        started = started || progress > 0.0f;
        if (cancelDone)
            ++looksAfterCancel;
        told.notify_all();
    };
    const auto into = scratch.file("stalled.ov");
    // Written by the transfer thread without a lock and read here only after the join.
    CloudStore::Response got;
    // The kernel's thread id, which names the folder under /proc/self/task; std::thread does not
    // offer it. It is set before the request starts, so it is valid once any progress has been
    // reported.
    std::atomic<pid_t> requester{ 0 };
    std::atomic<bool> ended{ false };
    std::thread transfer(
        [&]
        {
            requester = static_cast<pid_t>(::syscall(SYS_gettid));
            got = store.getToFile("stalls.ov", into, anyArchive);
            ended = true;
        });
    bool stalled = false;
    {
        std::unique_lock<std::mutex> lock(mutex);
        // A ceiling for a broken server, not a measure.
        stalled = told.wait_for(lock, std::chrono::seconds(60), [&] { return started; });
    }
    // Waits until the transfer thread is really asleep in poll, so that the cancel has to wake it.
    // A download that ended by itself stops the loop through ended, and it is not entered when
    // nothing arrived.
    while (stalled && !ended && !sleepsInPoll(requester.load()))
        std::this_thread::yield();
    // Sent also when nothing arrived, so that the transfer can end and the join below return.
    // cancelDone is set after it, so looks made while cancel() is still running are not counted.
    store.cancel();
    {
        const std::lock_guard<std::mutex> lock(mutex);
        cancelDone = true;
    }
    // Joined before the first ASSERT: a failed ASSERT returns from the test, and destroying a
    // thread that is still joinable ends the whole program.
    transfer.join();
    ASSERT_TRUE(stalled) << "the server sent nothing";
    EXPECT_TRUE(got.cancelled);
    EXPECT_FALSE(got.succeeded());
    EXPECT_EQ(looksAfterCancel, 0) << "the cancel waited for libcurl's next idle look";
    EXPECT_EQ(scratch.folder.findChildFiles(juce::File::findFiles, false, "*stalled*").size(), 0);
}

TEST_F(CloudExchange, aCertificateTheClientDoesNotTrustIsRefused)
{
    auto settings = servers->settings(servers->verifyingPort);
    // With an empty file in place of the servers' certificate there is nothing to check the server
    // against. The connection fails before any HTTP exchange, hence status 0 with an error text
    // instead of a 403.
    settings.caFile = scratch.file("none.pem").getFullPathName();
    (void)scratch.file("none.pem").replaceWithText("");
    CloudStore store(settings);
    const auto found = store.head("7-Song.ov");
    EXPECT_EQ(found.status, 0);
    EXPECT_TRUE(found.error.isNotEmpty());
}

TEST_F(CloudExchange, checksUploadsAndDownloadsSessionsWithCollaboratorsAndVersions)
{
    SessionManager::Folders folders;
    folders.sessions = scratch.file("Data/Sessions");
    folders.parking = scratch.file("Data/Loops");
    folders.resources = scratch.file("Bundle");
    ASSERT_TRUE(folders.sessions.createDirectory());
    platform::UserDefaults defaults(scratch.file("defaults.plist"));
    SessionManager sessions(folders, defaults);
    auto song = sessions.createSessionWithName("Song");
    ASSERT_NE(song, nullptr);
    // The session file and the collaborators are put in place before the archive is planned from
    // the folder.
    ASSERT_TRUE(song->folder().getChildFile("session.plist").replaceWithText("<plist/>"));
    ASSERT_TRUE(Collaborators::write({ "anna", "ben" }, song->folder()).wasOk());
    SessionArchive::Sources sources;
    sources.sessionFolder = song->folder();
    SessionArchive::Plan plan;
    ASSERT_TRUE(SessionArchive::makePlan(sources, plan).wasOk());
    std::atomic<float> progress{ 0.0f };
    const auto archive = scratch.file(SessionCloud::archiveName(41, "My Song"));
    ASSERT_TRUE(SessionArchive::write(plan, archive, progress).wasOk());

    CloudStore store(servers->settings(servers->verifyingPort));
    SessionCloud newer(store, "1.10");
    // The uploader joins the two collaborators of the folder in the header. The archive was
    // written earlier and so does not hold the third name.
    ASSERT_TRUE(newer.upload(archive, song->folder(), "carl").succeeded());
    EXPECT_EQ(store.head(archive.getFileName()).header(CloudStore::collaboratorsHeader), "anna,ben,carl");

    struct Case
    {
        const char* version;
        bool canOpen;
    };
    // The object was uploaded as version 1.10. Versions compare part by part as numbers: 1.9 is
    // older because 9 < 10, although as text or as a decimal it would rank higher. An equal
    // version and 2 can open it.
    for (const auto& c : { Case{ "1.9", false }, Case{ "1.10", true }, Case{ "2", true } })
    {
        SessionCloud cloud(store, c.version);
        const auto found = cloud.check(41, "My Song");
        ASSERT_EQ(found.size(), 1u) << c.version;
        EXPECT_EQ(found[0].trackId, 41);
        EXPECT_EQ(found[0].fileName, "41-My Song.ov");
        EXPECT_EQ(found[0].canOpen, c.canOpen) << c.version;
    }

    juce::String error;
    const auto downloaded = newer.download("41-My Song.ov", "Shared.ov", scratch.folder, sessions, error);
    ASSERT_NE(downloaded, nullptr) << error;
    EXPECT_EQ(downloaded->name(), "Shared");
    // The third name was not in the archive when it was packed, so finding it here shows that the
    // list sent with the object reaches the new session.
    EXPECT_EQ(Collaborators::read(downloaded->folder()), juce::StringArray({ "anna", "ben", "carl" }));
    EXPECT_FALSE(scratch.file("Shared.ov").exists());

    EXPECT_EQ(newer.download("99.ov", "Missing.ov", scratch.folder, sessions, error), nullptr);
    sessions.refresh();
    // The two are Song, made above, and Shared, from the download that succeeded.
    EXPECT_EQ(sessions.getMySessions().size(), 2u) << "a failed download makes no session";
}

TEST(CloudSettings, comeFromTheEnvironmentOrTheFileAndNeverHalfSet)
{
    std::map<juce::String, juce::String> environment{ { "IVS_CLOUD_ENDPOINT", "https://store.example:9000" },
                                                      { "IVS_CLOUD_BUCKET", "b" },
                                                      { "IVS_CLOUD_REGION", "r" },
                                                      { "IVS_CLOUD_ACCESS_KEY", "a" },
                                                      { "IVS_CLOUD_SECRET_KEY", "s" } };
    // Indexing the map gives an empty string for a name it lacks, so an unset variable and an
    // empty one look the same to fromEnvironment.
    auto lookup = [&environment](const char* name) { return environment[name]; };
    ASSERT_TRUE(CloudSettings::fromEnvironment(lookup));
    EXPECT_EQ(CloudSettings::fromEnvironment(lookup)->endpoint, "https://store.example:9000");
    environment["IVS_CLOUD_ENDPOINT"] = "http://store.example"; // never in clear text
    EXPECT_FALSE(CloudSettings::fromEnvironment(lookup));
    environment["IVS_CLOUD_ENDPOINT"] = "https://store.example";
    // One empty value out of five is enough for no settings at all.
    environment["IVS_CLOUD_SECRET_KEY"] = "";
    EXPECT_FALSE(CloudSettings::fromEnvironment(lookup));

    testsupport::ScratchFolder scratch{ "ivs-cloud-settings" };
    const auto file = scratch.file(CloudSettings::fileName);
    EXPECT_FALSE(CloudSettings::fromFile(file));
    ASSERT_TRUE(file.replaceWithText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>"
        "<key>endpoint</key><string>https://s.example</string><key>bucket</key><string>b</string>"
        "<key>region</key><string>r</string><key>accessKey</key><string>a</string>"
        "<key>secretKey</key><string>s</string></dict></plist>"));
    ASSERT_TRUE(CloudSettings::fromFile(file));
    EXPECT_EQ(CloudSettings::fromFile(file)->secretKey, "s");
}

TEST(CloudSettings, sayWhatTheSettingsFileLacks)
{
    testsupport::ScratchFolder scratch{ "ivs-cloud-missing" };
    const auto file = scratch.file(CloudSettings::fileName);
    const auto plist = [](const juce::String& entries)
    {
        return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><plist version=\"1.0\"><dict>" + entries +
               "</dict></plist>";
    };
    // A complete file; the clear text case below differs from it in the scheme of the address
    // alone.
    const juce::String whole = "<key>endpoint</key><string>https://s.example</string><key>bucket</key>"
                               "<string>b</string><key>region</key><string>r</string><key>accessKey</key>"
                               "<string>a</string><key>secretKey</key><string>s</string>";
    const struct
    {
        const char* name;
        std::optional<juce::String> text; // none: no file
        juce::String says;
    } cases[] = {
        { "no file", std::nullopt, "there is no " + file.getFullPathName() },
        { "not a property list", juce::String("endpoint=https://s.example"), "is not a property list" },
        { "two keys",
          plist("<key>endpoint</key><string>https://s.example</string><key>bucket</key>"
                "<string>b</string>"),
          file.getFullPathName() + " has no region, accessKey, secretKey" },
        { "clear text", plist(whole.replace("https://", "http://")), "is not an https:// address" },
        { "whole", plist(whole), {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        if (c.text)
            ASSERT_TRUE(file.replaceWithText(*c.text));
        else
            (void)file.deleteFile();
        const auto missing = CloudSettings::whatIsMissing(file);
        if (c.says.isEmpty())
            EXPECT_EQ(missing, "");
        else
        {
            EXPECT_TRUE(missing.startsWith("The cloud exchange is not set up: ")) << missing;
            EXPECT_TRUE(missing.contains(c.says)) << missing;
        }
        // The two functions must agree: there is nothing to report exactly when fromFile() yields
        // settings.
        EXPECT_EQ(missing.isEmpty(), CloudSettings::fromFile(file).has_value());
    }
}

TEST(CloudStoreWithoutSettings, saysSoAndSendsNothing)
{
    CloudStore store(CloudSettings{});
    testsupport::ScratchFolder scratch{ "ivs-cloud-none" };
    const auto got = store.getToFile("1.ov", scratch.file("1.ov"), anyArchive);
    EXPECT_EQ(got.error, CloudStore::notConfiguredText);
    EXPECT_EQ(got.status, 0);
    // The refusal comes before the target file, or a temporary one beside it, is created.
    EXPECT_EQ(scratch.folder.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
}

TEST(CloudHeaderValues, printableAsciiGoesAsItIsAndAnythingElseAsEncodedWordsThatDecodeWhole)
{
    EXPECT_EQ(CloudStore::encodeHeaderValue("anna,ben,carl"), "anna,ben,carl");
    EXPECT_EQ(CloudStore::encodeHeaderValue(juce::String::fromUTF8("Zo\xc3\xab")), "=?UTF-8?B?Wm/Dqw==?=");
    // Long texts are cut into words of at most 75 characters, between characters.
    const auto longName = juce::String::repeatedString(juce::String::fromUTF8("\xe6\x9d\x8e"), 40);
    // 40 characters of 3 bytes are 120 bytes, or 160 characters in base64. A word spends 12 of its
    // 75 characters on its frame, which leaves room for 60 of base64, or 15 whole characters, so
    // at least three words are needed. A cut inside a character would leave a word that is not
    // valid UTF-8 by itself.
    const auto encoded = CloudStore::encodeHeaderValue(longName);
    for (const auto& word : juce::StringArray::fromTokens(encoded, " ", ""))
        EXPECT_LE(word.length(), 75) << word;
    EXPECT_EQ(CloudStore::decodeHeaderValue(encoded), longName);

    // Charset and encoding letters count in either case, and an underscore in a Q word stands for
    // a space. Only the space between two encoded words is dropped: beside plain text it stays, so
    // the fourth entry gives "a b c".
    const std::pair<const char*, const char*> answers[] = {
        { "anna,ben", "anna,ben" },
        // As the store answers a value it stored: its encoded words decoded, the space between them dropped.
        { "=?UTF-8?B?Wm/Dqw==?= =?utf-8?b?LGFubmE=?=", "Zo\xc3\xab,anna" },
        { "=?UTF-8?Q?Zo=C3=AB,_ben?=", "Zo\xc3\xab, ben" },
        { "a =?UTF-8?B?Yg==?= c", "a b c" },
        // Not encoded words this reads: kept as they came.
        { "=?ISO-8859-1?Q?Zo=EB?=", "=?ISO-8859-1?Q?Zo=EB?=" },
        { "=?UTF-8?B?/w==?=", "=?UTF-8?B?/w==?=" },
        { "=?UTF-8?X?abc?=", "=?UTF-8?X?abc?=" },
        { "50=?", "50=?" },
    };
    for (const auto& [value, text] : answers)
        EXPECT_EQ(CloudStore::decodeHeaderValue(value), juce::String::fromUTF8(text)) << value;
}

TEST(CloudStoreAddresses, escapeTheObjectNameUnderTheSessionsFolder)
{
    CloudStore store({ "https://s.example:9000/", "b", "r", "a", "s", {} });
    // The slash that ends the endpoint is not doubled before the bucket.
    EXPECT_EQ(store.urlFor("7-My Song.ov"), "https://s.example:9000/b/sessions/7-My%20Song.ov");
    // The slash inside the object name and the tilde stay as they are; the other punctuation is
    // escaped, since this address has to match the one that is signed.
    EXPECT_EQ(store.urlFor("Song (2)!it's*,$~x/a.ov"),
              "https://s.example:9000/b/sessions/Song%20%282%29%21it%27s%2A%2C%24~x/a.ov");
    // Escapes are made per UTF-8 byte, so the one accented letter becomes two of them.
    EXPECT_EQ(CloudStore::escapeKey(juce::String::fromUTF8("Caf\xc3\xa9")), "Caf%C3%A9");
}

} // namespace
} // namespace orvane
