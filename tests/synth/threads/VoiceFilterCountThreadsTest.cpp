// Filters made and freed on two threads at once, as two engines are built and dropped side by side: the count
// of live filters is shared by both. Built alone under ThreadSanitizer as well.

#include "synth/VoiceFilter.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace vrtx
{
namespace
{

TEST(VoiceFilterCountThreads, FiltersMadeAndFreedOnTwoThreadsLeaveTheCountWhereItWas)
{
    constexpr int kFiltersPerThread = 20000;
    const int before = VoiceFilter::liveFilterCount();
    const auto churn = []
    {
        for (int i = 0; i < kFiltersPerThread; ++i)
            std::make_unique<VoiceFilter>().reset();
    };
    std::thread other(churn);
    churn();
    other.join();
    EXPECT_EQ(VoiceFilter::liveFilterCount(), before);
}

} // namespace
} // namespace vrtx
