#pragma once

#include "pluginterfaces/vst/ivstaudioprocessor.h"

#include <vector>

namespace vst3harness
{

/** Separate input and output sample buffers for every audio bus of a plug-in, laid out
    as the AudioBusBuffers of a ProcessData block (32-bit samples).
*/
class AudioBuffers
{
public:
    /** One entry per bus: its number of channels. */
    AudioBuffers (std::vector<int> inputChannelsPerBus,
                  std::vector<int> outputChannelsPerBus,
                  int maxSamplesPerBlock);

    AudioBuffers (const AudioBuffers&) = delete;
    AudioBuffers& operator= (const AudioBuffers&) = delete;

    int getNumInputBuses() const noexcept    { return (int) inputs.size(); }
    int getNumOutputBuses() const noexcept   { return (int) outputs.size(); }
    int getNumChannels (bool isInput, int bus) const;
    int getMaxSamplesPerBlock() const noexcept { return maxSamples; }

    float* getInput (int bus, int channel);
    float* getOutput (int bus, int channel);
    const float* getOutput (int bus, int channel) const;

    /** Fills every output sample with a value no plug-in would write by accident, so
        that a channel the plug-in leaves alone shows.
    */
    void fillOutputs (float value);

    /** The bus descriptions for ProcessData, valid while this object lives and keeps
        its layout.
    */
    Steinberg::Vst::AudioBusBuffers* getInputBusBuffers()    { return inputBusBuffers.empty() ? nullptr : inputBusBuffers.data(); }
    Steinberg::Vst::AudioBusBuffers* getOutputBusBuffers()   { return outputBusBuffers.empty() ? nullptr : outputBusBuffers.data(); }

private:
    struct Bus
    {
        std::vector<std::vector<float>> channels;
        std::vector<float*> pointers;
    };

    static std::vector<Bus> makeBuses (const std::vector<int>& channelsPerBus, int numSamples);
    static std::vector<Steinberg::Vst::AudioBusBuffers> describe (std::vector<Bus>& buses);
    float* find (std::vector<Bus>& buses, int bus, int channel);

    int maxSamples;
    std::vector<Bus> inputs, outputs;
    std::vector<Steinberg::Vst::AudioBusBuffers> inputBusBuffers, outputBusBuffers;
};

} // namespace vst3harness
