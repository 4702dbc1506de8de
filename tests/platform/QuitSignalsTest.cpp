/*
 * Raises real signals in the test process and checks that a QuitSignals object passes each one on
 * from the message loop, not from inside the handler, and that destroying it brings the earlier
 * handlers back. Callbacks run only when a test dispatches the pending messages, so the checks
 * before and after that call tell the two stages apart.
 */
#include "platform/QuitSignals.h"

#include "platform/MainThreadQueue.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <csignal>
#include <vector>

namespace platform
{
namespace
{

class QuitSignalsTest : public ::testing::TestWithParam<int>
{
};

TEST_P(QuitSignalsTest, TheSignalReachesTheMessageLoopAndNothingElse)
{
    juce::ScopedJuceInitialiser_GUI gui;
    std::vector<int> received;
    QuitSignals signals([&](int signal) { received.push_back(signal); });
    // Without a handler in place the raise below would end the whole test process, so the test
    // stops here instead.
    ASSERT_TRUE(signals.isWatching());

    ASSERT_EQ(::raise(GetParam()), 0); // handled before raise returns: the process goes on
    EXPECT_TRUE(received.empty()) << "the handler itself calls nothing";
    // The loop's pending work, without waiting: the pipe is already readable.
    MessageManagerQueue::dispatchPendingMessages();
    EXPECT_EQ(received, std::vector<int>{ GetParam() });
}

INSTANTIATE_TEST_SUITE_P(QuitSignals, QuitSignalsTest, ::testing::Values(SIGTERM, SIGINT, SIGHUP),
                         [](const auto& info) {
                             return info.param == SIGTERM  ? "SIGTERM"
                                    : info.param == SIGINT ? "SIGINT"
                                                           : "SIGHUP";
                         });

// The type the language lets a signal handler write.
volatile std::sig_atomic_t earlierHandlerCalls = 0;
extern "C" void earlierHandler(int)
{
    earlierHandlerCalls = earlierHandlerCalls + 1;
}

TEST(QuitSignals, GoingPutsBackTheHandlersThatWereThere)
{
    juce::ScopedJuceInitialiser_GUI gui;
    struct sigaction earlier
    {
    }, saved[2];
    earlier.sa_handler = earlierHandler;
    sigemptyset(&earlier.sa_mask);
    ASSERT_EQ(::sigaction(SIGTERM, &earlier, &saved[0]), 0);
    ASSERT_EQ(::sigaction(SIGINT, &earlier, &saved[1]), 0);
    int calls = 0;
    {
        QuitSignals signals([&](int) { ++calls; });
    }
    // Reset after the scope has closed, so that only the two raises below can bring it to 2.
    earlierHandlerCalls = 0;
    ::raise(SIGTERM);
    ::raise(SIGINT);
    EXPECT_EQ(earlierHandlerCalls, 2);
    MessageManagerQueue::dispatchPendingMessages();
    EXPECT_EQ(calls, 0);
    ::sigaction(SIGTERM, &saved[0], nullptr);
    ::sigaction(SIGINT, &saved[1], nullptr);
}

} // namespace
} // namespace platform
