#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The adapter loads plug-ins through JUCE, which needs its message manager on the
// thread that runs the tests.
int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juce;
    ::testing::InitGoogleTest (&argc, argv);
    return RUN_ALL_TESTS();
}
