/*
 * Runs the file operations on a real temporary folder and judges them by what is left on disk, not
 * only by their answers. A test fills the fixture's folder with put(), calls an operation and
 * reads the result back, in places by comparing a tree() snapshot taken before with one taken
 * after. Two tests hand the operation to a sweep that makes it fail or kills it part-way and then
 * checks what remains.
 */
#include "platform/FileOps.h"
#include "tests/support/FileFaultSweep.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

namespace platform
{
namespace
{

using testsupport::FileFaults;

class FileOpsTest : public ::testing::Test
{
protected:
    // createTempFile() only picks a free name, so the folder itself has to be made here before a
    // test uses it.
    FileOpsTest() { (void)folder.createDirectory(); }
    ~FileOpsTest() override { folder.deleteRecursively(); }

    juce::File file(const juce::String& relative) const { return folder.getChildFile(relative); }
    // Returns nothing because ASSERT_TRUE can only leave a void function; a failed write ends
    // put() but not the test that called it.
    void put(const juce::String& relative, const juce::String& text) const
    {
        (void)file(relative).getParentDirectory().createDirectory();
        ASSERT_TRUE(file(relative).replaceWithText(text));
    }
    /** Every entry below the folder, hidden ones too, as "path=text" or "path/". */
    juce::StringArray tree() const
    {
        juce::StringArray entries;
        for (const auto& entry :
             juce::RangedDirectoryIterator(folder, true, "*", juce::File::findFilesAndDirectories))
        {
            const auto path = entry.getFile().getRelativePathFrom(folder);
            // A file from/a.txt holding alpha becomes "from/a.txt=alpha", so a changed text shows
            // up as clearly as a changed name.
            entries.add(entry.isDirectory() ? path + "/" : path + "=" + entry.getFile().loadFileAsString());
        }
        // The iterator promises no order, so two snapshots of the same files could differ without
        // the sort.
        entries.sort(false);
        return entries;
    }

