#pragma once

#include <string>
#include <vector>

struct AEffect;

namespace bench
{

/** A VST 2 plug-in driven with no hosting library at all: dlopen, VSTPluginMain with a
    host callback of our own that answers only the version and the transport, then
    processReplacing on our buffers, in place. The floor that every hosting path is
    measured against. */
class Vst2Direct
{
public:
    /** Loads and opens the plug-in, prepares it for the rate and block size and
        starts it. Throws std::runtime_error when it cannot. */
    Vst2Direct (const std::string& path, double sampleRate, int blockSize);
    ~Vst2Direct();

    Vst2Direct (const Vst2Direct&) = delete;
    Vst2Direct& operator= (const Vst2Direct&) = delete;

    /** One block of the size given at construction, in place on the buffers. */
    void process() noexcept;

    AEffect& getEffect() const noexcept        { return *effect; }
    float* getChannel (int channel) noexcept   { return channels[(size_t) channel].data(); }

private:
    void* library = nullptr;
    AEffect* effect = nullptr;
    int blockSize;
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;
};

} // namespace bench
