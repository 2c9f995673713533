#include "AudioBuffers.h"

#include <algorithm>
#include <stdexcept>

namespace vst3harness
{

AudioBuffers::AudioBuffers (std::vector<int> inputChannelsPerBus,
                            std::vector<int> outputChannelsPerBus,
                            int maxSamplesPerBlock)
    : maxSamples (std::max (0, maxSamplesPerBlock)),
      inputs (makeBuses (inputChannelsPerBus, maxSamples)),
      outputs (makeBuses (outputChannelsPerBus, maxSamples)),
      inputBusBuffers (describe (inputs)),
      outputBusBuffers (describe (outputs))
{
}

std::vector<AudioBuffers::Bus> AudioBuffers::makeBuses (const std::vector<int>& channelsPerBus, int numSamples)
{
    std::vector<Bus> buses (channelsPerBus.size());

    for (size_t i = 0; i < buses.size(); ++i)
    {
        auto& bus = buses[i];
        bus.channels.assign ((size_t) std::max (0, channelsPerBus[i]), std::vector<float> ((size_t) numSamples, 0.0f));

        for (auto& channel : bus.channels)
            bus.pointers.push_back (channel.data());
    }

    return buses;
}

std::vector<Steinberg::Vst::AudioBusBuffers> AudioBuffers::describe (std::vector<Bus>& buses)
{
    std::vector<Steinberg::Vst::AudioBusBuffers> result (buses.size());

    for (size_t i = 0; i < buses.size(); ++i)
    {
        result[i].numChannels = (Steinberg::int32) buses[i].pointers.size();
        result[i].silenceFlags = 0;
        result[i].channelBuffers32 = buses[i].pointers.empty() ? nullptr : buses[i].pointers.data();
    }

    return result;
}

int AudioBuffers::getNumChannels (bool isInput, int bus) const
{
    const auto& buses = isInput ? inputs : outputs;

    if (bus < 0 || bus >= (int) buses.size())
        return 0;

    return (int) buses[(size_t) bus].channels.size();
}

float* AudioBuffers::find (std::vector<Bus>& buses, int bus, int channel)
{
    if (bus < 0 || bus >= (int) buses.size()
         || channel < 0 || channel >= (int) buses[(size_t) bus].channels.size())
        throw std::out_of_range ("no audio channel " + std::to_string (channel) + " on bus " + std::to_string (bus));

    return buses[(size_t) bus].pointers[(size_t) channel];
}

float* AudioBuffers::getInput (int bus, int channel)
{
    return find (inputs, bus, channel);
}

float* AudioBuffers::getOutput (int bus, int channel)
{
    return find (outputs, bus, channel);
}

const float* AudioBuffers::getOutput (int bus, int channel) const
{
    return const_cast<AudioBuffers*> (this)->find (const_cast<std::vector<Bus>&> (outputs), bus, channel);
}

void AudioBuffers::fillOutputs (float value)
{
    for (auto& bus : outputs)
        for (auto& channel : bus.channels)
            std::fill (channel.begin(), channel.end(), value);
}

} // namespace vst3harness
