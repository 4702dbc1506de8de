#include "synth/SlewingStep.h"

#include <gtest/gtest.h>

namespace vrtx
{
namespace
{

TEST(SlewingStep, FastFarAwaySlowClose)
{
    struct Case
    {
        float target, current, expected;
    };
    const Case cases[] = {
        { 1.0f, 0.0f, 0.022420576f },           // far: fast coefficient
        { 0.0f, 1.0f, 1.0f - 0.022420576f },    // and downwards
        { 0.04f, 0.0f, 0.04f * 0.0028304539f }, // inside the threshold: slow
        { 0.05f, 0.0f, 0.05f * 0.0028304539f }, // at the threshold: still slow
        { 0.5f, 0.5f, 0.5f },                   // at rest
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(SlewingStep::next(c.target, c.current), c.expected)
            << c.target << " from " << c.current;
}

} // namespace
} // namespace vrtx
