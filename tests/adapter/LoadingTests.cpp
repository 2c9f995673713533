/*
 * Builds adapters on folders with and without a loadable test plug-in and checks what they report
 * straight afterwards. Fixture tests prepare the folder first and call createAdapter second,
 * because nothing here loads a plug-in later. Failed loads share one set of expectations,
 * expectNeutral, while product-specific names and buses are read from thisProduct().
 */
#include "AdapterTestSupport.h"

#include <TestProducts.h>

JUCE_BEGIN_IGNORE_WARNINGS_GCC_LIKE ("-Wdeprecated-declarations")

namespace
{
    // Everything an adapter without a wrapped plug-in answers.
    void expectNeutral (AdapterAudioProcessor& adapter)
    {
        // A null instance goes with a non-empty error text; after a successful load the tests
        // below expect exactly the reverse.
        EXPECT_EQ (adapter.getWrappedPlugin(), nullptr);
        EXPECT_TRUE (adapter.getLoadError().isNotEmpty());
        EXPECT_EQ (adapter.getNumParameters(), 0);
        EXPECT_EQ (adapter.getParameterName (0), "");
        // One unnamed program remains even with nothing loaded, since JUCE asks processors to
        // report at least one.
        EXPECT_EQ (adapter.getNumPrograms(), 1);
        EXPECT_EQ (adapter.getCurrentProgram(), 0);
        EXPECT_EQ (adapter.getProgramName (0), "");
        EXPECT_EQ (adapter.getName().toStdString(), thisProduct().name);
        EXPECT_TRUE (adapter.hasEditor());

        // The block starts empty, so a size of 0 shows that getStateInformation added nothing to
        // it.
        juce::MemoryBlock state;
        adapter.getStateInformation (state);
        EXPECT_EQ (state.getSize(), 0u);
    }
}

TEST_F (AdapterTest, LoadsTheWrappedPluginAndNamesItsParameters)
{
    wrapped.putTestPlugin (thisProduct()).setParameters ({ "Time", "Feedback", "Mix" });

    auto adapter = createAdapter (wrapped);

    ASSERT_NE (adapter->getWrappedPlugin(), nullptr) << adapter->getLoadError();
    EXPECT_TRUE (adapter->getLoadError().isEmpty());
    EXPECT_EQ (adapter->getWrappedPluginPath(), wrappedFileIn (wrapped).getFullPathName());
    EXPECT_EQ (adapter->getNumParameters(), 3);

    const juce::StringArray expected { "Time", "Feedback", "Mix" };

    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ (adapter->getParameterName (i), expected[i]) << i;

    // With three parameters, 3 is the first index past the end and -1 lies before the start; both
    // must answer with an empty name.
    EXPECT_EQ (adapter->getParameterName (3), "");
    EXPECT_EQ (adapter->getParameterName (-1), "");
}

TEST_F (AdapterTest, DescribesTheWrappedPluginAsTheProduct)
{
    wrapped.putTestPlugin (thisProduct());
    auto adapter = createAdapter (wrapped);
    // This has to be an ASSERT, because the instance is dereferenced further down.
    ASSERT_NE (adapter->getWrappedPlugin(), nullptr);

    EXPECT_EQ (adapter->getName().toStdString(), thisProduct().name);
    EXPECT_EQ (adapter->getAlternateDisplayNames(), juce::StringArray (thisProduct().name.c_str()));

    // The wrapped instance is set up for one stereo input and one stereo output.
    auto& instance = *adapter->getWrappedPlugin();
    // These totals add up the channels of all the instance's buses, so 2 leaves no room for
    // sidechain channels.
    EXPECT_EQ (instance.getTotalNumInputChannels(), 2);
    EXPECT_EQ (instance.getTotalNumOutputChannels(), 2);
}

