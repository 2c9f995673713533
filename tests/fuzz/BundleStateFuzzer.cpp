/*
    libFuzzer target: arbitrary saved states into one product's bundle through
    IComponent::setState, as a host restores a project, on the test plug-in. The first
    byte of an input chooses how the stream delivers the rest: 0 in one read, n in
    reads of at most n bytes. Each state is restored, saved again, and the plug-in put
    back as it was.
*/

#include "BundleStateRig.h"

#include <cstdint>
#include <limits>

// libFuzzer's entry point.
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static BundleStateRig rig;

    if (size < 1 || size > (size_t) std::numeric_limits<Steinberg::int32>::max())
        return -1;

    if (rig.restore (data + 1, size - 1, data[0]) == Steinberg::kResultTrue)
        rig.save();

    rig.putBack();
    return 0;
}
