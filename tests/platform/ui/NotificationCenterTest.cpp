/*
 * Checks which observers a posted notification reaches, and how long an observation lasts. Adding
 * an observer returns a token that owns the registration: while the token lives the callback can
 * be called, and resetting, destroying or overwriting it ends that. Most tests post a name and
 * compare the list of what was heard, including when callbacks add or remove observers during a
 * post.
 */
#include "platform/ui/NotificationCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace
{

using platform::ui::Notification;
using platform::ui::NotificationCenter;

struct NotificationCenterTest : ::testing::Test
{
    NotificationCenter centre;
    // Only the addresses of these two are used, to tell one sender from another; their values are
    // never read.
    int senderA = 0;
    int senderB = 0;
    std::vector<juce::String> heard;
    // Writes entries such as "kept:N", the observer's label and then the notification's name. The
    // label is copied into the callback, since the argument may be a temporary.
    NotificationCenter::Callback record(const juce::String& who)
    {
        return [this, who](const Notification& n) { heard.push_back(who + ":" + n.name); };
    }
};

TEST_F(NotificationCenterTest, ObserversHearOnlyTheirNameAndSender)
{
    struct Case
    {
        juce::String name;
        const void* sender;
        bool hearsFromA;
        bool hearsFromB;
    };
    // An empty name matches every name and a null sender matches every sender, so the third case
    // hears both posts.
    const Case cases[] = {
        { "Changed", nullptr, true, true },   // any sender
        { "Changed", &senderA, true, false }, // one sender
        { "", nullptr, true, true },          // any name
        { "Other", nullptr, false, false },   // another name
    };
    for (const auto& c : cases)
    {
        heard.clear();
        // The token ends with each round, so only one observer is registered at a time and the
        // expected count is 0 or 1.
        auto observation = centre.addObserver(c.name, c.sender, record("o"));
        centre.post("Changed", &senderA);
        EXPECT_EQ(heard.size(), c.hearsFromA ? 1u : 0u) << c.name;
        heard.clear();
        centre.post("Changed", &senderB);
        EXPECT_EQ(heard.size(), c.hearsFromB ? 1u : 0u) << c.name;
    }
}

TEST_F(NotificationCenterTest, NotificationCarriesSenderAndPayload)
{
    Notification received;
    auto observation = centre.addObserver("Preset", nullptr, [&](const Notification& n) { received = n; });
    centre.post("Preset", &senderA, juce::var(42));
    EXPECT_EQ(received.name, "Preset");
    EXPECT_EQ(received.sender, &senderA);
    EXPECT_EQ(static_cast<int>(received.payload), 42);
}

TEST_F(NotificationCenterTest, DestroyedOrResetTokenUnregisters)
{
    auto kept = centre.addObserver("N", nullptr, record("kept"));
    {
        // The token goes out of scope before the post, which is enough to unregister it.
        auto gone = centre.addObserver("N", nullptr, record("gone"));
    }
    auto reset = centre.addObserver("N", nullptr, record("reset"));
    reset.reset();
    EXPECT_FALSE(reset.isActive());
    EXPECT_TRUE(kept.isActive());
    centre.post("N");
    EXPECT_EQ(heard, (std::vector<juce::String>{ "kept:N" }));
}

TEST_F(NotificationCenterTest, MovedTokenKeepsTheObservationAndMovedOverTokenDropsItsOwn)
{
    auto first = centre.addObserver("N", nullptr, record("first"));
    auto second = centre.addObserver("N", nullptr, record("second"));
    // The registration moves with the token, so "first" now belongs to holder and stays active
    // until the next line replaces it.
    NotificationCenter::Observation holder(std::move(first));
    holder = std::move(second); // drops "first"
    centre.post("N");
    EXPECT_EQ(heard, (std::vector<juce::String>{ "second:N" }));
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringPostIsNotCalledAndAddedOneHearsOnlyTheNext)
{
    // Both tokens are declared before the callback that captures them by reference, so they exist
    // whenever it runs.
    NotificationCenter::Observation later;
    NotificationCenter::Observation added;
    auto first = centre.addObserver("N", nullptr,
                                    [&](const Notification&)
                                    {
                                        heard.push_back("first");
                                        later.reset();
                                        // The callback runs in both posts; without this check the
                                        // second would register the observer again.
                                        if (!added.isActive())
                                            added = centre.addObserver("N", nullptr, record("added"));
                                    });
    later = centre.addObserver("N", nullptr, record("later"));
    centre.post("N");
    // Later was removed before its turn, and added joined too late for this post, so neither is
    // heard.
    EXPECT_EQ(heard, (std::vector<juce::String>{ "first" }));
    heard.clear();
    centre.post("N");
    EXPECT_EQ(heard, (std::vector<juce::String>{ "first", "added:N" }));
}

TEST_F(NotificationCenterTest, ObserverMayRemoveItselfWhileCalled)
{
    int calls = 0;
    // The token must exist before the callback can capture it, so it is declared empty and filled
    // afterwards. The reset then removes the observer while its own callback is still running.
    NotificationCenter::Observation self;
    self = centre.addObserver("N", nullptr,
                              [&](const Notification&)
                              {
                                  ++calls;
                                  self.reset();
                              });
    centre.post("N");
    centre.post("N");
    EXPECT_EQ(calls, 1);
}

TEST_F(NotificationCenterTest, TokenMayOutliveItsCentre)
{
    auto centreOwned = std::make_unique<NotificationCenter>();
    auto observation = centreOwned->addObserver("N", nullptr, record("o"));
    // The centre goes first, so the token must notice this: it reports inactive, and resetting it
    // must not reach for the centre.
    centreOwned.reset();
    EXPECT_FALSE(observation.isActive());
    observation.reset();
}

} // namespace