    const juce::File folder = juce::File::createTempFile("fileops");
};

TEST_F(FileOpsTest, ACopyOfAFolderHoldsEveryFileHiddenOnesAndSubfoldersToo)
{
    put("from/a.txt", "alpha");
    put("from/.hidden", "h");
    put("from/sub/deeper/b.txt", juce::String::repeatedString("b", 200000));
    ASSERT_TRUE(FileOps::copyFolder(file("from"), file("to")).wasOk());
    EXPECT_EQ(file("to/a.txt").loadFileAsString(), "alpha");
    EXPECT_EQ(file("to/.hidden").loadFileAsString(), "h");
    EXPECT_EQ(file("to/sub/deeper/b.txt").getSize(), 200000);
}

// A full disk or a dying disk at any call of a copy: the answer is a failure, and the file that was there
// before is whole and nothing half-written lies beside it.
TEST_F(FileOpsTest, ACopyThatFailsAtAnyCallLeavesTheOldTargetWhole)
{
    // 4 characters 40000 times make the 160000 bytes that the size check and the disk limits below
    // count on.
    put("source.txt", juce::String::repeatedString("new ", 40000));
    put("target.txt", "old");
    const auto before = tree();
    int runs = testsupport::sweepFailures(
        [] {}, [&] { return FileOps::copyFile(file("source.txt"), file("target.txt")).wasOk(); },
        [&](long long, testsupport::Answer answer)
        {
            // A failure must leave the same entries with the same texts, so a leftover temporary
            // file breaks the comparison just as a damaged target does.
            if (answer == testsupport::Answer::failed)
                EXPECT_EQ(tree(), before);
            else
                EXPECT_EQ(file("target.txt").getSize(), 160000);
        });
    EXPECT_GE(runs, 4);

    // A run that succeeded has put 160000 bytes in the target; the old text must be back for the
    // snapshot to match again.
    put("target.txt", "old");
    // These limits are all below the 160000 bytes needed, from no room at all to one byte short.
    for (const long long bytesLeft : { 0LL, 1000LL, 65536LL, 159999LL })
    {
        SCOPED_TRACE(bytesLeft);
        FileFaults faults;
        FileFaults::bytesLeftOnDisk = bytesLeft;
        EXPECT_TRUE(FileOps::copyFile(file("source.txt"), file("target.txt")).failed());
        EXPECT_EQ(tree(), before);
    }
}

TEST_F(FileOpsTest, AFileWrittenAtomicallyIsWholeOrAsItWasAfterAKillAtAnyCall)
{
    const auto text = juce::String::repeatedString("x", 100000);
    testsupport::sweepKills([&] { put("f.txt", "old"); },
                            [&] { return FileOps::writeAtomically(file("f.txt"), text).wasOk(); },
                            [&](long long, testsupport::Answer answer)
                            {
                                const auto now = file("f.txt").loadFileAsString();
                                // A kill can fall before or after the new text takes the name, so
                                // both texts are right then; a shortened or mixed one is not.
                                if (answer == testsupport::Answer::succeeded)
                                    EXPECT_EQ(now, text);
                                else
                                    EXPECT_TRUE(now == "old" || now == text);
                            });
}

TEST_F(FileOpsTest, DeletingAFolderRemovesItAllAndAMissingOneCountsAsDeleted)
{
    put("gone/a/b/c.txt", "c");
    put("gone/.d", "d");
    EXPECT_TRUE(FileOps::deleteFolder(file("gone")).wasOk());
    EXPECT_FALSE(file("gone").exists());
    EXPECT_TRUE(FileOps::deleteFolder(file("gone")).wasOk());
    EXPECT_TRUE(FileOps::deleteFile(file("never")).wasOk());
}

TEST_F(FileOpsTest, DeletingAFolderLeavesWhatALinkInsidePointsTo)
{
    put("kept/precious.txt", "p");
    (void)file("gone").createDirectory();
    ASSERT_EQ(::symlink(file("kept").getFullPathName().toRawUTF8(),
                        file("gone/link").getFullPathName().toRawUTF8()),
              0);
    EXPECT_TRUE(FileOps::deleteFolder(file("gone")).wasOk());
    // Had the walk followed the link, this file would have gone with the folder.
    EXPECT_EQ(file("kept/precious.txt").loadFileAsString(), "p");
}

// juce::File::getChildFile takes a name beginning with "~" for a home folder: a walk that named entries
// that way copied from, and deleted in, somebody's home.
TEST_F(FileOpsTest, EntriesNamedWithATildeAreCopiedAndDeletedWhereTheyLie)
{
    put("from/~/a.txt", "a");
    put("from/~root/b.txt", "b");
    ASSERT_TRUE(FileOps::copyFolder(file("from"), file("to")).wasOk());
    // child() names the entry, since getChildFile("~root") on the folder would lead to a home
    // folder.
    EXPECT_EQ(FileOps::child(file("to"), "~root").getChildFile("b.txt").loadFileAsString(), "b");
    EXPECT_EQ(FileOps::child(file("to"), "~").getChildFile("a.txt").loadFileAsString(), "a");
    EXPECT_TRUE(FileOps::deleteFolder(file("to")).wasOk());
    EXPECT_TRUE(FileOps::deleteFolder(file("from")).wasOk());
    EXPECT_EQ(tree(), juce::StringArray());
}

TEST_F(FileOpsTest, AFolderHoldingALinkIsNotCopiedAsIfTheLinkWereNotThere)
{
    put("from/a.txt", "a");
    // The link's target is read from the link's own folder, so it points at the existing
    // from/a.txt; even a link that works makes the copy fail.
    ASSERT_EQ(::symlink("a.txt", file("from/link").getFullPathName().toRawUTF8()), 0);
    EXPECT_TRUE(FileOps::copyFolder(file("from"), file("to")).failed());
}

TEST_F(FileOpsTest, AMoveIsOneRenameThatFailsWithoutTouchingEither)
{
    put("a/x.txt", "x");
    put("b/y.txt", "y");
    const auto before = tree();
    // A folder does not replace a folder that holds something, and no copy is made instead.
    EXPECT_TRUE(FileOps::move(file("a"), file("b")).failed());
    EXPECT_EQ(tree(), before);
    EXPECT_TRUE(FileOps::move(file("a"), file("c")).wasOk());
    EXPECT_EQ(file("c/x.txt").loadFileAsString(), "x");
}

TEST_F(FileOpsTest, AFolderIsNotMadeWhereAFileStands)
{
    put("file", "f");
    EXPECT_TRUE(FileOps::createFolder(file("file")).failed());
    EXPECT_TRUE(FileOps::createFolder(file("file/below")).failed());
    EXPECT_TRUE(FileOps::createFolder(file("new/deep/er")).wasOk());
    EXPECT_TRUE(file("new/deep/er").isDirectory());
}

} // namespace
} // namespace platform
