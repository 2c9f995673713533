#include "HostLikeProcess.h"

#include <gtest/gtest.h>

// The adapters and the stand-ins bring their own copies of JUCE; this process has none.
int main (int argc, char** argv)
{
    testing::InitGoogleTest (&argc, argv);
    testsupport::prepareProcessLikeAHost();
    return RUN_ALL_TESTS();
}
