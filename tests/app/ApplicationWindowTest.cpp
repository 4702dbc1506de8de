/*
 * Checks that a window reports focus to its life cycle listener only when the state changes, by
 * feeding it sequences of setActive() calls and comparing the recorded callbacks.
 */
#include "app/ApplicationWindow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvane
{
namespace
{

struct RecordingLifeCycle final : ApplicationWindow::LifeCycle
{
    void applicationDidBecomeActive() override { calls.push_back("active"); }
    void applicationWillResignActive() override { calls.push_back("resign"); }
    std::vector<std::string> calls;
};

TEST(ApplicationWindowFocus, OnlyChangesOfFocusReachTheApplicationStartingFromActive)
{
    const struct
    {
        // Must not be empty, because the last entry is also the expected final state.
        std::vector<bool> focus;
        std::vector<std::string> calls;
    } cases[] = {
        { { true }, {} }, // launched is active already
        { { false }, { "resign" } },
        { { false, false }, { "resign" } },
        { { false, true }, { "resign", "active" } },
        { { false, true, true, false }, { "resign", "active", "resign" } },
    };
    juce::ScopedJuceInitialiser_GUI gui;
    for (const auto& c : cases)
    {
        // A fresh recorder and window per case restore the initial active state. The recorder is
        // declared first so that it outlives the window using it.
        RecordingLifeCycle application;
        ApplicationWindow window("test", application, false);
        for (const bool focused : c.focus)
            window.setActive(focused);
        EXPECT_EQ(application.calls, c.calls) << "after " << c.focus.size() << " changes";
        EXPECT_EQ(window.isActive(), c.focus.back());
    }
}

} // namespace
} // namespace orvane
