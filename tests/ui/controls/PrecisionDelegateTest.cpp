/*
 * Checks that precision delegates hear begin and end in the order they registered, and only while
 * their registration objects live. Both listeners write to one shared log, so the order between
 * them shows.
 */
#include "ui/controls/PrecisionViewController.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

using orvane::PrecisionDelegate;
using orvane::PrecisionDelegateRegistration;
using orvane::PrecisionViewController;

struct Listener : PrecisionDelegate
{
    std::string name;
    std::vector<std::string>* log;
    Listener(std::string n, std::vector<std::string>& l) : name(std::move(n)), log(&l) {}
    void beginPrecisionMode() override { log->push_back(name + " begin"); }
    void endPrecisionMode() override { log->push_back(name + " end"); }
};

TEST(PrecisionDelegates, AreToldInListOrderUntilTheyLeave)
{
    std::vector<std::string> log;
    Listener a("a", log);
    Listener b("b", log);
    // The listeners exist already but are not registered, so this call must leave the log empty:
    // construction alone signs nobody up.
    PrecisionViewController::notifyDelegatesBegin();
    EXPECT_TRUE(log.empty());
    {
        PrecisionDelegateRegistration ra(a);
        PrecisionDelegateRegistration rb(b);
        PrecisionViewController::notifyDelegatesBegin();
        PrecisionViewController::notifyDelegatesEnd();
    }
    EXPECT_EQ(log, (std::vector<std::string>{ "a begin", "b begin", "a end", "b end" }));
    EXPECT_EQ(PrecisionViewController::numberOfPrecisionDelegates(), 0u);
}

} // namespace
