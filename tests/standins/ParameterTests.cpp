// The parameters as a VST 2 host (and so the adapter) sees them: names, texts,
// switches, what a host may automate, and that the reserved slots do nothing.

#include "HostedStandIn.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <gtest/gtest.h>

namespace
{

struct ParameterCase
{
    const StandInProduct* product;
    juce::StringArray names;
    juce::StringArray defaultTexts;
    juce::StringArray switches;
};

ParameterCase parametersOf (const StandInProduct& product)
{
    if (product.standIn == testsupport::StandIn::delay)
        return { &product,
                 { "Delay Time", "Feedback", "Mix", "Tempo Sync", "Note Value", "Ping-Pong", "Low Cut", "", "-", "~" },
                 { "350 ms", "35 %", "30 %", "Off", "1/8", "Off", "80 Hz", "", "", "" },
                 { "Tempo Sync", "Ping-Pong" } };

    return { &product,
             { "Size", "Damping", "Width", "Mix", "Pre-Delay", "Freeze" },
             { "50 %", "40 %", "100 %", "30 %", "20 ms", "Off" },
             { "Freeze" } };
}

void PrintTo (const ParameterCase& c, std::ostream* out)   { *out << c.product->name; }

class StandInParameters : public testing::TestWithParam<ParameterCase>
{
protected:
    void SetUp() override
    {
        instance = loadStandIn (*GetParam().product);
        ASSERT_NE (instance, nullptr);
    }

    juce::AudioProcessorParameter& parameter (int index)     { return *instance->getParameters()[index]; }

    // How often the text changes over the eight values 0, 1/8 ... 7/8, counted the way
    // the adapter tells two-state parameters from the rest.
    int countTextChanges (int index)
    {
        juce::String previous;
        int changes = 0;

        for (int step = 0; step < 8; ++step)
        {
            parameter (index).setValue ((float) step / 8.0f);
            const auto text = parameter (index).getCurrentValueAsText();

            if (text != previous)
                ++changes;

            previous = text;
        }

        return changes;
    }

    std::unique_ptr<juce::AudioPluginInstance> instance;
};

TEST_P (StandInParameters, NamesAndDefaultTextsByIndex)
{
    const auto& expected = GetParam();
    ASSERT_EQ (effectOf (*instance)->numParams, expected.names.size());
    ASSERT_EQ (instance->getParameters().size(), expected.names.size());

    for (int i = 0; i < expected.names.size(); ++i)
    {
        EXPECT_EQ (parameter (i).getName (64), expected.names[i]) << "parameter " << i;
        EXPECT_EQ (parameter (i).getCurrentValueAsText(), expected.defaultTexts[i]) << "parameter " << i;
    }
}

TEST_P (StandInParameters, SwitchesReadOffBelowHalfAndOnFromHalf)
{
    for (const auto& name : GetParam().switches)
    {
        const auto index = findParameter (*instance, name);
        ASSERT_GE (index, 0) << name;

        for (const auto value : { 0.0f, 0.125f, 0.25f, 0.49f, 0.5f, 0.625f, 0.875f, 1.0f })
        {
            parameter (index).setValue (value);
            EXPECT_EQ (parameter (index).getCurrentValueAsText(), value < 0.5f ? "Off" : "On") << name << " at " << value;
        }

        EXPECT_EQ (countTextChanges (index), 2) << name;
    }
}

// Every other parameter with a name shows a different text at most of the probe
// values, so that no host mistakes it for a switch.
TEST_P (StandInParameters, ContinuousParametersAreNotTakenForSwitches)
{
    const auto& expected = GetParam();

    for (int i = 0; i < expected.names.size(); ++i)
        if (expected.names[i].length() > 1 && ! expected.switches.contains (expected.names[i]))
            EXPECT_GE (countTextChanges (i), 6) << expected.names[i];
}

// The plug-in offers every slot for automation, the reserved ones too: telling
// placeholders apart by their names is left to whoever hosts it.
TEST_P (StandInParameters, EveryParameterIsOfferedForAutomation)
{
    auto* effect = effectOf (*instance);

    for (int i = 0; i < GetParam().names.size(); ++i)
        EXPECT_NE (effect->dispatcher (effect, effCanBeAutomated, i, 0, nullptr, 0.0f), 0) << "parameter " << i;
}

INSTANTIATE_TEST_SUITE_P (Products, StandInParameters, testing::ValuesIn (casePerStandIn (parametersOf)),
                          [] (const auto& info) { return std::string (info.param.product->name); });

//==============================================================================
// The slots named "", "-" and "~" are kept for later versions: setting them changes
// nothing that can be heard or read.
TEST (DelayReservedSlots, ChangeNothing)
{
    auto quiet = loadStandIn (delayProduct());
    auto moved = loadStandIn (delayProduct());
    ASSERT_NE (quiet, nullptr);
    ASSERT_NE (moved, nullptr);

    for (int i = 7; i < 10; ++i)
        moved->getParameters()[i]->setValue (1.0f);

    for (int i = 0; i < 7; ++i)
        EXPECT_EQ (moved->getParameters()[i]->getCurrentValueAsText(), quiet->getParameters()[i]->getCurrentValueAsText());

    const auto input = stereoImpulse (48000);
    const auto a = render (*quiet, input);
    const auto b = render (*moved, input);

    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < a.getNumSamples(); ++i)
            ASSERT_EQ (a.getSample (channel, i), b.getSample (channel, i)) << "channel " << channel << " sample " << i;
}

} // namespace
