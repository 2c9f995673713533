#include "Vst2Direct.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace bench
{

namespace
{
    VstTimeInfo timeInfo {};

    VstIntPtr hostCallback (AEffect*, int opcode, int, VstIntPtr, void*, float)
    {
        switch (opcode)
        {
            case audioMasterVersion:  return kVstVersion;
            case audioMasterGetTime:  return (VstIntPtr) &timeInfo;
            default:                  return 0;
        }
    }

    using EntryPoint = AEffect* (*) (audioMasterCallback);
}

Vst2Direct::Vst2Direct (const std::string& path, double sampleRate, int samplesPerBlock)
    : blockSize (samplesPerBlock)
{
    timeInfo.sampleRate = sampleRate;
    timeInfo.tempo = 120.0;
    timeInfo.timeSigNumerator = 4;
    timeInfo.timeSigDenominator = 4;
    timeInfo.flags = kVstTempoValid | kVstTimeSigValid | kVstPpqPosValid | kVstBarsValid;

    library = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);

    if (library == nullptr)
        throw std::runtime_error ("cannot load " + path);

    auto entry = reinterpret_cast<EntryPoint> (dlsym (library, "VSTPluginMain"));
    effect = entry != nullptr ? entry (hostCallback) : nullptr;

    if (effect == nullptr || effect->magic != kEffectMagic || (effect->flags & effFlagsCanReplacing) == 0)
    {
        dlclose (library);
        throw std::runtime_error (path + " gives no VST 2 effect that processes in place");
    }

    effect->dispatcher (effect, effOpen, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effSetSampleRate, 0, 0, nullptr, (float) sampleRate);
    effect->dispatcher (effect, effSetBlockSize, 0, blockSize, nullptr, 0.0f);
    effect->dispatcher (effect, effMainsChanged, 0, 1, nullptr, 0.0f);
    effect->dispatcher (effect, effStartProcess, 0, 0, nullptr, 0.0f);

    const auto numChannels = std::max (effect->numInputs, effect->numOutputs);

    for (int c = 0; c < numChannels; ++c)
    {
        std::vector<float> channel ((size_t) blockSize);

        for (int i = 0; i < blockSize; ++i)
            channel[(size_t) i] = 0.25f * std::sin (0.01f * (float) (i + 7 * c));

        channels.push_back (std::move (channel));
    }

    for (auto& channel : channels)
        pointers.push_back (channel.data());
}

Vst2Direct::~Vst2Direct()
{
    effect->dispatcher (effect, effStopProcess, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effMainsChanged, 0, 0, nullptr, 0.0f);
    effect->dispatcher (effect, effClose, 0, 0, nullptr, 0.0f);
    dlclose (library);
}

void Vst2Direct::process() noexcept
{
    // The same pointers for input and output, as JUCE's hosting passes them.
    effect->processReplacing (effect, pointers.data(), pointers.data(), blockSize);
    timeInfo.samplePos += blockSize;
}

} // namespace bench
