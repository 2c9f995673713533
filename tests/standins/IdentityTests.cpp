// What a host learns of each stand-in before and right after loading it: the identity
// the adapter describes it by, and what the built file exports.

#include "HostedStandIn.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <gtest/gtest.h>

namespace
{

class StandInIdentity : public testing::TestWithParam<StandInProduct> {};

int bigEndianCode (const char* code)
{
    return (int) juce::ByteOrder::bigEndianInt (code);
}

TEST_P (StandInIdentity, DescriptionCarriesTheProductIdentity)
{
    const auto& product = GetParam();
    const auto description = describeStandIn (product);

    EXPECT_EQ (description.name, juce::String (product.name));
    EXPECT_EQ (description.manufacturerName, "Quendal");
    // JUCE's VST 2 hosting always prints four parts of the version number.
    EXPECT_EQ (description.version, juce::String (product.version) + ".0");
    EXPECT_EQ (description.uniqueId, bigEndianCode (product.code.c_str()));
    EXPECT_FALSE (description.isInstrument);
    EXPECT_EQ (description.numInputChannels, 2);
    EXPECT_EQ (description.numOutputChannels, 2);
    EXPECT_EQ (juce::File (product.standInPath).getFileName(), juce::String (product.name) + ".so");
}

TEST_P (StandInIdentity, EffectRecordUsesChunksAndHasAnEditor)
{
    const auto& product = GetParam();
    auto instance = loadStandIn (product);
    ASSERT_NE (instance, nullptr);
    auto* effect = effectOf (*instance);

    EXPECT_EQ (effect->uniqueID, bigEndianCode (product.code.c_str()));
    EXPECT_EQ (effect->numPrograms, product.bankPrograms);
    EXPECT_EQ (effect->numInputs, 2);
    EXPECT_EQ (effect->numOutputs, 2);
    EXPECT_NE (effect->flags & effFlagsProgramChunks, 0);
    EXPECT_NE (effect->flags & effFlagsHasEditor, 0);
    EXPECT_NE (effect->flags & effFlagsCanReplacing, 0);
    EXPECT_EQ (instance->getName(), juce::String (product.name));

    // The version as a number: major, minor and bug-fix in one byte each.
    const auto parts = juce::StringArray::fromTokens (juce::String (product.version), ".", {});
    const auto expectedVersion = (parts[0].getIntValue() << 16) | (parts[1].getIntValue() << 8) | parts[2].getIntValue();
    EXPECT_EQ (effect->dispatcher (effect, effGetVendorVersion, 0, 0, nullptr, 0.0f), expectedVersion);

    char vendor[65] {};
    effect->dispatcher (effect, effGetVendorString, 0, 0, vendor, 0.0f);
    EXPECT_STREQ (vendor, "Quendal");
}

// Only the VST 2 entry point and its old alias: a plug-in that exported its copy of
// JUCE or of standard-library templates would bind to the host's.
TEST_P (StandInIdentity, ExportsOnlyItsEntryPoints)
{
    juce::ChildProcess nm;

    if (! nm.start (juce::StringArray { "nm", "-D", "--defined-only", GetParam().standInPath.c_str() }))
        GTEST_SKIP() << "nm (binutils) is not available";

    juce::StringArray symbols;

    for (const auto& line : juce::StringArray::fromLines (nm.readAllProcessOutput()))
        if (line.isNotEmpty())
            symbols.add (line.fromLastOccurrenceOf (" ", false, false));

    symbols.sort (false);
    EXPECT_EQ (symbols, (juce::StringArray { "VSTPluginMain", "main" })) << symbols.joinIntoString (", ");
}

// Two instances of one file share its copy of JUCE; each must keep its own values, and
// one must go on working after the other is gone.
TEST_P (StandInIdentity, InstancesOfOneFileStayIndependent)
{
    const auto& product = GetParam();
    auto first = loadStandIn (product);
    auto second = loadStandIn (product);
    ASSERT_NE (first, nullptr);
    ASSERT_NE (second, nullptr);

    const auto mix = findParameter (*second, "Mix");
    ASSERT_GE (mix, 0);
    const auto secondMix = second->getParameters()[mix]->getValue();

    setParameter (*first, "Mix", secondMix > 0.5f ? 0.0f : 1.0f);
    EXPECT_EQ (second->getParameters()[mix]->getValue(), secondMix);

    first.reset();
    const auto output = render (*second, stereoImpulse (4096));
    EXPECT_GT (output.getMagnitude (0, 4096), 0.0f);
}

INSTANTIATE_TEST_SUITE_P (Products, StandInIdentity, testing::ValuesIn (standInProducts()), testsupport::productCaseName);

} // namespace
