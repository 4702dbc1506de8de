#include "platform/ui/RootWindow.h"
#include "tests/platform/ui/XCloseRequest.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <chrono>
#include <thread>

namespace juce
{
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace
{
using platform::ui::RootWindow;

/** Runs the message loop for a while, as the application's does. */
void runMessages(std::chrono::milliseconds span)
{
    const auto end = std::chrono::steady_clock::now() + span;
    while (std::chrono::steady_clock::now() < end)
        if (!juce::dispatchNextMessageOnSystemQueue(true))
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// Needs an X display: its own test entry runs it on a virtual one; elsewhere it is skipped.
TEST(XInputWake, ACloseRequestXlibReadAheadReachesAStillWindow)
{
    if (juce::SystemStats::getEnvironmentVariable("DISPLAY", {}).isEmpty())
        GTEST_SKIP() << "no X display";
    // JUCE unloads the X library at its end; what the library still holds then would look leaked to the leak
    // checker, so it stays loaded, as the programs keep it.
    (void)::dlopen("libX11.so.6", RTLD_LAZY | RTLD_NODELETE);
    RootWindow window("wake", true);
    int requests = 0;
    window.setCloseHandler([&] { ++requests; });
    window.setVisible(true);
    // Shown, painted and still: nothing more comes from the server unless asked.
    runMessages(std::chrono::milliseconds(1000));
    ASSERT_NE(window.getPeer(), nullptr);

    ASSERT_TRUE(testsupport::sendCloseRequestReadAhead(window.getPeer()->getNativeHandle()))
        << "the request was not read ahead";
    runMessages(std::chrono::milliseconds(1000));
    EXPECT_EQ(requests, 1) << "the close request waited in Xlib's queue";
    window.setVisible(false);
}
} // namespace
