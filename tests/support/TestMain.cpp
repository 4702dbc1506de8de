#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

// JUCE's message manager and leak detectors expect to be initialised before any of its objects exist.
int main(int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
