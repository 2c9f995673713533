#pragma once

#include "TestProducts.h"
#include "WrappedFolder.h"

#include <PluginProcessor.h>
#include <TestPluginControl.h>

#include <gtest/gtest.h>

#include <memory>

using testsupport::Buses;

/** The product this executable is built for, with what the tests expect of it. */
inline const testsupport::Product& thisProduct()    { return testsupport::builtProduct (JucePlugin_Name); }

//==============================================================================
/** Creates an adapter as the given JUCE wrapper would. */
inline std::unique_ptr<AdapterAudioProcessor> createAdapter (const juce::File& folder,
                                                             juce::AudioProcessor::WrapperType type
                                                                 = juce::AudioProcessor::wrapperType_VST3)
{
    juce::AudioProcessor::setTypeOfNextNewPlugin (type);
    auto adapter = std::make_unique<AdapterAudioProcessor> (folder);
    juce::AudioProcessor::setTypeOfNextNewPlugin (juce::AudioProcessor::wrapperType_Undefined);
    return adapter;
}

/** Creates an adapter that loads its wrapped plug-in from the folder. */
inline std::unique_ptr<AdapterAudioProcessor> createAdapter (const testsupport::WrappedFolder& folder,
                                                             juce::AudioProcessor::WrapperType type
                                                                 = juce::AudioProcessor::wrapperType_VST3)
{
    return createAdapter (juce::File (folder.getFolder().string()), type);
}

/** Where an adapter of this product looks for its wrapped plug-in in the folder. */
inline juce::File wrappedFileIn (const testsupport::WrappedFolder& folder)
{
    return juce::File (folder.pathOf (thisProduct()).string());
}

//==============================================================================
/** A fixture with a temporary folder of wrapped plug-ins; the test decides whether the
    test plug-in is in it. */
class AdapterTest  : public ::testing::Test
{
protected:
    testsupport::WrappedFolder wrapped = testsupport::WrappedFolder::temporary();
};
