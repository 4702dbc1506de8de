/*
 * Pins down how names for sessions and exports are checked, made unique and joined to a folder.
 * Most tests run tables of names through pure string functions; one works on a real folder, where
 * getUniqueFilename compares names without their extensions. Case is ignored when names are
 * compared, but the wanted name keeps its own spelling in the result.
 */
#include "sessions/FileNaming.h"

#include <gtest/gtest.h>

namespace orvane
{
namespace
{

TEST(FileNaming, CopiesAreNumberedAfterTheHighestCopy)
{
    struct Case
    {
        const char* name;
        juce::StringArray existing;
        const char* expected;
    };
    // The new number is one above the highest copy found: with copies 3, 7 and 9 listed, the
    // result is 10, and "Songbird Copy 9" counts too because it begins with "Song". A first copy
    // has no number and the next one is 1. An ending "Copy" or "COPY" is taken as a copy mark, a
    // small "copy" as part of the name, and a blank at the end is dropped.
    const Case cases[] = {
        { "Song", { "Song" }, "Song Copy" },
        { "Song", { "Song", "Song Copy" }, "Song Copy 1" },
        { "Song Copy 3", { "Song", "Song Copy 3" }, "Song Copy 4" },
        { "Song Copy 3", { "Song", "Song Copy 3", "Song Copy 7", "Songbird Copy 9" }, "Song Copy 10" },
        { "Song 2", { "Song 2" }, "Song 2 Copy" },
        { "Song copy", { "Song copy" }, "Song copy Copy" },
        { "Song COPY", { "Song COPY" }, "Song Copy 1" },
        { "Copy", { "Copy" }, "Copy Copy 1" },
        { "Song ", { "Song " }, "Song Copy" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(FileNaming::getUniqueName(c.name, c.existing), c.expected) << c.name;
}

TEST(FileNaming, UniquenessIgnoresCase)
{
    // The arguments differ in case from the listed name in both directions, and a match anywhere
    // in the list is enough.
    EXPECT_FALSE(FileNaming::isUniqueName("song", { "Song" }));
    EXPECT_FALSE(FileNaming::isUniqueName("SONG", { "Other", "Song" }));
    EXPECT_TRUE(FileNaming::isUniqueName("Song 2", { "Song" }));
}

TEST(FileNaming, NamesThatCannotBeAFileNameAreRefusedWithAReason)
{
    struct Case
    {
        juce::String name;
        bool ok;
    };
    // The limit is 255 including the suffix, so 250 characters plus the 6 of ".plist" make 256 and
    // are refused. Dots are refused only when they are the whole name, while a slash is refused
    // anywhere in it.
    const Case cases[] = {
        { "My Song", true },
        { "", false },
        { "   ", false },
        { ".", false },
        { "..", false },
        { "../outside", false },
        { "a/b", false },
        { juce::String::repeatedString("x", 255), true },
        { juce::String::repeatedString("x", 256), false },
        { juce::String::fromUTF8("Lied f\xc3\xbcr dich"), true },
        { "..hidden but fine", true },
    };
    for (const auto& c : cases)
    {
        const auto result = FileNaming::checkName(c.name);
        EXPECT_EQ(result.wasOk(), c.ok) << c.name;
        if (!c.ok)
        {
            EXPECT_FALSE(result.getErrorMessage().isEmpty()) << c.name;
        }
    }
    // The suffix counts: "<name>.plist" must fit as a whole.
    EXPECT_FALSE(FileNaming::checkName(juce::String::repeatedString("x", 250), ".plist").wasOk());
}

TEST(FileNaming, FolderEntriesCountWithoutTheirExtension)
{
    // Supplies an unused path, which is then made into a folder. It has to be emptied at the end,
    // because deleting a folder as a plain file fails while it has entries.
    juce::TemporaryFile scratch;
    const auto folder = scratch.getFile();
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile("Bass.plist").replaceWithText("x"));
    EXPECT_EQ(FileNaming::getUniqueFilename("Lead", folder), "Lead");
    // "bass" collides with "Bass.plist" although case and extension differ, and the copy keeps the
    // small letter that was asked for.
    EXPECT_EQ(FileNaming::getUniqueFilename("bass", folder), "bass Copy");
    ASSERT_TRUE(folder.getChildFile("bass Copy.plist").replaceWithText("x"));
    EXPECT_EQ(FileNaming::getUniqueFilename("bass", folder), "bass Copy 1");
    folder.deleteRecursively();
}

TEST(FileNaming, DocumentsRelativePaths)
{
    EXPECT_EQ(FileNaming::stringAbsoluteToRelativeDocumentsPath("/home/ann/Documents/Loops/a.wav"),
              "Documents/Loops/a.wav");
    // A path with no Documents folder in it gives an empty string, not the path unchanged.
    EXPECT_EQ(FileNaming::stringAbsoluteToRelativeDocumentsPath("/home/ann/Music/a.wav"), "");
}

// juce::File::getChildFile takes a name beginning with "~" for a home folder.
TEST(FileNaming, AChildNamedWithATildeOrBlanksStaysInsideItsFolderUnderExactlyThatName)
{
    // The folder need not exist, since only paths are compared. Blanks at either end must survive,
    // or the name would point to a different file.
    const juce::File folder("/data/Sessions");
    for (const juce::String name : { "~nobody", "~", "~root", "Take ", " Take" })
    {
        const auto child = FileNaming::childFile(folder, name);
        EXPECT_EQ(child.getParentDirectory(), folder) << name;
        EXPECT_EQ(child.getFileName(), name) << name;
    }
}

} // namespace
} // namespace orvane
