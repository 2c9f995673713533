/*
 * Installs a private copy of the test plug-in in a temporary folder, loads it into a real adapter
 * and passes state blocks through both. The constructor ends by capturing the plug-in's bank
 * chunk, and feed() sends that chunk back after each block. Restoring and saving go through the
 * adapter, while scripting and resetting go straight to the plug-in by way of effectId.
 */
#include "StateFuzzRig.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <stdexcept>

juce::AudioProcessor::WrapperType wrapperTypeOfLayout (const juce::String& layout)
{
    if (layout == "AAX")    return juce::AudioProcessor::wrapperType_AAX;
    if (layout == "AU")     return juce::AudioProcessor::wrapperType_AudioUnit;
    if (layout == "VST3")   return juce::AudioProcessor::wrapperType_VST3;

    throw std::invalid_argument ("unknown state layout " + layout.toStdString());
}

//==============================================================================
StateFuzzRig::StateFuzzRig (juce::AudioProcessor::WrapperType type, bool declaresProgramChunks)
    : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                  .getChildFile ("adapter-fuzz-" + juce::Uuid().toString()))
{
    // A copy of its own, so that each rig's plug-in has globals of its own.
    folder.createDirectory();
    // The adapter is handed just the folder, so the copy must carry the file name it looks for
    // there.
    const auto pluginFile = folder.getChildFile (ADAPTER_WRAPPED_FILE_NAME);

    if (! juce::File (TEST_PLUGIN_PATH).copyFileTo (pluginFile))
        throw std::runtime_error ("cannot copy the test plug-in to " + pluginFile.getFullPathName().toStdString());

    plugin = std::make_unique<TestPluginControl> (pluginFile.getFullPathName().toStdString());
    // Scripted before the adapter exists, so that programs, parameter count and chunk support are
    // already in place when it loads the plug-in.
    plugin->reset();
    plugin->setParameterCount (numParameters);
    plugin->setPrograms ({ "Room", "Hall", "Plate", "A name of thirty-one characters" });
    plugin->fn.tp_setChunkRecordSlots (AdapterAudioProcessor::bankParameterSlots);
    plugin->setProgramChunks (declaresProgramChunks);

    // Nothing of the log is needed, and it would grow with every block.
    for (auto category : { TP_LOG_PROCESS, TP_LOG_GET_PARAMETER, TP_LOG_IDLE })
        plugin->setLogCategory (category, false);

    // JUCE's AudioProcessor constructor picks up this type, so it must be set before the adapter
    // is made, and reset afterwards so that no later processor inherits it.
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    adapter = std::make_unique<AdapterAudioProcessor> (folder);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);

    if (adapter->getWrappedPlugin() == nullptr)
        throw std::runtime_error ("the test plug-in did not load: " + adapter->getLoadError().toStdString());

    // The effect comes into being when the adapter loads the plug-in, so its ID can be asked for
    // only now.
    effectId = plugin->getLatestEffectId();
    vary (2, 0.0f);
    initialChunk = plugin->getCurrentChunk (effectId, 0);
    plugin->clearLog();
}

StateFuzzRig::~StateFuzzRig()
{
    // The members would be destroyed only after this body, which is too late for deleting the
    // folder: the adapter and the control have to let go of the plug-in file first.
    adapter.reset();
    plugin.reset();
    folder.deleteRecursively();
}

void StateFuzzRig::vary (int program, float offset)
{
    adapter->setCurrentProgram (program);

    // Spreads the values evenly and wraps them below 1. With offset 0 they run from 1/9 to 8/9;
    // with 0.37, parameter 5 gets 0.37 + 6/9 = 1.037, which becomes 0.037.
    for (int i = 0; i < numParameters; ++i)
        plugin->fn.tp_setParameterValue (effectId, i, std::fmod (offset + (float) (i + 1) / (float) (numParameters + 1), 1.0f));
}

juce::MemoryBlock StateFuzzRig::save()
{
    juce::MemoryBlock block;
    adapter->getStateInformation (block);
    return block;
}

void StateFuzzRig::restore (const void* data, size_t size)
{
    // The size is narrowed to int, so callers must keep it within INT_MAX.
    adapter->setStateInformation (data, (int) size);
}

void StateFuzzRig::feed (const void* data, size_t size)
{
    restore (data, size);
    // The result is dropped: saving is run for its own sake, on whatever the block left behind.
    save();
    putPluginBack();
}

void StateFuzzRig::putPluginBack()
{
    // The plug-in's own bank chunk brings back its programs, values and current program.
    auto* effect = static_cast<AEffect*> (plugin->fn.tp_getEffect (effectId));
    // Index 0 means the whole bank, not a single program. The call goes to the effect directly,
    // past the adapter.
    effect->dispatcher (effect, effSetChunk, 0, (VstIntPtr) initialChunk.size(), initialChunk.data(), 0.0f);
    plugin->clearLog();
    plugin->clearRecords();
}
