// A project saved with a product's VST 2 plug-in, opened by a host that can no longer
// load VST 2: the host finds the VST 2 plug-in's class ID in the "Old" list of a
// bundle's module info, creates the class named "New" and hands it what it stored for
// the VST 2 plug-in behind the 'VstW' header. The adapter must then hold the same
// parameter values and program as the VST 2 instance did, and sound the same.
//
// The VST 2 instance is the product's stand-in hosted directly through JUCE's VST 2
// hosting; its stored state is written as a VST 2 host writes it (vst2banks): the bank
// chunk in a bank file of version 2, whose header names the current program, or of
// version 1, behind the 'VstW' header with the instance's bypass flag or alone.

#include "EndToEndAdapterTest.h"

#include "HostedStandIn.h"
#include "JuceVst3Facts.h"
#include "Strings.h"
#include "Vst2Banks.h"
#include "Vst2ClassId.h"

#include <pluginterfaces/vst2.x/aeffectx.h>

#include <nlohmann/json.hpp>

#include <fstream>

namespace endtoend
{
namespace
{

using namespace Steinberg;

constexpr double rate = 48000.0;
constexpr int blockSize = 512;

/** How the VST 2 instance is set before its state is stored, for each stand-in design.
    The delay's program 5 is "Dub Space" (600 ms); the reverb has its one program. */
struct Settings
{
    StandIn design;
    int program;
    const char* parameter;
    float value;
};

const std::vector<Settings> settingsOfEachDesign { { StandIn::delay,  5, "Feedback", 0.25f },
                                                   { StandIn::reverb, 0, "Size",     0.8f } };

/** How the host stored the VST 2 instance's state. */
struct StoredForm
{
    std::string name;
    int bankVersion;
    bool behindHeader, bypassed;
};

struct HandoverCase
{
    Product product;
    StoredForm form;
};

void PrintTo (const HandoverCase& c, std::ostream* os)    { *os << c.product.name << c.form.name; }

/** Each product with a stand-in, its state stored in each form. */
std::vector<HandoverCase> handoverCases()
{
    const StoredForm forms[] {
        { "Version2Bank",              2, true,  false },
        { "Version2BankBypassed",      2, true,  true },
        { "Version2BankWithoutHeader", 2, false, false },
        { "Version1Bank",              1, true,  false },
    };

    std::vector<HandoverCase> cases;

    for (auto& product : productsWithStandIns())
        for (auto& form : forms)
            cases.push_back ({ product, form });

    return cases;
}

/** The plug-in's bank as a VST 2 host stores it, then as a VST3 host hands it over. */
std::vector<std::uint8_t> storedByAVst2Host (juce::AudioPluginInstance& instance, const StoredForm& form)
{
    auto* effect = effectOf (instance);
    const auto chunk = fetchChunk (instance, 0);

    vst2banks::Bank bank;
    bank.uniqueId = effect->uniqueID;
    bank.pluginVersion = effect->version;
    bank.currentProgram = instance.getCurrentProgram();
    bank.chunk = vst2banks::Bytes (static_cast<const std::uint8_t*> (chunk.getData()),
                                   static_cast<const std::uint8_t*> (chunk.getData()) + chunk.getSize());
    bank.chunkPrograms = effect->numPrograms;

    const auto file = vst2banks::writeBank (bank, form.bankVersion);
    return form.behindHeader ? vst2banks::withHandoverHeader (file, form.bypassed) : file;
}

std::string effectNameOf (juce::AudioPluginInstance& instance)
{
    auto* effect = effectOf (instance);
    char name[65] = {};    // room for the 32 characters VST 2 allows, as hosts give
    effect->dispatcher (effect, effGetEffectName, 0, 0, name, 0.0f);
    return name;
}

/** An impulse, then silence, in both channels. */
juce::AudioBuffer<float> testSignal()
{
    return stereoImpulse (150 * blockSize);
}

class HandoverTest : public EndToEndAdapterTest, public ::testing::WithParamInterface<HandoverCase>
{
protected:
    const Product& product() const       { return GetParam().product; }
    const StoredForm& form() const       { return GetParam().form; }

