#pragma once

#include "TestProducts.h"
#include "WrappedFolder.h"

#include <PluginProcessor.h>
#include <TestPluginControl.h>

#include <gtest/gtest.h>

#include <memory>

//==============================================================================
/** A folder of the test's own from which an adapter loads its wrapped plug-in, with
    or without the scriptable test plug-in under the product's file name. */
class WrappedFolder
{
public:
    // A unique name: tests run as parallel processes (ctest -j), and two of them may
    // both find the same numbered name still free.
    WrappedFolder()
        : folder (juce::File::getSpecialLocation (juce::File::tempDirectory)
                      .getChildFile ("adapter-test-" + juce::Uuid().toString())),
          placed (std::make_unique<testsupport::WrappedFolder> (folder.getFullPathName().toStdString()))
    {
    }

    ~WrappedFolder()
    {
        // The script's reset also frees the effects that JUCE turned away without
        // closing them (those with a wrong magic number).
        if (control != nullptr)
            control->reset();

        control = nullptr;
        placed.reset();
        folder.deleteRecursively();
    }

    const juce::File& getFolder() const noexcept    { return folder; }
    juce::File pluginFile() const                   { return juce::File (placed->pathOf (product()).string()); }

    /** Copies the test plug-in in place and opens its control interface: the copy's
        globals are the ones the adapter's instance will use. */
    TestPluginControl& installTestPlugin()
    {
        control = &placed->putTestPlugin (product());
        return *control;
    }

    TestPluginControl& testPlugin()                 { return *control; }

private:
    static const testsupport::Product& product()    { return testsupport::builtProduct (JucePlugin_Name); }

    juce::File folder;
    std::unique_ptr<testsupport::WrappedFolder> placed;
    TestPluginControl* control = nullptr;

    JUCE_DECLARE_NON_COPYABLE (WrappedFolder)
};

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

using testsupport::Buses;

/** The product this executable is built for, with what the tests expect of it. */
inline const testsupport::Product& thisProduct()    { return testsupport::builtProduct (JucePlugin_Name); }

//==============================================================================
/** A fixture with a wrapped folder; the test decides whether the test plug-in is in it. */
class AdapterTest  : public ::testing::Test
{
protected:
    WrappedFolder wrapped;
};
