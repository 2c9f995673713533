#include "BundleTestSupport.h"
#include "JuceVst3Facts.h"

#include "Strings.h"
#include "TestProducts.h"
#include "Vst2Opcodes.h"

#include "pluginterfaces/vst/ivstunits.h"

#include <dlfcn.h>
#include <filesystem>
#include <fstream>

// The head of the VST 2 effect record, as far as a test needs it to call the wrapped
// plug-in the way its own editor would. The type name is the one the plug-in uses, so
// that the call's function type is the plug-in's own.
struct AEffect;

namespace bundletests
{

namespace fs = std::filesystem;
using Steinberg::Vst::kAux;
using Steinberg::Vst::kMain;

std::vector<ExpectedBus> expectedAudioInputs (const Product& product)
{
    if (product.buses == testsupport::Buses::ownWithSidechain)
        return { { "Input", kMain }, { "Sidechain", kAux } };

    return { { "Input", kMain } };
}

std::vector<ExpectedBus> expectedAudioOutputs (const Product&)
{
    return { { "Output", kMain } };
}

std::string findBuiltBundle (const std::string& product)
{
    const auto* built = testsupport::findBuiltProduct (product);
    return built != nullptr ? built->bundlePath : std::string();
}

//==============================================================================
std::unique_ptr<WrappedFolder> putWrapped (const std::string& product, Wrapped what)
{
    auto folder = std::make_unique<WrappedFolder>();
    const auto& built = testsupport::builtProduct (product);

    if (what == Wrapped::testPlugin)
        folder->putTestPlugin (built);
    else
        folder->put (built, what);

    return folder;
}

TestPluginControl& testPluginIn (WrappedFolder& folder, const std::string& product)
{
    return folder.getTestPlugin (testsupport::builtProduct (product));
}

//==============================================================================
void PrintTo (const PluginCase& pluginCase, std::ostream* os)
{
    *os << pluginCase.product.name << " with wrapped plug-in " << toString (pluginCase.wrapped);
}

std::string pluginCaseName (const ::testing::TestParamInfo<PluginCase>& info)
{
    return info.param.product.name + "_" + toString (info.param.wrapped);
}

std::vector<PluginCase> casesFor (const std::vector<Wrapped>& states)
{
    std::vector<PluginCase> cases;

    for (auto& product : builtProducts())
        for (auto state : states)
            cases.push_back ({ product, state });

    return cases;
}

void PluginTest::SetUp()
{
    if (! testsupport::hasWrappedFolder())
        GTEST_SKIP() << "the bundles load from the system's folder of wrapped plug-ins";

    const auto bundle = findBuiltBundle (product().name);
    ASSERT_FALSE (bundle.empty()) << "this build made no bundle of " << product().name;

    wrapped = putWrapped (product().name, GetParam().wrapped);
    const auto path = wrapped->pathOf (testsupport::builtProduct (product().name)).string();

    if (GetParam().wrapped == Wrapped::notASharedObject && isStillLoaded (path))
        GTEST_SKIP() << "an earlier test of this process left the test plug-in loaded under "
                     << path << "; run this case on its own";

    module = vst3harness::Vst3Module::load (bundle);
}

vst3harness::Vst3Plugin& PluginTest::createPlugin (vst3harness::PluginOptions options)
{
    plugin = vst3harness::Vst3Plugin::create (module, options);
    return *plugin;
}

//==============================================================================
bool isStillLoaded (const std::string& path)
{
    if (auto* handle = dlopen (path.c_str(), RTLD_NOW | RTLD_NOLOAD))
    {
        dlclose (handle);
        return true;
    }

    return false;
}

float testSignal (int bus, int channel, int sample)
{
    // Distinct for every bus, channel and sample, and well inside [-1, 1].
    return (float) (0.25 * (bus + 1) * (channel % 2 == 0 ? 1 : -1) * ((sample % 100) + 1) / 100.0
                    + 0.001 * channel);
}

void fillWithTestSignal (vst3harness::AudioBuffers& buffers, int numSamples)
{
    for (int bus = 0; bus < buffers.getNumInputBuses(); ++bus)
        for (int channel = 0; channel < buffers.getNumChannels (true, bus); ++channel)
            for (int i = 0; i < numSamples; ++i)
                buffers.getInput (bus, channel)[i] = testSignal (bus, channel, i);
}

Steinberg::Vst::ParamID parameterIdForName (const std::string& name)
{
    return jucevst3::parameterIdOf (name);
}

//==============================================================================
Steinberg::Vst::ParamID bypassParameterId (const vst3harness::Vst3Plugin& plugin)
{
    for (auto& info : plugin.getParameterInfos())
        if ((info.flags & Steinberg::Vst::ParameterInfo::kIsBypass) != 0)
            return info.id;

    ADD_FAILURE() << "no bypass parameter";
    return 0;
}

ProgramList readProgramList (vst3harness::Vst3Plugin& plugin)
{
    using namespace Steinberg;

    ProgramList list;
    const auto units = plugin.queryController<Vst::IUnitInfo>();

    if (units == nullptr || units->getProgramListCount() < 1)
        return list;

    Vst::ProgramListInfo info {};

    if (units->getProgramListInfo (0, info) != kResultTrue)
        return list;

    list.name = vst3harness::toUtf8 (info.name);
    list.count = info.programCount;

    for (int i = 0; i < info.programCount; ++i)
    {
        Vst::String128 name {};
        units->getProgramName (info.id, i, name);
        list.names.push_back (vst3harness::toUtf8 (name));
    }

    return list;
}

void selectProgramInsideTheWrappedPlugin (TestPluginControl& testPlugin, int effectId, int program)
{
    struct EffectHead
    {
        std::int32_t magic;
        std::intptr_t (*dispatcher) (AEffect*, std::int32_t, std::int32_t, std::intptr_t, void*, float);
    };

    auto* effect = static_cast<AEffect*> (testPlugin.fn.tp_getEffect (effectId));
    ASSERT_NE (effect, nullptr);
    reinterpret_cast<EffectHead*> (effect)->dispatcher (effect, vst2opcodes::effSetProgram, 0, program, nullptr, 0.0f);
}

//==============================================================================
void expectAnswers (const std::vector<AnsweredCall>& calls, const std::string& when)
{
    for (auto& call : calls)
    {
        try
        {
            EXPECT_EQ (call.invoke(), call.expected) << call.call << when;
        }
        catch (...)
        {
            ADD_FAILURE() << call.call << when << " threw";
        }
    }
}

} // namespace bundletests
