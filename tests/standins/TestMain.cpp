#include "HostLikeProcess.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The tests host the stand-ins the way a JUCE host does: JUCE's GUI and message
// manager are up, and this thread is their message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testsupport::prepareProcessLikeAHost();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
