/*
 * Checks the list of controls a panel is holding: an add holds a key once, a remove takes it out,
 * and a walk yields the held keys in the order of their latest touch. The walk() helper copies
 * that order into a vector so that it can be compared whole. The last test changes the list on one
 * thread while another reads it with no lock of its own, so a key nobody touches must stay visible
 * throughout.
 */
#include "engine/TouchedControls.h"

#include "engine/MidiMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace orvane
{
namespace
{

std::vector<std::int32_t> walk(const TouchedControls& touched)
{
    std::vector<std::int32_t> keys;
    touched.forEach([&keys](std::int32_t key) { keys.push_back(key); });
    return keys;
}

TEST(TouchedControls, KeysAreHeldOnceInTheOrderTheyWereTouched)
{
    TouchedControls touched;
    const auto a = makeKey(7, 1), b = makeKey(74, 2), c = makeKey(85, 2);
    touched.add(a);
    touched.add(b);
    touched.add(a); // already held
    touched.add(c);
    EXPECT_EQ(walk(touched), (std::vector<std::int32_t>{ a, b, c }));

    touched.remove(b);
    EXPECT_FALSE(touched.contains(b));
    EXPECT_TRUE(touched.contains(a));
    EXPECT_EQ(walk(touched), (std::vector<std::int32_t>{ a, c }));

    touched.add(b); // touched again: now the latest
    EXPECT_EQ(walk(touched), (std::vector<std::int32_t>{ a, c, b }));
}

TEST(TouchedControls, AListFullOfReleasesIsCompactedAndKeepsTheOrder)
{
    TouchedControls touched;
    // Controller 1 lies outside the 10 to 109 the loop uses, so no pass can release this key.
    const auto held = makeKey(1, 1);
    touched.add(held);
    for (int i = 0; i < TouchedControls::listLength + 10; ++i)
    {
        const auto key = makeKey(10 + i % 100, 1 + i % 16);
        touched.add(key);
        touched.remove(key);
    }
    // The loop forms this same key at i = 210 (10 + 210 % 100 = 20 and 1 + 210 % 16 = 3), so a run
    // that long also shows a released key coming back.
    const auto last = makeKey(20, 3);
    touched.add(last);
    EXPECT_EQ(walk(touched), (std::vector<std::int32_t>{ held, last }));
}

TEST(TouchedControls, KeysOutsideTheControllersAndChannelsAreNeverHeld)
{
    TouchedControls touched;
    for (const auto key : { -1, makeKey(0, 17), makeKey(5, 200), 1 << 20 })
    {
        touched.add(key);
        EXPECT_FALSE(touched.contains(key)) << key;
    }
    EXPECT_TRUE(walk(touched).empty());
    touched.add(makeKey(255, 16));
    EXPECT_TRUE(touched.contains(makeKey(255, 16)));
}

/** A panel touches and lets go of controls while the audio thread asks about one the user keeps holding: it
    is never seen released, and the walk always finds it. */
TEST(TouchedControls, AHeldKeyStaysVisibleWhileOthersComeAndGo)
{
    TouchedControls touched;
    const auto held = makeKey(64, 1);
    touched.add(makeKey(3, 1));
    touched.add(held);
    std::atomic<bool> done{ false };
    std::thread panel(
        [&]
        {
            for (int i = 0; i < 5000; ++i)
            {
                // Channels run from 2 to 16, so this pair of calls cannot touch the held key on
                // channel 1.
                const auto key = makeKey(i % 128, 2 + i % 15);
                touched.add(key);
                touched.remove(key);
                // Key (3, 1) starts out in front of the held one; removing it every seventh pass
                // and adding it on the next shifts the list around the held key.
                if (i % 7 == 0)
                    touched.remove(makeKey(3, 1));
                else
                    touched.add(makeKey(3, 1));
            }
            done = true;
        });
    bool alwaysSeen = true;
    while (!done.load())
    {
        alwaysSeen = alwaysSeen && touched.contains(held);
        bool walked = false;
        touched.forEach([&](std::int32_t key) { walked = walked || key == held; });
        alwaysSeen = alwaysSeen && walked;
    }
    panel.join();
    EXPECT_TRUE(alwaysSeen);
}

} // namespace
} // namespace orvane
