/*
 * Checks which bus layouts the adapter accepts and applies, and which four-character AAX ID it
 * reports for a main bus pair. The two layout tests run only for a product with its own buses and
 * a side-chain, and skip otherwise; the ID test runs for each product and takes its expected
 * prefix from the product's bus kind. Each table row becomes a query to adapters built beforehand,
 * so one adapter answers many rows in turn. The second layout test goes further and changes the
 * adapter's state, which is why it compares the whole layout after each step.
 */
#include "AdapterTestSupport.h"

namespace
{
    using Set = juce::AudioChannelSet;

    // Unpacks the code from its highest byte down, so 0x4b7a6d73 gives 0x4b, 0x7a, 0x6d and 0x73,
    // which read "Kzms". The index must stay signed, because the loop ends when the shift reaches
    // -8.
    juce::String fourCharText (juce::int32 code)
    {
        juce::String text;

        for (int shift = 24; shift >= 0; shift -= 8)
            text += (juce::juce_wchar) (((juce::uint32) code >> shift) & 0xff);

        return text;
    }

    /** The first two characters of every AAX plug-in ID of the product. */
    juce::String aaxPrefix()
    {
        return thisProduct().buses == Buses::preferredConfigurations ? "Mb" : "Kz";
    }

    // Has as many channels as stereo but is a different channel set. The rows that use it fail if
    // the adapter compares only channel counts.
    Set twoDiscreteChannels()
    {
        return Set::discreteChannels (2);
    }
}

