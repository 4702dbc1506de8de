#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace
{
// The environment picks this test's outcome, so that a script can check how CTest counts each one.
TEST(EnvironmentChosenOutcome, FailsSkipsOrPassesAsIvsTestOutcomeSays)
{
    const char* chosen = std::getenv("IVS_TEST_OUTCOME");
    const std::string outcome = chosen == nullptr ? "" : chosen;
    if (outcome == "fail")
        ADD_FAILURE() << "IVS_TEST_OUTCOME=fail";
    else if (outcome == "skip")
        GTEST_SKIP() << "IVS_TEST_OUTCOME=skip";
    else
        EXPECT_EQ(outcome, "");
}
} // namespace
