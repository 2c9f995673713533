#pragma once

#include "TestProducts.h"
#include "Vst3Plugin.h"
#include "WrappedFolder.h"

#include <TestPluginControl.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace bundletests
{

struct ExpectedBus
{
    std::string name;
    Steinberg::Vst::BusType type;
};

using testsupport::Product;
using testsupport::builtProducts;
using testsupport::productCaseName;

/** The audio buses a host must find in the product's bundle. */
std::vector<ExpectedBus> expectedAudioInputs (const Product& product);
std::vector<ExpectedBus> expectedAudioOutputs (const Product& product);

/** The bundle this build made for the product; empty when it made none. */
std::string findBuiltBundle (const std::string& product);

using testsupport::manufacturerCode;

//==============================================================================
using testsupport::Wrapped;
using testsupport::WrappedFolder;
using testsupport::toString;

/** The folder of wrapped plug-ins with that under the product's file name; with the
    test plug-in, its control is open on the copy (the instance the bundle will get)
    with its script reset.
*/
std::unique_ptr<WrappedFolder> putWrapped (const std::string& product, Wrapped what);

/** The control of the test plug-in that putWrapped put there for the product. */
TestPluginControl& testPluginIn (WrappedFolder& folder, const std::string& product);

//==============================================================================
/** One case of the tables that create plug-ins: a product with its folder in a state. */
struct PluginCase
{
    Product product;
    Wrapped wrapped;
};

void PrintTo (const PluginCase& pluginCase, std::ostream* os);
std::string pluginCaseName (const ::testing::TestParamInfo<PluginCase>& info);

/** Every product with each of the states. */
std::vector<PluginCase> casesFor (const std::vector<Wrapped>& states);

/** Sets the product's wrapped folder up as the case says and loads the bundle; the
    test scripts the test plug-in if it likes, then creates the plug-in. Skips when
    the build gave the bundles no folder of the tests' own.
*/
class PluginTest : public ::testing::TestWithParam<PluginCase>
{
protected:
    void SetUp() override;

    const Product& product() const     { return GetParam().product; }
    TestPluginControl& testPlugin()         { return testPluginIn (*wrapped, product().name); }

    vst3harness::Vst3Plugin& createPlugin (vst3harness::PluginOptions options = {});

    // Declared in the order of their lives: the plug-in goes before its module, the
    // module before the wrapped plug-in's file and control.
    std::unique_ptr<WrappedFolder> wrapped;
    std::shared_ptr<vst3harness::Vst3Module> module;
    std::unique_ptr<vst3harness::Vst3Plugin> plugin;
};

//==============================================================================
/** Whether a shared object of this path is still mapped into the process (then the
    loader hands that one out again whatever the file now holds).
*/
bool isStillLoaded (const std::string& path);

/** The test signal of the tests that process: a different ramp for each channel. */
float testSignal (int bus, int channel, int sample);

/** Fills every input channel of the buffers with testSignal. */
void fillWithTestSignal (vst3harness::AudioBuffers& buffers, int numSamples);

/** The expected VST3 parameter ID of a wrapped parameter with an ASCII name: the hash
    JUCE's VST3 wrapper makes of the name (31 * hash + character), top bit off.
*/
Steinberg::Vst::ParamID parameterIdForName (const std::string& name);

/** The ID of the plug-in's bypass parameter; fails the test when it has none. */
Steinberg::Vst::ParamID bypassParameterId (const vst3harness::Vst3Plugin& plugin);

/** Selects a program inside the test plug-in's effect of that id (0: the latest), as
    its own editor does. The plug-in tells its host only what its script says.
*/
void selectProgramInsideTheWrappedPlugin (TestPluginControl& testPlugin, int effectId, int program);

/** The controller's first program list as IUnitInfo gives it; empty without one. */
struct ProgramList
{
    std::string name;
    int count = 0;
    std::vector<std::string> names;
};

ProgramList readProgramList (vst3harness::Vst3Plugin& plugin);

//==============================================================================
/** One call of an entry point with host input, and the answer docs/host-input.md
    gives it.
*/
struct AnsweredCall
{
    std::string call;
    std::function<Steinberg::tresult()> invoke;
    Steinberg::tresult expected;
};

/** Makes each call in turn: any other answer fails, and so does a call that throws. */
void expectAnswers (const std::vector<AnsweredCall>& calls, const std::string& when = {});

} // namespace bundletests
