// The audio thread while the piano roll edits the loop it plays and records into: it never waits on a
// lock and never allocates.

#include "threads/PianoRollThreadScenario.h"

#include "tests/support/AllocationCounter.h"
#include "tests/support/LockCounter.h"

#include <gtest/gtest.h>

#include <optional>

namespace orvane::pianoroll
{
namespace
{

TEST(PianoRollRealtime, TheBlocksNeitherWaitNorAllocateWhileTheEditorHandsListsOver)
{
    testsupport::LockCounter locks;
    std::optional<testsupport::LockCounter::AudioThread> flag;
    std::optional<testsupport::AllocationCounter> allocations;
    long allocated = -1;
    long locksBefore = 0, blockingLocks = -1;
    const auto run = editWhileBlocksRun(
        [&]
        {
            flag.emplace();
            locksBefore = locks.audioThreadLocks();
            allocations.emplace();
        },
        [&]
        {
            allocated = allocations->count();
            allocations.reset();
            blockingLocks = locks.audioThreadLocks() - locksBefore;
            flag.reset();
        });
    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(blockingLocks, 0);
    EXPECT_EQ(run.keptBlocks, 0);
    EXPECT_EQ(run.loop, editBetweenOwnBlocks());
    EXPECT_FALSE(locks.overflowed());
}

} // namespace
} // namespace orvane::pianoroll
