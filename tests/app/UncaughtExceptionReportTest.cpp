/*
 * Checks the path a crash takes into a report: raw stack lines are reduced to bare addresses, the
 * addresses are joined to the version, orientation and machine, and the result is written to a
 * file of its own. The first tests feed fixed text or the running test's own stack to static
 * functions and compare the strings. The last one installs the handler and lets an exception go
 * uncaught, which can only be watched from outside the process that dies.
 */
#include "app/UncaughtExceptionReport.h"

#include "platform/StoragePaths.h"
#include "tests/support/ScratchFolder.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <thread>

namespace orvane
{
namespace
{

struct StackCase
{
    const char* name;
    std::vector<const char*> lines;
    const char* expected;
};

// The last four lines are dropped before anything is read. In the second case seven lines leave
// three: the first gives "10;" and "20;", the next gives nothing, and the bare "0x" in the third
// gives an empty address, hence the lone ";" at the end.
const StackCase stackCases[] = {
    { "one address a frame, the last four left out",
      { "0   ivorthelvs   0x00000000004005d4 crash + 12", "1   libc.so.6    0x00007f0000001000 abort + 1",
        "2 a 0xdead", "3 b 0xbeef", "4 c 0xf00d", "5 d 0xcafe" },
      "00000000004005d4;00007f0000001000;" },
    { "two addresses in a line give two entries, none give nothing",
      { "0 a 0x10 0x20", "1 no addresses here", "2 x10 0 x 0x", "3", "4", "5", "6" },
      "10;20;;" },
    { "runs of spaces and tabs make no empty tokens", { "  \t 0x1a\t\t0x2b   ", "", "", "", "" }, "1a;2b;" },
    { "four frames or fewer give nothing", { "0 a 0x1", "1 b 0x2", "2 c 0x3", "3 d 0x4" }, "" },
    { "an address must start the token", { "0 a [0x1] x0x2 0X3 0x4", "", "", "", "" }, "4;" },
};

TEST(ProcessCallStack, CompactsTheStackToItsAddresses)
{
    for (const auto& c : stackCases)
    {
        SCOPED_TRACE(c.name);
        juce::StringArray lines;
        for (const char* line : c.lines)
            lines.add(line);
        EXPECT_EQ(UncaughtExceptionReport::processCallStack(lines), c.expected);
    }
}

TEST(ProcessCallStack, OurOwnStackGivesOneAddressPerFrameBeyondTheLastFour)
{
    const auto symbols = UncaughtExceptionReport::callStackSymbols();
    ASSERT_GT(symbols.size(), 4);
    juce::StringArray entries;
    entries.addTokens(UncaughtExceptionReport::processCallStack(symbols), ";", "");
    // Every address is followed by ";", so splitting leaves an empty token at the end that is not
    // a frame.
    entries.removeEmptyStrings();
    // Holds only if each symbol line has exactly one token starting with 0x.
    EXPECT_EQ(entries.size(), symbols.size() - 4);
    for (const auto& entry : entries)
        EXPECT_TRUE(entry.containsOnly("0123456789abcdef")) << entry;
}

TEST(UncaughtExceptionReport, TextStartsWithVersionOrientationAndMachine)
{
    // Six lines less the last four leave two, hence "1;2;" after the machine name.
    EXPECT_EQ(UncaughtExceptionReport::reportText("6.1.0", 0, "x86_64",
                                                  { "0 a 0x1", "1 b 0x2", "2", "3", "4", "5" }),
              "v=6.1.0;o=0;x86_64;1;2;");
}

TEST(UncaughtExceptionReport, IsWrittenToANewFileInTheCacheFolder)
{
    const auto root = juce::File::createTempFile("caches");
    {
        platform::ScopedStoragePaths paths(root.getFullPathName().toStdString());
        const auto folder = UncaughtExceptionReport::reportFolder();
        EXPECT_TRUE(folder.isAChildOf(root));

        const auto first = UncaughtExceptionReport::writeReport(folder, "v=1;o=0;m;ab;", "boom");
        const auto second = UncaughtExceptionReport::writeReport(folder, "v=1;o=0;m;cd;", "bang");
        ASSERT_TRUE(first.existsAsFile());
        ASSERT_TRUE(second.existsAsFile());
        // Two reports written one right after the other must not share a name, or the second would
        // replace the first.
        EXPECT_NE(first, second);
        EXPECT_EQ(first.loadFileAsString(), "Uncaught\nboom\nv=1;o=0;m;ab;\n");
        EXPECT_EQ(folder.getNumberOfChildFiles(juce::File::findFiles), 2);
    }
    root.deleteRecursively();
}

TEST(UncaughtExceptionReportDeathTest, AnUncaughtExceptionIsReportedOnceAndEndsTheProcess)
{
    static NullAnalyticsClient analytics;
    const testsupport::ScratchFolder scratch("ivs-uncaught");
    const auto root = scratch.folder;
    EXPECT_DEATH(
        {
            platform::ScopedStoragePaths paths(root.getFullPathName().toStdString());
            UncaughtExceptionReport::install(analytics);
            // Nothing catches on a thread of its own.
            std::thread([] { throw std::runtime_error("boom"); }).join();
        },
        "Uncaught exception: boom \\(reported in .*Uncaught-.*\\.txt\\)");
}

} // namespace
} // namespace orvane
