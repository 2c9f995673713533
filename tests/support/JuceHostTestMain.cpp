#include "HostLikeProcess.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

// The main of the tests that host plug-ins through JUCE in their own process (the
// adapter's processor, the stand-ins through JUCE's VST 2 hosting) the way a JUCE host
// does: the process prepared as a host prepares it, JUCE's GUI and message manager up,
// and this thread their message thread.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testsupport::prepareProcessLikeAHost();
    const juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return RUN_ALL_TESTS();
}
