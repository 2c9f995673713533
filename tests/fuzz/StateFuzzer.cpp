/*
    libFuzzer target: arbitrary blocks into the adapter's setStateInformation under one
    state layout (ADAPTER_FUZZ_LAYOUT: VST3, AAX or AU), against the test plug-in hosted
    through JUCE's VST 2 hosting, once declaring program chunks and once not. Each block
    is restored, the state saved again, and the plug-in put back as it was.
*/

#include "StateFuzzRig.h"

#include <cstdint>
#include <limits>

namespace
{
    struct Rigs
    {
        const juce::AudioProcessor::WrapperType type = wrapperTypeOfLayout (ADAPTER_FUZZ_LAYOUT);
        StateFuzzRig withChunks { type, true }, withoutChunks { type, false };
    };
}

// libFuzzer's entry points.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    // Outlives the rigs, which are made with the first block and destroyed before it.
    static juce::ScopedJuceInitialiser_GUI juceInitialiser;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static Rigs rigs;

    // The host hands the size as an int.
    if (size > (size_t) std::numeric_limits<int>::max())
        return -1;

    rigs.withChunks.feed (data, size);
    rigs.withoutChunks.feed (data, size);
    return 0;
}
