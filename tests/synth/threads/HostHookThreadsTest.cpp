// The instrument's hooks rebound on one thread while another calls them, as the panel takes them over from
// the machine while the audio thread plays a preset in.

#include "synth/VorthelV.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace vrtx
{
namespace
{

/** One side a hook may be bound to: its function only ever sees its own context. */
struct Side
{
    std::atomic<int> calls{ 0 };
    std::atomic<int> strangers{ 0 };
};

Side machineSide;
Side panelSide;

void machineChanged(float, void* context)
{
    machineSide.calls.fetch_add(1);
    if (context != &machineSide)
        machineSide.strangers.fetch_add(1);
}

void panelChanged(float, void* context)
{
    panelSide.calls.fetch_add(1);
    if (context != &panelSide)
        panelSide.strangers.fetch_add(1);
}

TEST(HostHookThreads, ACallerNeverPairsOneBindingsFunctionWithAnothersContext)
{
    constexpr int kCalls = 2000000;
    VorthelV::Hook<VorthelV::ValueChangedFunction> hook;
    hook.set(&machineChanged, &machineSide);

    std::atomic<bool> done{ false };
    std::thread caller(
        [&]
        {
            for (int i = 0; i < kCalls; ++i)
                hook.call(0.5f);
            done.store(true);
        });
    // Back and forth between the machine and the panel, with a moment unbound, until the caller is through.
    for (int turn = 0; !done.load(); ++turn)
    {
        switch (turn % 3)
        {
        case 0:
            hook.set(&panelChanged, &panelSide);
            break;
        case 1:
            hook.clear();
            break;
        default:
            hook.set(&machineChanged, &machineSide);
            break;
        }
    }
    caller.join();

    EXPECT_GT(machineSide.calls.load() + panelSide.calls.load(), 0);
    EXPECT_EQ(machineSide.strangers.load(), 0);
    EXPECT_EQ(panelSide.strangers.load(), 0);
}

} // namespace
} // namespace vrtx