//==============================================================================
TEST_F (AdapterTest, OwnBusesAcceptAStereoOutputFedByStereoOrUnderAaxByMono)
{
    if (thisProduct().buses != Buses::ownWithSidechain)
        GTEST_SKIP() << "the product leaves its layouts to its preferred channel configurations";

    wrapped.putTestPlugin (thisProduct());
    auto vst3 = createAdapter (wrapped);
    // Both adapters wrap the same plug-in folder, so a differing answer can only come from the
    // wrapper type.
    auto aax = createAdapter (wrapped, juce::AudioProcessor::wrapperType_AAX);
    ASSERT_NE (vst3->getWrappedPlugin(), nullptr);
    ASSERT_NE (aax->getWrappedPlugin(), nullptr);

    struct Case { const char* what; Set input, output, sidechain; bool underVst3, underAax; };

    // The first four rows keep stereo main buses and vary only the side-chain, whose format must
    // not matter. The next two are the sole ones where the wrappers differ: mono into stereo
    // passes under AAX alone. In the rest a main bus has a format that both wrappers refuse.
    const Case cases[] = {
        { "stereo to stereo",                    Set::stereo(),   Set::stereo(),          Set::stereo(),   true,  true  },
        { "stereo to stereo, side-chain off",    Set::stereo(),   Set::stereo(),          Set::disabled(), true,  true  },
        { "stereo to stereo, mono side-chain",   Set::stereo(),   Set::stereo(),          Set::mono(),     true,  true  },
        { "stereo to stereo, 5.1 side-chain",    Set::stereo(),   Set::stereo(),          Set::create5point1(), true, true },
        { "mono to stereo",                      Set::mono(),     Set::stereo(),          Set::stereo(),   false, true  },
        { "mono to stereo, side-chain off",      Set::mono(),     Set::stereo(),          Set::disabled(), false, true  },
        { "stereo to mono",                      Set::stereo(),   Set::mono(),            Set::stereo(),   false, false },
        { "mono to mono",                        Set::mono(),     Set::mono(),            Set::stereo(),   false, false },
        { "no input to stereo",                  Set::disabled(), Set::stereo(),          Set::stereo(),   false, false },
        { "stereo to nothing",                   Set::stereo(),   Set::disabled(),        Set::stereo(),   false, false },
        { "stereo to 5.1",                       Set::stereo(),   Set::create5point1(),   Set::stereo(),   false, false },
        { "5.1 to 5.1",                          Set::create5point1(), Set::create5point1(), Set::stereo(), false, false },
        { "LCR to stereo",                       Set::createLCR(), Set::stereo(),         Set::stereo(),   false, false },
        { "two discrete channels to stereo",     twoDiscreteChannels(), Set::stereo(),    Set::stereo(),   false, false },
        { "stereo to two discrete channels",     Set::stereo(),   twoDiscreteChannels(),  Set::stereo(),   false, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        juce::AudioProcessor::BusesLayout layout;
        // The order matters: input bus 0 is the main input and input bus 1 the side-chain.
        layout.inputBuses = { c.input, c.sidechain };
        layout.outputBuses = { c.output };

        EXPECT_EQ (vst3->checkBusesLayoutSupported (layout), c.underVst3);
        EXPECT_EQ (aax->checkBusesLayoutSupported (layout), c.underAax);
    }
}

TEST_F (AdapterTest, OwnBusesApplyOnlyTheLayoutsTheyAccept)
{
    if (thisProduct().buses != Buses::ownWithSidechain)
        GTEST_SKIP() << "the product leaves its layouts to its preferred channel configurations";

    wrapped.putTestPlugin (thisProduct());
    auto adapter = createAdapter (wrapped);
    // Kept both to prove that a refused request changes nothing and to restore the side-chain at
    // the end.
    const auto initial = adapter->getBusesLayout();

    juce::AudioProcessor::BusesLayout refused;
    refused.inputBuses = { Set::mono(), Set::stereo() };
    refused.outputBuses = { Set::stereo() };

    EXPECT_FALSE (adapter->setBusesLayout (refused));
    EXPECT_TRUE (adapter->getBusesLayout() == initial);

    // The side-chain goes off and on freely while the main buses stay stereo.
    juce::AudioProcessor::BusesLayout withoutSidechain;
    withoutSidechain.inputBuses = { Set::stereo(), Set::disabled() };
    withoutSidechain.outputBuses = { Set::stereo() };

    EXPECT_TRUE (adapter->setBusesLayout (withoutSidechain));
    // The whole layout is compared because a true result alone would not show that the side-chain
    // really went off.
    EXPECT_TRUE (adapter->getBusesLayout() == withoutSidechain);
    EXPECT_TRUE (adapter->setBusesLayout (initial));
    EXPECT_TRUE (adapter->getBusesLayout() == initial);
}

//==============================================================================
TEST (AaxPluginIds, OneIdPerMainBusConfiguration)
{
    // The ID does not depend on the wrapped plug-in nor on the wrapper type.
    auto withPlugin = testsupport::WrappedFolder::temporary();
    withPlugin.putTestPlugin (thisProduct());

    // One adapter has no plug-in to load and the other wraps one under AAX. Both must pass the
    // same table, which is what shows the ID to be independent of either.
    std::unique_ptr<AdapterAudioProcessor> adapters[] = {
        createAdapter (juce::File ("/nonexistent/folder")),
        createAdapter (withPlugin, juce::AudioProcessor::wrapperType_AAX),
    };

    struct Case { Set input, output; bool audioSuite; const char* suffix; };

    // The AudioSuite flag outranks the formats: stereo to stereo gives "as" with it and "st"
    // without. After that only mono to stereo ("ms") and mono to mono ("mo") have suffixes of
    // their own. The other pairs share "st", even mono to 5.1 and two disabled buses.
    const Case cases[] = {
        { Set::mono(),          Set::mono(),          true,  "as" },
        { Set::stereo(),        Set::stereo(),        true,  "as" },
        { Set::disabled(),      Set::disabled(),      true,  "as" },
        { Set::disabled(),      Set::stereo(),        false, "st" },
        { Set::stereo(),        Set::stereo(),        false, "st" },
        { Set::mono(),          Set::stereo(),        false, "ms" },
        { Set::mono(),          Set::mono(),          false, "mo" },
        { Set::stereo(),        Set::mono(),          false, "st" },
        { Set::mono(),          Set::create5point1(), false, "st" },
        { Set::create5point1(), Set::create5point1(), false, "st" },
        { Set::disabled(),      Set::disabled(),      false, "st" },
    };

    for (auto& adapter : adapters)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (c.input.getDescription() + " to " + c.output.getDescription()
                          + (c.audioSuite ? ", AudioSuite" : ""));
            EXPECT_EQ (fourCharText (adapter->getAAXPluginIDForMainBusConfig (c.input, c.output, c.audioSuite)),
                       aaxPrefix() + c.suffix);
        }
    }
}