TEST_F (AdapterTest, FailedLoadsLeaveTheNeutralAdapter)
{
    struct Case
    {
        const char* what;
        std::function<void (testsupport::WrappedFolder&)> prepare;
        const char* error;
    };

    // Which message is expected depends on what lies at the path: no file, or a folder, gives the
    // format message, while a regular file that yields no effect gives the loading message.
    const Case cases[] = {
        { "nothing at the path", [] (testsupport::WrappedFolder&) {}, "No compatible plug-in format exists for this plug-in" },
        { "a folder at the path", [] (testsupport::WrappedFolder& f) { wrappedFileIn (f).createDirectory(); },
          "No compatible plug-in format exists for this plug-in" },
        { "a file that is not a shared object", [] (testsupport::WrappedFolder& f) { wrappedFileIn (f).replaceWithText ("not a plug-in"); },
          "Unable to load VST-2 plug-in file" },
        { "a shared object without a VST 2 entry point",
          [] (testsupport::WrappedFolder& f) { juce::File (testsupport::noEntryPointModulePath()).copyFileTo (wrappedFileIn (f)); },
          "Unable to load VST-2 plug-in file" },
        { "an entry point that returns null",
          [] (testsupport::WrappedFolder& f) { f.putTestPlugin (thisProduct()).setFailureMode (TP_FAIL_NULL_EFFECT); },
          "Unable to load VST-2 plug-in file" },
        { "an effect record with the wrong magic",
          [] (testsupport::WrappedFolder& f) { f.putTestPlugin (thisProduct()).setFailureMode (TP_FAIL_BAD_MAGIC); },
          "Unable to load VST-2 plug-in file" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // A new folder for each case keeps one case's file from turning up in the next.
        auto folder = testsupport::WrappedFolder::temporary();
        c.prepare (folder);

        auto adapter = createAdapter (folder);
        expectNeutral (*adapter);
        // expectNeutral only wants some error text; this pins the exact one.
        EXPECT_EQ (adapter->getLoadError(), c.error);
    }
}

TEST (AdapterNames, TheProductNameDoesNotDependOnTheWrappedPlugin)
{
    auto adapter = std::make_unique<AdapterAudioProcessor> (juce::File ("/nonexistent/folder"));

    EXPECT_EQ (adapter->getName().toStdString(), thisProduct().name);
    EXPECT_EQ (adapter->getAlternateDisplayNames(), juce::StringArray (thisProduct().name.c_str()));
    // The path is the folder plus the file name even though neither exists, so a non-empty path
    // does not mean that a plug-in was loaded.
    EXPECT_EQ (adapter->getWrappedPluginPath(),
               juce::String ("/nonexistent/folder/") + ADAPTER_WRAPPED_FILE_NAME);
}

TEST (AdapterBuses, TheProductsBusesAfterConstruction)
{
    auto adapter = std::make_unique<AdapterAudioProcessor> (juce::File ("/nonexistent/folder"));
    const auto& facts = thisProduct();
    const auto numInputBuses = testsupport::numInputBuses (facts);

    // The counts are asserted because getBus returns null for a missing bus, and the lines below
    // dereference its result.
    ASSERT_EQ (adapter->getBusCount (true), numInputBuses);
    ASSERT_EQ (adapter->getBusCount (false), 1);

    for (int i = 0; i < numInputBuses; ++i)
    {
        EXPECT_EQ (adapter->getBus (true, i)->getDefaultLayout(), juce::AudioChannelSet::stereo());
        // The expected flag is the same for all input buses: off by default for a product with
        // preferredConfigurations, on for the others.
        EXPECT_EQ (adapter->getBus (true, i)->isEnabledByDefault(), facts.buses != Buses::preferredConfigurations);
    }

    EXPECT_EQ (adapter->getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (adapter->getBus (false, 0)->getName(), "Output");

    // Bus 1 exists only in products with more than one input bus.
    if (numInputBuses > 1)
    {
        EXPECT_EQ (adapter->getBus (true, 1)->getName(), "Sidechain");
    }
}

JUCE_END_IGNORE_WARNINGS_GCC_LIKE
