/*
 * Takes one lock file from several InstanceLock objects and processes and checks which of them
 * gets it. Two tests fork a child, one that holds the lock until it is killed and one that becomes
 * another program, and use a pipe to learn when the child is ready, so that no check has to guess
 * at timing. The last test only compares paths.
 */
#include "platform/InstanceLock.h"

#include "platform/StoragePaths.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform
{
namespace
{

class InstanceLockTest : public ::testing::Test
{
protected:
    ~InstanceLockTest() override { folder.deleteRecursively(); }
    const juce::File folder = juce::File::createTempFile("instance");
    // Neither folder exists at first, so a lock that is held also shows that its missing parent
    // folders were made.
    const juce::File lockFile = folder.getChildFile("Data").getChildFile("instance.lock");
};

TEST_F(InstanceLockTest, ASecondHolderWaitsForTheFirstToGo)
{
    auto first = std::make_unique<InstanceLock>(lockFile);
    ASSERT_EQ(first->state(), InstanceLock::State::held) << first->problem();
    // The temporary lock is gone at the end of the statement, so it cannot stand in the way of the
    // next try.
    EXPECT_EQ(InstanceLock(lockFile).state(), InstanceLock::State::heldElsewhere);
    first.reset();
    EXPECT_EQ(InstanceLock(lockFile).state(), InstanceLock::State::held);
    EXPECT_TRUE(lockFile.existsAsFile()) << "the file stays; only the lock goes";
}

TEST_F(InstanceLockTest, AKilledHolderLeavesNoLockBehind)
{
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        InstanceLock lock(lockFile);
        const char held = lock.state() == InstanceLock::State::held ? 'y' : 'n';
        [[maybe_unused]] const auto written = ::write(ready[1], &held, 1);
        // The child must neither return into the test runner nor release the lock itself; only the
        // kill may end it.
        for (;;)
            ::pause();
    }
    ::close(ready[1]);
    char held = 0;
    // Blocks until the child has tried the lock; with the write end closed here, a child that dies
    // early gives 0 instead of a hang.
    ASSERT_EQ(::read(ready[0], &held, 1), 1);
    ::close(ready[0]);
    EXPECT_EQ(held, 'y');
    EXPECT_EQ(InstanceLock(lockFile).state(), InstanceLock::State::heldElsewhere);

    ::kill(child, SIGKILL);
    int status = 0;
    // Only once the child is reaped is it certain that the process and what it held are gone.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_EQ(InstanceLock(lockFile).state(), InstanceLock::State::held);
}

TEST_F(InstanceLockTest, AProgramStartedFromTheHolderDoesNotHoldItOn)
{
    auto lock = std::make_unique<InstanceLock>(lockFile);
    ASSERT_EQ(lock->state(), InstanceLock::State::held);
    // The exec closes this pipe's write end too: the end of the pipe says the program has started.
    int started[2];
    ASSERT_EQ(::pipe2(started, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(started[1]);
    char unused = 0;
    EXPECT_EQ(::read(started[0], &unused, 1), 0);
    ::close(started[0]);

    // The started program still sleeps here, so a lock it had inherited would show as held
    // elsewhere below.
    lock.reset();
    EXPECT_EQ(InstanceLock(lockFile).state(), InstanceLock::State::held);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST_F(InstanceLockTest, AFileThatCannotBeMadeIsReportedNotHeld)
{
    ASSERT_TRUE(folder.createDirectory().wasOk());
    ASSERT_TRUE(folder.getChildFile("Data").replaceWithText("a file where the folder goes"));
    const InstanceLock lock(lockFile);
    EXPECT_EQ(lock.state(), InstanceLock::State::unavailable);
    EXPECT_TRUE(lock.problem().contains(lockFile.getFullPathName())) << lock.problem();
}

TEST(InstanceLock, TheApplicationsLockLiesBesideItsDataFolderNotInIt)
{
    const ScopedStoragePaths paths("/tmp/instance-root");
    const juce::File data(StoragePaths::dataFolder());
    const auto lock = InstanceLock::standardLockFile();
    EXPECT_FALSE(lock.isAChildOf(data)) << "a backup swaps the data folder whole";
    EXPECT_EQ(lock.getParentDirectory(), data.getParentDirectory());
    EXPECT_EQ(lock.getFileName(), data.getFileName() + ".lock");
}

} // namespace
} // namespace platform