    /** The class that a host finds in the bundle's module info for the VST 2 plug-in
        of this unique ID and effect name, created as the host creates it. */
    void createReplacementFor (const std::string& oldClassId)
    {
        std::ifstream file (fs::path (product().bundlePath)
                              / "Contents" / "Resources" / "moduleinfo.json");
        const auto info = nlohmann::json::parse (file);
        std::string newClassId;

        for (const auto& entry : info.at ("Compatibility"))
            for (const auto& old : entry.at ("Old"))
                if (old == oldClassId)
                    newClassId = entry.at ("New");

        ASSERT_FALSE (newClassId.empty()) << "no class of the bundle replaces " << oldClassId;
        module = vst3harness::Vst3Module::load (product().bundlePath);

        for (const auto& record : module->getClassRecords())
            if (vst3harness::toHexString (record.id) == newClassId)
                plugin = std::make_unique<vst3harness::Vst3Plugin> (module, record.id);

        ASSERT_NE (plugin, nullptr) << "the factory has no class " << newClassId;
    }

    juce::AudioBuffer<float> renderThroughTheAdapter (const juce::AudioBuffer<float>& input)
    {
        plugin->startProcessing (vst3harness::Vst3Plugin::makeProcessSetup (rate, blockSize));
        auto buffers = plugin->createAudioBuffers (blockSize);
        juce::AudioBuffer<float> output (2, input.getNumSamples());

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            for (int channel = 0; channel < 2; ++channel)
                std::copy_n (input.getReadPointer (channel, start), blockSize, buffers->getInput (0, channel));

            EXPECT_EQ (plugin->process (*buffers, blockSize), kResultOk);

            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, start, buffers->getOutput (0, channel), blockSize);
        }

        return output;
    }
};

TEST_P (HandoverTest, TheVst2InstancesStoredStateRestoresWithItsValuesProgramAndSound)
{
    const auto* settings = entryForDesignOf (product(), settingsOfEachDesign);
    ASSERT_NE (settings, nullptr);
    auto vst2 = loadStandIn (product(), rate, blockSize);
    ASSERT_NE (vst2, nullptr);
    vst2->setCurrentProgram (settings->program);
    setParameter (*vst2, settings->parameter, settings->value);

    const auto stored = storedByAVst2Host (*vst2, form());
    const auto oldClassId = vst3harness::vst2ComponentClassId ((std::uint32_t) effectOf (*vst2)->uniqueID, effectNameOf (*vst2));
    restartProcessing (*vst2, rate, blockSize);
    // A bypassed insert passes its input on.
    const auto expected = form().bypassed ? testSignal() : render (*vst2, testSignal(), blockSize);

    createReplacementFor (oldClassId);
    ASSERT_NE (plugin, nullptr);
    ASSERT_EQ (plugin->restoreComponentState (stored), kResultOk);

    // What the host shows: every parameter of the VST 2 instance under its own name,
    // with its value, and the program.
    auto* controller = plugin->getController();

    for (auto* parameter : vst2->getParameters())
    {
        SCOPED_TRACE (parameter->getName (100).toStdString());
        EXPECT_NEAR (controller->getParamNormalized (findParameterId (parameter->getName (100).toStdString())),
                     parameter->getValue(), 1.0e-6);
    }

    for (auto& info : plugin->getParameterInfos())
    {
        if ((info.flags & Vst::ParameterInfo::kIsBypass) != 0)
        {
            EXPECT_EQ (controller->getParamNormalized (info.id), form().bypassed ? 1.0 : 0.0) << "the bypass";
        }
    }

    if (vst2->getNumPrograms() > 1)
    {
        EXPECT_NEAR (controller->getParamNormalized (jucevst3::programParameterId),
                     (double) settings->program / (vst2->getNumPrograms() - 1), 1.0e-9);
    }

    const auto got = renderThroughTheAdapter (testSignal());
    if (! form().bypassed)
    {
        ASSERT_GT (expected.getMagnitude (0, blockSize, expected.getNumSamples() - blockSize), 1.0e-3f)
            << "the test signal leaves no sound after its first block";
    }

    for (int channel = 0; channel < 2; ++channel)
    {
        juce::AudioBuffer<float> difference (got);
        difference.addFrom (channel, 0, expected, channel, 0, expected.getNumSamples(), -1.0f);
        EXPECT_LT (difference.getMagnitude (channel, 0, difference.getNumSamples()), 1.0e-6f) << "channel " << channel;
    }
}

INSTANTIATE_TEST_SUITE_P (Products, HandoverTest, ::testing::ValuesIn (handoverCases()),
                          [] (const auto& testCase) { return ::testing::PrintToString (testCase.param); });

} // namespace
} // namespace endtoend
