#include "engine/MidiMessage.h"
#include <gtest/gtest.h>
TEST(Tmp, Builds)
{
    orvane::MidiMessage m;
    EXPECT_TRUE(m.isSysEx());
}
