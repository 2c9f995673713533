#pragma once

#include <PluginProcessor.h>
#include <TestPluginControl.h>

#include <memory>
#include <vector>

/** The three state layouts by the names the fuzz targets and corpora use. */
juce::AudioProcessor::WrapperType wrapperTypeOfLayout (const juce::String& layout);

//==============================================================================
/**
    A real adapter on a copy of its own of the test plug-in, hosted through JUCE's
    VST 2 hosting, for feeding state blocks to. The plug-in has a few programs and
    parameters and keeps its bank chunk in the layout of the adapter's bank mirror;
    it declares program chunks or not.

    Needs JUCE's message manager on the calling thread.
*/
class StateFuzzRig
{
public:
    StateFuzzRig (juce::AudioProcessor::WrapperType type, bool declaresProgramChunks);
    ~StateFuzzRig();

    /** Restores from the block, saves once more, then puts the plug-in back in the
        state it was set up in, so that each block meets the same plug-in. */
    void feed (const void* data, size_t size);

    juce::MemoryBlock save();
    void restore (const void* data, size_t size);

    AdapterAudioProcessor& getAdapter() noexcept    { return *adapter; }
    TestPluginControl& getPlugin() noexcept         { return *plugin; }
    int getEffectId() const noexcept                { return effectId; }

    /** Moves the plug-in to another program and gives its parameters other values,
        through JUCE's hosting as a host would. */
    void vary (int program, float offset);

    static constexpr int numParameters = 8, numPrograms = 4;

private:
    void putPluginBack();

    juce::File folder;
    std::unique_ptr<TestPluginControl> plugin;
    std::unique_ptr<AdapterAudioProcessor> adapter;
    int effectId = 0;
    std::vector<uint8_t> initialChunk;

    JUCE_DECLARE_NON_COPYABLE (StateFuzzRig)
};
