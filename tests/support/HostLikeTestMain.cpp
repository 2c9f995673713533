#include "HostLikeProcess.h"

#include <gtest/gtest.h>

// The main of the tests that load the bundles through the VST3 harness in a process
// prepared as a host prepares it: the adapters and the stand-ins bring their own copies
// of JUCE; this process has none.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testsupport::prepareProcessLikeAHost();
    return RUN_ALL_TESTS();
}
